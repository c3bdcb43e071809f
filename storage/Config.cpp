#include "storage/Config.h"

#include "platform/ExclusiveFile.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/PasswordProtection.h"

#include <QCoreApplication>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t OptionBits =
    Config::AutomaticUpdate | Config::StartWithWindows | Config::DeactivateFeedback;

// --- reading: bounds-checked over the whole file in memory; missing bytes read as zero ---

uint64_t TakeLittleEndian(std::string_view data, std::size_t& pos, std::size_t width)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < width && pos < data.size(); ++i, ++pos) {
        value |= uint64_t{static_cast<unsigned char>(data[pos])} << (8 * i);
    }
    return value;
}

int32_t TakeInt32(std::string_view data, std::size_t& pos)
{
    return static_cast<int32_t>(static_cast<uint32_t>(TakeLittleEndian(data, pos, 4)));
}

// The n bytes of a counted text. A length past the end takes what is there;
// a negative one (a damaged file) reads as no bytes.
std::string TakeCountedBytes(std::string_view data, std::size_t& pos)
{
    const int32_t length = TakeInt32(data, pos);
    if (length <= 0) {
        return {};
    }
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(length), data.size() - pos);
    std::string bytes(data.substr(pos, count));
    pos += count;
    return bytes;
}

std::string UpToFirstZero(std::string text)
{
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

bool ReadWholeFile(const std::string& fileName, std::string& content)
{
    ExclusiveFile file;
    if (!file.Open(fileName, ExclusiveFile::Mode::ReadOnly)) {
        return false;
    }
    const int64_t size = file.Size();
    content.assign(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    content.resize(file.Read(content.data(), content.size()));
    return true;
}

// --- writing ---

void PutLittleEndian(std::string& out, uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void PutCountedText(std::string& out, const std::string& text)
{
    PutLittleEndian(out, static_cast<uint32_t>(static_cast<int32_t>(text.size())), 4);
    out += text;
}

} // namespace

Config::Config() = default;

std::string Config::DbPassword() const
{
    if (passwordPending_) {
        // A block that does not unprotect (a plain-text password, another
        // user's key) is taken as the password itself.
        std::string password;
        if (!UnprotectPassword(passwordBlock_, password)) {
            password = passwordBlock_;
        }
        dbPassword_ = UpToFirstZero(std::move(password));
        passwordBlock_.clear();
        passwordPending_ = false;
    }
    return dbPassword_;
}

bool Config::Load(const std::string& fileName)
{
    if (!FileExists(fileName)) {
        ShowMessage(
            QCoreApplication::translate("Config", "Could not find config file!").toStdString());
        return false;
    }
    std::string content;
    if (!ReadWholeFile(fileName, content)) {
        ShowMessage(
            QCoreApplication::translate("Config", "Could not open config file!").toStdString());
        return false;
    }
    const std::string_view data = content;
    std::size_t pos = 0;
    mantisUser_ = UpToFirstZero(TakeCountedBytes(data, pos));
    dbUser_ = UpToFirstZero(TakeCountedBytes(data, pos));
    passwordBlock_ = TakeCountedBytes(data, pos);
    passwordPending_ = true;
    dbPassword_.clear();
    dbServer_ = UpToFirstZero(TakeCountedBytes(data, pos));
    dbName_ = UpToFirstZero(TakeCountedBytes(data, pos));
    dbPort_ = TakeInt32(data, pos);
    threshold_ = std::bit_cast<double>(TakeLittleEndian(data, pos, 8));
    flags_ = static_cast<uint8_t>(TakeLittleEndian(data, pos, 1)) & OptionBits;
    return true;
}

bool Config::Save(const std::string& fileName)
{
    std::string block;
    const std::string keyFolder = DefaultKeyFolder();
    std::string reason;
    if (!ProtectPassword(DbPassword(), block, keyFolder, &reason)) {
        // Never fall back to writing the password in the clear. The user
        // can mend only what the message names.
        const std::string keyFile =
            keyFolder.empty() ? QCoreApplication::translate("Config", "none").toStdString()
                              : KeyFilePath(keyFolder);
        ShowMessage(QCoreApplication::translate("Config",
                                                "Could not protect the database password!\n"
                                                "Key file: %1\nReason: %2.")
                        .arg(QString::fromStdString(keyFile), QString::fromStdString(reason))
                        .toStdString());
        return false;
    }

    std::string content;
    PutCountedText(content, mantisUser_);
    PutCountedText(content, dbUser_);
    PutCountedText(content, block);
    PutCountedText(content, dbServer_);
    PutCountedText(content, dbName_);
    PutLittleEndian(content, static_cast<uint32_t>(dbPort_), 4);
    PutLittleEndian(content, std::bit_cast<uint64_t>(threshold_), 8);
    PutLittleEndian(content, flags_ & OptionBits, 1);

    // Through a symbolic link to its target: the link stays a link.
    const std::string target = FinalTarget(fileName);
    // An existing file is held without sharing until it has been replaced, so
    // that a file in use elsewhere, or one that may not be written, stays as it is.
    ExclusiveFile existing;
    mode_t permissions = 0600; // it holds the protected password
    if (FileExists(target)) {
        struct stat info
        {
        };
        // No write bit at all is a read-only file, even for root.
        if (!existing.Open(target, ExclusiveFile::Mode::WriteExisting) ||
            ::fstat(existing.Handle(), &info) != 0 || (info.st_mode & 0222) == 0) {
            existing.Close();
            ShowMessage(
                QCoreApplication::translate("Config", "Could not open config file!").toStdString());
            return false;
        }
        permissions = info.st_mode & 07777;
    }
    ReplaceResult result = ReplaceFileAtomically(target, content, permissions);
    if (result == ReplaceResult::CannotCreate && existing.IsOpen()) {
        // The folder takes no temporary file, but the file itself may be
        // written: rewrite it where it is, the space claimed first so that a
        // full disk keeps the old record.
        result = RewriteInPlace(existing.Handle(), content) ? ReplaceResult::Done
                                                            : ReplaceResult::CannotWrite;
    }
    existing.Close();
    switch (result) {
    case ReplaceResult::Done:
        return true;
    case ReplaceResult::CannotCreate:
        ShowMessage(
            QCoreApplication::translate("Config", "Could not open config file!").toStdString());
        return false;
    case ReplaceResult::CannotWrite:
        break;
    }
    ShowMessage(
        QCoreApplication::translate("Config", "Could not write config file!").toStdString());
    return false;
}
