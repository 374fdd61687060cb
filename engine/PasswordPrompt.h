#pragma once
// The engine's own password prompt for an encrypted backup whose job holds no password
// to use: on the controlling terminal, without echo, asked twice.

#include <optional>
#include <string>

namespace tx {

// Whether a person can answer the prompt: standard input is a terminal.
bool CanAskForPassword();

// The password as the cipher takes it, or none when the entries were empty, differed
// (after three tries) or the terminal could not be used; 'why' then says which.
std::optional<std::string> AskForNewPassword(std::string& why);

} // namespace tx
