#pragma once

#include "platform/ResultTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TZConnection;

// A read-only query on a TZConnection: statement lines with ":name" parameters,
// opened into a fully fetched result that is walked row by row.
// Every failure is raised as DatabaseError.
class TZReadOnlyQuery
{
public:
    TZReadOnlyQuery() = default;
    explicit TZReadOnlyQuery(TZConnection* connection);
    ~TZReadOnlyQuery();
    TZReadOnlyQuery(const TZReadOnlyQuery&) = delete;
    TZReadOnlyQuery& operator=(const TZReadOnlyQuery&) = delete;

    void SetConnection(TZConnection* connection);
    TZConnection* Connection() const { return connection_; }

    // Changing the text closes the query and rebuilds the parameter list.
    void ClearSQL();
    void AddSQL(const std::string& line);
    // The lines joined by line breaks.
    std::string SQLText() const;

    int ParamCount() const { return static_cast<int>(params_.size()); }
    std::string ParamName(int index) const;
    // The value reaches the server as data: escaped and quoted, or as decimal.
    // An index outside the list raises.
    void SetParamAsString(int index, const std::string& value);
    void SetParamAsInteger(int index, int32_t value);

    // Connects first when the connection is not connected. No effect when open.
    void Open();
    void Close();
    bool Active() const { return active_; }

    bool Eof() const { return eof_; }
    // Past the last row it sets Eof and stays on that row.
    void Next();
    bool IsEmpty() const { return result_.rows.empty(); }

    // By column name, without regard to case; NULL reads as 0 or empty text.
    int32_t FieldAsInteger(const std::string& name) const;
    std::string FieldAsString(const std::string& name) const;
    // The same by column number (FieldIndex of a name), for readers of many
    // rows that should not look the name up for every field.
    int FieldIndex(const std::string& name) const;
    int32_t FieldAsInteger(int column) const;
    const std::string& FieldAsString(int column) const;

private:
    friend class TZConnection;

    struct Parameter
    {
        enum class Kind
        {
            Null,
            Text,
            Integer
        };
        std::string name;
        Kind kind = Kind::Null;
        std::string text;
        int32_t integer = 0;
    };

    void TextChanged();
    Parameter& ParamAt(int index);
    std::string ValueText(const std::string& name) const;
    const std::optional<std::string>& FieldValue(const std::string& name) const;
    const std::optional<std::string>& FieldValue(int column) const;

    TZConnection* connection_ = nullptr;
    std::vector<std::string> lines_;
    std::vector<Parameter> params_;
    bool active_ = false;
    bool eof_ = true;
    std::size_t row_ = 0;
    ResultTable result_;
};
