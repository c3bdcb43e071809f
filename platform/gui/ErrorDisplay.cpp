/*
 * Shows errors in a modal box, including exceptions caught by RunHandler. The call returns once
 * the box is closed, or at once after an end request.
 */
#include "platform/gui/ErrorDisplay.h"

#include "platform/ErrorText.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

void ShowErrorDisplay(const std::string& text)
{
    // The user chose Exit: nothing more is shown on the way out.
    if (ApplicationEndRequested()) {
        return;
    }
    QMessageBox box(QMessageBox::Critical, ApplicationCaption(),
                    QString::fromStdString(ErrorDisplayText(text)), QMessageBox::Ok);
    // Otherwise Qt guesses the format, and error text resembling HTML would be rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorDisplay(error.what());
    } catch (...) {
        ShowErrorDisplay(
            QCoreApplication::translate("ErrorDisplay", "Unexpected error").toStdString());
    }
}
