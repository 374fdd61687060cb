/*
 * Implements the file layer over POSIX calls. statx fills TFileData records, utimensat/futimens
 * and chmod/fchmod write times and permission bits back, and stream copies move bytes through one
 * buffer. opendir/readdir listings drive tree deletion, the emptiness test and the mask test.
 * TimesToSet turns a TFileTimestamps record, optionally guarded against future dates, into the two
 * timespec values the kernel calls take. Most routines report 0 or an errno value;
 * CopyFileWithTimes instead throws ECopyError with a translated message and the code.
 */
#include "formats/FileUtils.h"

#include "formats/ExtFileStream.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tx {

namespace {

TFileTime Guarded(TFileTime t, TFileTime now) {
    // A time that names no date, or lies more than one day past now, is replaced by now: now plus
    // 23 hours stays, now plus 25 hours becomes now.
    return !IsValidFileTime(t) || t > now + kFileTimePerDay ? now : t;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Names in the folder, without "." and "..".
std::vector<std::string> ListEntries(const std::string& dir) {
    std::vector<std::string> names;
    // DirCloser closes the stream on every return; a folder that cannot be opened yields an empty
    // list.
    DirHandle d(::opendir(dir.c_str()));
    if (!d)
        return names;
    while (dirent* e = ::readdir(d.get()))
        if (IsRealEntry(e->d_name))
            names.emplace_back(e->d_name);
    return names;
}

// Deletes the folder's contents (and the folder when removeSelf); counts failures.
int DeleteTree(const std::string& dir, bool removeSelf) {
    int failures = 0;
    // Entries of a read-only folder cannot be removed: make it writable first.
    ChangeFileAttributes(dir, faReadOnly, true, false);
    for (const std::string& name : ListEntries(dir)) {
        std::string path = AddPath(dir, name);
        struct stat st {};
        // lstat does not follow links, so a link to a folder is unlinked and its target's contents
        // are left alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            failures += DeleteTree(path, true);
        else if (::unlink(path.c_str()) != 0)
            ++failures;
    }
    // The folder is removed only when every entry went, since rmdir fails on a folder that still
    // holds entries.
    if (removeSelf && failures == 0 && ::rmdir(dir.c_str()) != 0)
        ++failures;
    return failures;
}

[[noreturn]] void RaiseCopyError(const char* pattern, const std::string& name, int code) {
    throw ECopyError(SafeFormat(_(pattern), {name}), code);
}

} // namespace

void TFileTimestamps::SetTimeStamps(TDateTime cTime, TDateTime mTime) {
    Valid = true;
    CreationTime = LocalDateTimeToFileTime(cTime);
    LastWriteTime = LocalDateTimeToFileTime(mTime);
    LastAccessTime = LastWriteTime;
}

namespace {

// Fills the record from the statx result of the file fd (-1: its name) at path.
bool FillFileData(int fd, const std::string& path, TFileData& data) {
    data.Reset();
    data.FileName = ExtractFileName(path);
    data.FullPath = path;
    struct statx sx {};
    // With an fd, AT_EMPTY_PATH makes statx read the open file itself; without one, the name is
    // looked up from the current directory and links are followed.
    int rc = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx)
                     : ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx);
    if (rc != 0)
        return false;
    auto toFileTime = [](const struct statx_timestamp& t) {
        return TimespecToFileTime(timespec{static_cast<time_t>(t.tv_sec), t.tv_nsec});
    };
    data.FileSize = static_cast<int64_t>(sx.stx_size);
    // 07777 keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the file
    // type.
    data.FileMode = sx.stx_mode & 07777;
    data.TimeStamps.Valid = true;
    data.TimeStamps.LastWriteTime = toFileTime(sx.stx_mtime);
    data.TimeStamps.LastAccessTime = toFileTime(sx.stx_atime);
    // A file system that reports no birth time leaves STATX_BTIME out of stx_mask; creation time
    // then takes the last write time.
    data.TimeStamps.CreationTime =
        (sx.stx_mask & STATX_BTIME) ? toFileTime(sx.stx_btime) : data.TimeStamps.LastWriteTime;
    data.FileAttr =
        fd >= 0 ? FileAttrOfHandle(fd, path, sx.stx_mode) : FileAttrOfEntry(path, sx.stx_mode);
    return true;
}

} // namespace

bool GetFileData(const std::string& path, TFileData& data) {
    return FillFileData(-1, path, data);
}

bool GetHandleData(int fd, const std::string& path, TFileData& data) {
    return FillFileData(fd, path, data);
}

namespace {

// The two times utimensat takes (access, write); false when a time names no date.
bool TimesToSet(const TFileTimestamps& times, bool guard, bool allThree, struct timespec (&ts)[2]) {
    TFileTime now = NowFileTime();
    TFileTime access = times.Valid ? times.LastAccessTime : now;
    TFileTime write = times.Valid ? times.LastWriteTime : now;
    if (times.Valid && guard) {
        access = Guarded(access, now);
        write = Guarded(write, now);
    }
    ts[0] = ts[1] = timespec{};
    if (!FileTimeToTimespec(write, ts[1]))
        return false;
    // ts[1] is the write time and ts[0] the access time, the order utimensat and futimens take;
    // UTIME_OMIT leaves the access time as it is.
    if (!allThree)
        ts[0].tv_nsec = UTIME_OMIT;
    else if (!FileTimeToTimespec(access, ts[0]))
        return false;
    return true;
}

} // namespace

int SetFileTimestamps(const std::string& path, const TFileTimestamps& times, bool guard,
                      bool followLinks, bool allThree) {
    struct timespec ts[2];
    if (!TimesToSet(times, guard, allThree, ts))
        return EINVAL;
    int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::utimensat(AT_FDCWD, path.c_str(), ts, flags) == 0)
        return 0;
    // A link whose target does not resolve gets the times itself.
    if (followLinks && errno == ENOENT && IsReparsePoint(path))
        return ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    return errno;
}

int SetHandleTimestamps(int fd, const TFileTimestamps& times, bool guard, bool allThree) {
    struct timespec ts[2];
    if (!TimesToSet(times, guard, allThree, ts))
        return EINVAL;
    return ::futimens(fd, ts) == 0 ? 0 : errno;
}

int SetFileMode(const std::string& path, mode_t mode) {
    // Mode 0 stands for unknown permissions, so nothing is changed and 0 is returned.
    if (mode == 0)
        return 0;
    return ::chmod(path.c_str(), mode & 07777) == 0 ? 0 : errno;
}

int SetHandleMode(int fd, mode_t mode) {
    if (mode == 0)
        return 0;
    return ::fchmod(fd, mode & 07777) == 0 ? 0 : errno;
}

void CopyFileWithTimes(const std::string& source, const std::string& dest, int64_t attributes,
                       size_t bufferSize) {
    if (source == dest)
        return;
    TFileData data;
    if (dest.empty() || !GetFileData(source, data))
        RaiseCopyError("File not found: \"%s\"", source, ENOENT);
    // A negative attributes argument takes the source's attributes, as read by GetFileData.
    uint32_t attr = attributes < 0 ? data.FileAttr : static_cast<uint32_t>(attributes);
    {
        std::unique_ptr<TExtFileStream> in;
        try {
            in = std::make_unique<TExtFileStream>(source, fmOpenRead | fmShareDenyNone);
        } catch (const EStreamError& e) {
            RaiseCopyError("Error opening \"%s\"", source, e.ErrorCode);
        }
        // An existing dest gets its attributes set to faArchive before fmCreate reopens it; a
        // failure there raises as a create error.
        if (FileExists(dest))
            if (int rc = SetFileAttr(dest, faArchive))
                RaiseCopyError("Error creating \"%s\"", dest, rc);
        std::unique_ptr<TExtFileStream> out;
        try {
            out = std::make_unique<TExtFileStream>(dest, fmCreate);
        } catch (const EStreamError& e) {
            RaiseCopyError("Error creating \"%s\"", dest, e.ErrorCode);
        }
        // At least one byte of buffer: with an empty buffer every read gives got 0, never below
        // the size 0, and the loop would not end.
        std::vector<char> buffer(std::max<size_t>(bufferSize, 1));
        for (;;) {
            size_t got = 0, put = 0;
            if (int rc = in->Read(buffer.data(), buffer.size(), got))
                RaiseCopyError("Error reading from \"%s\"", source, rc);
            if (int rc = out->Write(buffer.data(), got, put))
                RaiseCopyError("Error writing to \"%s\"", dest, rc);
            if (put < got)
                RaiseCopyError("Error writing to \"%s\"", dest, ENOSPC);
            // A short read marks the end of the source; a file whose size is a multiple of the
            // buffer ends with an empty read.
            if (got < buffer.size())
                break;
        }
    }
    // The streams ended with their block, so the copy is complete before the last write time
    // (guarded, links followed, access time left), permissions and attributes are set.
    if (int rc = SetFileTimestamps(dest, data.TimeStamps, true, true, false))
        RaiseCopyError("Error setting timestamps of \"%s\"", dest, rc);
    if (int rc = SetFileMode(dest, data.FileMode))
        RaiseCopyError("Error setting attributes of \"%s\"", dest, rc);
    if (int rc = SetFileAttr(dest, attr))
        RaiseCopyError("Error setting attributes of \"%s\"", dest, rc);
}

int CopyFileContent(const std::string& source, const std::string& dest, size_t bufferSize) {
    if (source == dest)
        return 0;
    try {
        // Open failures arrive as EStreamError and are returned as its error code below.
        TExtFileStream in(source, fmOpenRead | fmShareDenyNone);
        TExtFileStream out(dest, fmCreate);
        std::vector<char> buffer(std::max<size_t>(bufferSize, 1));
        for (;;) {
            size_t got = 0, put = 0;
            if (int rc = in.Read(buffer.data(), buffer.size(), got))
                return rc;
            if (int rc = out.Write(buffer.data(), got, put))
                return rc;
            if (put < got)
                return ENOSPC;
            if (got < buffer.size())
                return 0;
        }
    } catch (const EStreamError& e) {
        return e.ErrorCode;
    }
}

bool DeleteDirectoryTree(const std::string& path, bool deleteRoot) {
    // The trailing delimiter is dropped before DeleteTree builds child paths and removes the
    // folder.
    return DeleteTree(ExcludeTrailingPathDelimiter(path), deleteRoot) == 0;
}

bool IsDirectoryEmpty(const std::string& path) {
    return ListEntries(path).empty();
}

bool FileMaskExists(const std::string& dir, const std::string& ext) {
    // The mask is the name part of what CombineWithMask builds from dir, "*" and ext; a missing
    // folder lists nothing, so the answer is false.
    std::string mask = ExtractFileName(CombineWithMask(dir, "*", ext));
    for (const std::string& name : ListEntries(dir))
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

int CreateUtf8TextFile(const std::string& path) {
    try {
        TExtFileStream out(path, fmCreate);
        size_t put = 0;
        if (int rc = out.Write("\xEF\xBB\xBF", 3, put))
            return rc;
        // A write that stores fewer than the three byte-order-mark bytes counts as a full disk.
        return put == 3 ? 0 : ENOSPC;
    } catch (const EStreamError& e) {
        return e.ErrorCode;
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a file counts as a file and a dangling link counts as
    // nothing.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int ForceDirectories(const std::string& path) {
    std::string dir = ExcludeTrailingPathDelimiter(path);
    if (dir.empty() || DirectoryExists(dir))
        return 0;
    std::string parent = ParentDirectory(dir);
    // Recursion stops when ParentDirectory gives nothing or the same path.
    if (!parent.empty() && parent != dir)
        if (int rc = ForceDirectories(parent))
            return rc;
    // EEXIST counts as success, so a folder that appeared between the check and mkdir is accepted;
    // the process umask narrows 0777.
    return ::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

TDateTime GetFileLastWriteTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return FileTimeToLocalDateTime(TimespecToFileTime(st.st_mtim));
}

TDateTime GetDirectoryLastWriteTime(const std::string& path) {
    return DirectoryExists(path) ? GetFileLastWriteTime(path) : 0;
}

int SetFileLastWriteDosTime(const std::string& path, uint32_t dosTime) {
    int64_t t = DosDateTimeToUnix(dosTime);
    if (t < 0)
        return EINVAL;
    TFileTimestamps times;
    times.Valid = true;
    times.LastWriteTime = UnixToFileTime(t);
    // No guard, so a DOS time in the future is set as it stands; only the last write time is
    // written.
    return SetFileTimestamps(path, times, false, true, false);
}

bool IsReparsePoint(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace tx
