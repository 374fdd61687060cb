/*
 * Replaces a file's content by writing a temporary file beside it, syncing it, and renaming it
 * over the target, so the rename is the one step where the content changes. A symbolic link is
 * resolved first, so the link stays and its target is replaced. When there is no old file, or when
 * no temporary can be created for lack of permission or a read-only system, the target is
 * truncated and written directly.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take fewer bytes than asked, hence the loop. EINTR restarts the call; any
        // other error returns errno.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Closes fd and gives the first error of writing, syncing or closing.
int FinishFile(int fd, std::string_view data) {
    int rc = WriteAll(fd, data);
    // Syncing before the rename keeps a crash from leaving the name on an empty or partial file.
    if (rc == 0 && ::fsync(fd) != 0)
        rc = errno;
    if (::close(fd) != 0 && rc == 0)
        rc = errno;
    return rc;
}

std::string ResolveLink(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

int WriteInPlace(const std::string& path, std::string_view data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    return FinishFile(fd, data);
}

} // namespace

int WriteFileReplacing(const std::string& path, std::string_view data) {
    std::string target = ResolveLink(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0)
        return WriteInPlace(target, data);
    if (S_ISDIR(old.st_mode))
        return EISDIR;
    std::string temp = target + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EROFS ? WriteInPlace(target, data) : errno;
    int rc = 0;
    // mkostemp creates the file 0600; 07777 copies the old file's permission, setuid, setgid and
    // sticky bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        rc = errno;
        ::close(fd);
    } else {
        rc = FinishFile(fd, data);
    }
    // The rename runs only when every step succeeded. On any failure the temporary is unlinked and
    // the target is left untouched.
    if (rc == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        rc = errno;
    if (rc != 0)
        ::unlink(temp.c_str());
    return rc;
}

} // namespace tx
