#pragma once
// A native question with two buttons, shown without a parent window.
#include <functional>
#include <string>

namespace vornel {

struct DialogSpec {
  std::string title;
  std::string message;  // plain text, never markup
  std::string first_button;
  std::string second_button;
};

class MessageDialogPort {
 public:
  virtual ~MessageDialogPort() = default;
  // Main thread only. Returns at once; answered later, on the main thread, with whether the
  // first button was chosen (closing the dialog counts as the second).
  virtual void ask(const DialogSpec& spec, std::function<void(bool first)> answered) = 0;
};

}  // namespace vornel
