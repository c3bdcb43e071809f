#pragma once

#include "unit/LoopbackSocket.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A server on the loopback that speaks just enough of the MySQL protocol to be
// logged in to, and offers no TLS: its greeting lacks the TLS capability, and
// every packet it gets is answered "OK". Serves one client.
class ServerWithoutTls
{
public:
    ServerWithoutTls()
    {
        uint16_t listening = 0;
        listener_ = ListenOnLoopback(1, listening);
        port = listening;
        thread_ = std::thread([this] { Serve(); });
    }
    ~ServerWithoutTls()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    ServerWithoutTls(const ServerWithoutTls&) = delete;
    ServerWithoutTls& operator=(const ServerWithoutTls&) = delete;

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
        std::string greeting("\x0a"
                             "5.5.5-10.11.0-without-tls",
                             26);
        greeting += std::string("\0\1\0\0\0"
                                "abcdefgh"
                                "\0",
                                14);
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
        unsigned char header[4];
        while (::recv(client, header, 4, MSG_WAITALL) == 4) {
            const std::size_t length = header[0] | header[1] << 8 | header[2] << 16;
            std::string body(length, '\0');
            if (length > 0 &&
                ::recv(client, body.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length)) {
                break;
            }
            if (length > 0 && body[0] == '\x01') { // COM_QUIT
                break;
            }
            Send(client, static_cast<unsigned char>(header[3] + 1),
                 std::string("\0\0\0\x02\0\0\0", 7));
        }
        ::close(client);
    }

    int listener_ = -1;
    std::thread thread_;
};
