#include "db/TrackerServer.h"
#include "platform/DatabaseError.h"
#include "platform/LinkSecurity.h"
#include "platform/TZConnection.h"
#include "ui/ServerWithoutTls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string Folder = TAGWISE_TRACKER_DIR;
const std::string Certs = Folder + "/tls/certs";

// One server offers TLS with a certificate for 127.0.0.1 signed by
// certs/ca.pem; the other offers none. Both hold the tracker's read-only account.
class LinkEncryptionTest : public ::testing::Test
{
protected:
    TrackerServer tlsServer = TrackerServer::Read(Folder + "/tls");
    TrackerServer plainServer = TrackerServer::Read(Folder + "/plain");
};

enum class Server
{
    Tls,
    Plain
};

struct LinkCase
{
    const char* what;
    Server server;
    TlsMode mode;
    std::string caFile;    // only for TlsMode::Verified
    std::string host;      // empty: 127.0.0.1, the name the certificate carries
    bool encrypted;        // when it connects
    const char* errorPart; // when it must not: in the raised text
};

TEST_F(LinkEncryptionTest, EachModeConnectsOnlyWithTheProtectionItAsksFor)
{
    const std::string ca = Certs + "/ca.pem";
    const std::string otherCa = Certs + "/other-ca.pem";
    const char* noTls = "the server does not offer TLS";
    const char* untrusted = "not trusted for this host";
    const std::vector<LinkCase> cases = {
        {"preferred, server with TLS", Server::Tls, TlsMode::Preferred, "", "", true, nullptr},
        {"preferred, server without: plain", Server::Plain, TlsMode::Preferred, "", "", false,
         nullptr},
        // Checks nothing, so a CA file that would fail the chain changes nothing.
        {"preferred ignores a CA file", Server::Tls, TlsMode::Preferred, otherCa, "", true,
         nullptr},
        {"required, server with TLS", Server::Tls, TlsMode::Required, "", "", true, nullptr},
        {"required, server without", Server::Plain, TlsMode::Required, "", "", false, noTls},
        // The certificate does not name "localhost", which only verification minds.
        {"required, another host name", Server::Tls, TlsMode::Required, "", "localhost", true,
         nullptr},
        {"verified, the right CA", Server::Tls, TlsMode::Verified, ca, "", true, nullptr},
        {"verified, server without", Server::Plain, TlsMode::Verified, ca, "", false, noTls},
        {"verified, the wrong CA", Server::Tls, TlsMode::Verified, otherCa, "", false, untrusted},
        {"verified, the system's CAs", Server::Tls, TlsMode::Verified, "", "", false, untrusted},
        {"verified, the wrong host name", Server::Tls, TlsMode::Verified, ca, "localhost", false,
         "made out to another host name"},
        {"verified, no CA file there", Server::Tls, TlsMode::Verified, Certs + "/missing.pem", "",
         false, "cannot be read"},
    };
    for (const LinkCase& link : cases) {
        SCOPED_TRACE(link.what);
        TZConnection connection;
        (link.server == Server::Tls ? tlsServer : plainServer).Configure(connection);
        if (!link.host.empty()) {
            connection.SetHostName(link.host);
        }
        connection.SetTls(link.mode);
        connection.SetTlsCaFile(link.caFile);
        int connects = 0;
        connection.AfterConnect = [&](TZConnection*) { ++connects; };
        if (link.errorPart != nullptr) {
            try {
                connection.Connect();
                ADD_FAILURE() << "connected";
            } catch (const LinkSecurityError& error) {
                EXPECT_NE(std::string(error.what()).find(link.errorPart), std::string::npos)
                    << error.what();
            }
            // Never a plain link instead, and never a started scan.
            EXPECT_FALSE(connection.Connected());
            EXPECT_EQ(connects, 0);
            continue;
        }
        ASSERT_NO_THROW(connection.Connect());
        const LinkEncryption encryption = connection.Encryption();
        EXPECT_FALSE(encryption.localSocket);
        EXPECT_EQ(encryption.Encrypted(), link.encrypted);
        if (link.encrypted) {
            EXPECT_EQ(encryption.protocol.rfind("TLSv1.", 0), 0u) << encryption.protocol;
        } else {
            EXPECT_EQ(encryption.protocol, "");
        }
    }
}

TEST_F(LinkEncryptionTest, VerifiedWithoutACaFileTrustsTheSystemsAuthorities)
{
    // OpenSSL's own variable stands in for the system's store, which a test
    // must not change: the test authority becomes a system authority.
    ::setenv("SSL_CERT_FILE", (Certs + "/ca.pem").c_str(), 1);
    TZConnection connection;
    tlsServer.Configure(connection);
    connection.SetTls(TlsMode::Verified);
    EXPECT_NO_THROW(connection.Connect());
    ::unsetenv("SSL_CERT_FILE");
    ASSERT_TRUE(connection.Connected());
    EXPECT_TRUE(connection.Encryption().Encrypted());
}

TEST_F(LinkEncryptionTest, TheLinkMadeAgainAfterAnInterruptIsStillVerified)
{
    TZConnection connection;
    tlsServer.Configure(connection);
    connection.SetTls(TlsMode::Verified);
    connection.SetTlsCaFile(Certs + "/ca.pem");
    connection.Connect();
    connection.Interrupt();
    EXPECT_THROW(connection.Select([] { return std::string("SELECT 1 AS one"); }), DatabaseError);
    EXPECT_TRUE(connection.Encryption().Encrypted());

    // A fresh link obeys the mode in force then: the CA file now fails it.
    connection.SetTlsCaFile(Certs + "/other-ca.pem");
    connection.Interrupt();
    EXPECT_THROW(connection.Select([] { return std::string("SELECT 1 AS one"); }), DatabaseError);
    EXPECT_THROW(connection.Encryption(), LinkSecurityError);
}

// A man in the middle that strips TLS and answers the login with a switch to
// the method that sends the password in clear, which the client library would
// follow: in no mode does the password reach it, and no link is made.
TEST(LoginMethods, ASwitchToTheClearTextMethodNeverGetsThePassword)
{
    const std::string password = "pa55-w0rd-of-the-tracker";
    for (const TlsMode mode : {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ServerWithoutTls::Behaviour behaviour;
        behaviour.switchLoginTo = "mysql_clear_password";
        ServerWithoutTls server(behaviour);
        TZConnection connection;
        connection.SetProtocol("mysql-5");
        connection.SetHostName("127.0.0.1");
        connection.SetPort(server.port);
        connection.SetUser("tracker");
        connection.SetPassword(password);
        connection.SetTls(mode);
        EXPECT_THROW(connection.Connect(), DatabaseError);
        EXPECT_FALSE(connection.Connected());
        // Should it have connected, the server waits for it to go.
        connection.Disconnect();
        server.Finish();
        EXPECT_EQ(server.Received().find(password), std::string::npos)
            << "the password went out in clear";
    }
}

} // namespace
