#pragma once

#include <string>

// The title every message box and error box carries: the executable's file
// name without its folder, cut at its first dot, the first letter kept as it
// is and every further letter in lower case ("/opt/TagWise.bin" -> "Tagwise").
std::string ApplicationTitle(const std::string& executablePath);
