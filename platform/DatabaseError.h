#pragma once

#include <stdexcept>
#include <string>

// A failure of the connection, the query or the server. The text is the
// client library's own message; the code its error number (0 for our own).
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const std::string& text, unsigned code = 0)
        : std::runtime_error(text), code_(code)
    {
    }

    unsigned Code() const { return code_; }

private:
    unsigned code_;
};

// A connection refused for want of the protection its TLS mode asks for. The
// text is our own and names neither host nor account, so it may be shown.
class LinkSecurityError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
