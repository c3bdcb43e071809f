#pragma once

#include <QFont>

// The windows were designed for "MS Sans Serif" at 11 pixels (8 points at 96 dpi).
// Where the system lacks it, the nearest sans-serif at the same pixel height.
QFont DesignFont(bool bold = false);
