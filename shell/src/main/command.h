#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

struct Shell;

// In place: on the main thread, inside the page's message handling. Task: on the run time.
enum class Runs { InPlace, Task };

struct Command {
  std::string_view name;
  Runs runs;
  std::function<Result<Json>(const Json& args, Shell& shell)> run;
};

// Answered exactly once, on the main thread.
using Reply = std::function<void(Result<Json>)>;

}  // namespace vornel
