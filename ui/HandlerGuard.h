// Handlers run guarded: a failure raised inside one is shown, and the program keeps running.
#pragma once

#include <functional>

#include "ui/WindowOps.h"

namespace sortiebook {

class CHangarDlg;

// Runs a handler; a failure raised inside it is shown ("Out of memory.", or the system's text
// for the failure, or "Internal application error.") and the program keeps running. No
// failure leaves it, not even one raised while showing another.
void RunGuarded(WindowOps& ops, const std::function<void()>& handler) noexcept;

// Runs a notification through the controller, guarded.
void DispatchCommand(CHangarDlg& dialog, WindowOps& ops, int controlId, int notificationCode);

}  // namespace sortiebook
