#include "platform/LinkSecurity.h"

#include <array>
#include <utility>

namespace {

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
        if (known == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string LinkEncryptionText(const LinkEncryption& encryption)
{
    if (encryption.Encrypted()) {
        std::string text = "Encrypted (";
        if (!encryption.protocol.empty()) {
            text += encryption.protocol + ", ";
        }
        return text + encryption.cipher + ")";
    }
    if (encryption.localSocket) {
        return "Not encrypted: local Unix socket";
    }
    return "Not encrypted";
}
