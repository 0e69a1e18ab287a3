/*
 * Catches exceptions thrown by event handlers at the application's dispatch and shows their text
 * in an error box.
 */
#include "ErrorReport.h"

#include "Dialogs.h"

namespace vistrel {

void ReportHandlerError(std::exception_ptr error) noexcept {
    QString text = QStringLiteral("An unexpected error occurred.");
    try {
        // Rethrowing is the only way to reach what(); other thrown types keep the generic text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    try {
        AppDialogs().ShowError(text);
    } catch (...) {
        // Showing the report failed (out of memory): the program still goes on.
    }
}

TVistrelApplication::TVistrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVistrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportHandlerError(std::current_exception());
        // False tells Qt the event was not handled.
        return false;
    }
}

}  // namespace vistrel
