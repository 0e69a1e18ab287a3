#pragma once
// The application's general error report: whatever a handler throws is caught in one
// place and shown in an error box with its text; the program goes on.

#include <QApplication>
#include <exception>
#include <utility>

namespace vistrel {

// Shows the error `error` (what() of a std::exception, or a generic text) in an error
// box through the program's dialogs.
void ReportHandlerError(std::exception_ptr error) noexcept;

// Runs `handler` and reports what it throws. Handlers bound to signals run through this,
// so an error never travels through Qt's own code.
template <typename Handler>
void RunHandler(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportHandlerError(std::current_exception());
    }
}

// The application object: its event dispatch is the last place that catches what an
// event handler throws.
class TVistrelApplication : public QApplication {
public:
    TVistrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vistrel
