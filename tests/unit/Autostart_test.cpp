#include "platform/Autostart.h"

#include "unit/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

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
        char pattern[] = "/tmp/tagwise-autostart-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ + "/config/autostart";
        entry_ = folder_ + "/Tagwise.desktop";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string root_;
    std::string folder_;
    std::string entry_;
    const std::string exe_ = "/opt/tag wise/bin/tagwise";
};

} // namespace

TEST(DesktopExecValue, QuotesAndEscapesSoThePathComesBackUnchanged)
{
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

TEST_F(AutostartFolder, EnablingMakesTheFolderAndWritesTheEntry)
{
    EXPECT_EQ(UpdateAutostart(true, folder_, exe_), AutostartResult::Written);

    EXPECT_EQ(ReadFile(entry_), "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Tagwise\n"
                                "Exec=\"/opt/tag wise/bin/tagwise\"\n");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(entry_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"Tagwise.desktop"}) << "no temporary left";
}

TEST_F(AutostartFolder, EnablingAgainReplacesTheEntry)
{
    ASSERT_EQ(UpdateAutostart(true, folder_, "/old/path"), AutostartResult::Written);
    EXPECT_EQ(UpdateAutostart(true, folder_, exe_), AutostartResult::Written);

    EXPECT_NE(ReadFile(entry_).find("Exec=\"/opt/tag wise/bin/tagwise\"\n"), std::string::npos);
    EXPECT_EQ(ReadFile(entry_).find("/old/path"), std::string::npos);
}

TEST_F(AutostartFolder, DisablingRemovesTheEntryAndAMissingOneIsNoError)
{
    ASSERT_EQ(UpdateAutostart(true, folder_, exe_), AutostartResult::Written);

    EXPECT_EQ(UpdateAutostart(false, folder_, exe_), AutostartResult::Removed);
    EXPECT_FALSE(Exists(entry_));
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
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"Tagwise.desktop"});
}

TEST(DefaultAutostartFolder, FollowsXdgConfigHomeElseThePasswordDatabasesHome)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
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
    EXPECT_NE(path.find("Autostart_test"), std::string::npos) << path;
    EXPECT_TRUE(Exists(path));
}
