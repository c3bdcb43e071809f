#include "platform/TrackerLinks.h"
#include "storage/ProgramSettings.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

struct AddressCase
{
    const char* typed;
    bool accepted;
    const char* stored; // when accepted
};

TEST(TrackerAddress, TypedAddressesAreCheckedAndEndInASlash)
{
    const AddressCase cases[] = {
        {"https://tracker.example.com/mantis/", true, "https://tracker.example.com/mantis/"},
        {"https://tracker.example.com/mantis", true, "https://tracker.example.com/mantis/"},
        {"http://tracker.example.com", true, "http://tracker.example.com/"},
        {"HTTPS://Tracker.example.com:8443/m", true, "https://tracker.example.com:8443/m/"},
        {"  https://tracker.example.com/  ", true, "https://tracker.example.com/"},
        {"", true, ""},
        {"   ", true, ""},
        {"tracker.example.com/mantis", false, nullptr},
        {"ftp://tracker.example.com/mantis/", false, nullptr},
        {"file:///etc/", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"https://tracker example.com/", false, nullptr},
        {"https://tracker.example.com/my mantis/", false, nullptr},
        {"https:///mantis/", false, nullptr},
        {"https://bob:secret@tracker.example.com/", false, nullptr},
        {"https://tracker.example.com/?x=1", false, nullptr},
        {"https://tracker.example.com/#top", false, nullptr},
        {"https://tracker.example.com/\nSet-Cookie: x", false, nullptr},
        {"not a url at all", false, nullptr},
    };
    for (const AddressCase& c : cases) {
        QString address = "unchanged";
        EXPECT_EQ(NormalizeTrackerAddress(QString::fromUtf8(c.typed), address), c.accepted)
            << c.typed;
        EXPECT_EQ(address.toStdString(), c.accepted ? c.stored : "unchanged") << c.typed;
    }
}

TEST(TrackerAddress, BugPagesAreUnderTheAddress)
{
    EXPECT_EQ(BugPageUrl("https://tracker.example.com/mantis/", 1234).toString(),
              "https://tracker.example.com/mantis/view.php?id=1234");
    EXPECT_EQ(BugPageUrl("https://tracker.example.com/", -5).toString(),
              "https://tracker.example.com/view.php?id=-5");
    EXPECT_TRUE(BugPageUrl("", 1234).isEmpty());
    EXPECT_TRUE(BugPageUrl("ftp://tracker.example.com/", 1234).isEmpty());
}

TEST(TrackerAddress, MailtoHoldsOneAddressAndNothingElse)
{
    EXPECT_EQ(MailtoUrl("bob@example.com").toString(), "mailto:bob@example.com");
    EXPECT_EQ(MailtoUrl("o'neil+bugs@example.com").toString(QUrl::FullyDecoded),
              "mailto:o'neil+bugs@example.com");
    for (const char* refused : {"", "   ", "bob@example.com\r\nBcc: eve@example.com",
                                "bob@example.com?cc=eve@example.com", "bob@example.com&body=hi",
                                "bob@example.com,eve@example.com", "bob@example.com;eve",
                                "bob%40example.com", "bob @example.com"}) {
        EXPECT_TRUE(MailtoUrl(refused).isEmpty()) << refused;
    }
}

TEST(ProgramSettingsFile, MissingOrDamagedGivesTheDefaults)
{
    TempFolder folder(true);
    ProgramSettings settings;
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.TrackerAddress(), "");
    EXPECT_FALSE(settings.DesktopNotifications());

    const char* damaged[] = {
        "",                                                // empty
        "tracker_address=https://t.example/\n",            // no version line
        "version=x\ntracker_address=https://t.example/\n", // bad version
        "\x01\x02\x03\x04 binary",                         // not text at all
    };
    for (const char* content : damaged) {
        WriteBytes(ProgramSettings::FileName, content);
        EXPECT_FALSE(settings.Load()) << content;
        EXPECT_EQ(settings.TrackerAddress(), "") << content;
        EXPECT_FALSE(settings.DesktopNotifications()) << content;
    }

    // A value that does not check falls back alone; the rest is read.
    WriteBytes(ProgramSettings::FileName,
               "version=1\ntracker_address=ftp://t.example/\ndesktop_notifications=1\n");
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.TrackerAddress(), "");
    EXPECT_TRUE(settings.DesktopNotifications());
}

TEST(ProgramSettingsFile, SavedSettingsReadBackAndNewerKeysSurvive)
{
    TempFolder folder(true);
    // As a newer version could write it: a later version and keys unknown here.
    WriteBytes(ProgramSettings::FileName,
               "version=2\r\ntracker_address=https://t.example/m/\r\ntls_mode=required\r\n"
               "ca_file=/etc/ssl/ca.pem\r\n");
    ProgramSettings settings;
    EXPECT_TRUE(settings.Load());
    EXPECT_EQ(settings.TrackerAddress(), "https://t.example/m/");
    ASSERT_TRUE(settings.SetTrackerAddress("https://tracker.example.com/mantis"));
    settings.SetDesktopNotifications(true);
    ASSERT_TRUE(settings.Save());

    const std::string saved = ReadBytes(ProgramSettings::FileName);
    EXPECT_NE(saved.find("tls_mode=required\n"), std::string::npos);
    EXPECT_NE(saved.find("ca_file=/etc/ssl/ca.pem\n"), std::string::npos);
    ProgramSettings again;
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.TrackerAddress(), "https://tracker.example.com/mantis/");
    EXPECT_TRUE(again.DesktopNotifications());
    EXPECT_FALSE(again.SetTrackerAddress("ftp://x/"));
    EXPECT_EQ(again.TrackerAddress(), "https://tracker.example.com/mantis/");
}

struct TlsCase
{
    const char* lines; // after the version line
    TlsMode mode;
    const char* caFile;
    bool whole;
    bool told; // LinkProblem says why
};

TEST(ProgramSettingsFile, LinkSecurityIsReadWithSafeFallbacks)
{
    TempFolder folder(true);
    const TlsCase cases[] = {
        // Written before the setting existed: its default.
        {"", TlsMode::Preferred, "", true, false},
        {"db_tls=preferred\n", TlsMode::Preferred, "", true, false},
        {"db_tls=required\n", TlsMode::Required, "", true, false},
        {"db_tls=verified\ndb_tls_ca_file=/etc/ssl/ca.pem\n", TlsMode::Verified, "/etc/ssl/ca.pem",
         true, false},
        {"db_tls=verified\ndb_tls_ca_file=\n", TlsMode::Verified, "", true, false},
        // A mode this version does not know may have been "verified": the
        // strictest mode it knows.
        {"db_tls=none\n", TlsMode::Verified, "", false, true},
        {"db_tls=disabled\n", TlsMode::Verified, "", false, true},
        {"db_tls=\n", TlsMode::Verified, "", false, true},
        {"db_tls=VERIFIED\n", TlsMode::Verified, "", false, true},
        {"db_tls=verified-strict\n", TlsMode::Verified, "", false, true},
        // A line that is no setting may have been the link's.
        {"db_tls=preferred\ndb_tls verified\n", TlsMode::Verified, "", false, true},
        {"db_tls=verified\ngarbage\n", TlsMode::Verified, "", false, true},
        {"db_tls=required\ndb_tls_ca_file=/a\rb\n", TlsMode::Required, "", false, false},
    };
    for (const TlsCase& c : cases) {
        WriteBytes(ProgramSettings::FileName, std::string("version=1\n") + c.lines);
        ProgramSettings settings;
        EXPECT_EQ(settings.Load(), c.whole) << c.lines;
        EXPECT_EQ(settings.Tls(), c.mode) << c.lines;
        EXPECT_EQ(settings.TlsCaFile(), c.caFile) << c.lines;
        EXPECT_EQ(!settings.LinkProblem().empty(), c.told) << c.lines;
    }
}

// Only a missing file is the default; one that is there but cannot be read
// or is not ours gives "verified", with the reason.
TEST(ProgramSettingsFile, ASettingsFileThatCannotBeReadNeverGivesPlainTcp)
{
    TempFolder folder(true);
    ProgramSettings settings;
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.Tls(), TlsMode::Preferred) << "missing";
    EXPECT_EQ(settings.LinkProblem(), "");

    const struct
    {
        const char* name;
        std::string content; // empty with `folder`: a folder of that name
        bool folder;
        const char* why;
    } cases[] = {
        {"a folder", "", true, "cannot be read"},
        {"too big", "version=1\ndb_tls=preferred\n" + std::string(70000, '#'), false,
         "cannot be read"},
        {"empty", "", false, "has no version line"},
        {"no version line", "db_tls=preferred\n", false, "has no version line"},
        {"a bad version", "version=x\ndb_tls=preferred\n", false, "has no version line"},
        {"binary", "\x01\x02\x03\x04 binary", false, "holds a line that is not a setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ProgramSettings::FileName);
        if (c.folder) {
            std::filesystem::create_directory(ProgramSettings::FileName);
        } else {
            WriteBytes(ProgramSettings::FileName, c.content);
        }
        EXPECT_FALSE(settings.Load());
        EXPECT_EQ(settings.Tls(), TlsMode::Verified);
        EXPECT_EQ(settings.TlsCaFile(), "");
        EXPECT_NE(settings.LinkProblem().find(std::string("\"tagwise.ini\" ") + c.why),
                  std::string::npos)
            << settings.LinkProblem();
    }
}

// A file that said "verified" with authorities of its own, damaged where the
// mode or the version stood: still verified, by those authorities while
// their file can be read, else by the system's; the one message says why.
TEST(ProgramSettingsFile, ADamagedFileThatSaidVerifiedStaysVerified)
{
    TempFolder folder(true);
    WriteBytes("ca.pem", "-----BEGIN CERTIFICATE-----\n");
    const struct
    {
        const char* name;
        std::string content;
        const char* caFile;
        const char* why;
    } cases[] = {
        {"the mode mangled", "version=1\ndb_tls=ver\x01fied\ndb_tls_ca_file=ca.pem\n", "ca.pem",
         "names a link mode this version does not know"},
        {"the version mangled", "versi\x7Fn=1\ndb_tls=verified\ndb_tls_ca_file=ca.pem\n", "ca.pem",
         "has no version line"},
        {"the version mangled, the CA file gone",
         "versi\x7Fn=1\ndb_tls=verified\ndb_tls_ca_file=gone.pem\n", "", "has no version line"},
        {"a line mangled", "version=1\ndb_tls_ca_file=ca.pem\n\x01\x02\x03", "ca.pem",
         "holds a line that is not a setting"},
        {"too big to be ours",
         "version=1\ndb_tls=verified\ndb_tls_ca_file=ca.pem\n" + std::string(70000, '#'), "",
         "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(ProgramSettings::FileName, c.content);
        ProgramSettings settings;
        EXPECT_FALSE(settings.Load());
        EXPECT_EQ(settings.Tls(), TlsMode::Verified);
        EXPECT_EQ(settings.TlsCaFile(), c.caFile);
        EXPECT_NE(settings.LinkProblem().find(std::string("\"tagwise.ini\" ") + c.why),
                  std::string::npos)
            << settings.LinkProblem();
        EXPECT_NE(settings.LinkProblem().find("certificate"), std::string::npos)
            << settings.LinkProblem();
    }
}

TEST(ProgramSettingsFile, LinkSecurityRoundTripsAndRefusesLineBreaks)
{
    TempFolder folder(true);
    for (const TlsMode mode : {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified}) {
        ProgramSettings settings;
        settings.SetTls(mode);
        ASSERT_TRUE(settings.SetTlsCaFile("/home/me/certs/our ca.pem"));
        ASSERT_TRUE(settings.Save());
        ProgramSettings again;
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(again.Tls(), mode);
        EXPECT_EQ(again.TlsCaFile(), "/home/me/certs/our ca.pem");
    }

    // A line break would let the path write a key of its own into the file.
    ProgramSettings settings;
    ASSERT_TRUE(settings.SetTlsCaFile("/etc/ssl/ca.pem"));
    for (const char* refused : {"/tmp/ca.pem\ndb_tls=required", "/tmp/ca.pem\r", "\n"}) {
        EXPECT_FALSE(settings.SetTlsCaFile(refused)) << refused;
        EXPECT_EQ(settings.TlsCaFile(), "/etc/ssl/ca.pem") << refused;
    }
    settings.SetTls(TlsMode::Verified);
    ASSERT_TRUE(settings.Save());
    const std::string saved = ReadBytes(ProgramSettings::FileName);
    EXPECT_NE(saved.find("\ndb_tls=verified\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\ndb_tls_ca_file=/etc/ssl/ca.pem\n"), std::string::npos) << saved;
}

TEST(ProgramSettingsFile, AFailedSaveIsToldAndKeepsTheOldFile)
{
    TempFolder folder(true);
    ProgramSettings settings;
    ASSERT_TRUE(settings.SetTrackerAddress("https://old.example/"));
    ASSERT_TRUE(settings.Save());
    const std::string old = ReadBytes(ProgramSettings::FileName);
    ASSERT_EQ(::chmod(ProgramSettings::FileName, 0444), 0);

    MessageCapture messages;
    ASSERT_TRUE(settings.SetTrackerAddress("https://new.example/"));
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Could not open settings file!"});
    EXPECT_EQ(ReadBytes(ProgramSettings::FileName), old);

    // A folder that takes no new file: the old one stays whole.
    ASSERT_EQ(::chmod(ProgramSettings::FileName, 0644), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    if (::access(folder.Path().c_str(), W_OK) != 0) { // root may write anyway
        EXPECT_FALSE(settings.Save());
        EXPECT_EQ(ReadBytes(ProgramSettings::FileName), old);
    }
    ::chmod(folder.Path().c_str(), 0755);
}

} // namespace

TEST(ProgramSettingsFile, TheApiTokenIsKeptProtectedBesideTheAddress)
{
    TempFolder folder(true);
    const std::string token = "q3Vt-9xZ_secret-token-text";
    {
        ProgramSettings settings;
        EXPECT_EQ(settings.Source(), TrackerSourceSetting::Database);
        ASSERT_TRUE(settings.SetTrackerAddress("https://tracker.example.com/mantis"));
        settings.SetSource(TrackerSourceSetting::RestApi);
        settings.SetApiToken(token);
        ASSERT_TRUE(settings.Save());
    }
    const std::string stored = ReadBytes(ProgramSettings::FileName);
    EXPECT_EQ(stored.find(token), std::string::npos) << stored;
    EXPECT_NE(stored.find("tracker_source=rest_api\n"), std::string::npos) << stored;
    {
        ProgramSettings settings;
        EXPECT_TRUE(settings.Load());
        EXPECT_EQ(settings.Source(), TrackerSourceSetting::RestApi);
        EXPECT_EQ(settings.ApiToken(), token);
        // Saved again without being read: the protected value stays as it was.
        ProgramSettings untouched;
        untouched.Load();
        untouched.SetDesktopNotifications(true);
        ASSERT_TRUE(untouched.Save());
        EXPECT_EQ(ReadBytes(ProgramSettings::FileName).find(token), std::string::npos);
    }
    ProgramSettings again;
    again.Load();
    EXPECT_EQ(again.ApiToken(), token);
    // A damaged value gives no token, never the stored text.
    std::string damaged = ReadBytes(ProgramSettings::FileName);
    const std::size_t at = damaged.find("api_token=") + 12;
    damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
    WriteBytes(ProgramSettings::FileName, damaged);
    ProgramSettings broken;
    broken.Load();
    EXPECT_EQ(broken.ApiToken(), "");
}

// The list window's size and column widths: kept as written, read back, and
// a value that does not check leaves that setting unset without touching the
// link's protection; a quiet save tells nothing.
TEST(ProgramSettingsFile, ListLayoutRoundTripsAndBadValuesAreLeftOut)
{
    TempFolder folder(true);
    ProgramSettings settings;
    ASSERT_TRUE(settings.SetListSize(800, 400));
    ASSERT_TRUE(settings.SetListColumnWidths({70, 90, 48, 134, 148, 80, 300}));
    EXPECT_FALSE(settings.SetListSize(0, 400));
    EXPECT_FALSE(settings.SetListColumnWidths({70, -1}));
    MessageCapture capture;
    ASSERT_TRUE(settings.SaveQuietly());
    const std::string saved = ReadBytes(ProgramSettings::FileName);
    EXPECT_NE(saved.find("list_size=800x400\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("list_columns=70,90,48,134,148,80,300\n"), std::string::npos);
    ProgramSettings again;
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.ListWidth(), 800);
    EXPECT_EQ(again.ListHeight(), 400);
    EXPECT_EQ(again.ListColumnWidths(), (std::vector<int>{70, 90, 48, 134, 148, 80, 300}));

    for (const char* bad : {"list_size=800\n", "list_size=0x400\n", "list_size=800x400x3\n",
                            "list_columns=70,,80\n", "list_columns=wide\n"}) {
        WriteBytes(ProgramSettings::FileName, std::string("version=1\ndb_tls=required\n") + bad);
        ProgramSettings damaged;
        EXPECT_FALSE(damaged.Load()) << bad;
        EXPECT_EQ(damaged.ListWidth(), 0) << bad;
        EXPECT_TRUE(damaged.ListColumnWidths().empty()) << bad;
        EXPECT_EQ(damaged.Tls(), TlsMode::Required) << bad;
        EXPECT_TRUE(damaged.LinkProblem().empty()) << bad;
    }
    // A quiet save that cannot write says nothing.
    std::filesystem::create_directory("blocked");
    ProgramSettings quiet;
    EXPECT_FALSE(quiet.SaveQuietly("blocked/sub/tagwise.ini"));
    EXPECT_TRUE(capture.texts.empty());
}
