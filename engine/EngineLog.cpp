/*
 * Writes the engine's log. The constructor opens an owner-only file for appending, and every line
 * then goes through one locked Write, which also echoes it to standard output when asked. Error
 * counts under the same mutex and forwards its line to the progress record. JobLogPath builds the
 * file's path from the job's log name.
 */
#include "engine/EngineLog.h"

#include "engine/RunProgress.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/PlaceHolderText.h"
#include "foundation/PlaceHolders.h"
#include "platform/Clock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

// O_NOFOLLOW makes the open fail with ELOOP when the name is a symbolic link; OpenPrivateLog then
// unlinks the link itself and tries once more.
int OpenNoFollow(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Opens the log for appending, readable by its owner only: a new log is made 0600 and
// an existing one loses the rights of group and others (a stricter mode stays). A link
// at the log's name is replaced by a new log, never written through; anything but a
// plain file is left alone.
std::FILE* OpenPrivateLog(const std::string& path, bool& fresh) {
    int fd = OpenNoFollow(path);
    if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
        fd = OpenNoFollow(path);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // fstat looks at the opened descriptor, not at the name, so only a plain file that was
    // actually opened is kept.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    fresh = st.st_size == 0;
    // For example, 0644 becomes 0600, while 0400 has no group or other bits and stays as it is.
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    std::FILE* file = ::fdopen(fd, "ab");
    if (file == nullptr)
        ::close(fd);
    return file;
}

std::string WithTaskName(std::string text, const std::string& taskName) {
    Internal::ReplaceAllNoCase(text, "%taskname%", taskName);
    return text;
}

} // namespace

TEngineLog::TEngineLog(const std::string& path, int kind, bool toConsole)
    : FPath(path), FKind(kind), FToConsole(toConsole) {
    if (path.empty() || kind <= 0)
        return;
    ForceDirectories(ExtractFileDir(path));
    bool fresh = false;
    FFile = OpenPrivateLog(path, fresh);
    // These bytes go only into an empty file, so later runs that append sections never repeat
    // them.
    if (FFile && fresh)
        std::fputs("\xEF\xBB\xBF", FFile);
}

TEngineLog::~TEngineLog() {
    if (FFile)
        std::fclose(FFile);
}

void TEngineLog::Write(const std::string& line, bool console) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FFile) {
        std::fputs(line.c_str(), FFile);
        std::fputc('\n', FFile);
        std::fflush(FFile);
    }
    if (console && FToConsole)
        std::printf("%s\n", line.c_str());
}

void TEngineLog::BeginSection(const std::string& what, const std::string& jobName) {
    Write("", false);
    Write("Tresorix - " + FormatSystemTime("%Y-%m-%d %H:%M:%S") + " - " + what + ": " + jobName,
          true);
}

void TEngineLog::Info(const std::string& line) {
    Write(line, true);
}

void TEngineLog::Detail(const std::string& line) {
    if (FKind >= 2)
        Write(line, false);
}

void TEngineLog::Error(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        ++FErrors;
    }
    if (FProgress)
        FProgress->AddError(line);
    Write("  *** " + line, true);
}

int TEngineLog::ErrorCount() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FErrors;
}

std::string JobLogPath(const std::string& logName, const std::string& jobFile,
                       const std::string& destination, const std::string& logDir) {
    if (logName.empty())
        return {};
    std::string taskName = RemoveExtension(ExtractFileName(jobFile));
    std::string path = ExpandLogName(WithTaskName(logName, taskName), destination);
    // An absolute result is used as it is. For example, when ExpandLogName leaves it unchanged,
    // "%taskname%.log" with job "/jobs/daily.buj" becomes "daily.log", which is then joined to
    // logDir.
    if (!path.empty() && path[0] == '/')
        return path;
    return AddPath(logDir, path);
}

} // namespace tx
