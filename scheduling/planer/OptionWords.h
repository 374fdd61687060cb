#pragma once
// How the task editor, TxPlaner and the shortcut dialog read and write option words:
// a word matches a keyword when, lower-cased, it is a leading part of it (an empty word
// matches every keyword, a longer one none); a keyed option matches when its part before
// the first ":" matches, the rest being its value.

#include <string>
#include <string_view>

namespace tx {

bool MatchOptionWord(std::string_view word, std::string_view keyword);
// 'option' is the token without its leading "/" or "-".
bool MatchOptionKey(std::string_view option, std::string_view keyword, std::string& value);
// The number at the start of a value, up to the next blank; defaultValue when there is none.
int OptionNumber(std::string_view value, int defaultValue);

// " /word"
std::string SwitchText(std::string_view word);
// " /key:value", the part after the blank in double quotes when it holds a blank.
std::string KeyedText(std::string_view key, std::string_view value);
// The entry in double quotes (inner ones doubled) when it holds a blank, a comma or a
// double quote.
std::string QuoteEntry(const std::string& entry);

} // namespace tx
