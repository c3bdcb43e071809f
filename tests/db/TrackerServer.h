#pragma once

#include "platform/TZConnection.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

// Where the fixture's server runs (server.env, kept by the sandbox script) and
// the tracker's account on it (tracker.env, written by the fixture's setup).
struct TrackerServer
{
    std::string folder;
    int32_t port = 0;
    std::string socket;
    std::string database;
    std::string user;
    std::string password;

    static TrackerServer Read(const std::string& folder = TAGWISE_TRACKER_DIR)
    {
        TrackerServer server;
        server.folder = folder;
        server.ReadEnvFile("server.env");
        server.ReadEnvFile("tracker.env");
        return server;
    }

    void ReadEnvFile(const std::string& name)
    {
        std::ifstream in(folder + "/" + name);
        if (!in) {
            throw std::runtime_error("no " + name + " in " + folder + ": is the fixture up?");
        }
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            if (key == "PORT") {
                port = std::stoi(value);
            } else if (key == "SOCKET") {
                socket = value;
            } else if (key == "DATABASE") {
                database = value;
            } else if (key == "RO_USER") {
                user = value;
            } else if (key == "RO_PASSWORD") {
                password = value;
            }
        }
    }

    // The settings start-up would give it: the read-only account on 127.0.0.1.
    void Configure(TZConnection& connection) const
    {
        connection.SetProtocol("mysql-5");
        connection.SetHostName("127.0.0.1");
        connection.SetPort(port);
        connection.SetDatabase(database);
        connection.SetUser(user);
        connection.SetPassword(password);
    }

    // Runs the sandbox script on this server's folder ("halt", "resume").
    void Sandbox(const std::string& command) const
    {
        const std::string line =
            std::string("'") + TAGWISE_SANDBOX + "' " + command + " '" + folder + "'";
        if (std::system(line.c_str()) != 0) {
            throw std::runtime_error("failed: " + line);
        }
    }
};
