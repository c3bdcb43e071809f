#pragma once

#include "unit/LoopbackSocket.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A server on the loopback that speaks just enough of the MySQL protocol to be
// logged in to, and offers no TLS: its greeting lacks the TLS capability, and
// every packet it gets is answered "OK". Serves one client.
//
// It can also play a man in the middle that stripped TLS: greet as another
// server and answer the login with a switch to another login method. What the
// client sent is kept for the test to read once Finish has returned.
class ServerWithoutTls
{
public:
    struct Behaviour
    {
        // The version text of the greeting: MariaDB's, with the prefix it
        // sends for old clients, unless told otherwise.
        std::string version = "5.5.5-10.11.0-MariaDB-without-tls";
        // When set, the login is answered with a switch to this method.
        std::string switchLoginTo;
    };

    ServerWithoutTls() : ServerWithoutTls(Behaviour{}) {}
    explicit ServerWithoutTls(Behaviour behaviour) : behaviour_(std::move(behaviour))
    {
        uint16_t listening = 0;
        listener_ = ListenOnLoopback(1, listening);
        port = listening;
        thread_ = std::thread([this] { Serve(); });
    }
    ~ServerWithoutTls()
    {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(listener_);
    }
    ServerWithoutTls(const ServerWithoutTls&) = delete;
    ServerWithoutTls& operator=(const ServerWithoutTls&) = delete;

    // Waits until the client has gone (it quit or closed the link).
    void Finish()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Every byte the client sent, and the text of each statement it ran; read
    // them after Finish.
    const std::string& Received() const { return received_; }
    const std::vector<std::string>& Statements() const { return statements_; }

    int32_t port = 0;

private:
    static void Send(int client, unsigned char sequence, const std::string& payload)
    {
        std::string packet(4, '\0');
        packet[0] = static_cast<char>(payload.size() & 0xff);
        packet[1] = static_cast<char>((payload.size() >> 8) & 0xff);
        packet[3] = static_cast<char>(sequence);
        packet += payload;
        (void)::send(client, packet.data(), packet.size(), MSG_NOSIGNAL);
    }

    void Serve()
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        // Protocol 10; capabilities: long password, with database, protocol
        // 4.1, secure connection, plugin auth; no CLIENT_SSL (0x0800).
        std::string greeting("\x0a");
        greeting += behaviour_.version;
        greeting += '\0';
        greeting += std::string("\1\0\0\0"
                                "abcdefgh"
                                "\0",
                                13);
        greeting += std::string("\x09\x82"
                                "\x21"
                                "\x02\x00"
                                "\x08\x00"
                                "\x15",
                                8);
        greeting += std::string(10, '\0');
        greeting += std::string("ijklmnopqrst\0", 13);
        greeting += std::string("mysql_native_password\0", 22);
        Send(client, 0, greeting);
        enum class Phase
        {
            Login,
            SwitchedLogin,
            Commands
        } phase = Phase::Login;
        unsigned char header[4];
        while (::recv(client, header, 4, MSG_WAITALL) == 4) {
            const std::size_t length = header[0] | header[1] << 8 | header[2] << 16;
            std::string body(length, '\0');
            if (length > 0 &&
                ::recv(client, body.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length)) {
                break;
            }
            received_ += body;
            const auto sequence = static_cast<unsigned char>(header[3] + 1);
            if (phase == Phase::Login && !behaviour_.switchLoginTo.empty()) {
                // 0xFE, the method, and a fresh scramble for it.
                Send(client, sequence,
                     "\xfe" + behaviour_.switchLoginTo + std::string("\0", 1) +
                         "abcdefghijklmnopqrst" + std::string("\0", 1));
                phase = Phase::SwitchedLogin;
                continue;
            }
            if (phase == Phase::Commands && length > 0 && body[0] == '\x01') { // COM_QUIT
                break;
            }
            if (phase == Phase::Commands && length > 0 && body[0] == '\x03') { // COM_QUERY
                statements_.push_back(body.substr(1));
            }
            phase = Phase::Commands;
            Send(client, sequence, std::string("\0\0\0\x02\0\0\0", 7));
        }
        ::close(client);
    }

    Behaviour behaviour_;
    int listener_ = -1;
    std::thread thread_;
    std::string received_;
    std::vector<std::string> statements_;
};
