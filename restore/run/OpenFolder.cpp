#include "restore/run/OpenFolder.h"

#include "formats/PathUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tx::Internal {

namespace {

// Only to work relative to: a folder its user may write but not list still opens.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens relative (names separated by '/') below the open folder fd, one name at a time,
// never through a link; closes fd. -1 with errno on failure.
int OpenBelow(int fd, const std::string& relative) {
    size_t pos = 0;
    while (fd >= 0 && pos < relative.size()) {
        size_t next = relative.find('/', pos);
        if (next == std::string::npos)
            next = relative.size();
        std::string name = relative.substr(pos, next - pos);
        pos = next + 1;
        if (name.empty())
            continue;
        int sub = openat(fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
        int code = errno;
        close(fd);
        fd = sub;
        errno = code;
    }
    return fd;
}

} // namespace

int TOpenFolder::Get(const std::string& target, const std::string& dir) {
    std::string path = ExcludeTrailingPathDelimiter(dir);
    if (fd_ && path == path_)
        return *fd_;
    Close();
    std::string root = ExcludeTrailingPathDelimiter(target);
    bool below = path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                 path[root.size()] == '/';
    int fd = open((below ? root : path).c_str(), kFolderFlags);
    if (below)
        fd = OpenBelow(fd, path.substr(root.size() + 1));
    if (fd < 0)
        return -1;
    fd_ = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        close(*held);
        delete held;
    });
    path_ = path;
    return fd;
}

void TOpenFolder::Close() {
    fd_.reset();
    path_.clear();
}

} // namespace tx::Internal
