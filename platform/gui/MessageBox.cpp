#include "platform/gui/MessageBox.h"

#include "platform/ApplicationTitle.h"
#include "platform/Messages.h"
#include "platform/gui/ApplicationEnd.h"

#include <QCoreApplication>
#include <QMessageBox>

QString ApplicationCaption()
{
    return QString::fromStdString(
        ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

void InstallMessageBoxSink()
{
    SetMessageSink([](const std::string& text) {
        // The user chose Exit: nothing more is shown on the way out.
        if (ApplicationEndRequested()) {
            return;
        }
        QMessageBox box(QMessageBox::NoIcon, ApplicationCaption(), QString::fromStdString(text),
                        QMessageBox::Ok);
        // Messages carry outside text (server replies, file names): never markup.
        box.setTextFormat(Qt::PlainText);
        // A server's reason may be worth passing on to whoever runs it:
        // the text can be selected and copied.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    });
}
