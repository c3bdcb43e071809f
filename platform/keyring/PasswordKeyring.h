#pragma once

#include "platform/PasswordProtection.h"

#include <QObject>

#include <string>

class QThread;

// The one thread on which every QtKeychain job of the process runs, started
// on first use and ended with the application: QtKeychain runs its jobs one
// after another through an object that lives in the thread of the first job
// and hears there when each has finished; a job of another thread would be
// heard after its end.
QThread* KeyringThread();

// Keeps the password's key in the desktop's keyring (a Secret Service such
// as GNOME Keyring, KWallet or KeePassXC, reached through QtKeychain) instead
// of the key file, and hands it to ProtectPassword and UnprotectPassword for
// the run.
//
// Start asks the keyring once, on a thread of its own (one for the run): the first read may
// wait minutes for the user to unlock the keyring, and some of QtKeychain's
// paths make blocking D-Bus calls. Until the answer, the key folder is
// Pending. Then:
// - the keyring holds the key: it is used; a key file holding the same key
//   (a move cut short) is removed, one holding another key is kept;
// - the keyring answers but holds none: it is asked again under the key
//   folder's lock (TryLockKeyFolder), so that of two starts at once only one
//   makes the key and the other takes it; then an existing key file is
//   written into it, read back and compared, and only then removed; without
//   a key file a new key is written and read back the same way, and no key
//   file is made; the lock is let go once the key is known;
// - the keyring is absent or refuses (no Secret Service, a locked keyring
//   whose unlock the user refuses, no session bus), or a write does not read
//   back: the key file, exactly as without a keyring.
// A keyring still asking its user is waited for as long as the user takes:
// a call that runs out of D-Bus's time meanwhile is made again.
// The item's attributes name the program ("Tagwise") and the key folder.
class PasswordKeyring : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* Service = "Tagwise";

    explicit PasswordKeyring(std::string keyFolder = DefaultKeyFolder(), QObject* parent = nullptr);
    // Wipes the key held for the run. A question still open runs out unheard.
    ~PasswordKeyring() override;
    PasswordKeyring(const PasswordKeyring&) = delete;
    PasswordKeyring& operator=(const PasswordKeyring&) = delete;

    void Start();
    // True once the keyring has answered (or was found not to).
    bool Answered() const { return answered_; }
    KeyPlace Place() const { return PasswordKeyPlace(keyFolder_); }
    const std::string& KeyFolder() const { return keyFolder_; }

signals:
    // On the thread that made this object, once.
    void KeyKnown();

private:
    void Finish();

    std::string keyFolder_;
    bool started_ = false;
    bool answered_ = false;
};
