/*
 * Translates TLS modes to and from their stored names and words a link's protection for the user.
 * Both lookups scan ModeNames, so a name given by one is read back by the other.
 */
#include "platform/LinkSecurity.h"

#include <QCoreApplication>
#include <array>
#include <utility>

namespace {

// A new mode needs a row here and a higher count; without one, TlsModeName calls it "preferred".
constexpr std::array<std::pair<TlsMode, std::string_view>, 3> ModeNames = {{
    {TlsMode::Preferred, "preferred"},
    {TlsMode::Required, "required"},
    {TlsMode::Verified, "verified"},
}};

} // namespace

std::string_view TlsModeName(TlsMode mode)
{
    for (const auto& [known, name] : ModeNames) {
        if (known == mode) {
            return name;
        }
    }
    return ModeNames[0].second;
}

std::optional<TlsMode> TlsModeFromName(std::string_view name)
{
    for (const auto& [mode, known] : ModeNames) {
        // The match is exact: "Required" gives nothing.
        if (known == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string LinkEncryptionText(const LinkEncryption& encryption)
{
    // The cipher is tested before the socket, so an encrypted local link is told as encrypted.
    if (encryption.Encrypted()) {
        std::string details = encryption.cipher;
        if (!encryption.protocol.empty()) {
            details = encryption.protocol + ", " + details;
        }
        return QCoreApplication::translate("LinkSecurity", "Encrypted (%1)")
            .arg(QString::fromStdString(details))
            .toStdString();
    }
    if (encryption.localSocket) {
        return QCoreApplication::translate("LinkSecurity", "Not encrypted: local Unix socket")
            .toStdString();
    }
    return QCoreApplication::translate("LinkSecurity", "Not encrypted").toStdString();
}
