#include "platform/gui/ApplicationEnd.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

bool& EndRequested()
{
    static bool requested = false;
    return requested;
}

} // namespace

bool ApplicationEndRequested()
{
    return EndRequested();
}

void RequestApplicationEnd()
{
    EndRequested() = true;
    // Queued, because QCoreApplication::quit() does nothing before exec() runs.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}
