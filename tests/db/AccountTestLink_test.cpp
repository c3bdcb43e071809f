#include "db/AccountTest.h"
#include "db/FixtureAccount.h"
#include "db/TrackerServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Folder = TAGWISE_TRACKER_DIR;
const std::string Certs = Folder + "/tls/certs";

// The account test on the link's two servers: one offering TLS with a
// certificate for 127.0.0.1 signed by certs/ca.pem, one offering none.
struct LinkCase
{
    const char* what;
    const char* server; // the fixture's sub-folder
    TlsMode mode;
    std::string caFile;
    const char* linkStart; // the "Link: " step's text begins so; nullptr: no such step
    const char* errorPart; // when the connection step must fail: in its detail
};

TEST(AccountTestLink, TheReportTellsHowTheLinkIsProtectedOrWhyItWasRefused)
{
    const std::string ca = Certs + "/ca.pem";
    const std::vector<LinkCase> cases = {
        {"preferred, server with TLS", "tls", TlsMode::Preferred, "", "Link: Encrypted (TLSv1",
         nullptr},
        {"preferred, server without", "plain", TlsMode::Preferred, "", "Link: Not encrypted",
         nullptr},
        {"verified, the right CA", "tls", TlsMode::Verified, ca, "Link: Encrypted (TLSv1", nullptr},
        {"required, server without", "plain", TlsMode::Required, "", nullptr,
         "the server does not offer TLS"},
        {"verified, the wrong CA", "tls", TlsMode::Verified, Certs + "/other-ca.pem", nullptr,
         "not trusted for this host"},
    };
    for (const LinkCase& link : cases) {
        SCOPED_TRACE(link.what);
        const TrackerServer server = TrackerServer::Read(Folder + "/" + link.server);
        AccountSettings account = FixtureAccount(server);
        account.tls = link.mode;
        account.tlsCaFile = link.caFile;
        const AccountTestReport report = TestAccount(account);
        ASSERT_FALSE(report.steps.empty());
        if (link.errorPart != nullptr) {
            // Refused at the connection, with the reason, and nothing read in the clear.
            EXPECT_FALSE(report.Passed());
            ASSERT_EQ(report.steps.size(), 1u) << report.Text();
            EXPECT_NE(report.steps[0].detail.find(link.errorPart), std::string::npos)
                << report.steps[0].detail;
            continue;
        }
        EXPECT_TRUE(report.Passed()) << report.Text();
        ASSERT_GE(report.steps.size(), 2u) << report.Text();
        EXPECT_EQ(report.steps[1].what.rfind(link.linkStart, 0), 0u) << report.steps[1].what;
        EXPECT_NE(report.Text().find("OK: " + report.steps[1].what + "\n"), std::string::npos);
    }
}

} // namespace
