/*
 * Checks when a TZConnection may reach a server through its Unix socket while nothing answers on
 * its TCP port. The fixture reads the server's settings and applies them to a connection, and each
 * test then varies the host, TLS mode, socket path or user before connecting. Success must show up
 * as a local, unencrypted link, and a failure must carry the message of the route that explains
 * it.
 */
#include "db/TrackerServer.h"
#include "platform/DatabaseError.h"
#include "platform/TZConnection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A server started with networking off: it listens on its Unix socket only,
// and nothing listens on the port kept in its server.env.
class SocketOnlyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.folder = TAGWISE_TRACKER_DIR;
        server.ReadEnvFile("server.env");
        // A fatal failure here keeps the test body from running without a socket path.
        ASSERT_FALSE(server.socket.empty());
        Configure(connection, "localhost");
    }

    // Root may log in on the socket without a password in the sandbox.
    void Configure(TZConnection& c, const std::string& host) const
    {
        c.SetProtocol("mysql-5");
        c.SetHostName(host);
        c.SetPort(server.port);
        c.SetUser("root");
        c.SetUnixSocket(server.socket);
    }

    TrackerServer server;
    TZConnection connection;
};

TEST_F(SocketOnlyTest, LocalhostFallsBackToTheServersSocket)
{
    // The socket never leaves the machine: no mode asks TLS of it.
    for (const TlsMode mode : {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified}) {
        for (const char* host : {"localhost", ""}) {
            SCOPED_TRACE(std::string(TlsModeName(mode)) + " " + host);
            // A new connection for each of the 3 x 2 combinations, so no link or TLS state carries
            // over.
            TZConnection local;
            Configure(local, host);
            local.SetTls(mode);
            ASSERT_NO_THROW(local.Connect());
            const ResultTable table = local.Select([] { return std::string("SELECT 1 AS one"); });
            ASSERT_EQ(table.rows.size(), 1u);
            EXPECT_EQ(table.rows[0][0], std::optional<std::string>("1"));
            const LinkEncryption encryption = local.Encryption();
            EXPECT_TRUE(encryption.localSocket);
            EXPECT_FALSE(encryption.Encrypted());
        }
    }
}

TEST_F(SocketOnlyTest, OtherHostsStayOnTcp)
{
    // The valid socket path from SetUp stays set, so a throw shows that this host does not use it.
    Configure(connection, "127.0.0.1");
    EXPECT_THROW(connection.Connect(), DatabaseError);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(SocketOnlyTest, WithoutAServerOnTheSocketTheTcpFailureIsTold)
{
    connection.SetUnixSocket(server.folder + "/no-such-socket");
    try {
        connection.Connect();
        ADD_FAILURE() << "connected";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("localhost"), std::string::npos) << error.what();
        // Both routes fail here, and the socket's path must stay out of the message.
        EXPECT_EQ(std::string(error.what()).find("no-such-socket"), std::string::npos)
            << error.what();
    }
}

TEST_F(SocketOnlyTest, ALoginRefusedOnTheSocketIsTold)
{
    connection.SetUser("nobody_here");
    try {
        connection.Connect();
        ADD_FAILURE() << "connected";
    } catch (const DatabaseError& error) {
        // Only a server that answered can send this text, so the socket was reached and its
        // refusal was not replaced by the TCP error.
        EXPECT_NE(std::string(error.what()).find("Access denied"), std::string::npos)
            << error.what();
    }
}

} // namespace
