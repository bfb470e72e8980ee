/*
 * Asks a two-button question in a GTK dialog without blocking the caller.
 */
#pragma once
#include "platform/message_dialog.h"

namespace vornel {

class GtkMessageDialogs final : public MessageDialogPort {
 public:
  void ask(const DialogSpec& spec, std::function<void(bool first)> answered) override;
};

}  // namespace vornel
