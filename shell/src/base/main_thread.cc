/*
 * Remembers the claiming thread's id in an atomic and compares the calling thread's id with it.
 */
#include "base/main_thread.h"

#include <atomic>
#include <thread>

namespace vornel {

namespace {
// The default id belongs to no running thread, so on_main_thread is false until the claim.
std::atomic<std::thread::id> g_main_thread{};
}  // namespace

void claim_main_thread() { g_main_thread.store(std::this_thread::get_id()); }

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

}  // namespace vornel
