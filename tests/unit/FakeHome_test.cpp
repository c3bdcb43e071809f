// The program's per-user files follow the XDG base folders, so a session with
// a home of its own (as every test runs) leaves the real user's files alone.
#include "platform/Autostart.h"
#include "platform/Messages.h"
#include "platform/PasswordProtection.h"
#include "storage/Config.h"
#include "unit/ChildProcess.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What can be seen of a path from outside: whether it is there, and when it
// last changed (for a folder: when an entry was added or removed).
struct Seen
{
    bool exists = false;
    timespec changed{};

    static Seen Of(const std::string& path)
    {
        Seen seen;
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) == 0) {
            seen.exists = true;
            seen.changed = info.st_mtim;
        }
        return seen;
    }

    bool operator==(const Seen& other) const
    {
        return exists == other.exists && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::string RealHome()
{
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr ? user->pw_dir : "";
}

TEST(FakeHome, EveryTestProcessKeepsItsFilesOutOfTheRealHome)
{
    const std::string home = RealHome();
    ASSERT_FALSE(home.empty());
    for (const std::string& folder : {DefaultAutostartFolder(), DefaultKeyFolder()}) {
        EXPECT_FALSE(folder.empty());
        EXPECT_NE(folder.rfind(home + "/", 0), 0u) << folder;
    }
}

TEST(FakeHome, SavingAPasswordAndAnAutostartEntryLeavesTheRealHomeAlone)
{
    const std::string realHome = RealHome();
    ASSERT_FALSE(realHome.empty());
    const std::vector<std::string> realFiles = {
        realHome + "/.config/autostart",
        realHome + "/.config/autostart/Tagwise.desktop",
        realHome + "/.local/share/tagwise",
        realHome + "/.local/share/tagwise/password.key",
    };
    std::vector<Seen> before;
    for (const std::string& path : realFiles) {
        before.push_back(Seen::Of(path));
    }

    TempFolder fake;
    const std::string home = fake / "home";
    std::filesystem::create_directories(home);
    const int result = InChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        if (::chdir(home.c_str()) != 0) {
            return 2;
        }
        SetMessageSink([](const std::string&) {});
        Config config;
        config.SetDbPassword("secret");
        config.SetFlags(Config::StartWithWindows);
        if (!config.Save("mr.cfg")) {
            return 3;
        }
        Config loaded;
        if (!loaded.Load("mr.cfg") || loaded.DbPassword() != "secret") {
            return 4;
        }
        return UpdateAutostart(true, DefaultAutostartFolder(), "/usr/bin/tagwise") ==
                       AutostartResult::Written
                   ? 0
                   : 5;
    });
    ASSERT_EQ(result, 0);

    // Everything landed under the fake home ...
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.config/autostart/Tagwise.desktop"));
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.local/share/tagwise/password.key"));
    // ... and nothing of the real user's changed.
    for (std::size_t i = 0; i < realFiles.size(); ++i) {
        EXPECT_TRUE(Seen::Of(realFiles[i]) == before[i]) << realFiles[i];
    }
}

} // namespace
