// What TLS costs a full load of the tracker's tags (the developer's tagged
// bugs, every tag name, every bug-tag pair, as a first tick reads them), each
// result fetched whole, over plain TCP and over TLS to the same server,
// in alternating rounds. Run by bench/tick-bench when TLS=1, before its ticks:
//
//   tls_cost [--rounds 7]   with PORT, DATABASE, RO_USER, RO_PASSWORD set
//
// It prints one line:
//   link plain_ms=... tls_ms=... extra_ms=... plain_cpu_ms=... tls_cpu_ms=... cipher=...
// with the medians of the rounds; *_cpu_ms is this process's own processor
// time (the decryption), which a busy machine disturbs less than the wall time.

#include <mysql.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const Statements[] = {
    "SELECT bug.id, tag.name FROM mantis_bug_table bug, mantis_user_table user,"
    " mantis_bug_tag_table bug_tag, mantis_tag_table tag"
    " WHERE bug.handler_id = user.id AND bug.id = bug_tag.bug_id AND bug_tag.tag_id = tag.id"
    " AND user.username = 'developer' AND bug.status != 90 ORDER BY bug.id",
    "SELECT tag.id, tag.name FROM mantis_tag_table tag",
    "SELECT STRAIGHT_JOIN bug_tag.bug_id, bug_tag.tag_id"
    " FROM mantis_bug_tag_table bug_tag, mantis_bug_table bug, mantis_user_table user"
    " WHERE bug.id = bug_tag.bug_id AND bug.handler_id = user.id ORDER BY bug_tag.bug_id",
};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Round
{
    double wallMs = 0;
    double cpuMs = 0;
};

MYSQL* Connect(bool tls, std::string& cipher)
{
    MYSQL* link = mysql_init(nullptr);
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(link, MYSQL_OPT_PROTOCOL, &protocol);
    if (tls) {
        const my_bool on = 1;
        mysql_options(link, MYSQL_OPT_SSL_ENFORCE, &on);
    }
    if (mysql_real_connect(link, "127.0.0.1", Env("RO_USER").c_str(), Env("RO_PASSWORD").c_str(),
                           Env("DATABASE").c_str(),
                           static_cast<unsigned>(std::atoi(Env("PORT").c_str())), nullptr,
                           0) == nullptr) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(link));
        std::exit(1);
    }
    const char* used = mysql_get_ssl_cipher(link);
    cipher = used != nullptr ? used : "";
    return link;
}

// One round: connect, run every statement and fetch each result whole, as a tick does.
Round RunRound(bool tls, std::string& cipher)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    MYSQL* link = Connect(tls, cipher);
    for (const char* statement : Statements) {
        if (mysql_query(link, statement) != 0) {
            std::fprintf(stderr, "query: %s\n", mysql_error(link));
            std::exit(1);
        }
        MYSQL_RES* result = mysql_store_result(link);
        std::size_t bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            bytes += lengths[0] + lengths[1] + (row[0] != nullptr ? 1 : 0);
        }
        mysql_free_result(result);
        if (bytes == 0) {
            std::fprintf(stderr, "empty result: is the tracker loaded?\n");
            std::exit(1);
        }
    }
    mysql_close(link);
    Round round;
    round.cpuMs = CpuMs() - cpuStart;
    round.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return round;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::string(argv[k]) == "--rounds") {
            rounds = std::max(1, std::atoi(argv[k + 1]));
        }
    }
    std::string cipher;
    std::string plainCipher;
    RunRound(false, plainCipher); // warms the server's caches
    std::vector<double> plainWall, tlsWall, plainCpu, tlsCpu;
    for (int k = 0; k < rounds; ++k) {
        const Round plain = RunRound(false, plainCipher);
        const Round tls = RunRound(true, cipher);
        plainWall.push_back(plain.wallMs);
        plainCpu.push_back(plain.cpuMs);
        tlsWall.push_back(tls.wallMs);
        tlsCpu.push_back(tls.cpuMs);
    }
    if (cipher.empty() || !plainCipher.empty()) {
        std::fprintf(stderr, "the server offers no TLS, or the plain link used it\n");
        return 1;
    }
    std::printf("link plain_ms=%.0f tls_ms=%.0f extra_ms=%.0f plain_cpu_ms=%.0f tls_cpu_ms=%.0f "
                "cipher=%s\n",
                Median(plainWall), Median(tlsWall), Median(tlsWall) - Median(plainWall),
                Median(plainCpu), Median(tlsCpu), cipher.c_str());
    return 0;
}
