/*
 * Keeps one stdio stream on the day's log file. Open builds the name from the current clock and
 * opens it only when no stream is held yet, Append writes and flushes one line at a time, and
 * Close releases the stream. The file's date is therefore the day Open ran, not the day of each
 * line.
 */
#include "watchdog/WatchdogLog.h"

#include "formats/PathUtils.h"
#include "platform/Clock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

std::string TWatchdogLog::FileName(const std::string& logDir) {
    const LocalDateTime now = CurrentClock().Now();
    char name[48];
    std::snprintf(name, sizeof name, "TxWatchdog %04d-%02d-%02d.log", now.year, now.month, now.day);
    return AddPath(logDir, name);
}

bool TWatchdogLog::Open(const std::string& logDir) {
    if (FFile)
        return true;
    const std::string name = FileName(logDir);
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // The size is read before the stream is made so the check below knows whether the file is new;
    // on failure the raw descriptor is closed here, because no stream owns it yet.
    FFile = ::fstat(fd, &st) == 0 ? ::fdopen(fd, "a") : nullptr;
    if (!FFile) {
        ::close(fd);
        return false;
    }
    // The leading bytes are written only into an empty file, so reopening the same day's file
    // never repeats them mid-file.
    if (st.st_size == 0)
        std::fputs("\xEF\xBB\xBF", FFile);
    return true;
}

void TWatchdogLog::Append(const std::string& line) {
    if (!FFile)
        return;
    std::fputs(line.c_str(), FFile);
    std::fputc('\n', FFile);
    // Flushing after every line keeps the file complete up to the last line written.
    std::fflush(FFile);
}

void TWatchdogLog::Close() {
    if (FFile)
        std::fclose(FFile);
    FFile = nullptr;
}

} // namespace tx
