#include "platform/gui/ApplicationEnd.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QWidget>

#include <atomic>

namespace {

// Read by the scan's worker between pairs, written on the UI thread.
std::atomic<bool> endRequested{false};

// Each modal window runs a nested loop of its own; closed from the innermost
// out, each loop returns to the code that opened the window, which sees the
// end request and goes no further.
void CloseModalWindows()
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) {
            // It refused to go; the message loop's end takes it down instead.
            break;
        }
    }
}

} // namespace

bool ApplicationEndRequested()
{
    return endRequested.load();
}

void RequestApplicationEnd()
{
    endRequested = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        CloseModalWindows();
    }
    // Queued, because QCoreApplication::quit() does nothing before exec() runs.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}
