#include "platform/gui/DesignFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont DesignFont(bool bold)
{
    static const QString family = [] {
        const QStringList wanted{"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans",
                                 "Liberation Sans", "Noto Sans"};
        const QStringList available = QFontDatabase::families();
        for (const QString& name : wanted) {
            if (available.contains(name, Qt::CaseInsensitive)) {
                return name;
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    if (!family.contains("MS Sans Serif", Qt::CaseInsensitive)) {
        // Every fallback runs wider than the designed face; condensed, the
        // texts fit the places they were laid out for.
        font.setStretch(QFont::Condensed);
    }
    font.setBold(bold);
    return font;
}
