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
