#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Whether an X11 system tray (XEmbed) is there: the owner of the screen's
// tray manager selection, followed through the X events that announce a new
// owner (MANAGER) and the end of the old one (DestroyNotify), never polled.
// Off X11 (Wayland, offscreen) there is never an owner.
class XTraySelection : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit XTraySelection(QObject* parent = nullptr);
    ~XTraySelection() override;

    // Starts following the selection; false when the program is not on X11.
    bool Start();
    bool Owned() const { return owner_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void OwnedChanged(bool owned);

private:
    void Check();

    void* connection_ = nullptr; // xcb_connection_t, owned by Qt
    uint32_t root_ = 0;
    uint32_t selection_ = 0;
    uint32_t manager_ = 0;
    uint32_t owner_ = 0;
    bool started_ = false;
};
