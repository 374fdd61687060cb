/*
 * Asks for a new password on the controlling terminal with echo off, up to three times, until both
 * entries match and the text can be turned into cipher bytes, which are then returned. The reason
 * kept in 'why' is the latest one found.
 */
#include "engine/PasswordPrompt.h"

#include "formats/PasswordText.h"
#include "platform/Translation.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace tx {

namespace {

// Reads one line from the terminal with echo off (before the prompt shows, so nothing
// typed after it is echoed); none when it cannot be read.
std::optional<std::string> ReadHidden(std::FILE* tty, const std::string& prompt) {
    // When the stream is not a terminal, tcgetattr fails; the line is then read with echo left as
    // it is, and nothing is restored.
    int fd = ::fileno(tty);
    termios old{};
    bool restore = ::tcgetattr(fd, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSANOW, &quiet);
    }
    std::fputs(prompt.c_str(), tty);
    std::fflush(tty);
    std::string line;
    int c;
    while ((c = std::fgetc(tty)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (restore)
        ::tcsetattr(fd, TCSANOW, &old);
    // The user's Enter was not echoed, so a newline is written to keep the next output on its own
    // line.
    std::fputs("\n", tty);
    std::fflush(tty);
    // Only end of input with nothing read gives none; a last line without a newline is still
    // returned.
    if (c == EOF && line.empty())
        return std::nullopt;
    return line;
}

} // namespace

bool CanAskForPassword() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> AskForNewPassword(std::string& why) {
    // "/dev/tty" is the controlling terminal even when standard input or output is redirected.
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) {
        why = _("no terminal to ask for the password");
        return std::nullopt;
    }
    std::optional<std::string> result;
    why = _("no password was entered");
    for (int attempt = 0; attempt < 3 && !result; ++attempt) {
        auto first = ReadHidden(tty, _("Enter password:") + " ");
        // End of input or an empty first entry stops asking at once; a mismatch or unusable
        // characters lead to another attempt.
        if (!first || first->empty())
            break;
        auto second = ReadHidden(tty, _("Repeat password:") + " ");
        if (!second)
            break;
        bool fits = false;
        // The bytes are worked out before the two entries are compared, but they are only kept
        // when the entries match and fits is set.
        std::string bytes = PasswordCipherBytes(*first, &fits);
        if (*first != *second)
            why = _("the passwords entered differ");
        else if (!fits)
            why = _("the password holds characters that cannot be used for encryption");
        else
            result = bytes;
    }
    std::fclose(tty);
    return result;
}

} // namespace tx
