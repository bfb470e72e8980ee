#pragma once
// The one thread that may touch windows, web views and page replies.
#include <cassert>

namespace vornel {

// Called once, by the event loop's owner, on the thread that will run the loop.
void claim_main_thread();

bool on_main_thread();

// A debug check in every main-thread-only port method.
inline void assert_main_thread() { assert(on_main_thread() && "main-thread-only call from another thread"); }

}  // namespace vornel
