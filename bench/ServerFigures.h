#pragma once

#include <mysql.h>

#include <charconv>
#include <cstring>
#include <string>

// What the server did for one account, from its user statistics (the server
// runs with userstat on), read over root's own socket link so that reading
// them adds nothing to the account's figures. Without a socket every figure
// reads 0.
class ServerFigures
{
public:
    struct Sample
    {
        double busyMs = 0, cpuMs = 0, rowsRead = 0, rowsSent = 0, bytesSent = 0;
        Sample operator-(const Sample& o) const
        {
            return {busyMs - o.busyMs, cpuMs - o.cpuMs, rowsRead - o.rowsRead,
                    rowsSent - o.rowsSent, bytesSent - o.bytesSent};
        }
    };

    ServerFigures(const std::string& socket, const std::string& user) : user_(user)
    {
        if (socket.empty()) {
            return;
        }
        link_ = mysql_init(nullptr);
        if (mysql_real_connect(link_, "localhost", "root", "", nullptr, 0, socket.c_str(), 0) ==
            nullptr) {
            mysql_close(link_);
            link_ = nullptr;
        }
    }
    ~ServerFigures()
    {
        if (link_ != nullptr) {
            mysql_close(link_);
        }
    }
    ServerFigures(const ServerFigures&) = delete;
    ServerFigures& operator=(const ServerFigures&) = delete;

    // Whole-server CPU seconds of every account when `user` is empty.
    Sample Read() const
    {
        Sample sample;
        if (link_ == nullptr) {
            return sample;
        }
        const std::string statement =
            "SELECT SUM(BUSY_TIME), SUM(CPU_TIME), SUM(ROWS_READ), SUM(ROWS_SENT),"
            " SUM(BYTES_SENT) FROM information_schema.USER_STATISTICS" +
            (user_.empty() ? std::string() : " WHERE USER = '" + user_ + "'");
        if (mysql_real_query(link_, statement.data(), statement.size()) != 0) {
            return sample;
        }
        MYSQL_RES* result = mysql_store_result(link_);
        if (result == nullptr) {
            return sample;
        }
        if (MYSQL_ROW row = mysql_fetch_row(result)) {
            // Not atof: the C locale may have been switched to a decimal comma.
            auto number = [&](int k) {
                double value = 0.0;
                if (row[k] != nullptr) {
                    std::from_chars(row[k], row[k] + std::strlen(row[k]), value);
                }
                return value;
            };
            sample = {number(0) * 1e3, number(1) * 1e3, number(2), number(3), number(4)};
        }
        mysql_free_result(result);
        return sample;
    }

private:
    std::string user_;
    MYSQL* link_ = nullptr;
};
