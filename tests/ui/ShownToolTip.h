#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip's text as Qt shows it: one that looks like HTML is rendered as such.
inline QString ShownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}
