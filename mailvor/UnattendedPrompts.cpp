/*
 * Answers prompts for runs with nobody at the screen. Each message and question passes through
 * Record. Record flattens the text to one line, appends it with a time stamp to the log file, and
 * sends it to syslog and standard error. Errors are marked in the log and set FFailed. Every
 * question is recorded as an error and given the refusing answer (false, or -1 from Choose), so
 * any question makes Failed() true.
 */
#include "mailvor/UnattendedPrompts.h"

#include "platform/Translation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace tx {

namespace {

constexpr const char* kErrorMark = "  *** ";

// Local time as "YYYY-MM-DD HH:MM:SS", which is 19 characters and well within the buffer.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A message on one line: its line breaks become blanks.
std::string OneLine(const std::string& text) {
    // Example: "a\r\nb" becomes "a b", because CR is dropped and LF becomes a blank.
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        line += c == '\n' ? ' ' : c;
    }
    return line;
}

void AppendLine(const std::string& file, const std::string& line) {
    if (file.empty())
        return;
    // The file is opened and closed for each line. O_APPEND keeps each line at the end, O_NOFOLLOW
    // refuses a symbolic link as the file itself, and mode 0600 applies only when the file is
    // created.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    // If the file cannot be opened, the line is lost for the file but still reaches syslog and
    // stderr through Record.
    if (fd < 0) {
        std::fprintf(stderr, "Mailvor: %s: %s\n", file.c_str(), std::strerror(errno));
        return;
    }
    const std::string bytes = line + "\n";
    // Loops over partial writes and retries after EINTR. A zero result or any other error stops
    // the loop, and the rest of the line is left unwritten.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

} // namespace

// Opens syslog once with the ident and the process id; every later syslog call in Record uses that
// setting.
TUnattendedPrompts::TUnattendedPrompts(std::string logFile) : FLogFile(std::move(logFile)) {
    ::openlog("Mailvor", LOG_PID, LOG_USER);
}

void TUnattendedPrompts::Record(bool error, const std::string& text) {
    const std::string line = OneLine(text);
    if (error)
        FFailed = true;
    // Error lines carry kErrorMark after the time stamp and other lines carry two blanks, so
    // errors stand out in the log.
    AppendLine(FLogFile, TimeStamp() + (error ? kErrorMark : "  ") + line);
    ::syslog(error ? LOG_ERR : LOG_INFO, "%s", line.c_str());
    std::fprintf(stderr, "Mailvor: %s\n", line.c_str());
}

void TUnattendedPrompts::ShowError(const std::string& text) {
    Record(true, text);
}

void TUnattendedPrompts::ShowInfo(const std::string& text) {
    Record(false, text);
}

// No profile can be picked without a user, so this records an error and returns false.
bool TUnattendedPrompts::ChooseProfile(TProfileList&, std::string&) {
    Record(true, _("Unattended run: no profile could be chosen."));
    return false;
}

bool TUnattendedPrompts::AskYesNo(const std::string& text) {
    Record(true, text + " - " + _("Unattended run: answered no."));
    return false;
}

int TUnattendedPrompts::Choose(TChoice& choice) {
    Record(true, choice.Caption + " - " + _("Unattended run: cancelled."));
    return -1;
}

bool TUnattendedPrompts::SelectFolder(const std::string& title, const std::string&,
                                      const std::string&, std::string&) {
    Record(true, title + " - " + _("Unattended run: cancelled."));
    return false;
}

bool TUnattendedPrompts::AskPassword(const std::string& title, const std::string&, std::string&) {
    Record(true, title + " - " + _("Unattended run: no password given."));
    return false;
}

bool TUnattendedPrompts::RetryMedium(const std::string& message) {
    Record(true, message);
    return false;
}

} // namespace tx
