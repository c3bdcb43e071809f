#pragma once

#include <QByteArray>

class QWidget;

// Hands a launcher's activation token to the window about to be shown and
// brought forward, so that the desktop lets it come to the front although
// another program was started: on Wayland an xdg-activation token (Qt's
// Wayland plugin takes XDG_ACTIVATION_TOKEN at the next activation), on X11
// the startup id as the window's _NET_STARTUP_ID, which window managers check
// against focus stealing. Empty tokens change nothing.
void PassActivationToken(QWidget* window, const QByteArray& activationToken,
                         const QByteArray& startupId);
