#include "platform/PasswordProtection.h"

#include "platform/FileSystem.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view Marker = "TWP1";
constexpr const char* KeyFileName = "password.key";
constexpr std::size_t KeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The key, wiped from memory when it goes out of scope.
struct Key
{
    std::array<unsigned char, KeySize> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool ReadKeyFile(const std::string& path, Key& key)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    struct stat info
    {
    };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              info.st_size == static_cast<off_t>(KeySize);
    std::size_t done = 0;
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
    return ok;
}

// The new key is written whole into a private temporary file and then linked
// into place: link(2) never replaces an existing file, so when two processes
// race, the first key wins and both go on with what the key file holds.
bool PlaceNewKey(const std::string& folder, const std::string& keyPath)
{
    std::string temp = folder + "/" + KeyFileName + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data()); // 0600
    if (fd < 0) {
        return false;
    }
    Key fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    bool written =
        ::fchmod(fd, 0600) == 0 && WriteAll(fd, fresh.bytes.data(), KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    bool placed = written && (::link(name.data(), keyPath.c_str()) == 0 || errno == EEXIST);
    ::unlink(name.data());
    return placed;
}

bool GetKey(const std::string& folder, bool create, Key& key)
{
    if (sodium_init() < 0 || folder.empty()) {
        return false;
    }
    const std::string keyPath = folder + "/" + KeyFileName;
    struct stat info
    {
    };
    if (::lstat(keyPath.c_str(), &info) != 0) {
        if (errno != ENOENT || !create || !MakeFolders(folder, 0700) ||
            !PlaceNewKey(folder, keyPath)) {
            return false;
        }
    }
    // Always what the file holds: another process may have placed its key first.
    return ReadKeyFile(keyPath, key);
}

} // namespace

std::string DefaultKeyFolder()
{
    std::string home;
    return UserHomeFolder(home) ? home + "/.local/share/tagwise" : std::string();
}

bool ProtectPassword(const std::string& plain, std::string& block, const std::string& keyFolder)
{
    Key key;
    if (!GetKey(keyFolder, true, key)) {
        return false;
    }
    std::string out(Marker.size() + NonceSize + plain.size() + TagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    Marker.copy(out.data(), Marker.size());
    unsigned char* nonce = bytes + Marker.size();
    randombytes_buf(nonce, NonceSize);
    unsigned long long cipherSize = 0;
    // The marker is bound as additional data so that it cannot be swapped unnoticed.
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            nonce + NonceSize, &cipherSize, reinterpret_cast<const unsigned char*>(plain.data()),
            plain.size(), reinterpret_cast<const unsigned char*>(Marker.data()), Marker.size(),
            nullptr, nonce, key.bytes.data()) != 0 ||
        cipherSize != plain.size() + TagSize) {
        return false;
    }
    block = std::move(out);
    return true;
}

bool UnprotectPassword(const std::string& block, std::string& plain, const std::string& keyFolder)
{
    if (block.size() < Marker.size() + NonceSize + TagSize ||
        std::string_view(block).substr(0, Marker.size()) != Marker) {
        return false;
    }
    Key key;
    if (!GetKey(keyFolder, false, key)) {
        return false;
    }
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
