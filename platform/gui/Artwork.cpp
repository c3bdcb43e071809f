/*
 * Paints the program's pictures through the artwork functions and hands them out as icons and
 * pixmaps. Requests go through Cached, which calls Render only for a key and size not seen before.
 * The cache has no lock and QPixmap belongs to the GUI, so call these functions on the
 * user-interface thread once the application exists.
 */
#include "platform/gui/Artwork.h"

#include "platform/gui/ArtworkPainting.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <functional>

// Pictures are drawn once per size and kept as images: QImage needs no
// running application, so the cache may safely outlive it.

namespace {

using Drawing = std::function<void(QPainter&, int)>;

QImage Render(int width, int height, const Drawing& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawings are square; a wider or taller picture gets them centred.
    const int side = qMin(width, height);
    // For 100x60 the side is 60 and the origin moves to (20, 0).
    painter.translate((width - side) / 2, (height - side) / 2);
    draw(painter, side);
    return image;
}

// The drawing itself is not compared: two drawings sharing a key and size would both yield
// whichever was painted first.
QImage Cached(const QString& key, const QSize& size, const Drawing& draw)
{
    static QHash<QString, QImage> cache;
    const QString fullKey =
        QStringLiteral("%1@%2x%3").arg(key).arg(size.width()).arg(size.height());
    auto found = cache.constFind(fullKey);
    if (found != cache.constEnd()) {
        return *found;
    }
    // A zero or negative size is raised to 1, since QPainter cannot paint on a null image.
    QImage image = Render(qMax(1, size.width()), qMax(1, size.height()), draw);
    cache.insert(fullKey, image);
    return image;
}

QIcon IconOf(const QString& key, const Drawing& draw)
{
    return QIcon(QPixmap::fromImage(Cached(key, QSize(16, 16), draw)));
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(
            Cached(QStringLiteral("program"), QSize(side, side), &artwork::DrawProgramIcon)));
    }
    return icon;
}

QList<QIcon> TrayFrames()
{
    QList<QIcon> frames;
    for (int frame = 0; frame < artwork::TrayFrameCount; ++frame) {
        // The frame number is part of the key; otherwise every frame would come back as frame 0.
        frames.append(IconOf(QStringLiteral("tray%1").arg(frame), [frame](QPainter& p, int side) {
            artwork::DrawTrayFrame(p, side, frame);
        }));
    }
    return frames;
}

QList<QIcon> MenuImages()
{
    // The position here is the index callers use, so new images belong at the end.
    const QList<Drawing> drawings{&artwork::DrawExitImage,    &artwork::DrawInfoImage,
                                  &artwork::DrawOptionsImage, &artwork::DrawRefreshImage,
                                  &artwork::DrawViewImage,    &artwork::DrawDatabaseImage};
    QList<QIcon> images;
    for (qsizetype index = 0; index < drawings.size(); ++index) {
        images.append(IconOf(QStringLiteral("menu%1").arg(index), drawings[index]));
    }
    return images;
}

QPixmap ConfigPicture(int number, const QSize& size)
{
    static const QList<Drawing> drawings{
        &artwork::DrawAccountPicture, &artwork::DrawDatabasePicture, &artwork::DrawChecklistPicture,
        &artwork::DrawGaugePicture};
    // Numbers start at 1: 4 picks drawings[3], while 0 and 5 give a null pixmap.
    if (number < 1 || number > drawings.size()) {
        return QPixmap();
    }
    return QPixmap::fromImage(
        Cached(QStringLiteral("config%1").arg(number), size, drawings[number - 1]));
}

QPixmap NoticePicture(const QSize& size)
{
    return QPixmap::fromImage(Cached(QStringLiteral("notice"), size, &artwork::DrawNoticePicture));
}
