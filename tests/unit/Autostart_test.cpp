/*
 * Checks how the autostart entry is built, written and removed, and how the paths it needs are
 * found. The escaping functions and the link suffix are tested on plain strings. The fixture's
 * tests call UpdateAutostart on a folder below a fresh temporary root and then read the disk to
 * see what it left. The default folder depends on environment variables, so that lookup runs in a
 * forked child which reports through its exit code.
 */
#include "platform/Autostart.h"

#include "unit/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// comparison of contents.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses lstat, which does not follow links, so a dangling symbolic link counts as existing too.
bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

// Names come in the order readdir gives them, which is not sorted; comparing with a list is
// reliable here because one name is expected. A folder that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

class AutostartFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tagwise-autostart-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Neither "config" nor "autostart" exists yet, so enabling has to make two levels of
        // folders.
        folder_ = root_ + "/config/autostart";
        entry_ = folder_ + "/Tagwise.desktop";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string root_;
    std::string folder_;
    std::string entry_;
    // The space in the path makes the quoting in the Exec line matter.
    const std::string exe_ = "/opt/tag wise/bin/tagwise";
};

} // namespace

TEST(DesktopExecValue, QuotesAndEscapesSoThePathComesBackUnchanged)
{
    // Two layers of escaping apply in turn. Quoting puts a backslash before ", `, $ and \, and the
    // string layer then doubles each backslash: $ becomes \$ and then \\$, and a single backslash
    // ends up as four. A percent sign is doubled because % starts a field code in Exec. Line
    // breaks and tabs are touched by the string layer alone.
    const struct
    {
        std::string path;
        std::string value;
    } cases[] = {
        {"/usr/bin/tagwise", R"("/usr/bin/tagwise")"},
        {"/home/a b/tagwise", R"("/home/a b/tagwise")"},
        {"/x/100%/t", R"("/x/100%%/t")"},
        {"/x/$HOME/t", R"("/x/\\$HOME/t")"},
        {"/x/say\"hi\"/t", R"("/x/say\\"hi\\"/t")"},
        {"/x/`id`/t", R"("/x/\\`id\\`/t")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
        {"/x/line\nbreak\ttab", R"("/x/line\nbreak\ttab")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopExecValue(c.path), c.value) << c.path;
    }
}

TEST(DesktopStringValue, EscapesWhatReadersWouldChangeAndNothingElse)
{
    // Just the string layer, without quoting: " and $ and % stay as they are. A space turns into
    // \s at either end, where a reader would trim it, while the spaces inside "ends in space" are
    // kept.
    const struct
    {
        std::string text;
        std::string value;
    } cases[] = {
        {"/home/a/work", "/home/a/work"},
        {"/home/my \"odd\" folder", "/home/my \"odd\" folder"},
        {"/x/back\\slash", R"(/x/back\\slash)"},
        {"/x/line\nbreak\ttab\rret", R"(/x/line\nbreak\ttab\rret)"},
        {" /x/ends in space ", R"(\s/x/ends in space\s)"},
        {"/x/$HOME/100%", "/x/$HOME/100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopStringValue(c.text), c.value) << c.text;
    }
}

// Linux appends " (deleted)" to the link of a running program whose file was removed or replaced.
// A link consisting of the suffix alone is kept, since cutting it would leave an empty path.
TEST(ExecutablePathFromLink, DropsTheSuffixOfAReplacedExecutable)
{
    const struct
    {
        std::string link;
        std::string path;
    } cases[] = {
        {"/usr/bin/tagwise", "/usr/bin/tagwise"},
        {"/usr/bin/tagwise (deleted)", "/usr/bin/tagwise"},
        {"/opt/tag wise/tagwise (deleted)", "/opt/tag wise/tagwise"},
        {" (deleted)", " (deleted)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecutablePathFromLink(c.link), c.path) << c.link;
    }
}

TEST_F(AutostartFolder, EnablingMakesTheFolderAndWritesTheEntry)
{
    EXPECT_EQ(UpdateAutostart(true, folder_, exe_, "/home/a/work"), AutostartResult::Written);

    // The whole text is compared, so a change in the order of the lines or an added key fails here
    // as well.
    EXPECT_EQ(ReadFile(entry_), "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Tagwise\n"
                                "Exec=\"/opt/tag wise/bin/tagwise\"\n"
                                "Path=/home/a/work\n"
                                "Icon=tagwise\n"
                                "X-GNOME-Autostart-Delay=5\n"
                                "X-KDE-autostart-after=panel\n"
                                "X-LXQt-Need-Tray=true\n");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(entry_.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"Tagwise.desktop"}) << "no temporary left";
}

// The value of `key` in the entry, with the string escapes undone.
std::string EntryValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 matches at the start of the line alone, so a key that merely ends
        // in the wanted name is not taken.
        if (line.rfind(key + "=", 0) != 0) {
            continue;
        }
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            // A backslash that ends the line has nothing to escape and is kept as a plain
            // character.
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            const char escaped = line[++i];
            value += escaped == 's'   ? ' '
                     : escaped == 'n' ? '\n'
                     : escaped == 't' ? '\t'
                     : escaped == 'r' ? '\r'
                                      : escaped;
        }
        return value;
    }
    // A missing key gives a text that names it, so the failed comparison says what was absent.
    return "(no " + key + ")";
}

TEST_F(AutostartFolder, TheEntryStartsTheProgramInTheFolderItWasSavedIn)
{
    // The quotes must come through unescaped and the trailing space must survive as \s, or Path
    // would name a different folder.
    const std::string odd = root_ + "/my \"odd\" folder ";
    ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
    const std::string previous = std::filesystem::current_path();
    ASSERT_EQ(::chdir(odd.c_str()), 0);
    // Called without a working folder, so Path has to come from the current directory. The result
    // is kept and checked after changing back, because the current directory belongs to the whole
    // process and a failed assertion would leave it inside a folder TearDown deletes.
    const AutostartResult result = UpdateAutostart(true, folder_, exe_);
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    ASSERT_EQ(result, AutostartResult::Written);

    const std::string text = ReadFile(entry_);
    EXPECT_EQ(EntryValue(text, "Path"), odd);
    EXPECT_EQ(EntryValue(text, "Exec"), "\"" + exe_ + "\"");

    // The desktops' own checker, where it is installed.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        // Single quotes are enough for the shell, as the path is made of fixed names and the
        // letters and digits from mkdtemp. Error output is joined in so that it is captured too.
        const std::string check = "desktop-file-validate '" + entry_ + "' 2>&1";
        FILE* out = ::popen(check.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string said;
        char buffer[512];
        // Reads to the end of the output before pclose, which waits for the checker and returns
        // its status.
        while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
            said += buffer;
        }
        EXPECT_EQ(::pclose(out), 0) << said;
        EXPECT_EQ(said, "") << "warnings count too";
    }
}

TEST_F(AutostartFolder, EnablingAgainReplacesTheEntry)
{
    ASSERT_EQ(UpdateAutostart(true, folder_, "/old/path"), AutostartResult::Written);
    EXPECT_EQ(UpdateAutostart(true, folder_, exe_), AutostartResult::Written);

    EXPECT_NE(ReadFile(entry_).find("Exec=\"/opt/tag wise/bin/tagwise\"\n"), std::string::npos);
    // The old path must be gone, which rules out a new entry appended to the old one.
    EXPECT_EQ(ReadFile(entry_).find("/old/path"), std::string::npos);
}

TEST_F(AutostartFolder, DisablingRemovesTheEntryAndAMissingOneIsNoError)
{
    ASSERT_EQ(UpdateAutostart(true, folder_, exe_), AutostartResult::Written);

    EXPECT_EQ(UpdateAutostart(false, folder_, exe_), AutostartResult::Removed);
    EXPECT_FALSE(Exists(entry_));
    // Removed means that no entry is there afterwards, whether or not there was one to delete.
    EXPECT_EQ(UpdateAutostart(false, folder_, exe_), AutostartResult::Removed);
}

TEST_F(AutostartFolder, DisablingNeverMakesTheFolder)
{
    EXPECT_EQ(UpdateAutostart(false, folder_, exe_), AutostartResult::Removed);
    EXPECT_FALSE(Exists(root_ + "/config"));
}

TEST_F(AutostartFolder, AFolderThatCannotBeMadeIsSkipped)
{
    // Under a regular file: not even root can make it.
    std::ofstream(root_ + "/plain") << "x";
    // A path below a regular file fails with "not a directory", whatever the rights of the user.
    // Enabling is then skipped, as it is for an empty folder name, while disabling still reports
    // Removed because no entry can exist there.
    const std::string folder = root_ + "/plain/autostart";

    EXPECT_EQ(UpdateAutostart(true, folder, exe_), AutostartResult::Skipped);
    EXPECT_EQ(UpdateAutostart(true, "", exe_), AutostartResult::Skipped);
    EXPECT_EQ(UpdateAutostart(false, folder, exe_), AutostartResult::Removed);
}

TEST_F(AutostartFolder, AnEntryThatCannotBeWrittenFailsAndLeavesNoTemporary)
{
    // A directory in the entry's place: the rename fails, also for root.
    ASSERT_EQ(::mkdir((root_ + "/config").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(entry_.c_str(), 0700), 0);

    EXPECT_EQ(UpdateAutostart(true, folder_, exe_), AutostartResult::WriteFailed);
    // The one name left is the directory made above; a temporary file abandoned after the failed
    // rename would appear beside it.
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"Tagwise.desktop"});
}

TEST(DefaultAutostartFolder, FollowsXdgConfigHomeElseThePasswordDatabasesHome)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    // For a home of "/" the prefix is dropped, which gives "/.config/autostart" and not
    // "//.config/autostart".
    const std::string fallback = (home == "/" ? "" : home) + "/.config/autostart";
    const struct
    {
        const char* xdgConfigHome; // nullptr: unset
        std::string expected;
    } cases[] = {
        {"/srv/config", "/srv/config/autostart"},
        {"/srv/config//", "/srv/config/autostart"},
        {"relative/config", fallback}, // only absolute values count
        {"", fallback},
        {nullptr, fallback},
    };
    // In a child: the environment of the test process stays as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgConfigHome != nullptr ? c.xdgConfigHome : "(unset)");
        const int result = InChild([&] {
            ::setenv("HOME", "/nonexistent-home", 1); // never the source of the home
            if (c.xdgConfigHome != nullptr) {
                ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
            } else {
                ::unsetenv("XDG_CONFIG_HOME");
            }
            // The verdict travels as the exit code, because a failed expectation recorded in the
            // child would be lost with its memory.
            return DefaultAutostartFolder() == c.expected ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    }
}

TEST(RunningExecutablePath, NamesThisTestProgram)
{
    const std::string path = RunningExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Holds as long as the test executable's path contains this text, so renaming the build target
    // means changing it here.
    EXPECT_NE(path.find("Autostart_test"), std::string::npos) << path;
    EXPECT_TRUE(Exists(path));
}
