// The dialog's routing table: which operation each control notification runs.
#pragma once

#include <span>

namespace sortiebook {

class CHangarDlg;

// One row: a control's id and notification code, and the operation it runs.
struct CommandRoute {
    int controlId;
    int notificationCode;
    void (CHangarDlg::*operation)();
};

// The rows, in the order of the dialog's message table.
std::span<const CommandRoute> CommandRoutes();

}  // namespace sortiebook
