#pragma once

#include "platform/LinkSecurity.h"

#include <string>
#include <utility>
#include <vector>

// Which way the program reads the tracker: the database account of "mr.cfg",
// or the tracker's web address with an API token.
enum class TrackerSourceSetting
{
    Database,
    RestApi,
};

// The settings that "mr.cfg" has no room for, kept in a text file of their own
// beside it ("tagwise.ini"), so that "mr.cfg" keeps the exact layout other
// copies and older versions read.
//
// The file is a version line and one "key=value" line per setting. A reader
// takes the keys it knows and keeps the others, so a file written by a newer
// version loses nothing when an older one saves it; a new setting is one more
// key. A missing or damaged file (no version line, a value that does not
// check) gives the defaults of what it cannot read, with one exception: the
// link's protection. Only a missing file gives its default, "preferred"; a
// file that is there but cannot be read or parsed, or names a mode this
// version does not know, gives the strictest, "verified" (with the CA file it
// names while that can be read, else the system's authorities), so that
// damage never lets the link fall back to plain TCP nor drops the check of
// the server's certificate. LinkProblem() says why.
class ProgramSettings
{
public:
    static constexpr const char* FileName = "tagwise.ini";
    // The version this program writes. Readers take any version: newer ones
    // only add keys.
    static constexpr int Version = 1;

    // The tracker's web address in its checked form ending in "/"; empty: none.
    std::string TrackerAddress() const { return trackerAddress_; }
    // Tell new recommendations through desktop notifications instead of the notice.
    bool DesktopNotifications() const { return desktopNotifications_; }
    // How the link to the tracker's server is protected; preferred by default.
    TlsMode Tls() const { return tls_; }
    // Why Load gave "verified" in place of what the file meant to say; empty
    // when the file said it plainly, or is missing.
    std::string LinkProblem() const { return linkProblem_; }
    // The authorities the verified mode trusts, one PEM file; empty: the system's.
    std::string TlsCaFile() const { return tlsCaFile_; }

    // How the tracker is read; the database by default.
    TrackerSourceSetting Source() const { return source_; }
    void SetSource(TrackerSourceSetting source) { source_ = source; }
    // The API token for the REST API, kept in the file protected as the
    // database password is (with the per-user key, never in the clear).
    // Unprotected when first asked for; empty when there is none or it does
    // not unprotect (another user's key, a damaged value).
    std::string ApiToken() const;
    // Protected at the next Save.
    void SetApiToken(const std::string& token);

    // The list window's size and its columns' widths as the user left them;
    // empty or 0 while none is kept.
    int ListWidth() const { return listWidth_; }
    int ListHeight() const { return listHeight_; }
    std::vector<int> ListColumnWidths() const { return listColumnWidths_; }
    // False (nothing changed) for a size or a width below 1 or unreasonably large.
    bool SetListSize(int width, int height);
    bool SetListColumnWidths(const std::vector<int>& widths);

    // False (nothing changed) for an address that does not check; stores its
    // checked form.
    bool SetTrackerAddress(const std::string& typed);
    void SetDesktopNotifications(bool on) { desktopNotifications_ = on; }
    void SetTls(TlsMode mode) { tls_ = mode; }
    // False (nothing changed) for a path with a line break, which the file
    // could not hold as one value.
    bool SetTlsCaFile(const std::string& path);

    // Reads the file; false when it is missing, unreadable or damaged (the
    // settings then hold their defaults, or what could be read). No message:
    // every setting here is optional.
    bool Load(const std::string& fileName = FileName);
    // Replaces the file atomically, as "mr.cfg" is; shows its own message
    // and returns false when it cannot.
    bool Save(const std::string& fileName = FileName) const;
    // The same without a message: for what the program keeps by itself (the
    // list window's size), which the user did not ask to save.
    bool SaveQuietly(const std::string& fileName = FileName) const;

private:
    bool SaveFile(const std::string& fileName, bool tell) const;

    std::string trackerAddress_;
    TrackerSourceSetting source_ = TrackerSourceSetting::Database;
    // The token as stored (base64 of the protected block), and its plain
    // text once unprotected or set.
    std::string tokenStored_;
    mutable std::string token_;
    mutable bool tokenKnown_ = false;
    bool desktopNotifications_ = false;
    TlsMode tls_ = TlsMode::Preferred;
    std::string tlsCaFile_;
    std::string linkProblem_;
    int listWidth_ = 0;
    int listHeight_ = 0;
    std::vector<int> listColumnWidths_;
    // Keys this version does not know, in their order, kept as they were.
    std::vector<std::pair<std::string, std::string>> others_;
};
