/*
 * Pins the texts that go with a link's security: the stored names of the TLS modes, which must
 * convert back to the same mode, and the line that describes a link's encryption.
 */
#include "platform/LinkSecurity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TlsModeNames, EachModeReadsBackFromItsStoredNameAndNothingElseIsAMode)
{
    for (const TlsMode mode : {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified}) {
        EXPECT_EQ(TlsModeFromName(TlsModeName(mode)), mode) << TlsModeName(mode);
    }
    EXPECT_EQ(TlsModeName(TlsMode::Preferred), "preferred");
    EXPECT_EQ(TlsModeName(TlsMode::Required), "required");
    EXPECT_EQ(TlsModeName(TlsMode::Verified), "verified");
    // A stored name is matched exactly: anything else is left to the caller's default.
    for (const char* other : {"", "Verified", "verified ", "none", "disabled", "preferred\n"}) {
        EXPECT_EQ(TlsModeFromName(other), std::nullopt) << '"' << other << '"';
    }
}

TEST(LinkEncryptionText, TellsProtocolAndCipherOrWhyThereAreNone)
{
    struct Case
    {
        LinkEncryption encryption;
        const char* text;
    };
    // Each encryption value holds a flag for a local Unix socket, then protocol and cipher. An
    // empty protocol drops out together with its comma, and with both empty the flag decides
    // whether a reason follows "Not encrypted".
    const Case cases[] = {
        {{false, "TLSv1.3", "TLS_AES_256_GCM_SHA384"},
         "Encrypted (TLSv1.3, TLS_AES_256_GCM_SHA384)"},
        {{false, "", "DHE-RSA-AES256-SHA"}, "Encrypted (DHE-RSA-AES256-SHA)"},
        {{false, "", ""}, "Not encrypted"},
        {{true, "", ""}, "Not encrypted: local Unix socket"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinkEncryptionText(c.encryption), c.text);
    }
}

} // namespace
