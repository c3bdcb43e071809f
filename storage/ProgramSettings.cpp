/*
 * Turns a small text file of key=value lines into a settings object and back. Load starts from
 * defaults, wants the version line ahead of every other setting, and passes the address,
 * certificate path and list sizes through the same setters that callers use. Unknown keys are
 * carried along and written back by SaveFile, the one writer behind Save and SaveQuietly. The API
 * token travels as a protected block: it is opened when ApiToken first needs it, and made anew in
 * SaveFile after SetApiToken has dropped the old one. Damage that could hide the chosen link mode
 * makes Load fall back to TlsMode::Verified.
 */
#include "storage/ProgramSettings.h"

#include "platform/ExclusiveFile.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/PasswordProtection.h"
#include "platform/TrackerLinks.h"

#include <QByteArray>
#include <QCoreApplication>
#include <charconv>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace {

// These names are the file format, shared by Load and SaveFile. If one changes, the line in an
// existing file no longer matches and lands in others_ as an unknown key, so its setting stays at
// the default.
constexpr std::string_view VersionKey = "version";
constexpr std::string_view TrackerAddressKey = "tracker_address";
constexpr std::string_view DesktopNotificationsKey = "desktop_notifications";
constexpr std::string_view TlsKey = "db_tls";
constexpr std::string_view TlsCaFileKey = "db_tls_ca_file";
constexpr std::string_view SourceKey = "tracker_source";
constexpr std::string_view ApiTokenKey = "api_token";
constexpr std::string_view DatabaseSourceName = "database";
constexpr std::string_view RestSourceName = "rest_api";
constexpr std::string_view ListSizeKey = "list_size";
constexpr std::string_view ListColumnsKey = "list_columns";
// Bigger than any screen: a larger figure is not a size the user left.
constexpr int MaxListPixels = 100000;
// Far more than any real settings file; a bigger one is not ours.
constexpr int64_t MaxFileSize = 64 * 1024;

// Fails when the file cannot be opened, its size cannot be told or it exceeds MaxFileSize; exactly
// 65536 bytes still pass. An empty file succeeds with empty content.
bool ReadSmallFile(const std::string& fileName, std::string& content)
{
    ExclusiveFile file;
    if (!file.Open(fileName, ExclusiveFile::Mode::ReadOnly)) {
        return false;
    }
    const int64_t size = file.Size();
    if (size < 0 || size > MaxFileSize) {
        return false;
    }
    content.assign(static_cast<std::size_t>(size), '\0');
    // Shrinks to what the read delivered, so that a file that came up short leaves no zero bytes
    // behind to be parsed as a line.
    content.resize(file.Read(content.data(), content.size()));
    return true;
}

// Tries a real open instead of looking at permission bits, so a missing file counts as unreadable
// too.
bool FileReadable(const std::string& fileName)
{
    ExclusiveFile file;
    return file.Open(fileName, ExclusiveFile::Mode::ReadOnly);
}

// The whole text must be the number: "2" passes, while "2a", " 2" and "0" do not. There is no
// upper bound, so a file with a higher version is read as well.
bool ParseVersion(std::string_view text, int& version)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    return error == std::errc() && end == text.data() + text.size() && version >= 1;
}

// "12,34,56": the numbers, or none when one does not read as a number.
std::vector<int> ParseNumbers(std::string_view text, char separator)
{
    std::vector<int> numbers;
    // Each round takes the part before the next separator: "12,34" gives 12, then 34 once no
    // separator is left. "12,,34" has an empty part and yields no numbers at all, while a trailing
    // separator as in "12," is tolerated because the remaining text is then empty.
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        const std::string_view part = text.substr(0, end);
        int number = 0;
        const auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (error != std::errc() || stop != part.data() + part.size()) {
            return {};
        }
        numbers.push_back(number);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return numbers;
}

bool ReasonablePixels(int pixels)
{
    return pixels >= 1 && pixels <= MaxListPixels;
}

} // namespace

bool ProgramSettings::SetListSize(int width, int height)
{
    // Both figures are checked before either is stored, so a refused size leaves the earlier one
    // whole.
    if (!ReasonablePixels(width) || !ReasonablePixels(height)) {
        return false;
    }
    listWidth_ = width;
    listHeight_ = height;
    return true;
}

// One bad width refuses the whole list and keeps the old one. An empty list is accepted and clears
// the stored widths, after which SaveFile writes no line for them.
bool ProgramSettings::SetListColumnWidths(const std::vector<int>& widths)
{
    for (const int width : widths) {
        if (!ReasonablePixels(width)) {
            return false;
        }
    }
    listColumnWidths_ = widths;
    return true;
}

bool ProgramSettings::SetTrackerAddress(const std::string& typed)
{
    // What is stored is the normalized form, not the typed text; when it is refused the earlier
    // address stays.
    QString address;
    if (!NormalizeTrackerAddress(QString::fromStdString(typed), address)) {
        return false;
    }
    trackerAddress_ = address.toStdString();
    return true;
}

std::string ProgramSettings::ApiToken() const
{
    if (!tokenKnown_) {
        // Set before the attempt, so a block that cannot be opened is tried once and then reads as
        // an empty token. tokenStored_ is left alone, so SaveFile still writes that block back
        // unchanged.
        tokenKnown_ = true;
        token_.clear();
        if (!tokenStored_.empty()) {
            const QByteArray block =
                QByteArray::fromBase64(QByteArray::fromStdString(tokenStored_));
            std::string plain;
            if (UnprotectPassword(block.toStdString(), plain)) {
                token_ = std::move(plain);
            }
        }
    }
    return token_;
}

void ProgramSettings::SetApiToken(const std::string& token)
{
    token_ = token;
    tokenKnown_ = true;
    tokenStored_.clear(); // protected anew by Save
}

bool ProgramSettings::SetTlsCaFile(const std::string& path)
{
    // The file holds one setting per line, so a path with a line break would come back from Load
    // as two lines.
    if (path.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    tlsCaFile_ = path;
    return true;
}

bool ProgramSettings::Load(const std::string& fileName)
{
    *this = ProgramSettings();
    // A missing file is no damage: the defaults stand, linkProblem_ stays empty and the link mode
    // is not forced to Verified.
    if (!FileExists(fileName)) {
        return false;
    }
    // A file that cannot be read or parsed may have said "verified": it gives
    // that, the strictest mode, so that damage never drops the certificate
    // check the user chose. The first reason found is the one told.
    const auto damaged = [this, &fileName](const QString& why) {
        if (linkProblem_.empty()) {
            linkProblem_ =
                QCoreApplication::translate(
                    "ProgramSettings",
                    "\"%1\" %2: the link to the database must be encrypted and the server's "
                    "certificate checked until the settings are saved again in the Config dialog.")
                    .arg(QString::fromStdString(fileName), why)
                    .toStdString();
        }
    };
    // Every return after the file was found goes through here. The mode is forced at the end, not
    // where the damage is met, because a later db_tls line could otherwise set a weaker one again.
    const auto done = [this](bool result) {
        if (!linkProblem_.empty()) {
            tls_ = TlsMode::Verified;
            // The authorities the file named, while that file can be read;
            // else the system's.
            if (!tlsCaFile_.empty() && !FileReadable(tlsCaFile_)) {
                tlsCaFile_.clear();
            }
        }
        return result;
    };
    std::string content;
    if (!ReadSmallFile(fileName, content)) {
        damaged(QCoreApplication::translate("ProgramSettings", "cannot be read"));
        return done(false);
    }
    bool versioned = false;
    bool notOurs = false;
    bool whole = true;
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Lets a file with CRLF line ends be read; without this "1\r" would fail as a version or a
        // switch.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Splits at the first '=' only, so the value may hold more of them, as the padding of a
        // base64 token does.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // A line that is no setting may be a mangled link setting.
            damaged(QCoreApplication::translate("ProgramSettings",
                                                "holds a line that is not a setting"));
            whole = false;
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (notOurs) {
            // Only the authorities to check the server by are taken from it.
            if (key == TlsCaFileKey) {
                SetTlsCaFile(std::string(value));
            }
        } else if (!versioned) {
            // The version comes first; without it the file is not ours.
            int version = 0;
            if (key != VersionKey || !ParseVersion(value, version)) {
                *this = ProgramSettings();
                // Must follow the reset above, which empties linkProblem_ as well. In the reverse
                // order the reason would be lost and done would leave the default link mode.
                damaged(QCoreApplication::translate("ProgramSettings", "has no version line"));
                notOurs = true;
                continue;
            }
            versioned = true;
        } else if (key == TrackerAddressKey) {
            // Checked again: the file may have been edited by hand.
            whole = SetTrackerAddress(std::string(value)) && whole;
        } else if (key == DesktopNotificationsKey) {
            if (value == "1" || value == "0") {
                desktopNotifications_ = value == "1";
            } else {
                // A bad value keeps the default and makes Load return false, but the lines after
                // it are still read.
                whole = false;
            }
        } else if (key == TlsKey) {
            const std::optional<TlsMode> mode = TlsModeFromName(value);
            if (mode) {
                tls_ = *mode;
            } else {
                // Beyond making Load return false, this leads done to choose Verified. The name is
                // cut to 40 bytes to keep the message short.
                damaged(
                    QCoreApplication::translate(
                        "ProgramSettings", "names a link mode this version does not know (\"%1\")")
                        .arg(QString::fromStdString(std::string(value.substr(0, 40)))));
                whole = false;
            }
        } else if (key == SourceKey) {
            if (value == RestSourceName) {
                source_ = TrackerSourceSetting::RestApi;
            } else if (value == DatabaseSourceName) {
                source_ = TrackerSourceSetting::Database;
            } else {
                whole = false;
            }
        } else if (key == ApiTokenKey) {
            // Only the block is kept here; clearing tokenKnown_ makes the next ApiToken call open
            // it.
            tokenStored_ = std::string(value);
            tokenKnown_ = false;
        } else if (key == TlsCaFileKey) {
            // The setter stands before `whole`, since && would skip the call once an earlier line
            // had failed.
            whole = SetTlsCaFile(std::string(value)) && whole;
        } else if (key == ListSizeKey) {
            const std::vector<int> size = ParseNumbers(value, 'x');
            // "800x600" gives two numbers and is stored; "800" gives one, and the count check
            // stops it before size[1] is touched.
            whole = size.size() == 2 && SetListSize(size[0], size[1]) && whole;
        } else if (key == ListColumnsKey) {
            const std::vector<int> widths = ParseNumbers(value, ',');
            whole = !widths.empty() && SetListColumnWidths(widths) && whole;
        } else {
            others_.emplace_back(key, value);
        }
    }
    if (notOurs) {
        return done(false);
    }
    // Reached without a version only when the file has no key=value line at all, such as an empty
    // one or one of comments.
    if (!versioned) {
        damaged(QCoreApplication::translate("ProgramSettings", "has no version line"));
    }
    // False does not mean nothing was loaded: the settings that did read well stay in the object.
    return done(versioned && whole);
}

bool ProgramSettings::Save(const std::string& fileName) const
{
    return SaveFile(fileName, true);
}

bool ProgramSettings::SaveQuietly(const std::string& fileName) const
{
    return SaveFile(fileName, false);
}

bool ProgramSettings::SaveFile(const std::string& fileName, bool tell) const
{
    // Hides the global function of the same name, so every message below obeys `tell`; the result
    // returned is the same either way.
    const auto ShowMessage = [tell](const std::string& text) {
        if (tell) {
            ::ShowMessage(text);
        }
    };
    std::string storedToken = tokenStored_;
    // Protects only a token set since the last block was made. An untouched block is written as it
    // was, and an empty token gives an empty value, which removes the stored one.
    if (tokenKnown_ && storedToken.empty() && !token_.empty()) {
        std::string block;
        const std::string keyFolder = DefaultKeyFolder();
        std::string reason;
        if (!ProtectPassword(token_, block, keyFolder, &reason)) {
            // Never written in the clear; the file keeps what it held.
            ShowMessage(QCoreApplication::translate("ProgramSettings",
                                                    "Could not protect the API token!\n"
                                                    "Key file: %1\nReason: %2.")
                            .arg(QString::fromStdString(keyFolder.empty() ? std::string("-")
                                                                          : KeyFilePath(keyFolder)),
                                 QString::fromStdString(reason))
                            .toStdString());
            return false;
        }
        storedToken = QByteArray::fromStdString(block).toBase64().toStdString();
    }
    std::string content = "# Tagwise settings beside mr.cfg\n";
    // Has to come before every other key, because Load rejects a file whose first setting is not
    // the version; the '#' line above is skipped there.
    content += std::string(VersionKey) + "=" + std::to_string(Version) + "\n";
    content += std::string(TrackerAddressKey) + "=" + trackerAddress_ + "\n";
    content +=
        std::string(DesktopNotificationsKey) + "=" + (desktopNotifications_ ? "1" : "0") + "\n";
    content += std::string(TlsKey) + "=" + std::string(TlsModeName(tls_)) + "\n";
    content += std::string(TlsCaFileKey) + "=" + tlsCaFile_ + "\n";
    content += std::string(SourceKey) + "=" +
               std::string(source_ == TrackerSourceSetting::RestApi ? RestSourceName
                                                                    : DatabaseSourceName) +
               "\n";
    content += std::string(ApiTokenKey) + "=" + storedToken + "\n";
    if (listWidth_ > 0) {
        content += std::string(ListSizeKey) + "=" + std::to_string(listWidth_) + "x" +
                   std::to_string(listHeight_) + "\n";
    }
    // Load counts an empty list_columns value as an error, so no line is written when there are no
    // widths.
    if (!listColumnWidths_.empty()) {
        std::string widths;
        for (const int width : listColumnWidths_) {
            if (!widths.empty()) {
                widths += ',';
            }
            widths += std::to_string(width);
        }
        content += std::string(ListColumnsKey) + "=" + widths + "\n";
    }
    for (const auto& [key, value] : others_) {
        content += key + "=" + value + "\n";
    }

    const std::string target = FinalTarget(fileName);
    mode_t permissions = 0644;
    if (FileExists(target)) {
        struct stat info
        {
        };
        // Looks at the write bits of owner, group and others together: mode 0444 is refused, 0644
        // goes on.
        if (::stat(target.c_str(), &info) != 0 || (info.st_mode & 0222) == 0) {
            ShowMessage(
                QCoreApplication::translate("ProgramSettings", "Could not open settings file!")
                    .toStdString());
            return false;
        }
        // Drops the file type bits and keeps the rest, so a file narrowed to 0600 is replaced with
        // 0600 and not with the 0644 of a new one.
        permissions = info.st_mode & 07777;
    }
    switch (ReplaceFileAtomically(target, content, permissions)) {
    case ReplaceResult::Done:
        return true;
    case ReplaceResult::CannotCreate:
        ShowMessage(QCoreApplication::translate("ProgramSettings", "Could not open settings file!")
                        .toStdString());
        return false;
    case ReplaceResult::CannotWrite:
        break;
    }
    ShowMessage(QCoreApplication::translate("ProgramSettings", "Could not write settings file!")
                    .toStdString());
    return false;
}
