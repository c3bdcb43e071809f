#pragma once

#include <cstdint>
#include <string>

// The configuration record and its one stored form, the binary file "mr.cfg".
// Every user constructs one, loads it, takes what it needs and drops it.
class Config
{
public:
    // Bits of Flags().
    static constexpr uint8_t AutomaticUpdate = 0x01;
    static constexpr uint8_t StartWithWindows = 0x02;
    static constexpr uint8_t DeactivateFeedback = 0x04;

    Config();

    std::string MantisUser() const { return mantisUser_; }
    std::string DbUser() const { return dbUser_; }
    // Unprotected on first use: most readers of the file never need it.
    std::string DbPassword() const;
    std::string DbServer() const { return dbServer_; }
    std::string DbName() const { return dbName_; }
    int32_t DbPort() const { return dbPort_; }
    double Threshold() const { return threshold_; }
    uint8_t Flags() const { return flags_; }

    void SetMantisUser(const std::string& value) { mantisUser_ = value; }
    void SetDbUser(const std::string& value) { dbUser_ = value; }
    void SetDbPassword(const std::string& value)
    {
        dbPassword_ = value;
        passwordBlock_.clear();
        passwordPending_ = false;
    }
    void SetDbServer(const std::string& value) { dbServer_ = value; }
    void SetDbName(const std::string& value) { dbName_ = value; }
    void SetDbPort(int32_t value) { dbPort_ = value; }
    void SetThreshold(double value) { threshold_ = value; }
    void SetFlags(uint8_t value) { flags_ = value; }

    // Reports its own failures through ShowMessage.
    bool Load(const std::string& fileName);
    bool Save(const std::string& fileName);

private:
    std::string mantisUser_;
    std::string dbUser_;
    // The password, or (while passwordPending_) its stored block not yet
    // unprotected.
    mutable std::string dbPassword_;
    mutable std::string passwordBlock_;
    mutable bool passwordPending_ = false;
    std::string dbServer_;
    std::string dbName_;
    int32_t dbPort_ = 0;
    double threshold_ = 0.0;
    uint8_t flags_ = 0;
};
