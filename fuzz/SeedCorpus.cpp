// Writes the starting corpus of each fuzz target from the program's own
// writers: "mr.cfg" as Config::Save makes it, logs as AppendRecommendation
// makes them, and the statements the retrieval runs. Usage: seeds <corpus folder>
#include "storage/Config.h"
#include "storage/RecommendationLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string SavedConfig(const std::string& user, const std::string& password, double threshold,
                        uint8_t flags)
{
    Config config;
    config.SetMantisUser(user);
    config.SetDbUser("mantis_ro");
    config.SetDbPassword(password);
    config.SetDbServer("127.0.0.1");
    config.SetDbName("bugtracker");
    config.SetDbPort(3306);
    config.SetThreshold(threshold);
    config.SetFlags(flags);
    fs::remove("mr.cfg");
    if (!config.Save("mr.cfg")) {
        std::fprintf(stderr, "Config::Save failed\n");
        std::exit(1);
    }
    return Bytes("mr.cfg");
}

// Starts from no log, since each append adds to what is there: without the removal, five records
// asked for after one would make six.
std::string LogOf(int records)
{
    fs::remove("bugs_recomm.bug");
    for (int i = 0; i < records; ++i) {
        // The index varies the texts: records 0 and 3 have no handler name, and odd ones carry the
        // lone byte F6, which is not valid UTF-8.
        AppendRecommendation(100 + i, 200 - i, 0.5 + i / 64.0, i % 3 == 0 ? "" : "handler",
                             i % 2 == 0 ? "handler@example.org" : "J\xF6rg@x");
    }
    return Bytes("bugs_recomm.bug");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Made absolute before the working folder changes below; a relative argument would otherwise
    // point into the throwaway folder.
    const fs::path corpus = fs::absolute(argv[1]);
    // Work, and keep the key of the protected password, in a throwaway folder.
    std::string work = (fs::temp_directory_path() / "tagwise-seeds-XXXXXX").string();
    // Replaces the X's in the string itself, so from here on it holds the real folder name.
    if (::mkdtemp(work.data()) == nullptr) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    // The writers are given bare file names, so their files land here and not in the caller's
    // folder.
    fs::current_path(work);

    const std::string config = SavedConfig("alice", "s3cret", 0.7, 0x03);
    Put(corpus / "config", "saved", config);
    Put(corpus / "config", "saved-empty-texts", SavedConfig("", "", 0.0, 0));
    Put(corpus / "config", "cut-in-the-password", config.substr(0, 30));

    const std::string one = LogOf(1);
    const std::string log = LogOf(5);
    // The full read and pair check, the fast scan's pairs, the list window's reads.
    for (const char* target : {"log", "log_pairs", "log_from"}) {
        Put(corpus / target, "one-record", one);
        Put(corpus / target, "five-records", log);
        // The extra 21 bytes are the first record's 16 fixed ones, the 4 of its name length and,
        // the name being empty, one byte of what follows.
        Put(corpus / target, "torn-tail", log + log.substr(0, 21));
    }
    // The second record's name length damaged: the records behind it are
    // found again by an append.
    std::string damaged = log;
    // Both logs start with the same record, so the length of the one-record log is the offset of
    // the second record in the longer one.
    const std::size_t second = one.size();
    // Lowest byte first, 0x000F4240. The explicit count of 4 keeps the final zero byte, at which a
    // plain C string would end.
    damaged.replace(second + 16, 4, std::string("\x40\x42\x0F\x00", 4)); // 1,000,000
    for (const char* target : {"log_tail", "log_from"}) {
        Put(corpus / target, "damaged-length-in-the-middle", damaged);
    }
    for (const char* target : {"log_tail"}) {
        Put(corpus / target, "five-records", log);
        Put(corpus / target, "torn-in-a-length", log + log.substr(0, 18));
        // A fifth of the log is the average record. Names and emails take 19, 13, 26, 6 and 26
        // bytes, 18 on average; with dates of one length, the average less 3 ends 4 bytes short of
        // the first record, which has 19.
        Put(corpus / target, "torn-in-the-date", log + log.substr(0, log.size() / 5 - 3));
    }

    // As the retrieval builds them.
    const std::string select = "SELECT bug.id, tag.name"
                               "                 FROM    mantis_bug_table bug, mantis_user_table "
                               "user,"
                               "                         mantis_bug_tag_table bug_tag, "
                               "mantis_tag_table tag"
                               "                 WHERE   bug.handler_id = user.id AND"
                               "                         bug.id = bug_tag.bug_id AND"
                               "                         bug_tag.tag_id = tag.id";
    Put(corpus / "parameter_markers", "own-bugs",
        select + " AND user.username = :username AND bug.status != :status ORDER BY bug.id");
    Put(corpus / "parameter_markers", "handler",
        "SELECT bug.id, user.username, user.email, bug.summary"
        "                  FROM   mantis_bug_table bug, mantis_user_table user"
        "                  WHERE  bug.handler_id = user.id AND bug.id = :bug_id");
    // Colons within three kinds of quotes, with a backslash escape and a doubled quote, come
    // before two markers outside them, :X and :x_1.
    Put(corpus / "parameter_markers", "quoted",
        "SELECT ':a', \"b:\\\"c\", `d:e`, 'it''s :f' FROM t WHERE x = :X AND y = :x_1");

    // Leaves the throwaway folder before deleting it, so the process does not stand in a removed
    // folder.
    fs::current_path(corpus);
    fs::remove_all(work);
    return 0;
}
