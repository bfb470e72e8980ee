#pragma once
// The interface between the dispatcher and the command folders: what a task command is and what it
// may touch. Tasks run on the run time's threads, so they get the thread-safe services only.
#include <functional>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

class NetworkInterfaces;
class Paths;
class ProcessRunner;
struct VpnState;

// Every member is safe to use from any thread; nothing here reaches a window, a web view or a reply.
struct TaskServices {
  ProcessRunner& processes;
  Paths& paths;
  NetworkInterfaces& interfaces;
  VpnState& vpn;
};

// Runs on the run time; the dispatcher answers the page on the main thread.
struct TaskCommand {
  std::string_view name;
  std::function<Result<Json>(const Json& args, TaskServices& services)> run;
};

// Answered exactly once, on the main thread.
using Reply = std::function<void(Result<Json>)>;

}  // namespace vornel
