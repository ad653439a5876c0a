/*
 * Turns exceptions thrown by a dialog handler into messages on the window, so a command returns
 * normally to its caller.
 */
#include "ui/HandlerGuard.h"

#include <new>
#include <system_error>

#include "text/Utf8.h"
#include "ui/HangarDlg.h"

namespace sortiebook {

void RunGuarded(WindowOps& ops, const std::function<void()>& handler) noexcept {
    try {
        // Sibling catch clauses don't cover a throw from one another, so showing needs the outer
        // try; an escape from this noexcept function would end the program.
        try {
            handler();
        } catch (const std::bad_alloc&) {
            ops.ShowError(u"Out of memory.");
        } catch (const std::system_error& e) {
            const std::string what = e.code().message();
            ops.ShowFailure(what.empty() ? WideText(u"Internal application error.")
                                         : FromUtf8(what));
        } catch (...) {
            ops.ShowFailure(u"Internal application error.");
        }
    } catch (...) {
        // Showing the failure failed as well (no memory left for the box): go on silently.
    }
}

void DispatchCommand(CHangarDlg& dialog, WindowOps& ops, int controlId, int notificationCode) {
    // OnCommand's result is dropped, so a notification without a route passes silently.
    RunGuarded(ops, [&] { dialog.OnCommand(controlId, notificationCode); });
}

}  // namespace sortiebook
