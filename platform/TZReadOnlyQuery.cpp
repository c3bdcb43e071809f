/*
 * Builds one SELECT from text lines and named parameters, runs it through the connection and walks
 * the fully fetched rows in memory. The usual order is text first, then parameter values, then
 * Open, then field reads with Next until Eof. Any change of text or connection drops the result,
 * so fields are readable only between Open and Close. Values become SQL text during Open, while
 * the connection has its link in place.
 */
#include "platform/TZReadOnlyQuery.h"

#include "platform/DatabaseError.h"
#include "platform/ParameterMarkers.h"
#include "platform/TZConnection.h"

#include <QCoreApplication>
#include <charconv>
#include <limits>

TZReadOnlyQuery::TZReadOnlyQuery(TZConnection* connection)
{
    SetConnection(connection);
}

// The connection keeps raw pointers to its queries, so this one must leave that list before its
// memory goes.
TZReadOnlyQuery::~TZReadOnlyQuery()
{
    SetConnection(nullptr);
}

void TZReadOnlyQuery::SetConnection(TZConnection* connection)
{
    // Setting the same connection again keeps an open result and avoids attaching twice.
    if (connection == connection_) {
        return;
    }
    Close();
    if (connection_ != nullptr) {
        connection_->Detach(this);
    }
    connection_ = connection;
    if (connection_ != nullptr) {
        connection_->Attach(this);
    }
}

// Parameters are rebuilt from the now empty text, so values set earlier are lost and must be set
// again after the new lines are added.
void TZReadOnlyQuery::ClearSQL()
{
    lines_.clear();
    TextChanged();
}

void TZReadOnlyQuery::AddSQL(const std::string& line)
{
    lines_.push_back(line);
    TextChanged();
}

std::string TZReadOnlyQuery::SQLText() const
{
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines_[i];
    }
    return text;
}

// Values carry over by name, ignoring case, so a statement can grow line by line after some are
// set. If Id holds 7 and the new text spells it :ID, the entry becomes ID and still holds 7. A
// name no longer in the text loses its value.
void TZReadOnlyQuery::TextChanged()
{
    Close();
    std::vector<Parameter> rebuilt;
    for (const std::string& name : DistinctParameterNames(FindParameterMarkers(SQLText()))) {
        Parameter parameter;
        parameter.name = name;
        for (const Parameter& old : params_) {
            if (EqualIgnoringAsciiCase(old.name, name)) {
                parameter = old;
                parameter.name = name;
                break;
            }
        }
        rebuilt.push_back(std::move(parameter));
    }
    params_ = std::move(rebuilt);
}

TZReadOnlyQuery::Parameter& TZReadOnlyQuery::ParamAt(int index)
{
    if (index < 0 || index >= ParamCount()) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "List index out of bounds (%1)")
                .arg(index)
                .toStdString());
    }
    return params_[static_cast<std::size_t>(index)];
}

std::string TZReadOnlyQuery::ParamName(int index) const
{
    if (index < 0 || index >= ParamCount()) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "List index out of bounds (%1)")
                .arg(index)
                .toStdString());
    }
    return params_[static_cast<std::size_t>(index)].name;
}

// An open result is left as it is; the new value counts from the next Open after a Close.
void TZReadOnlyQuery::SetParamAsString(int index, const std::string& value)
{
    Parameter& parameter = ParamAt(index);
    parameter.kind = Parameter::Kind::Text;
    parameter.text = value;
}

void TZReadOnlyQuery::SetParamAsInteger(int index, int32_t value)
{
    Parameter& parameter = ParamAt(index);
    parameter.kind = Parameter::Kind::Integer;
    parameter.integer = value;
}

std::string TZReadOnlyQuery::ValueText(const std::string& name) const
{
    for (const Parameter& parameter : params_) {
        if (EqualIgnoringAsciiCase(parameter.name, name)) {
            switch (parameter.kind) {
            case Parameter::Kind::Text:
                return connection_->QuoteText(parameter.text);
            case Parameter::Kind::Integer:
                return std::to_string(parameter.integer);
            case Parameter::Kind::Null:
                break;
            }
            break;
        }
    }
    // A parameter never given a value lands here too, and in SQL a comparison such as "x = NULL"
    // matches no row.
    return "NULL";
}

void TZReadOnlyQuery::Open()
{
    if (active_) {
        return;
    }
    if (connection_ == nullptr) {
        throw DatabaseError(QCoreApplication::translate(
                                "DatabaseError", "Database connection component is not assigned")
                                .toStdString());
    }
    if (!connection_->Connected()) {
        connection_->Connect();
    }
    const std::string text = SQLText();
    const std::vector<ParameterMarker> markers = FindParameterMarkers(text);
    // The statement is built inside the callback because quoting text needs the live link. The
    // marker positions belong to this exact text, so both are passed together.
    result_ = connection_->Select([&] {
        return SubstituteParameterMarkers(
            text, markers, [this](const std::string& name) { return ValueText(name); });
    });
    // Reached only if Select did not throw, so a failed Open leaves the query closed and it can be
    // tried again.
    active_ = true;
    row_ = 0;
    eof_ = result_.rows.empty();
}

void TZReadOnlyQuery::Close()
{
    active_ = false;
    eof_ = true;
    row_ = 0;
    result_ = ResultTable{};
}

// With three rows, row_ goes 0, 1, 2; the third call sets Eof and leaves row_ at 2. It thus
// remains a valid index whenever there are rows.
void TZReadOnlyQuery::Next()
{
    if (!active_ || eof_) {
        return;
    }
    if (row_ + 1 < result_.rows.size()) {
        ++row_;
    } else {
        eof_ = true;
    }
}

// If two columns share a name, the first one wins. A closed query has no columns, so every name
// raises.
int TZReadOnlyQuery::FieldIndex(const std::string& name) const
{
    for (std::size_t column = 0; column < result_.columns.size(); ++column) {
        if (EqualIgnoringAsciiCase(result_.columns[column], name)) {
            return static_cast<int>(column);
        }
    }
    throw DatabaseError(QCoreApplication::translate("DatabaseError", "Field '%1' not found")
                            .arg(QString::fromStdString(name))
                            .toStdString());
}

// The reference points into the result and dies with it on Close or a text change. The static null
// value serves an open query without rows, where there is nothing to refer to.
const std::optional<std::string>& TZReadOnlyQuery::FieldValue(int column) const
{
    static const std::optional<std::string> noValue;
    if (column < 0 || static_cast<std::size_t>(column) >= result_.columns.size()) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "List index out of bounds (%1)")
                .arg(column)
                .toStdString());
    }
    if (result_.rows.empty()) {
        return noValue;
    }
    return result_.rows[row_][static_cast<std::size_t>(column)];
}

const std::optional<std::string>& TZReadOnlyQuery::FieldValue(const std::string& name) const
{
    return FieldValue(FieldIndex(name));
}

std::string TZReadOnlyQuery::FieldAsString(const std::string& name) const
{
    return FieldAsString(FieldIndex(name));
}

const std::string& TZReadOnlyQuery::FieldAsString(int column) const
{
    static const std::string empty;
    const std::optional<std::string>& value = FieldValue(column);
    return value ? *value : empty;
}

int32_t TZReadOnlyQuery::FieldAsInteger(const std::string& name) const
{
    return FieldAsInteger(FieldIndex(name));
}

// The whole text must be a number: "12.5" stops at the point and raises. Parsing in 64 bits lets
// "3000000000" be read, then refused by the range check instead of being cut down to 32 bits.
int32_t TZReadOnlyQuery::FieldAsInteger(int column) const
{
    const std::optional<std::string>& value = FieldValue(column);
    if (!value || value->empty()) {
        return 0;
    }
    int64_t number = 0;
    const char* end = value->data() + value->size();
    const auto [stop, error] = std::from_chars(value->data(), end, number);
    if (error != std::errc() || stop != end || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
        throw DatabaseError(
            QCoreApplication::translate("DatabaseError", "'%1' is not a valid integer value")
                .arg(QString::fromStdString(*value))
                .toStdString());
    }
    return static_cast<int32_t>(number);
}
