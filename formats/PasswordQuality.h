#pragma once
// Rates how hard a password is to guess, for the quality bar of the password dialogs.
// Characters are counted as UTF-16 code units, blanks are ignored.

#include <string_view>

namespace tx {

// The raw score: rewards for length and mixed character classes, deductions for
// single-class texts, repeated characters, runs of one class and three-character
// sequences ("abc", "321", "!@#"). May be negative.
int PasswordScore(std::string_view utf8);

// The quality in percent (0 to 99) of a score, which is first clamped to 0 ... 500.
int QualityFromScore(int score);

// The quality of a password in percent, 0 to 99.
int PasswordQuality(std::string_view utf8);

} // namespace tx
