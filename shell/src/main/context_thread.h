#pragma once
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "context/app_context.h"

namespace vornel {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

struct ContextOutcome {
  std::optional<std::string> thread_error;  // the thread could not be started
  std::optional<Result<AppContext>> built;  // what the builder answered
};

// Built apart from the main thread, on a stack of known size whatever the main thread's limit.
ContextOutcome build_context_on_thread(std::function<Result<AppContext>()> builder);

}  // namespace vornel
