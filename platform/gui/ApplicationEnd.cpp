#include "platform/gui/ApplicationEnd.h"

#include <QCoreApplication>
#include <QMetaObject>

void RequestApplicationEnd()
{
    // Queued, because QCoreApplication::quit() does nothing before exec() runs.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}
