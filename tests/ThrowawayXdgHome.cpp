// Before any test runs, the XDG base folders that decide where the program
// keeps its per-user files (autostart entry, password key) and its runtime
// files (the socket of one program per folder) point into a fresh folder of
// this test process, removed again at its end; the session bus points at a
// socket that does not exist there. So no test reaches the real user's files
// or session, whether ctest, a script or a developer starts it. Tests that look at these files
// still make folders of their own.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ThrowawayXdgHome
{
public:
    ThrowawayXdgHome() : owner_(::getpid())
    {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / "tagwise-xdg-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("no throwaway folder for the XDG base folders");
        }
        folder_ = name.data();
        ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        const std::string runtime = folder_ + "/runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Tests that need a bus start their own and point this at it.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/no-bus").c_str(), 1);
    }
    ~ThrowawayXdgHome()
    {
        // Forked children that end normally run this too: only the owner cleans up.
        if (::getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    ThrowawayXdgHome(const ThrowawayXdgHome&) = delete;
    ThrowawayXdgHome& operator=(const ThrowawayXdgHome&) = delete;

private:
    pid_t owner_;
    std::string folder_;
};

const ThrowawayXdgHome home;

} // namespace
