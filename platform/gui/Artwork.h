#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The program's own pictures, drawn by the project.

// The program icon in several sizes (16 to 256).
QIcon ProgramIcon();
// Eight 16x16 frames; frame 0 is the resting tray image.
QList<QIcon> TrayFrames();
// Six 16x16 menu images; View uses 4, Options 2, Exit 0.
QList<QIcon> MenuImages();
// Pictures of the configuration dialog, 1 to 4, at the given size.
QPixmap ConfigPicture(int number, const QSize& size);
// The picture of the notice window.
QPixmap NoticePicture(const QSize& size);
