#pragma once

#include <string>

// Numbers and dates as the user's locale (QLocale::system()) writes them.

// `value` in the general format: rounded to 15 significant digits, fixed
// notation, trailing zeros and a bare separator dropped, locale separator.
std::string GeneralFloatText(double value);

// A similarity fraction as shown to the user: 0.5 -> "50%".
std::string PercentText(double fraction);

// Today's local date in the locale's short-date format.
std::string ShortDateText();

// Reads a number written with the locale's decimal separator (or a point);
// false when the text holds no complete number.
bool ParseLocaleNumber(const std::string& text, double& value);
