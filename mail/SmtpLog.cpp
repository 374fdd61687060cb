/*
 * Appends time-stamped protocol lines to a file. With an empty path, or when the file cannot be
 * opened, no file is held and every Write does nothing.
 */
#include "mail/SmtpLog.h"

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tx {

TSmtpLog::TSmtpLog(const std::string& path) {
    if (path.empty())
        return;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; mode 0600
    // applies only when the file is created.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && !(FFile = fdopen(fd, "a")))
        close(fd);
}

TSmtpLog::~TSmtpLog() {
    if (FFile)
        std::fclose(FFile);
}

void TSmtpLog::Write(std::string_view kind, std::string_view line) {
    if (!FFile)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local);
    // %.* prints each view by its length, since a string_view need not end in a zero byte.
    std::fprintf(FFile, "%.*s %s: %.*s\n", static_cast<int>(kind.size()), kind.data(), stamp,
                 static_cast<int>(line.size()), line.data());
    std::fflush(FFile);
}

} // namespace tx
