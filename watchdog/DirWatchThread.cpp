/*
 * Runs one inotify instance for a folder tree on its own thread. The constructor opens the handles
 * and adds a watch to every folder without reporting what they hold, then starts Execute. Execute
 * polls the inotify handle and an abort eventfd. ReadBatch splits each read into records,
 * HandleEvent maps each record's watch to its folder, and HandleFolderEvent turns the event into
 * reports. Along the way the folder table is grown and pruned, and a move's first half is held in
 * FPendingMove until its second half arrives or a timeout turns it into a removal.
 */
#include "watchdog/DirWatchThread.h"

#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace tx {

namespace {

// Bytes per record of the notification buffer: a record header and 260 two-byte characters.
constexpr size_t kRecordBytes = 532;
// How long a move's first half waits for its second before it counts as a removal.
constexpr int kMovePairMs = 10;

// Yields 0 when the file cannot be read, since the extraction then leaves 'limit' unchanged.
int SystemWatchLimit() {
    int limit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
    return limit;
}

// Falls back to lstat when readdir gives no type; lstat does not follow links, so a link to a
// folder counts as a file.
bool IsFolder(const std::string& path, unsigned char type) {
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// File systems whose folders count their sub-folders in their link count (2: none).
bool CountsSubFolders(const std::string& path) {
    // A failed statfs yields false, so every folder is listed during setup.
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return false;
    constexpr long kExt = 0xEF53, kTmpfs = 0x01021994, kXfs = 0x58465342;
    return fs.f_type == kExt || fs.f_type == kTmpfs || fs.f_type == kXfs;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The '/' test keeps "ab" from counting as below "a", while "a/b" does.
bool IsBelowOrSame(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

} // namespace

// The buffer holds at least one record with the longest name, so a read never fails for lack of
// room, even with bufferSize 0.
TDirWatchThread::TDirWatchThread(std::string directory, TReport report, size_t bufferSize,
                                 TWatchOptions options, bool watchSubTree, size_t watchLimit)
    : FDirectory(std::move(directory)), FReport(std::move(report)), FOptions(options),
      FWatchSubTree(watchSubTree), FWatchLimit(watchLimit),
      FIOResult(std::max(bufferSize * kRecordBytes, sizeof(inotify_event) + NAME_MAX + 1)) {
    // FullPath simply appends the relative name, so the root must end in '/'.
    if (FDirectory.empty() || FDirectory.back() != '/')
        FDirectory += '/';
    // Closes the inotify handle before throwing, because the destructor does not run when a
    // constructor throws.
    auto fail = [this](int code) {
        if (FNotifyHandle >= 0)
            ::close(FNotifyHandle);
        throw EWatchError(
            SafeFormat(_("Error trying to create file handle for \"%s\". Error code: %d"),
                       {FDirectory, code}));
    };
    // Checking first that the path opens as a folder lets the error carry the system's code before
    // any handle is made.
    int probe = ::open(FDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0)
        fail(errno);
    ::close(probe);
    FNotifyHandle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FNotifyHandle < 0)
        fail(errno);
    // Only the root also watches for its own deletion or move, so that HandleEvent can end the
    // thread when the root goes away.
    FRootWatch = ::inotify_add_watch(FNotifyHandle, FDirectory.c_str(),
                                     EventMask() | IN_DELETE_SELF | IN_MOVE_SELF);
    if (FRootWatch < 0)
        fail(errno);
    FAbortEvent = ::eventfd(0, EFD_CLOEXEC);
    if (FAbortEvent < 0)
        fail(errno);
    // The root maps to "", so Join yields names with no leading folder.
    FFolders[FRootWatch] = "";
    FCountsSubFolders = CountsSubFolders(FDirectory);
    AddTree("", false);
    FInitialWatches = FFolders.size();
    FThread = std::thread([this] { Execute(); });
}

TDirWatchThread::~TDirWatchThread() {
    // Writing to the eventfd wakes the poll in Execute; the thread must end before the handles it
    // polls are closed.
    const uint64_t one = 1;
    if (::write(FAbortEvent, &one, sizeof one) < 0)
        ::close(FNotifyHandle); // a failed signal still ends the thread's wait
    FThread.join();
    ::close(FAbortEvent);
    ::close(FNotifyHandle);
}

uint32_t TDirWatchThread::EventMask() const {
    // IN_ONLYDIR makes adding a watch fail for anything that is no longer a folder. IN_CLOSE_WRITE
    // gives one event per close rather than one per write.
    uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DONT_FOLLOW |
                    IN_EXCL_UNLINK | IN_ONLYDIR;
    if (FOptions.Contains(woSize) || FOptions.Contains(woLastWrite))
        mask |= IN_CLOSE_WRITE;
    if (FOptions.Contains(woAttributes) || FOptions.Contains(woSecurity))
        mask |= IN_ATTRIB;
    if (FOptions.Contains(woLastAccess))
        mask |= IN_ACCESS;
    return mask;
}

std::string TDirWatchThread::FullPath(const std::string& relative) const {
    return FDirectory + relative;
}

bool TDirWatchThread::AddWatch(const std::string& relative) {
    // The optional cap is checked before the kernel is asked, so both limits end in the same
    // ENOSPC branch.
    const bool overLimit = FWatchLimit > 0 && FFolders.size() >= FWatchLimit;
    int watch = overLimit
                    ? -1
                    : ::inotify_add_watch(FNotifyHandle, FullPath(relative).c_str(), EventMask());
    if (watch >= 0) {
        FFolders[watch] = relative;
        return true;
    }
    // The limit message is shown only once per thread. It suggests doubling, so a limit of 8192
    // suggests 16384. ENOENT stays silent because the folder vanished between being listed and
    // being watched.
    const int code = overLimit ? ENOSPC : errno;
    if (code == ENOSPC) {
        if (!FLimitReported) {
            const int limit = FWatchLimit > 0 ? static_cast<int>(FWatchLimit) : SystemWatchLimit();
            ReportError(code, SafeFormat(_("The limit of %d watched folders is reached: \"%s\" "
                                           "and the folders below it are not watched. Raise the "
                                           "limit with: sysctl fs.inotify.max_user_watches=%d"),
                                         {limit, FullPath(relative), limit * 2}));
        }
        FLimitReported = true;
    } else if (code != ENOENT) {
        ReportError(code, SafeFormat(_("Cannot watch the directory \"%s\": %s"),
                                     {FullPath(relative), SystemErrorText(code)}));
    }
    return false;
}

// A folder known to hold no sub-folder need not be read when the tree is set up: what it
// holds is not reported then, and a sub-folder made after its watch exists is an event.
bool TDirWatchThread::IsLeafFolder(const std::string& path) const {
    struct stat st {};
    // Only file systems that count sub-folders in the link count are trusted. For those, a count
    // of exactly 2 means no sub-folder.
    return FCountsSubFolders && ::stat(path.c_str(), &st) == 0 && st.st_nlink == 2;
}

// Walks the tree depth-first with an explicit stack. The root "" is watched already and skips
// AddWatch, and a folder whose watch fails is not read.
void TDirWatchThread::AddTree(const std::string& relative, bool reportContent) {
    std::vector<std::string> folders{relative};
    while (!folders.empty()) {
        std::string folder = std::move(folders.back());
        folders.pop_back();
        if (!folder.empty() && !AddWatch(folder))
            continue;
        // The leaf shortcut applies only during setup. When content is to be reported, even a leaf
        // must be read so that its files are reported as added.
        if (!reportContent && !folder.empty() && IsLeafFolder(FullPath(folder)))
            continue;
        DIR* dir = ::opendir(FullPath(folder).c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = Join(folder, name);
            const bool isDir = IsFolder(FullPath(path), entry->d_type);
            if (reportContent)
                ReportChange(waAdded, path, isDir);
            // Without sub-tree watching, only the starting folder is read.
            if (isDir && FWatchSubTree)
                folders.push_back(path);
        }
        ::closedir(dir);
    }
}

// Removes the watch of the folder and of every folder below it, but never the root's. erase
// returns the next iterator, so the loop stays valid.
void TDirWatchThread::DropTree(const std::string& relative) {
    for (auto it = FFolders.begin(); it != FFolders.end();) {
        if (it->first != FRootWatch && IsBelowOrSame(it->second, relative)) {
            ::inotify_rm_watch(FNotifyHandle, it->first);
            it = FFolders.erase(it);
        } else {
            ++it;
        }
    }
}

// Adds, removals and renames are filtered by the file-name or folder-name option; modifications
// pass regardless of those two options.
void TDirWatchThread::ReportChange(TWatchAction action, const std::string& name, bool isDir) {
    const bool nameChange = action != waModified;
    if (nameChange && !FOptions.Contains(isDir ? woDirName : woFileName))
        return;
    FReport({.Text = name, .Action = action});
}

void TDirWatchThread::ReportError(int code, const std::string& text) {
    FReport({.IsError = true, .ErrorCode = code, .Text = text});
}

// A move-from that found no matching move-to left the tree, so it is reported as a removal.
void TDirWatchThread::FlushPendingMove() {
    if (FPendingMove.Name.empty())
        return;
    ReportChange(waRemoved, FPendingMove.Name, FPendingMove.IsDir);
    FPendingMove = {};
}

// Waits with no timeout unless a move is pending; then it waits kMovePairMs, and a timeout flushes
// the move.
void TDirWatchThread::Execute() {
    for (;;) {
        pollfd fds[2] = {{FNotifyHandle, POLLIN, 0}, {FAbortEvent, POLLIN, 0}};
        const int rc = ::poll(fds, 2, FPendingMove.Name.empty() ? -1 : kMovePairMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0) {
            ReportError(errno, SystemErrorText(errno));
            return;
        }
        // The abort is checked before any read, so a destructor ends the loop even while changes
        // are waiting.
        if (fds[1].revents != 0)
            return;
        if (rc == 0) {
            FlushPendingMove();
            continue;
        }
        if (!ReadBatch())
            return;
    }
}

bool TDirWatchThread::ReadBatch() {
    // The handle is non-blocking, so EAGAIN after a wake-up only means that nothing is left to
    // read.
    const ssize_t length = ::read(FNotifyHandle, FIOResult.data(), FIOResult.size());
    if (length < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (length <= 0) {
        ReportError(errno, SystemErrorText(errno));
        return false;
    }
    // exchange clears the request as it reads it, so each DropNextBatch discards exactly one whole
    // read.
    if (FDropNext.exchange(false)) {
        FlushPendingMove();
        ReportError(kErrNotifyEnumDir, _("The list of changes overflowed; changes were lost"));
        return true;
    }
    // Records vary in length: a header, then event.len bytes of name padded with zeros. The header
    // is copied out to avoid unaligned access, and strnlen drops the padding.
    for (ssize_t offset = 0; offset < length;) {
        inotify_event event;
        std::memcpy(&event, FIOResult.data() + offset, sizeof event);
        const char* name = FIOResult.data() + offset + sizeof(inotify_event);
        if (!HandleEvent(event, event.len ? std::string(name, ::strnlen(name, event.len)) : ""))
            return false;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
    return true;
}

bool TDirWatchThread::HandleEvent(const inotify_event& event, const std::string& name) {
    if (event.mask & IN_Q_OVERFLOW) {
        FlushPendingMove();
        ReportError(kErrNotifyEnumDir, _("The list of changes overflowed; changes were lost"));
        return true;
    }
    // Losing the root ends the thread, since nothing below it can be watched anymore.
    if (event.wd == FRootWatch &&
        (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
        FlushPendingMove();
        ReportError(ENOENT, SafeFormat(_("The monitored directory \"%s\" is no longer there"),
                                       {FDirectory}));
        return false;
    }
    auto folder = FFolders.find(event.wd);
    // Records can still arrive for a watch that DropTree has already removed; they are ignored.
    if (folder == FFolders.end())
        return true;
    // The kernel sends IN_IGNORED when a watch ends, for example when its folder is deleted, so
    // the table entry goes too.
    if (event.mask & IN_IGNORED) {
        FFolders.erase(folder);
        return true;
    }
    // Events without a name concern the watched folder itself, not an entry in it, and are not
    // reported.
    if (!name.empty())
        HandleFolderEvent(event.mask, Join(folder->second, name), (event.mask & IN_ISDIR) != 0,
                          event.cookie);
    return true;
}

void TDirWatchThread::HandleFolderEvent(uint32_t mask, const std::string& name, bool isDir,
                                        uint32_t cookie) {
    // A move-to whose cookie matches the pending move completes a rename. Without a match, the
    // entry came from outside the tree and counts as added.
    if (mask & IN_MOVED_TO) {
        if (!FPendingMove.Name.empty() && FPendingMove.Cookie == cookie) {
            ReportChange(waRenamedOld, FPendingMove.Name, isDir);
            ReportChange(waRenamedNew, name, isDir);
            FPendingMove = {};
        } else {
            FlushPendingMove();
            ReportChange(waAdded, name, isDir);
        }
        // A moved-in folder is read with reporting, so its contents appear as added under the new
        // name, because its old watches were dropped at the move-from.
        if (isDir && FWatchSubTree)
            AddTree(name, true);
        return;
    }
    // Any other event ends the wait for a pending move's second half, turning that move into a
    // removal.
    FlushPendingMove();
    if (mask & IN_MOVED_FROM) {
        FPendingMove = {cookie, name, isDir};
        // The watches of a folder moved away are dropped at once, since the paths in the table no
        // longer match it.
        if (isDir)
            DropTree(name);
    } else if (mask & IN_CREATE) {
        ReportChange(waAdded, name, isDir);
        if (isDir && FWatchSubTree)
            AddTree(name, true);
    } else if (mask & IN_DELETE) {
        ReportChange(waRemoved, name, isDir);
    } else if (mask & (IN_CLOSE_WRITE | IN_ATTRIB | IN_ACCESS)) {
        ReportChange(waModified, name, isDir);
    }
}

} // namespace tx
