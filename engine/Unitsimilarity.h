#pragma once

#include <string>

// Dice coefficient of the two texts' sets of distinct byte bigrams, rounded to
// single precision. Texts shorter than two bytes on both sides give 0.
float BigramSimilarity(std::string first, std::string second);
