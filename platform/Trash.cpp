#include "platform/Trash.h"

#include "platform/Clock.h"
#include "platform/KnownFolders.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

int MakeDirs(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// Creates 'dir' (mode 0700) when it is missing. It must be a real folder of the user: a
// link or another user's folder on a shared file system could send the files elsewhere.
int OwnFolder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    return st.st_uid == geteuid() ? 0 : EPERM;
}

int PrepareTopDirTrash(const std::string& trash) {
    for (const std::string& dir : {trash, trash + "/files", trash + "/info"}) {
        if (int rc = OwnFolder(dir); rc != 0)
            return rc;
    }
    return 0;
}

// Percent-encodes what a URI path may not hold, as the trash info expects.
std::string EncodePath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) ||
            std::string_view("/-_.~!$&'()*+,;=:@").find(c) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Creates the info file exclusively under a name free in both "info" and "files"; gives
// that name. 'infoPath' is the item's path as the record holds it.
int ReserveInfo(const std::string& trash, const std::string& base, const std::string& infoPath,
                std::string& name) {
    for (int n = 1; n < 10000; ++n) {
        name = n == 1 ? base : base + "." + std::to_string(n);
        struct stat st {};
        if (lstat((trash + "/files/" + name).c_str(), &st) == 0)
            continue;
        std::string info = trash + "/info/" + name + ".trashinfo";
        int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        std::string text = "[Trash Info]\nPath=" + EncodePath(infoPath) +
                           "\nDeletionDate=" + FormatSystemTime("%Y-%m-%dT%H:%M:%S") + "\n";
        bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ok = close(fd) == 0 && ok;
        if (!ok) {
            unlink(info.c_str());
            return EIO;
        }
        return 0;
    }
    return EEXIST;
}

// Moves 'path' into the prepared 'trash'; a rename only, so an item on another file
// system than the trash stays where it is (EXDEV).
int MoveInto(const std::string& trash, const std::string& path, const std::string& infoPath) {
    std::string name;
    if (int rc = ReserveInfo(trash, NameOf(path), infoPath, name); rc != 0)
        return rc;
    if (rename(path.c_str(), (trash + "/files/" + name).c_str()) != 0) {
        int rc = errno;
        unlink((trash + "/info/" + name + ".trashinfo").c_str());
        return rc;
    }
    return 0;
}

// The path with its folder resolved (links, "..", "."), its own name kept: a link is
// trashed as the link.
int ResolveFolder(const std::string& path, std::string& resolved) {
    char buffer[PATH_MAX];
    if (!realpath(ParentOf(path).c_str(), buffer))
        return errno;
    std::string folder = buffer;
    resolved = (folder == "/" ? "" : folder) + "/" + NameOf(path);
    return 0;
}

// The device of 'path', or of its nearest existing folder above it.
bool DeviceOfNearest(std::string path, dev_t& device) {
    struct stat st {};
    while (stat(path.c_str(), &st) != 0) {
        if (path == "/" || path.empty())
            return false;
        path = ParentOf(path);
    }
    device = st.st_dev;
    return true;
}

} // namespace

namespace Internal {

std::string TopDirOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return {};
    std::string top = path;
    while (top != "/") {
        std::string parent = ParentOf(top);
        struct stat above {};
        if (stat(parent.c_str(), &above) != 0 || above.st_dev != st.st_dev)
            break;
        top = parent;
    }
    return top;
}

int MoveToTopDirTrash(const std::string& path, const std::string& topDir) {
    if (topDir.empty())
        return ENOENT;
    const std::string top = topDir == "/" ? "" : topDir;
    if (path.size() <= top.size() + 1 || path.compare(0, top.size() + 1, top + "/") != 0)
        return EINVAL;
    const std::string relative = path.substr(top.size() + 1);
    const std::string uid = std::to_string(geteuid());
    // The shared trash counts only as the administrator made it: a sticky folder, so
    // that no user can remove another's files, and not a link to somewhere else.
    struct stat shared {};
    if (lstat((top + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        const std::string trash = top + "/.Trash/" + uid;
        if (PrepareTopDirTrash(trash) == 0)
            return MoveInto(trash, path, relative);
    }
    const std::string trash = top + "/.Trash-" + uid;
    if (int rc = PrepareTopDirTrash(trash); rc != 0)
        return rc;
    return MoveInto(trash, path, relative);
}

} // namespace Internal

int MoveToTrash(const std::string& path) {
    std::string home = KnownFolder(kfLocalAppData);
    if (home.empty() || path.empty() || path[0] != '/')
        return EINVAL;
    home += "/Trash";
    std::string item;
    if (int rc = ResolveFolder(path, item); rc != 0)
        return rc;
    struct stat st {};
    if (lstat(item.c_str(), &st) != 0)
        return errno;
    dev_t homeDevice = 0;
    if (DeviceOfNearest(home, homeDevice) && homeDevice == st.st_dev) {
        for (const std::string& dir : {home + "/files", home + "/info"}) {
            if (int rc = MakeDirs(dir); rc != 0)
                return rc;
        }
        return MoveInto(home, item, item);
    }
    return Internal::MoveToTopDirTrash(item, Internal::TopDirOf(item));
}

} // namespace tx
