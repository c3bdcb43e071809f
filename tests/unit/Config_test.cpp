/*
 * Checks how Config keeps its record in a file: five counted texts, a 32-bit port, a 64-bit
 * threshold and one flag byte. Fields carries the values of a record; RecordBytes and its helpers
 * turn them into file bytes without using Config, while Fill and ExpectFields put them into a
 * Config and compare them with one. Load is given whole, cut and wrong files, and Save is made to
 * meet locks, links, permission bits and full disks. Where a test has to change limits, the user
 * or mounts, that part runs in a child process, which judges its own messages and hands back a
 * code, 0 meaning success.
 */
#include "storage/Config.h"

#include "platform/ExclusiveFile.h"
#include "platform/Messages.h"
#include "platform/PasswordProtection.h"
#include "unit/ChildProcess.h"
#include "unit/MessageCapture.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// What a record holds, for building files and checking loads.
struct Fields
{
    // Positional, with everything after the given fields at its default.
    Fields(std::string user = "", std::string dbUserText = "", std::string password = "",
           std::string server = "", std::string name = "", int32_t port = 0, double limit = 0.0,
           uint8_t options = 0)
        : mantisUser(std::move(user)), dbUser(std::move(dbUserText)),
          dbPassword(std::move(password)), dbServer(std::move(server)), dbName(std::move(name)),
          dbPort(port), threshold(limit), flags(options)
    {
    }

    std::string mantisUser;
    std::string dbUser;
    std::string dbPassword;
    std::string dbServer;
    std::string dbName;
    int32_t dbPort;
    double threshold;
    uint8_t flags;
};

// Lowest byte first, whatever the machine's own order: 3306 is 0x0CEA and gives EA 0C 00 00. The
// cast to unsigned makes the shifts work on the plain bit pattern, so -1 gives four FF bytes.
std::string Int32Bytes(int32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    }
    return out;
}

// Takes the bit pattern of the double and writes it lowest byte first: 0.5 is 0x3FE0000000000000,
// so six zero bytes are followed by E0 3F.
std::string DoubleBytes(double value)
{
    std::string out;
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return out;
}

// A text is its length in four bytes and then its bytes, with no terminator: "du" becomes 02 00 00
// 00 64 75. The length is taken from size(), so zero bytes inside the text are counted too.
std::string Counted(const std::string& text)
{
    return Int32Bytes(static_cast<int32_t>(text.size())) + text;
}

// The order here is the order in the file. There are no field names or markers, so each text is
// found only by reading the lengths of those before it.
std::string TextsBytes(const Fields& f)
{
    return Counted(f.mantisUser) + Counted(f.dbUser) + Counted(f.dbPassword) + Counted(f.dbServer) +
           Counted(f.dbName);
}

// A complete record as an older file holds it: the password in plain text.
std::string RecordBytes(const Fields& f)
{
    return TextsBytes(f) + Int32Bytes(f.dbPort) + DoubleBytes(f.threshold) +
           std::string(1, static_cast<char>(f.flags));
}

// Sets every field, so a Config filled this way has nothing left at its default unless the Fields
// given have it there.
void Fill(Config& config, const Fields& f)
{
    config.SetMantisUser(f.mantisUser);
    config.SetDbUser(f.dbUser);
    config.SetDbPassword(f.dbPassword);
    config.SetDbServer(f.dbServer);
    config.SetDbName(f.dbName);
    config.SetDbPort(f.dbPort);
    config.SetThreshold(f.threshold);
    config.SetFlags(f.flags);
}

void ExpectFields(const Config& config, const Fields& f, const std::string& where = "")
{
    SCOPED_TRACE(where);
    EXPECT_EQ(config.MantisUser(), f.mantisUser);
    EXPECT_EQ(config.DbUser(), f.dbUser);
    EXPECT_EQ(config.DbPassword(), f.dbPassword);
    EXPECT_EQ(config.DbServer(), f.dbServer);
    EXPECT_EQ(config.DbName(), f.dbName);
    EXPECT_EQ(config.DbPort(), f.dbPort);
    // Compared as bits because == finds -0.0 and 0.0 equal, and a lost sign would go unnoticed.
    EXPECT_EQ(std::bit_cast<uint64_t>(config.Threshold()), std::bit_cast<uint64_t>(f.threshold));
    EXPECT_EQ(config.Flags(), f.flags);
}

const Fields Example = {"abc", "du", "pw", "host", "mantis", 3306, 0.5, Config::StartWithWindows};
// Differs from Example and from the defaults in every field. A Config filled with it before a Load
// shows which fields the load replaced and which it left alone.
const Fields Preset = {"old", "old", "old", "old", "old", 99, 0.9, 7};

// Each test runs in its own current directory and collects the messages shown.
class ConfigTest : public ::testing::Test
{
protected:
    TempFolder folder{true};
    MessageCapture capture;
    // Refers to the list inside capture, so a test sees what has been shown up to the moment it
    // looks. It is declared after capture, as members are initialised in the order they are
    // declared.
    std::vector<std::string>& messages = capture.texts;
};

TEST_F(ConfigTest, LoadsTheStoredLayoutAndSavesItBackWithTheProtectedPassword)
{
    // "abc", "du", the plain password "pw", "host", "mantis", 3306, 0.5, StartWithWindows.
    const std::string head = std::string("\x03\x00\x00\x00"
                                         "abc"
                                         "\x02\x00\x00\x00"
                                         "du",
                                         13);
    // The counts 13 and 31 are needed because a literal converted without one would end at its
    // first zero byte. Here 31 is 4+4 for the host, 4+6 for the name, then 4, 8 and 1. The
    // literals are split so that an escape cannot swallow hex digits that follow it, as \x00 would
    // swallow "abc" in the head.
    const std::string tail = std::string("\x04\x00\x00\x00"
                                         "host"
                                         "\x06\x00\x00\x00"
                                         "mantis"
                                         "\xEA\x0C\x00\x00"
                                         "\x00\x00\x00\x00\x00\x00\xE0\x3F"
                                         "\x02",
                                         31);
    WriteBytes("mr.cfg", head + std::string("\x02\x00\x00\x00pw", 6) + tail);

    Config config;
    ASSERT_TRUE(config.Load("mr.cfg"));
    ExpectFields(config, Example);

    ASSERT_TRUE(config.Save("mr.cfg"));
    EXPECT_TRUE(messages.empty());
    const std::string saved = ReadBytes("mr.cfg");
    // Must hold before the arithmetic below: the sizes are unsigned, and a shorter file would make
    // the length given to substr wrap round. It also proves that the password block is not empty.
    ASSERT_GT(saved.size(), head.size() + 4 + tail.size());
    EXPECT_EQ(saved.substr(0, head.size()), head);
    const std::string length = saved.substr(head.size(), 4);
    // Everything between the length and the known tail. The block's content cannot be compared
    // with fixed bytes since it holds a random nonce, so the test checks its length, that it is
    // not the plain text, and that it can be turned back into "pw".
    const std::string block =
        saved.substr(head.size() + 4, saved.size() - head.size() - 4 - tail.size());
    EXPECT_EQ(length, Int32Bytes(static_cast<int32_t>(block.size())));
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
    EXPECT_NE(block, "pw");
    std::string plain;
    ASSERT_TRUE(UnprotectPassword(block, plain));
    EXPECT_EQ(plain, "pw");
}

TEST_F(ConfigTest, FlagsKeepOnlyTheirThreeBits)
{
    struct Case
    {
        uint8_t stored;
        uint8_t loaded;
    };
    // Only the low three bits survive: 0x0D is 1101 in binary and becomes 101, which is 0x05,
    // while 0xF8 has none of them and becomes 0. The flags are the last byte of a record, so
    // back() reads them from the saved file.
    for (const Case& c :
         std::vector<Case>{{0x00, 0x00}, {0x02, 0x02}, {0xFF, 0x07}, {0xF8, 0x00}, {0x0D, 0x05}}) {
        Fields f = Example;
        f.flags = c.stored;
        WriteBytes("mr.cfg", RecordBytes(f));
        Config config;
        ASSERT_TRUE(config.Load("mr.cfg"));
        EXPECT_EQ(config.Flags(), c.loaded) << int(c.stored);
        ASSERT_TRUE(config.Save("mr.cfg"));
        EXPECT_EQ(ReadBytes("mr.cfg").back(), static_cast<char>(c.loaded)) << int(c.stored);
    }
    // Bits set in memory beyond the three options are not written either.
    Config config;
    // 0xFA is 11111010 in binary; its low three bits are 010, hence the 0x02 expected in the file.
    config.SetFlags(0xFA);
    ASSERT_TRUE(config.Save("mr.cfg"));
    EXPECT_EQ(ReadBytes("mr.cfg").back(), '\x02');
}

TEST_F(ConfigTest, SavedRecordsLoadBackUnchanged)
{
    // The records cover the ends of the ranges: all fields empty or zero, bytes above 0x7F that
    // are not valid UTF-8 and must pass through untouched, a text of 70000 bytes whose length
    // needs more than 16 bits, the smallest and largest port values, and a negative zero.
    const std::vector<Fields> records = {
        {},
        {"J\xFCrgen", "r\xF6\xF6t", "p\xE4\xDF\xFF\x80", "db.example.org", "bug\xE9s", -1, 0.7, 7},
        {std::string(70000, 'u'), "u", std::string(3000, '\xAA'), "s", "n", INT32_MAX, 1e-300, 1},
        {"a", "", "", "", "z", INT32_MIN, -0.0, 4},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        Config out;
        Fill(out, records[i]);
        ASSERT_TRUE(out.Save("mr.cfg"));
        Config in;
        ASSERT_TRUE(in.Load("mr.cfg"));
        ExpectFields(in, records[i], "record " + std::to_string(i));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, TextsEndBeforeTheirFirstZeroByte)
{
    Config out;
    Fill(out, Example);
    // The explicit counts keep the zero byte and what follows it in the string; without them the
    // literal would already be cut before Config saw it.
    out.SetMantisUser(std::string("ab\0cd", 5));
    out.SetDbPassword(std::string("pw\0x", 4));
    out.SetDbName(std::string("\0db", 3));
    ASSERT_TRUE(out.Save("mr.cfg"));
    Config in;
    ASSERT_TRUE(in.Load("mr.cfg"));
    // The password needs no change here: "pw\0x" is cut to "pw", which is what Example holds.
    Fields expected = Example;
    expected.mantisUser = "ab";
    expected.dbName = "";
    ExpectFields(in, expected);
}

TEST_F(ConfigTest, PasswordBlockOfAnotherKeyLoadsAsItsBytes)
{
    TempFolder otherKeys;
    std::string block;
    // Encrypted under a key from a different folder, so the Config below, which uses the default
    // key, cannot decrypt it and has to treat the block as an older plain password.
    ASSERT_TRUE(ProtectPassword("secret", block, otherKeys.Path()));
    // Inside the nonce: the text stops there. The nonce's bytes before it are
    // random and may hold a zero themselves, which would stop the text
    // earlier: they are set to bytes that are none.
    block.replace(4, 3,
                  "\xB0"
                  "A"
                  "\x01");
    block[7] = '\0';
    Fields f = Example;
    f.dbPassword = block;
    WriteBytes("mr.cfg", RecordBytes(f));

    Config config;
    ASSERT_TRUE(config.Load("mr.cfg"));
    // Seven bytes are left: the four in front of the nonce and the three set above. The zero at
    // index 7 ends the text, as it does for any other stored text.
    f.dbPassword = block.substr(0, 7);
    ExpectFields(config, f);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, FileEndingAfterDbNameLoadsZeros)
{
    WriteBytes("mr.cfg", TextsBytes(Example));
    Config config;
    // Filled first so that the zeros expected below must come from the load. A port still at 99
    // would mean that a missing value leaves the old one standing.
    Fill(config, Preset);
    ASSERT_TRUE(config.Load("mr.cfg"));
    Fields expected = Example;
    expected.dbPort = 0;
    expected.threshold = 0.0;
    expected.flags = 0;
    ExpectFields(config, expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, TrailingBytesAreIgnoredAndDroppedBySave)
{
    WriteBytes("mr.cfg", RecordBytes(Example) + std::string(500, '\x7F'));
    Config config;
    ASSERT_TRUE(config.Load("mr.cfg"));
    ExpectFields(config, Example);

    ASSERT_TRUE(config.Save("mr.cfg"));
    // The protected block is 4 + 24 + 2 + 16 = 46 bytes for "pw" and takes the place of the 2
    // plain bytes; its length field is already counted in RecordBytes. The plain record has 50
    // bytes, so 94 are expected, with none of the 500 trailing ones.
    const std::size_t blockSize = 4 + 24 + Example.dbPassword.size() + 16;
    EXPECT_EQ(ReadBytes("mr.cfg").size(), RecordBytes(Example).size() - 2 + blockSize);
}

TEST_F(ConfigTest, MissingFileIsReportedAndChangesNothing)
{
    Config fresh;
    EXPECT_FALSE(fresh.Load("mr.cfg"));
    ExpectFields(fresh, Fields{});

    Config filled;
    Fill(filled, Preset);
    EXPECT_FALSE(filled.Load("mr.cfg"));
    ExpectFields(filled, Preset);
    // One message for each of the two failed loads.
    EXPECT_EQ(messages, std::vector<std::string>(2, "Could not find config file!"));
}

TEST_F(ConfigTest, FileHeldElsewhereCannotBeLoadedOrSaved)
{
    const std::string original = RecordBytes(Example);
    WriteBytes("mr.cfg", original);
    // The holder only reads, yet it must keep out both Load and Save. Both report the same
    // message, and the Config keeps its values after the failed load.
    ExclusiveFile holder;
    ASSERT_TRUE(holder.Open("mr.cfg", ExclusiveFile::Mode::ReadOnly));

    Config config;
    Fill(config, Preset);
    EXPECT_FALSE(config.Load("mr.cfg"));
    ExpectFields(config, Preset);
    EXPECT_FALSE(config.Save("mr.cfg"));
    EXPECT_EQ(messages, std::vector<std::string>(2, "Could not open config file!"));
    holder.Close();
    EXPECT_EQ(ReadBytes("mr.cfg"), original);
}

TEST_F(ConfigTest, ReadOnlyFileIsNotSaved)
{
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file, so a file marked read-only is protected only if Save respects its mode.
    const std::string original = RecordBytes(Example);
    WriteBytes("mr.cfg", original);
    ASSERT_EQ(::chmod("mr.cfg", 0444), 0);

    Config config;
    Fill(config, Preset);
    EXPECT_FALSE(config.Save("mr.cfg"));
    EXPECT_EQ(messages, std::vector<std::string>{"Could not open config file!"});
    EXPECT_EQ(ReadBytes("mr.cfg"), original);
    // Reading it still works.
    EXPECT_TRUE(config.Load("mr.cfg"));
    ExpectFields(config, Example);
}

TEST_F(ConfigTest, SaveIntoMissingFolderReportsOpenFailure)
{
    Config config;
    EXPECT_FALSE(config.Save("no-such-folder/mr.cfg"));
    EXPECT_EQ(messages, std::vector<std::string>{"Could not open config file!"});
}

TEST_F(ConfigTest, DamagedFilesLoadWithinTheirBytes)
{
    const std::string port = Int32Bytes(5);
    const std::string threshold = DoubleBytes(0.25);
    struct Case
    {
        const char* name;
        std::string bytes;
        Fields expected;
    };
    // A length is never trusted beyond the bytes that are there: a negative one gives an empty
    // text and reading goes on after its four bytes, and one that is too large takes the rest of
    // the file. A number cut short has its missing high bytes read as zero, so EA 0C alone still
    // gives 3306. Every load succeeds, and each field the file does not reach becomes empty or
    // zero.
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"negative length reads as empty",
         Int32Bytes(-1) + Counted("du") + Counted("pw") + Counted("s") + Counted("n") + port +
             threshold + "\x01",
         {"", "du", "pw", "s", "n", 5, 0.25, 1}},
        {"most negative length", Int32Bytes(INT32_MIN) + Counted("du"), {"", "du"}},
        {"huge length takes what is there", Int32Bytes(INT32_MAX) + "abc", {"abc"}},
        {"length past the end of the last text",
         Counted("u") + Counted("d") + Counted("p") + Counted("s") + Int32Bytes(100) + "xy",
         {"u", "d", "p", "s", "xy", 0, 0.0, 0}},
        {"password length past the end",
         Counted("u") + Counted("d") + Int32Bytes(1 << 30) + "pass",
         {"u", "d", "pass"}},
        {"cut inside a length", Counted("u") + std::string("\x03\x00", 2), {"u"}},
        {"cut inside the port",
         TextsBytes(Example) + std::string("\xEA\x0C", 2),
         {"abc", "du", "pw", "host", "mantis", 3306, 0.0, 0}},
        {"cut inside the threshold",
         TextsBytes(Example) + port + std::string(6, '\0'),
         {"abc", "du", "pw", "host", "mantis", 5, 0.0, 0}},
    };
    for (const Case& c : cases) {
        WriteBytes("mr.cfg", c.bytes);
        Config config;
        // Old values in every field reveal one that a cut file leaves unset, which a fresh Config
        // would hide behind its defaults.
        Fill(config, Preset);
        EXPECT_TRUE(config.Load("mr.cfg")) << c.name;
        ExpectFields(config, c.expected, c.name);
    }
    EXPECT_TRUE(messages.empty());
}

mode_t PermissionsOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type
    // that st_mode also holds.
    return info.st_mode & 07777;
}

TEST_F(ConfigTest, SaveKeepsPermissionsAndLeavesNoTemporaryFiles)
{
    Config config;
    Fill(config, Example);
    ASSERT_TRUE(config.Save("mr.cfg"));
    EXPECT_EQ(PermissionsOf("mr.cfg"), 0600u) << "a new file holds the password: owner only";

    // Chosen to differ from the 0600 of a new file, so the second save must take the mode over
    // from the file it replaces.
    ASSERT_EQ(::chmod("mr.cfg", 0640), 0);
    ASSERT_TRUE(config.Save("mr.cfg"));
    EXPECT_EQ(PermissionsOf("mr.cfg"), 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(ConfigTest, FailedWriteKeepsTheOldFileAndIsReported)
{
    const std::string original = RecordBytes(Example);
    WriteBytes("mr.cfg", original);
    std::string block;
    ASSERT_TRUE(ProtectPassword("warm up", block)); // the key exists before the limit applies

    const int result = InChild([] {
        // A file-size limit makes the write fail part-way, like a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // Writing past the limit raises SIGXFSZ, which ends the process by default; with the
        // signal ignored, the write returns an error that Save can report. The 500-byte user name
        // alone exceeds 64 bytes. The limit stays in the child and cannot hamper the rest of the
        // test run.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::string> seen;
        SetMessageSink([&seen](const std::string& text) { seen.push_back(text); });
        Config config;
        Fill(config, Example);
        config.SetMantisUser(std::string(500, 'u'));
        const bool saved = config.Save("mr.cfg");
        return !saved && seen == std::vector<std::string>{"Could not write config file!"} ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes("mr.cfg"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(ConfigTest, PasswordIsNeverWrittenInTheClear)
{
    // A user without a usable home has no key: the save must fail, not fall back.
    if (::getuid() != 0 || std::filesystem::exists("/nonexistent")) {
        GTEST_SKIP() << "needs root and a user whose home is /nonexistent";
    }
    // The child gives up root below and still needs write access here. Otherwise the save could
    // fail over the folder and the test would prove nothing about the key.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const int result = InChild([] {
        // The key folder then comes from the home folder alone.
        ::unsetenv("XDG_DATA_HOME");
        // The group has to go first, since a process that has given up root may no longer change
        // it. Code 2 tells a failed setup from a wrong result.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            return 2;
        }
        std::vector<std::string> seen;
        SetMessageSink([&seen](const std::string& text) { seen.push_back(text); });
        Config config;
        Fill(config, Example);
        const bool saved = config.Save("mr.cfg");
        // The first line as it always was; then what the user can act on.
        return !saved && seen ==
                             std::vector<std::string>{
                                 "Could not protect the database password!\n"
                                 "Key file: /nonexistent/.local/share/tagwise/password.key\n"
                                 "Reason: there is no home folder (/nonexistent does not "
                                 "exist)."}
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(std::filesystem::exists("mr.cfg"));
}

// Tells the two ways of saving apart: a file replaced by a rename has a new inode, while one
// written in place keeps its own.
ino_t InodeOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ino;
}

TEST_F(ConfigTest, SaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it points at
        std::string target;                                     // where the record lands
        bool targetExists;
    };
    const std::string elsewhere = folder / "elsewhere";
    // A relative target counts from the folder of its link, so "real.cfg" in elsewhere/hop means
    // elsewhere/real.cfg. In that case the folder ends up holding two entries, the hop and the
    // record; in the others it holds one.
    const std::vector<Case> cases = {
        {"relative link into another folder",
         {{"mr.cfg", "elsewhere/real.cfg"}},
         "elsewhere/real.cfg",
         true},
        {"absolute link", {{"mr.cfg", elsewhere + "/real.cfg"}}, "elsewhere/real.cfg", true},
        {"link to a link",
         {{"mr.cfg", "elsewhere/hop"}, {"elsewhere/hop", "real.cfg"}},
         "elsewhere/real.cfg",
         true},
        {"dangling link", {{"mr.cfg", "elsewhere/new.cfg"}}, "elsewhere/new.cfg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing. Removing mr.cfg takes away the link itself, not what it
        // points at, so it also works once the target is gone.
        fs::remove_all("elsewhere");
        fs::remove("mr.cfg");
        fs::create_directory("elsewhere");
        if (c.targetExists) {
            WriteBytes(c.target, RecordBytes(Preset));
        }
        for (const auto& [link, pointsAt] : c.links) {
            fs::create_symlink(pointsAt, link);
        }
        Config config;
        Fill(config, Example);
        ASSERT_TRUE(config.Save("mr.cfg"));
        for (const auto& [link, pointsAt] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), pointsAt);
        }
        Config loaded;
        // Loaded by the target's own path rather than through the link, which proves where the
        // record landed.
        ASSERT_TRUE(loaded.Load(c.target));
        ExpectFields(loaded, Example);
        // No temporary file left beside the target.
        EXPECT_EQ(std::distance(fs::directory_iterator("elsewhere"), {}),
                  c.links.size() == 2 ? 2 : 1);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, FileInAFolderThatCannotBeWrittenIsSavedInPlace)
{
    std::filesystem::create_directory("locked");
    // Longer than the new record: the save must cut what follows it.
    Fields longer = Preset;
    longer.mantisUser = std::string(300, 'x');
    // This record has 345 bytes and the new one 94, so a save in place that did not cut the file
    // would leave 251 old bytes behind it.
    WriteBytes("locked/mr.cfg", RecordBytes(longer));
    ASSERT_EQ(::chmod("locked/mr.cfg", 0640), 0);
    const ino_t inode = InodeOf("locked/mr.cfg");
    std::string block;
    ASSERT_TRUE(ProtectPassword("warm up", block)); // the key exists before the folder locks
    // Mode 0555 forbids adding or removing entries, so no temporary file can be made or renamed
    // here. The file itself stays writable for its owner, which leaves writing in place as the
    // only way.
    ASSERT_EQ(::chmod("locked", 0555), 0);

    const int result = InChild([] {
        // Root is not bound by permission bits, so without this step the locked folder would stop
        // nothing when the tests run as root.
        if (!HonourPermissionBits()) {
            return 2;
        }
        std::vector<std::string> seen;
        SetMessageSink([&seen](const std::string& text) { seen.push_back(text); });
        Config config;
        Fill(config, Example);
        if (!config.Save("locked/mr.cfg") || !seen.empty()) {
            return 3;
        }
        // A file that does not exist yet cannot be made there.
        return !config.Save("locked/other.cfg") &&
                       seen == std::vector<std::string>{"Could not open config file!"}
                   ? 0
                   : 4;
    });
    ::chmod("locked", 0755);
    // Checked only after the folder is writable again: a failed ASSERT leaves the test at once,
    // and the entries of a folder with mode 0555 cannot be deleted by an ordinary user.
    ASSERT_EQ(result, 0);
    EXPECT_EQ(InodeOf("locked/mr.cfg"), inode);
    EXPECT_EQ(PermissionsOf("locked/mr.cfg"), 0640u);
    // A second save of the same values gives the size to expect. The bytes themselves differ
    // between two saves because of the random nonce.
    Config same;
    Fill(same, Example);
    ASSERT_TRUE(same.Save("plain.cfg"));
    EXPECT_EQ(ReadBytes("locked/mr.cfg").size(), ReadBytes("plain.cfg").size())
        << "nothing of the old record may follow the new one";
    Config loaded;
    ASSERT_TRUE(loaded.Load("locked/mr.cfg"));
    ExpectFields(loaded, Example);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("locked"), {}), 1);
}

// A full file system: a small tmpfs of the child's own, mounted over a
// folder in a private mount namespace (needs root); the rest of the machine
// never sees it.
TEST_F(ConfigTest, SaveOntoAFullDiskKeepsTheOldRecordAndSaysSo)
{
    std::string block;
    ASSERT_TRUE(ProtectPassword("warm up", block)); // the key lives outside the small disk
    std::filesystem::create_directory("small");
    const std::string original = RecordBytes(Example);
    // The folder's mode picks the way of saving: writable, the record goes through a temporary
    // file; locked, it is written over the old one. Each round has its own child and so its own
    // empty disk.
    for (const bool lockedFolder : {false, true}) {
        SCOPED_TRACE(lockedFolder ? "saved in place" : "replaced atomically");
        const int result = InChild([&] {
            // The mounts are made private before the tmpfs is added, as a shared mount would
            // otherwise pass it on to the namespace the child came from. Code 77 means that the
            // system does not allow this and leads to a skip, not a failure.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0) {
                return 77;
            }
            WriteBytes("small/mr.cfg", original);
            // Fill every block that is left.
            const int filler = ::open("small/filler", O_WRONLY | O_CREAT, 0600);
            // Writes until the disk refuses more. The old record is already in place by then, so
            // it keeps its space.
            const std::string chunk(1024, 'f');
            while (::write(filler, chunk.data(), chunk.size()) > 0) {
            }
            ::close(filler);
            // Locked only now, since the record and the filler had to be created in the folder
            // first.
            if (lockedFolder && (::chmod("small", 0555) != 0 || !HonourPermissionBits())) {
                return 2;
            }
            std::vector<std::string> seen;
            SetMessageSink([&seen](const std::string& text) { seen.push_back(text); });
            Config config;
            Fill(config, Example);
            // The old record is 50 bytes but occupies a whole page. A new one of similar size
            // could fit into that page even on a full disk; with pages of 4096 bytes, 8000 bytes
            // cannot.
            config.SetMantisUser(std::string(8000, 'u'));
            if (config.Save("small/mr.cfg") ||
                seen != std::vector<std::string>{"Could not write config file!"}) {
                return 3;
            }
            // Holds for the save in place too, where there is no second copy: the old bytes must
            // still be there after the new record found no room.
            if (ReadBytes("small/mr.cfg") != original) {
                return 4;
            }
            // Nothing but the old file and the filler: no temporary file left.
            return std::distance(std::filesystem::directory_iterator("small"), {}) == 2 ? 0 : 5;
        });
        if (result == 77) {
            GTEST_SKIP() << "cannot mount a private tmpfs here (RLIMIT_FSIZE case covers it)";
        }
        EXPECT_EQ(result, 0);
    }
}

} // namespace
