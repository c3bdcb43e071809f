/*
 * Encrypts a password into a block of marker, nonce and ciphertext with tag, and opens such blocks
 * again. The key comes from one process-wide entry, filled once the desktop's keyring has
 * answered, or else from a key file in the key folder. Encrypting asks that entry first and
 * creates the key file when the file is the place; decrypting tries the keyring's key, then an
 * existing file, and creates nothing. AwaitKeyringKey should come before the keyring is asked, and
 * UseKeyringKey or UseKeyFile once the outcome is known, because encryption is refused in between.
 */
#include "platform/PasswordProtection.h"

#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sodium.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view Marker = "TWP1";
constexpr const char* KeyFileName = "password.key";
// The lock has a file of its own because the key file may not exist yet, or may be removed while
// the lock is held.
constexpr const char* KeyLockFileName = "password.key.lock";
constexpr std::size_t KeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
// With a 4-byte marker, a 24-byte nonce and a 16-byte tag, a block is 44 bytes longer than its
// password.
constexpr std::size_t TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The key, wiped from memory when it goes out of scope.
struct Key
{
    std::array<unsigned char, KeySize> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Tells why, when the caller wants to know.
bool Fail(std::string* reason, const std::string& text)
{
    if (reason != nullptr) {
        *reason = text;
    }
    // The constant false lets a caller report and leave in one expression, as in "return
    // Fail(...)" or "ok || Fail(...)".
    return false;
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// Keys are copied as KeySize bytes to and from arrays of PasswordKeySize, so the two lengths must
// agree.
static_assert(KeySize == PasswordKeySize);

// The key the keyring handed over, for one key folder, for the run. Guarded:
// a config may be read on the scan's worker while the keyring's answer
// arrives.
struct HeldKey
{
    std::mutex lock;
    std::string folder;
    // Starts as File, so a run that never involves a keyring works from the key file alone.
    KeyPlace place = KeyPlace::File;
    Key key;
};

HeldKey& Held()
{
    static HeldKey held;
    return held;
}

// What the keyring says about `folder`; copies the key when it keeps it.
KeyPlace HeldPlace(const std::string& folder, Key* key)
{
    HeldKey& held = Held();
    std::lock_guard guard(held.lock);
    // The entry covers a single folder; a question about a different one is answered with File,
    // whatever is held.
    if (held.place == KeyPlace::File || held.folder != folder) {
        return KeyPlace::File;
    }
    if (held.place == KeyPlace::Keyring && key != nullptr) {
        // Copied under the lock, so the caller can go on encrypting or decrypting while another
        // thread replaces the entry.
        key->bytes = held.key.bytes;
    }
    return held.place;
}

// Replaces the whole entry under the lock, so no reader sees a new place with an old key. A null
// key wipes the bytes held before.
void SetHeld(const std::string& folder, KeyPlace place, const unsigned char* key)
{
    HeldKey& held = Held();
    std::lock_guard guard(held.lock);
    held.folder = folder;
    held.place = place;
    if (key != nullptr) {
        std::memcpy(held.key.bytes.data(), key, KeySize);
        // Kept out of swap as far as the system allows; no failure if not.
        sodium_mlock(held.key.bytes.data(), KeySize);
    } else {
        sodium_memzero(held.key.bytes.data(), KeySize);
    }
}

// Reads exactly KeySize bytes. On failure `key` may be partly filled, so it may be used only after
// a true result.
bool ReadKeyFile(const std::string& path, Key& key, std::string* reason)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Fail(reason,
                    QCoreApplication::translate("PasswordProtection", "the key cannot be read (%1)")
                        .arg(QString::fromStdString(ErrorText(errno)))
                        .toStdString());
    }
    struct stat info
    {
    };
    // Type and size are asked of the open descriptor, not of the path, so they describe the very
    // file that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(reason, QCoreApplication::translate(
                                "PasswordProtection", "the key is damaged: it is not a plain file")
                                .toStdString());
    }
    if (info.st_size != static_cast<off_t>(KeySize)) {
        ::close(fd);
        return Fail(reason,
                    QCoreApplication::translate(
                        "PasswordProtection", "the key is damaged: it holds %1 bytes instead of %2")
                        .arg(static_cast<qint64>(info.st_size))
                        .arg(static_cast<qint64>(KeySize))
                        .toStdString());
    }
    bool ok = true;
    std::size_t done = 0;
    // One read may return less than asked: 20 bytes and then 12 still make a 32-byte key. A result
    // of 0 means the file ended early, for instance because it was shortened after the size check.
    while (ok && done < KeySize) {
        ssize_t got = ::read(fd, key.bytes.data() + done, KeySize - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return ok || Fail(reason, QCoreApplication::translate("PasswordProtection",
                                                          "the key cannot be read whole")
                                  .toStdString());
}

// The new key is written whole into a private temporary file and then linked
// into place: link(2) never replaces an existing file, so when two processes
// race, the first key wins and both go on with what the key file holds.
bool PlaceNewKey(const std::string& keyPath)
{
    // The temporary file sits beside the key file because a hard link cannot cross file systems.
    std::string temp = keyPath + ".XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data()); // 0600
    if (fd < 0) {
        return false;
    }
    Key fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    // The content is flushed before the link below gives it its final name, so the key file does
    // not appear under that name half written.
    bool written =
        ::fchmod(fd, 0600) == 0 && WriteAll(fd, fresh.bytes.data(), KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    // EEXIST counts as success: another process was first, and the key made here is dropped in
    // favour of the one GetKey then reads.
    bool placed = written && (::link(name.data(), keyPath.c_str()) == 0 || errno == EEXIST);
    // unlink may change errno, which GetKey still needs for its message.
    const int error = errno;
    ::unlink(name.data());
    errno = error;
    return placed;
}

// Why a key folder could not be made or written.
std::string FolderFailure(const std::string& folder, int error)
{
    std::string home;
    struct stat info
    {
    };
    // The missing-home message applies only to the default location under the home folder. An
    // empty home string stands for the root, hence the "/" that is checked and shown.
    if (UserHomeFolder(home) && folder == home + "/.local/share/tagwise" &&
        ::stat((home.empty() ? "/" : home).c_str(), &info) != 0) {
        return QCoreApplication::translate("PasswordProtection",
                                           "there is no home folder (%1 does not exist)")
            .arg(QString::fromStdString(home.empty() ? "/" : home))
            .toStdString();
    }
    return QCoreApplication::translate("PasswordProtection", "the folder %1 is not writable (%2)")
        .arg(QString::fromStdString(folder), QString::fromStdString(ErrorText(error)))
        .toStdString();
}

// `create` is true only for encrypting. For decrypting a new key would be useless, since it could
// not open a block that already exists.
bool GetKey(const std::string& folder, bool create, Key& key, std::string* reason)
{
    if (folder.empty()) {
        return Fail(reason, QCoreApplication::translate("PasswordProtection",
                                                        "there is no home folder to keep it in")
                                .toStdString());
    }
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) {
        return Fail(reason, QCoreApplication::translate("PasswordProtection",
                                                        "the encryption library could not start")
                                .toStdString());
    }
    const std::string keyPath = KeyFilePath(folder);
    struct stat info
    {
    };
    // lstat does not follow links, so a dangling link counts as an existing key: reading it then
    // fails, and no new key is made.
    if (::lstat(keyPath.c_str(), &info) != 0) {
        // Only a file that is plainly absent leads to a new key; an error such as a denied
        // permission says nothing about whether one exists.
        if (errno != ENOENT) {
            return Fail(reason, QCoreApplication::translate("PasswordProtection",
                                                            "the key cannot be read (%1)")
                                    .arg(QString::fromStdString(ErrorText(errno)))
                                    .toStdString());
        }
        if (!create) {
            return Fail(reason,
                        QCoreApplication::translate("PasswordProtection", "there is no key yet")
                            .toStdString());
        }
        if (!MakeFolders(folder, 0700) || !PlaceNewKey(keyPath)) {
            return Fail(reason, FolderFailure(folder, errno));
        }
    }
    // Always what the file holds: another process may have placed its key first.
    return ReadKeyFile(keyPath, key, reason);
}

} // namespace

std::string DefaultKeyFolder()
{
    const std::string base = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    // An empty base stays empty instead of becoming "/tagwise"; GetKey and TryLockKeyFolder take
    // an empty folder as having no place for a key.
    return base.empty() ? base : base + "/tagwise";
}

std::string KeyFilePath(const std::string& keyFolder)
{
    return keyFolder + "/" + KeyFileName;
}

// `block` is assigned only on success, so a failed call leaves the caller's old value in place.
bool ProtectPassword(const std::string& plain, std::string& block, const std::string& keyFolder,
                     std::string* reason)
{
    Key key;
    switch (HeldPlace(keyFolder, &key)) {
    // Falling back to the file here would create a key file while it is still open where the key
    // belongs.
    case KeyPlace::Pending:
        return Fail(reason, QCoreApplication::translate(
                                "PasswordProtection", "the desktop's keyring has not answered yet")
                                .toStdString());
    case KeyPlace::Keyring:
        // GetKey starts the library for the file's key; the keyring's key bypasses GetKey, so it
        // is done here.
        if (sodium_init() < 0) {
            return Fail(reason, QCoreApplication::translate(
                                    "PasswordProtection", "the encryption library could not start")
                                    .toStdString());
        }
        break;
    case KeyPlace::File:
        if (!GetKey(keyFolder, true, key, reason)) {
            return false;
        }
        break;
    }
    // A 10-byte password gives 4 + 24 + 10 + 16 = 54 bytes.
    std::string out(Marker.size() + NonceSize + plain.size() + TagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    Marker.copy(out.data(), Marker.size());
    unsigned char* nonce = bytes + Marker.size();
    // Drawn anew for each block, since a nonce must not repeat under one key. The same password
    // therefore gives a different block each time.
    randombytes_buf(nonce, NonceSize);
    unsigned long long cipherSize = 0;
    // The marker is bound as additional data so that it cannot be swapped unnoticed.
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            nonce + NonceSize, &cipherSize, reinterpret_cast<const unsigned char*>(plain.data()),
            plain.size(), reinterpret_cast<const unsigned char*>(Marker.data()), Marker.size(),
            nullptr, nonce, key.bytes.data()) != 0 ||
        cipherSize != plain.size() + TagSize) {
        return Fail(reason,
                    QCoreApplication::translate("PasswordProtection", "the encryption failed")
                        .toStdString());
    }
    block = std::move(out);
    return true;
}

namespace {

// The block must hold at least marker, nonce and tag, which UnprotectPassword checks first; with
// less, the unsigned subtractions below would wrap around. A wrong key or altered bytes fail the
// tag check, and `plain` stays as it was.
bool Decrypt(const std::string& block, const Key& key, std::string& plain)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const unsigned char* nonce = bytes + Marker.size();
    const unsigned char* cipher = nonce + NonceSize;
    const std::size_t cipherSize = block.size() - Marker.size() - NonceSize;
    std::string out(cipherSize - TagSize, '\0');
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(out.data()), &plainSize, nullptr, cipher, cipherSize,
            reinterpret_cast<const unsigned char*>(Marker.data()), Marker.size(), nonce,
            key.bytes.data()) != 0) {
        sodium_memzero(out.data(), out.size());
        return false;
    }
    out.resize(plainSize);
    plain = std::move(out);
    return true;
}

} // namespace

bool UnprotectPassword(const std::string& block, std::string& plain, const std::string& keyFolder)
{
    if (block.size() < Marker.size() + NonceSize + TagSize ||
        std::string_view(block).substr(0, Marker.size()) != Marker) {
        return false;
    }
    Key key;
    // The keyring's key first; then a key file that exists: it may still
    // protect blocks written in a run in which no keyring answered.
    if (HeldPlace(keyFolder, &key) == KeyPlace::Keyring && sodium_init() >= 0 &&
        Decrypt(block, key, plain)) {
        return true;
    }
    // Also reached while the keyring's answer is pending. GetKey overwrites a keyring key that did
    // not open the block.
    return GetKey(keyFolder, false, key, nullptr) && Decrypt(block, key, plain);
}

KeyPlace PasswordKeyPlace(const std::string& keyFolder)
{
    return HeldPlace(keyFolder, nullptr);
}

// Drops a key held earlier, for whichever folder it was.
void AwaitKeyringKey(const std::string& keyFolder)
{
    SetHeld(keyFolder, KeyPlace::Pending, nullptr);
}

void UseKeyringKey(const std::string& keyFolder, const unsigned char (&key)[PasswordKeySize])
{
    SetHeld(keyFolder, KeyPlace::Keyring, key);
}

void UseKeyFile(const std::string& keyFolder)
{
    SetHeld(keyFolder, KeyPlace::File, nullptr);
}

void ForgetKeyringKey()
{
    SetHeld(std::string(), KeyPlace::File, nullptr);
}

// A false result with `exists` true means a key file is there but unreadable or damaged, as
// opposed to absent. `key` is written only on success.
bool ReadPasswordKeyFile(const std::string& keyFolder, unsigned char (&key)[PasswordKeySize],
                         bool& exists)
{
    struct stat info
    {
    };
    exists = !keyFolder.empty() && ::lstat(KeyFilePath(keyFolder).c_str(), &info) == 0;
    Key read;
    if (!exists || !ReadKeyFile(KeyFilePath(keyFolder), read, nullptr)) {
        return false;
    }
    std::memcpy(key, read.bytes.data(), KeySize);
    return true;
}

bool RemovePasswordKeyFile(const std::string& keyFolder)
{
    // A file that is already gone counts as removed, so the call can be repeated.
    if (::unlink(KeyFilePath(keyFolder).c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    SyncFolder(keyFolder);
    return true;
}

// Only fills the caller's array; the key is neither held nor stored until the caller passes it on.
bool MakePasswordKey(unsigned char (&key)[PasswordKeySize])
{
    if (sodium_init() < 0) {
        return false;
    }
    randombytes_buf(key, PasswordKeySize);
    return true;
}

std::string KeyFolderLockPath(const std::string& keyFolder)
{
    return keyFolder + "/" + KeyLockFileName;
}

// Returns a descriptor that the caller owns; the lock lasts until it is closed. On -1, `held`
// tells a lock taken elsewhere from a folder or file that could not be used.
int TryLockKeyFolder(const std::string& keyFolder, bool& held)
{
    held = false;
    if (keyFolder.empty() || !MakeFolders(keyFolder, 0700)) {
        return -1;
    }
    const int fd = ::open(KeyFolderLockPath(keyFolder).c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is looked at before close, which may overwrite it.
        held = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}
