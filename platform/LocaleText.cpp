/*
 * Turns doubles into text with the user's decimal separator and reads such text back. For output,
 * ToDecimal splits a value into digits and exponent, and GeneralFloatText picks the fixed or the
 * scientific layout; both percent functions end there. ParseLocaleNumber goes the other way,
 * rewriting the input into the C form before converting it. Nothing is cached: the system locale
 * is asked on each call.
 */
#include "platform/LocaleText.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace {

constexpr int SignificantDigits = 15;

std::string DecimalSeparator()
{
    return QLocale::system().decimalPoint().toStdString();
}

// The digits of `value` rounded to 15 significant places, without trailing
// zeros, and the decimal exponent of the first digit. std::to_chars rounds
// correctly and, unlike printf, ignores the C locale that Qt switches to the
// user's.
struct Decimal
{
    // 1234.5 is held as digits "12345" with exponent 3, and 0.0015 as "15" with exponent -3.
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// `value` must be finite, since "inf" and "nan" have no digits or exponent to split;
// GeneralFloatText sorts those out first.
Decimal ToDecimal(double value)
{
    char text[64];
    // The precision counts the places after the point, so 14 gives 15 digits in all. That hides
    // binary noise: 0.1 + 0.2 comes out as 0.3.
    const auto written = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::scientific, SignificantDigits - 1);
    // Form: [-]d.dddddddddddddde(+|-)dd
    Decimal result;
    const char* p = text;
    if (*p == '-') {
        result.negative = true;
        ++p;
    }
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p != '.') {
            result.digits.push_back(*p);
        }
    }
    ++p; // past 'e'
    // from_chars takes a minus sign but refuses a plus.
    if (p < written.ptr && *p == '+') {
        ++p;
    }
    std::from_chars(p, written.ptr, result.exponent);
    while (result.digits.size() > 1 && result.digits.back() == '0') {
        result.digits.pop_back();
    }
    return result;
}

std::string FixedText(const Decimal& number, const std::string& separator)
{
    std::string whole;
    std::string fraction;
    if (number.exponent >= 0) {
        // The first digit stands for 10^exponent, so exponent + 1 digits belong before the
        // separator. "12345" with exponent 1 splits into "12" and "345"; "5" with exponent 2 is
        // padded to "500".
        const auto wholeCount = static_cast<std::size_t>(number.exponent) + 1;
        whole = number.digits.substr(0, wholeCount);
        whole.resize(wholeCount, '0');
        if (number.digits.size() > wholeCount) {
            fraction = number.digits.substr(wholeCount);
        }
    } else {
        whole = "0";
        // "15" with exponent -3 gets two zeros in front, giving 0.0015.
        fraction = std::string(static_cast<std::size_t>(-number.exponent - 1), '0') + number.digits;
    }
    std::string text = number.negative ? "-" : "";
    text += whole;
    if (!fraction.empty()) {
        text += separator;
        text += fraction;
    }
    return text;
}

// Outside the fixed range the general format writes 1.5E-6 or 1E20.
std::string ScientificText(const Decimal& number, const std::string& separator)
{
    std::string text = number.negative ? "-" : "";
    text += number.digits.substr(0, 1);
    if (number.digits.size() > 1) {
        text += separator;
        text += number.digits.substr(1);
    }
    text += 'E';
    text += std::to_string(number.exponent);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string GeneralFloatText(double value)
{
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "INF" : "-INF";
    }
    if (value == 0.0) {
        return "0"; // also for -0
    }
    const Decimal number = ToDecimal(value);
    const std::string separator = DecimalSeparator();
    // Fixed from 0.00001 up to the 15 places the precision can fill.
    if (number.exponent >= -5 && number.exponent < SignificantDigits) {
        return FixedText(number, separator);
    }
    return ScientificText(number, separator);
}

std::string PercentText(double fraction)
{
    // The 15-digit rounding matters here: 0.07 * 100 is slightly above 7 in binary, yet reads
    // "7%".
    return GeneralFloatText(fraction * 100.0) + "%";
}

std::string RoundedPercentText(double fraction, double threshold)
{
    const double percent = fraction * 100.0;
    const auto misleads = [&](double shown) {
        // A figure misleads when it shows 100 for less than a full match, falls below a threshold
        // the fraction meets, or shows 0 for something above 0. With threshold 0.852, 0.854 is not
        // shown as 85 but as 85.4.
        return (fraction < 1.0 && shown >= 100.0) ||
               (fraction >= threshold && shown / 100.0 < threshold) ||
               (percent > 0.0 && shown == 0.0);
    };
    // A decimal more until the figure tells no untruth; near 100 the figure
    // is cut rather than rounded, so that a near match never reads as 100.
    double scale = 1.0;
    for (int decimals = 0; decimals <= 6; ++decimals, scale *= 10.0) {
        double shown = std::round(percent * scale) / scale;
        // The whole-number step is not cut, so 0.996 moves on to 99.6 instead of stopping at 99.
        // With one decimal, 0.9996 would round to 100 again and is cut to 99.9.
        if (decimals > 0 && fraction < 1.0 && shown >= 100.0) {
            shown = std::floor(percent * scale) / scale;
        }
        if (!misleads(shown)) {
            return GeneralFloatText(shown) + " %";
        }
    }
    // Reached when six decimals are not enough: a fraction of 1E-9 still rounds to 0 there and is
    // written as 1E-7 %.
    return GeneralFloatText(percent) + " %";
}

std::string ShortDateText()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

// `value` is written only on success, so a caller's earlier number survives bad input.
bool ParseLocaleNumber(const std::string& text, double& value)
{
    const std::string separator = DecimalSeparator();
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    // Rebuild the number in the C form that std::from_chars reads: optional
    // sign, digits with at most one decimal point, optional exponent.
    std::string plain;
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        // A plus is dropped because from_chars would refuse it.
        if (text[i] == '-') {
            plain.push_back('-');
        }
        ++i;
    }
    bool sawDigit = false;
    bool sawPoint = false;
    while (i < end) {
        if (IsDigit(text[i])) {
            plain.push_back(text[i]);
            sawDigit = true;
            ++i;
        } else if (!sawPoint && text[i] == '.') {
            plain.push_back('.');
            sawPoint = true;
            ++i;
        } else if (!sawPoint && !separator.empty() &&
                   text.compare(i, separator.size(), separator) == 0) {
            plain.push_back('.');
            sawPoint = true;
            // The separator may take several bytes in UTF-8.
            i += separator.size();
        } else {
            break;
        }
    }
    // Refuses empty text, a lone sign and a lone point.
    if (!sawDigit) {
        return false;
    }
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back('e');
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            plain.push_back(text[i]);
            ++i;
        }
        bool exponentDigit = false;
        while (i < end && IsDigit(text[i])) {
            plain.push_back(text[i]);
            exponentDigit = true;
            ++i;
        }
        // An exponent mark needs digits: "1e" and "1e+" fail.
        if (!exponentDigit) {
            return false;
        }
    }
    // Anything left over, as in "5%" or "12 kg", refuses the whole text.
    if (i != end) {
        return false;
    }
    double parsed = 0.0;
    const auto [ptr, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // Numbers outside the range of a double, such as 1e999, fail here.
    if (error != std::errc() || ptr != plain.data() + plain.size()) {
        return false;
    }
    value = parsed;
    return true;
}
