#pragma once
#include <chrono>

namespace vornel {

struct Shell;

// After the event loop has ended: replies still to come are dropped, every child the runner waits
// for is stopped or left, and the run time is given up to `deadline` to finish its tasks. Answers
// whether it did; when not, the caller ends the process without waiting for them.
bool shut_down(Shell& shell, std::chrono::milliseconds deadline);

}  // namespace vornel
