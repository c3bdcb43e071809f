#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the link to the tracker's server is protected over TCP. A local Unix
// socket never leaves the machine and is used as it is in every mode.
enum class TlsMode
{
    // TLS whenever the server offers it, plain TCP only when it offers none.
    Preferred,
    // TLS or no connection; the server's certificate is not checked.
    Required,
    // TLS with a certificate that a trusted authority (the system's, or the
    // CA file named) made out to the host name connected to.
    Verified,
};

// The names the setting is stored under: "preferred", "required", "verified".
std::string_view TlsModeName(TlsMode mode);
// The mode of a stored name; nothing for any other text.
std::optional<TlsMode> TlsModeFromName(std::string_view name);

// What protects a live link, as the server's session sees it.
struct LinkEncryption
{
    // The link runs over the local server's Unix socket.
    bool localSocket = false;
    // The session's Ssl_version and Ssl_cipher; both empty on a plain link.
    std::string protocol;
    std::string cipher;

    bool Encrypted() const { return !cipher.empty(); }
};

// One line for the user, such as "Encrypted (TLSv1.3, TLS_AES_256_GCM_SHA384)",
// "Not encrypted: local Unix socket" or "Not encrypted".
std::string LinkEncryptionText(const LinkEncryption& encryption);
