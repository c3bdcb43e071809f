/*
 * Checks that a password turned into an encrypted block comes back unchanged, and that a block
 * which was altered or belongs to another key is refused without touching the caller's output. The
 * key comes from a file in a named folder, made on first protection, or from the keyring, held in
 * the process for that folder. The tests cover both sources, the waiting state between them, and
 * key files that are missing, damaged or created by several processes at once. Cases that change
 * permissions or the environment run their checks in child processes.
 */
#include "platform/PasswordProtection.h"

#include "unit/ChildProcess.h"
#include "unit/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A block is 44 bytes longer than its password: "secret" gives 50 bytes, an empty password 44.
constexpr std::size_t Overhead = 4 + 24 + 16; // marker, nonce, tag

// Flipping the lowest bit changes the byte whatever its value, and at() throws on an index outside
// the block, so a damage case cannot quietly leave the block as it was.
std::string Flipped(std::string block, std::size_t index)
{
    block.at(index) = static_cast<char>(block.at(index) ^ 1);
    return block;
}

// The mask drops the file type, so results compare directly with modes such as 0600. When stat
// fails, the failure is recorded and the zeroed struct yields 0.
mode_t PermissionsOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class PasswordProtectionTest : public ::testing::Test
{
protected:
    // Declared before keys, whose initializer uses it. The keys folder itself is not created here:
    // the first ProtectPassword makes it.
    TempFolder temp;
    std::string keys = temp / "keys";
};

TEST_F(PasswordProtectionTest, RoundTripsAnyBytes)
{
    // The explicit length keeps the zero byte inside the third password, and the fourth is not
    // valid UTF-8: passwords are handled as bytes, not as C strings or text.
    const std::vector<std::string> plains = {"", "secret", std::string("a\0b", 3),
                                             "\xE4\xF6\xFC\xDF\xFF\x80", std::string(5000, 'x')};
    for (const std::string& plain : plains) {
        std::string block;
        ASSERT_TRUE(ProtectPassword(plain, block, keys));
        EXPECT_EQ(block.size(), plain.size() + Overhead);
        EXPECT_EQ(block.substr(0, 4), "TWP1");
        // A password of a few bytes may turn up among the random bytes of the
        // block by chance (three bytes once in about 370,000 blocks): only
        // longer ones are looked for.
        if (plain.size() >= 6) {
            EXPECT_EQ(block.find(plain), std::string::npos) << "password visible in the block";
        }
        // Filled beforehand so that the empty password also proves something: back must really be
        // emptied.
        std::string back = "unchanged";
        ASSERT_TRUE(UnprotectPassword(block, back, keys));
        EXPECT_EQ(back, plain);
    }
}

TEST_F(PasswordProtectionTest, SamePasswordGivesDifferentBlocks)
{
    std::string first, second;
    ASSERT_TRUE(ProtectPassword("secret", first, keys));
    ASSERT_TRUE(ProtectPassword("secret", second, keys));
    EXPECT_NE(first, second) << "the nonce must be fresh every time";
}

TEST_F(PasswordProtectionTest, RejectsBlocksThatDoNotAuthenticate)
{
    std::string good;
    ASSERT_TRUE(ProtectPassword("secret", good, keys));
    struct Case
    {
        const char* name;
        std::function<std::string(std::string)> damage;
    };
    // The indices follow the layout for "secret": the marker ends at 3, the nonce covers 4 to 27,
    // 28 is the first byte behind it and 49 the last of the block. "header only" leaves 43 bytes,
    // one fewer than the shortest block possible.
    const std::vector<Case> cases = {
        {"empty", [](std::string) { return std::string(); }},
        {"plain text", [](std::string) { return std::string("secret"); }},
        {"marker changed", [](std::string b) { return Flipped(b, 3); }},
        {"nonce changed", [](std::string b) { return Flipped(b, 10); }},
        {"ciphertext changed", [](std::string b) { return Flipped(b, 28); }},
        {"tag changed", [](std::string b) { return Flipped(b, b.size() - 1); }},
        {"cut short", [](std::string b) { return b.substr(0, b.size() - 1); }},
        {"bytes appended", [](std::string b) { return b + "x"; }},
        {"header only", [](std::string b) { return b.substr(0, Overhead - 1); }},
    };
    for (const Case& c : cases) {
        std::string plain = "unchanged";
        EXPECT_FALSE(UnprotectPassword(c.damage(good), plain, keys)) << c.name;
        EXPECT_EQ(plain, "unchanged") << c.name;
    }
}

TEST_F(PasswordProtectionTest, AnotherKeyCannotUnprotect)
{
    std::string block, plain;
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    // Called for its side effect: it creates a valid key in the other folder, so the refusal below
    // comes from a wrong key and not from a missing one. The block it leaves in plain is not used.
    ASSERT_TRUE(ProtectPassword("other", plain, temp / "other-keys"));
    EXPECT_FALSE(UnprotectPassword(block, plain, temp / "other-keys"));
}

TEST_F(PasswordProtectionTest, UnprotectNeverCreatesAKey)
{
    std::string block, plain;
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    const std::string fresh = temp / "fresh";
    EXPECT_FALSE(UnprotectPassword(block, plain, fresh));
    // Checks the folder and not just the key file: a failed read must not leave even an empty
    // folder.
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(PasswordProtectionTest, CreatesPrivateFolderAndKey)
{
    const std::string nested = temp / "home/.local/share/tagwise";
    std::string block;
    ASSERT_TRUE(ProtectPassword("secret", block, nested));
    // The parents made on the way must be private too, not just the last folder; a plain mkdir
    // under the common umask 022 would give 0755.
    for (const std::string& folder : {temp / "home", temp / "home/.local", nested}) {
        EXPECT_EQ(PermissionsOf(folder), 0700u) << folder;
    }
    const std::string key = nested + "/password.key";
    EXPECT_EQ(PermissionsOf(key), 0600u);
    EXPECT_EQ(std::filesystem::file_size(key), 32u);
    // Nothing else is left behind (no temporary key files).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(nested), {}), 1);
}

TEST_F(PasswordProtectionTest, KeyFileOfWrongSizeFailsAndIsKept)
{
    std::string block;
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    const std::string key = keys + "/password.key";
    // An empty file and one byte to either side of the right 32, so a check for a minimum size
    // alone would not pass.
    for (std::size_t size : {0u, 31u, 33u}) {
        const std::string bad(size, 'k');
        WriteBytes(key, bad);
        std::string out = "unchanged";
        EXPECT_FALSE(ProtectPassword("secret", out, keys)) << size;
        EXPECT_FALSE(UnprotectPassword(block, out, keys)) << size;
        EXPECT_EQ(out, "unchanged");
        EXPECT_EQ(ReadBytes(key), bad) << "a damaged key must not be replaced silently";
    }
}

// Six processes race to create the key in a folder that does not exist yet, five times over. A
// process that encrypted with a key which then lost the race would leave a block nobody can open,
// and that is what the later reads look for.
TEST_F(PasswordProtectionTest, ConcurrentFirstUsesAgreeOnOneKey)
{
    constexpr int Processes = 6;
    for (int round = 0; round < 5; ++round) {
        const std::string folder = temp / ("race" + std::to_string(round));
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < Processes; ++i) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child first closes its copy of the write end: read reports end of file once no
            // process holds that end open, so a copy kept here would leave the children waiting.
            if (pid == 0) {
                ::close(gate[1]);
                char go;
                // Everyone starts when the parent closes the pipe.
                (void)!::read(gate[0], &go, 1);
                std::string block;
                bool ok = ProtectPassword("pw" + std::to_string(i), block, folder);
                // The block goes beside the folder, as in "race0-block3", so that the count of the
                // folder's entries below sees nothing but key files. Leaving through _exit skips
                // the destructors, so the child does not run the parent's cleanup of the temporary
                // folder.
                WriteBytes(folder + "-block" + std::to_string(i), block);
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // The parent opens the blocks with whatever key is in the folder now, so success for the
        // whole group means that the processes used the same key.
        for (int i = 0; i < Processes; ++i) {
            std::string plain;
            EXPECT_TRUE(
                UnprotectPassword(ReadBytes(folder + "-block" + std::to_string(i)), plain, folder))
                << "round " << round << " process " << i;
            EXPECT_EQ(plain, "pw" + std::to_string(i));
        }
        // The one entry is the key: processes that lost the race must not leave temporary files.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

TEST_F(PasswordProtectionTest, FailureTellsTheReason)
{
    std::string block;
    // Done while the key is still good: it creates the folder and key file that are overwritten
    // with 5 bytes below.
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    const std::string locked = temp / "locked";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string directoryKey = temp / "directory-key";
    // Makes a directory at the very path where the key file belongs.
    std::filesystem::create_directories(KeyFilePath(directoryKey));
    WriteBytes(KeyFilePath(keys), "short");

    struct Case
    {
        const char* name;
        std::string folder;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no home folder", "", "there is no home folder to keep it in"},
        {"folder not writable", locked + "/tagwise",
         "the folder " + locked + "/tagwise is not writable (Permission denied)"},
        {"key of the wrong size", keys, "the key is damaged: it holds 5 bytes instead of 32"},
        {"key that is a folder", directoryKey, "the key is damaged: it is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root's override of permission bits is dropped in a child of its own.
        const int result = InChild([&] {
            std::string reason;
            std::string out;
            // HonourPermissionBits has to come first: root would otherwise be able to create a
            // folder inside the 0555 one, and that case would not fail.
            if (!HonourPermissionBits() || ProtectPassword("secret", out, c.folder, &reason)) {
                return 2;
            }
            if (reason != c.reason) {
                std::fprintf(stderr, "reason told: %s\n", reason.c_str());
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(result, 0);
    }
    ::chmod(locked.c_str(), 0755);
}

// The key handed over by the keyring: used instead of a key file, never
// written to one, and gone from the process once forgotten.
class HeldKeyTest : public PasswordProtectionTest
{
protected:
    // The held key belongs to the process, not to the fixture. Forgetting it in the destructor
    // also covers a test left early by a failed ASSERT, so the next test does not start with it.
    ~HeldKeyTest() override { ForgetKeyringKey(); }
    unsigned char ringKey[PasswordKeySize] = {};
};

TEST_F(HeldKeyTest, KeyringKeyProtectsWithoutAKeyFile)
{
    ASSERT_TRUE(MakePasswordKey(ringKey));
    EXPECT_EQ(PasswordKeyPlace(keys), KeyPlace::File);
    // From here on this folder is served by the held key; other folders keep using their files, as
    // the "elsewhere" check shows.
    UseKeyringKey(keys, ringKey);
    EXPECT_EQ(PasswordKeyPlace(keys), KeyPlace::Keyring);
    EXPECT_EQ(PasswordKeyPlace(temp / "elsewhere"), KeyPlace::File) << "only the named folder";

    std::string block, plain;
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys))) << "no key file beside the keyring";
    ASSERT_TRUE(UnprotectPassword(block, plain, keys));
    EXPECT_EQ(plain, "secret");

    // Once forgotten, nothing in the process opens the block any more.
    ForgetKeyringKey();
    EXPECT_EQ(PasswordKeyPlace(keys), KeyPlace::File);
    // plain still holds "secret" from the successful read, so it is reset to show that the failed
    // call leaves it alone.
    plain = "unchanged";
    EXPECT_FALSE(UnprotectPassword(block, plain, keys));
    EXPECT_EQ(plain, "unchanged");
}

TEST_F(HeldKeyTest, BlocksOfAKeyFileStillReadBesideTheKeyring)
{
    // Written in a run in which no keyring answered.
    std::string fileBlock;
    // No keyring key is held yet, so this creates a key file, which stays in place through the
    // rest of the test.
    ASSERT_TRUE(ProtectPassword("from the file", fileBlock, keys));
    ASSERT_TRUE(MakePasswordKey(ringKey));
    UseKeyringKey(keys, ringKey);
    std::string plain;
    // Reading is wider than writing: with a keyring key held, a block made with the file's key
    // still opens.
    ASSERT_TRUE(UnprotectPassword(fileBlock, plain, keys));
    EXPECT_EQ(plain, "from the file");

    // New blocks are the keyring's: they do not open with the file's key alone.
    std::string ringBlock;
    ASSERT_TRUE(ProtectPassword("from the ring", ringBlock, keys));
    ForgetKeyringKey();
    // The key file is still there, so this refusal shows that the new block was made with the
    // keyring's key although a file key was at hand.
    EXPECT_FALSE(UnprotectPassword(ringBlock, plain, keys));
    EXPECT_TRUE(UnprotectPassword(fileBlock, plain, keys));
}

TEST_F(HeldKeyTest, WhileTheKeyringIsAskedNoKeyFileIsMade)
{
    AwaitKeyringKey(keys);
    EXPECT_EQ(PasswordKeyPlace(keys), KeyPlace::Pending);
    std::string block = "unchanged", reason;
    // While the answer is pending, protection is refused instead of falling back to a new key
    // file; the caller gets a reason and its output stays as it was.
    EXPECT_FALSE(ProtectPassword("secret", block, keys, &reason));
    EXPECT_EQ(reason, "the desktop's keyring has not answered yet");
    EXPECT_EQ(block, "unchanged");
    EXPECT_FALSE(std::filesystem::exists(keys));

    // A key file that is there (not moved yet) still reads meanwhile.
    UseKeyFile(keys);
    // UseKeyFile has ended the waiting, so this call may create the key file. The next line
    // returns to the pending state with that file in place.
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    AwaitKeyringKey(keys);
    std::string plain;
    ASSERT_TRUE(UnprotectPassword(block, plain, keys));
    EXPECT_EQ(plain, "secret");
}

TEST_F(PasswordProtectionTest, KeyFileCanBeReadAndRemovedForTheMove)
{
    unsigned char key[PasswordKeySize] = {};
    // Starts as true so that the false below must have been set by the call. The flag tells apart
    // two failures with the same return value: no key file, and a key file that is damaged.
    bool exists = true;
    EXPECT_FALSE(ReadPasswordKeyFile(keys, key, exists));
    EXPECT_FALSE(exists);

    std::string block;
    ASSERT_TRUE(ProtectPassword("secret", block, keys));
    ASSERT_TRUE(ReadPasswordKeyFile(keys, key, exists));
    EXPECT_TRUE(exists);
    // Built with an explicit length, as a random key may contain zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), PasswordKeySize),
              ReadBytes(KeyFilePath(keys)));

    WriteBytes(KeyFilePath(keys), "short");
    EXPECT_FALSE(ReadPasswordKeyFile(keys, key, exists)) << "a damaged key is not moved";
    EXPECT_TRUE(exists);

    EXPECT_TRUE(RemovePasswordKeyFile(keys));
    EXPECT_FALSE(std::filesystem::exists(KeyFilePath(keys)));
    EXPECT_TRUE(RemovePasswordKeyFile(keys)) << "already gone is gone";
}

TEST(DefaultKeyFolder, FollowsXdgDataHomeElseThePasswordDatabasesHome)
{
    // The expected fallback comes from the user database, the same source the code under test must
    // use in place of HOME.
    const struct passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    // A home of "/" is dropped, so the result is "/.local/share/tagwise" and not one with a double
    // slash.
    const std::string fallback = (home == "/" ? "" : home) + "/.local/share/tagwise";
    const struct
    {
        const char* xdgDataHome; // nullptr: unset
        std::string expected;
    } cases[] = {
        {"/srv/data", "/srv/data/tagwise"},
        {"/srv/data/", "/srv/data/tagwise"},
        {"relative/data", fallback}, // only absolute values count
        {"", fallback},
        {nullptr, fallback},
    };
    // In a child: the environment of the test process stays as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgDataHome != nullptr ? c.xdgDataHome : "(unset)");
        // HOME points to a folder that does not exist, so a result built from it would differ from
        // the expected one. The exit code carries the comparison back to the parent.
        const int result = InChild([&] {
            ::setenv("HOME", "/nonexistent-home", 1); // never the source of the home
            if (c.xdgDataHome != nullptr) {
                ::setenv("XDG_DATA_HOME", c.xdgDataHome, 1);
            } else {
                ::unsetenv("XDG_DATA_HOME");
            }
            return DefaultKeyFolder() == c.expected ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    }
}

} // namespace
