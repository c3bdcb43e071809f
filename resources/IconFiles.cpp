// Writes the program icon as PNG files, one for each size the program draws
// it at, in the icon theme layout: DIR/<n>x<n>/apps/tagwise.png. The build
// runs it so that install can put the files under share/icons/hicolor.
//
//   tagwise_icon_files DIR

#include "platform/gui/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Drawing needs no display: build machines often have none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QIcon icon = ProgramIcon();
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        std::fprintf(stderr, "the program icon has no sizes\n");
        return 1;
    }
    for (const QSize& size : sizes) {
        const QString apps =
            QStringLiteral("%1/%2x%3/apps").arg(folder).arg(size.width()).arg(size.height());
        const QPixmap pixmap = icon.pixmap(size, 1.0);
        if (!QDir().mkpath(apps) || pixmap.size() != size ||
            !pixmap.save(apps + QStringLiteral("/tagwise.png"), "PNG")) {
            std::fprintf(stderr, "could not write the %dx%d icon into %s\n", size.width(),
                         size.height(), qPrintable(apps));
            return 1;
        }
    }
    return 0;
}
