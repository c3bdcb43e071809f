#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The tracker's issues as its REST API answers them (MantisBT 2.x,
// GET /api/rest/issues with select=id,summary,status,handler,tags,updated_at),
// read into plain values. Texts are UTF-8 as the server sends them.

struct RestTag
{
    uint32_t id = 0;
    std::string name;
};

struct RestHandler
{
    int32_t id = 0;
    std::string name; // the user name, as the database's username column
    // Only where the token's user may see e-mails; never made up.
    std::optional<std::string> email;
};

struct RestIssue
{
    int32_t id = 0;
    std::string summary;
    int32_t status = 0;
    std::optional<RestHandler> handler; // absent when nobody handles the bug
    int64_t updatedAt = 0;              // seconds since the epoch, UTC
    std::vector<RestTag> tags;          // as sent (by name)
};

// The issues of one answer ({"issues":[…]}); false with `error` set for a body
// that is not such an answer (a PHP error page, a cut answer). Tag ids come
// as strings or numbers; an issue without a valid id is not ours and fails
// the page.
bool ParseIssues(const QByteArray& body, std::vector<RestIssue>& issues, std::string& error);

// The user of GET /api/rest/users/me: id and name; false for any other body.
struct RestUser
{
    int32_t id = 0;
    std::string name;
};
bool ParseUser(const QByteArray& body, RestUser& user);
