#include "restore/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tx {
namespace {

// From this many entries on, a second thread stats half of them.
constexpr size_t kEntriesForTwoThreads = 8192;

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Fills in the entry of one name of the open folder; false when it vanished or is neither
// a file, a folder nor a link. Stats relative to the folder, so no path is built or walked.
bool StatEntry(int dirFd, TFolderEntry& entry) {
    struct stat st {};
    if (fstatat(dirFd, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry.IsLink = S_ISLNK(st.st_mode);
    if (entry.IsLink) {
        struct stat target {};
        entry.IsDir =
            fstatat(dirFd, entry.Name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
    } else {
        entry.IsDir = S_ISDIR(st.st_mode);
        if (!entry.IsDir && !S_ISREG(st.st_mode))
            return false;
    }
    entry.Size = st.st_size;
    entry.MTime = st.st_mtim.tv_sec;
    return true;
}

// Stats every entry (large folders on two threads) and drops those StatEntry refuses.
void StatEntries(int dirFd, std::vector<TFolderEntry>& entries) {
    std::vector<char> keep(entries.size());
    const auto statRange = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            keep[i] = StatEntry(dirFd, entries[i]);
    };
    size_t half = entries.size() >= kEntriesForTwoThreads ? entries.size() / 2 : 0;
    std::thread second;
    try {
        if (half > 0)
            second = std::thread(statRange, half, entries.size());
    } catch (const std::system_error&) {
        half = 0; // no thread to be had: this one stats them all
    }
    statRange(0, half > 0 ? half : entries.size());
    if (second.joinable())
        second.join();
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (keep[i] && kept++ != i)
            entries[kept - 1] = std::move(entries[i]);
    entries.resize(kept);
}

} // namespace

int ListFolder(const std::string& dir, std::vector<TFolderEntry>& out) {
    out.clear();
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    DIR* d = fdopendir(dirFd);
    if (!d) {
        const int error = errno;
        close(dirFd);
        return error;
    }
    while (const dirent* e = readdir(d))
        if (!IsDotOrDotDot(e->d_name))
            out.push_back({.Name = e->d_name});
    StatEntries(dirfd(d), out);
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return 0;
}

} // namespace tx
