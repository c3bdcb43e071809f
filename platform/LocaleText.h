#pragma once

#include <string>

// Numbers and dates as the user's locale (QLocale::system()) writes them.

// `value` in the general format: rounded to 15 significant digits, fixed
// notation, trailing zeros and a bare separator dropped, locale separator, no
// group separators. Fixed from 0.00001 to below 1E15; beyond that the
// scientific form 1.5E-6 or 1E20. 0 gives "0".
std::string GeneralFloatText(double value);

// A similarity fraction as shown to the user: 0.5 -> "50%".
std::string PercentText(double fraction);

// A similarity read at a glance, for a pair that was judged at `threshold`:
// a whole percent ("80 %"), with as few decimals as it takes not to mislead:
// "100 %" only for a fraction of 1 (0.9999 gives "99.9 %"), never a figure
// below the threshold for a pair that met it, never "0 %" for a likeness.
std::string RoundedPercentText(double fraction, double threshold);

// Today's local date in the locale's short-date format.
std::string ShortDateText();

// Reads a number written with the locale's decimal separator (or a point),
// an optional sign and exponent, spaces around it allowed; false (and `value`
// untouched) when the text holds no complete number.
bool ParseLocaleNumber(const std::string& text, double& value);
