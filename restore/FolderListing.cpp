/*
 * Lists a folder with POSIX calls. ListFolderNames reads the names and the kinds readdir reports,
 * sorted by name; sizes and times then come from fstatat for each entry. ListFolder does both
 * steps: it stats in place for small folders and through TFolderStatter for large ones, which
 * hands out batches of kBatch indices from an atomic counter to one or two threads. Batches write
 * disjoint index ranges of the shared output, and entries found gone or of another kind are
 * compacted out at the end.
 */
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

// The kind the folder tells of an entry; false for kinds the list leaves out.
bool KindFromFolder(const dirent& e, TFolderEntry& entry) {
    // Kinds other than regular file, folder or link, such as devices, pipes and sockets, are
    // dropped without a stat.
    entry.IsDir = e.d_type == DT_DIR;
    entry.IsLink = e.d_type == DT_LNK;
    return e.d_type == DT_REG || entry.IsDir || entry.IsLink;
}

// The stats of entries [first, end) of an open folder.
std::vector<TEntryStat> StatEntries(int dirFd, const std::vector<TFolderEntry>& entries,
                                    size_t first, size_t end) {
    // Each entry is stat-ed into a fresh TFolderEntry holding only the name, so the shared list is
    // only read and threads can share it.
    std::vector<TEntryStat> stats(end - first);
    for (size_t i = first; i < end; ++i) {
        TFolderEntry entry{.Name = entries[i].Name};
        stats[i - first] = {.Kept = StatFolderEntry(dirFd, entry),
                            .IsDir = entry.IsDir,
                            .Size = entry.Size,
                            .MTime = entry.MTime};
    }
    return stats;
}

} // namespace

bool StatFolderEntry(int dirFd, TFolderEntry& entry) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW stats the link itself, so size and time are the link's; the second,
    // following stat only decides IsDir, and a broken link is kept as a link that is not a folder.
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
    // Only whole seconds of the modification time are kept.
    entry.MTime = st.st_mtim.tv_sec;
    return true;
}

int ListFolderNames(int dirFd, std::vector<TFolderEntry>& out) {
    out.clear();
    // A separate descriptor is opened for reading because closedir closes the one fdopendir took,
    // while dirFd must stay open for later stats.
    const int readFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = readFd < 0 ? nullptr : fdopendir(readFd);
    if (!d) {
        const int error = errno;
        if (readFd >= 0)
            close(readFd);
        return error;
    }
    while (const dirent* e = readdir(d)) {
        if (IsDotOrDotDot(e->d_name))
            continue;
        TFolderEntry entry{.Name = e->d_name};
        // File systems that do not report kinds give DT_UNKNOWN; those entries are stat-ed now and
        // so already have size and time.
        const bool kept =
            e->d_type == DT_UNKNOWN ? StatFolderEntry(dirFd, entry) : KindFromFolder(*e, entry);
        if (kept)
            out.push_back(std::move(entry));
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return 0;
}

TFolderStatter::TFolderStatter(int dirFd, const std::vector<TFolderEntry>& entries,
                               TOnBatch onBatch)
    : FDirFd(dirFd), FEntries(entries), FOnBatch(std::move(onBatch)) {
    // At 8192 entries or more two threads share the work; 10000 entries make three batches of
    // 4096, 4096 and 1808.
    const size_t threads = entries.size() >= kEntriesForTwoThreads ? 2 : 1;
    try {
        while (FThreads.size() < threads)
            FThreads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
        // If no thread starts, Run executes on the caller and every onBatch call happens before
        // the constructor returns; if only the second fails, the first thread does all the
        // batches.
        if (FThreads.empty()) // no thread to be had: the entries are stat-ed here
            Run();
    }
}

TFolderStatter::~TFolderStatter() {
    // FStop makes running threads quit after their current batch; dirFd is closed only after
    // joining because the threads stat through it.
    FStop = true;
    Wait();
    close(FDirFd);
}

void TFolderStatter::Wait() {
    for (std::thread& thread : FThreads)
        if (thread.joinable())
            thread.join();
}

void TFolderStatter::Run() {
    for (;;) {
        // fetch_add gives each thread a disjoint start index; once the index passes the end, each
        // thread returns.
        const size_t first = FNext.fetch_add(kBatch);
        if (first >= FEntries.size() || FStop)
            return;
        const size_t end = std::min(first + kBatch, FEntries.size());
        FOnBatch(first, StatEntries(FDirFd, FEntries, first, end));
    }
}

int ListFolder(const std::string& dir, std::vector<TFolderEntry>& out) {
    out.clear();
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    if (const int error = ListFolderNames(dirFd, out); error != 0) {
        close(dirFd);
        return error;
    }
    // char rather than bool, so each element is its own byte and the two threads can write
    // neighbouring flags without sharing storage.
    std::vector<char> keep(out.size());
    // each batch writes only its own entries' sizes and times
    auto onBatch = [&](size_t first, std::vector<TEntryStat> stats) {
        for (size_t i = 0; i < stats.size(); ++i) {
            TFolderEntry& entry = out[first + i];
            keep[first + i] = stats[i].Kept;
            entry.IsDir = stats[i].IsDir;
            entry.Size = stats[i].Size;
            entry.MTime = stats[i].MTime;
        }
    };
    // Below kEntriesForTwoThreads dirFd is closed here; otherwise the statter's destructor closes
    // it.
    if (out.size() < kEntriesForTwoThreads) {
        // What one thread would do is done here: starting and joining it costs more.
        onBatch(0, StatEntries(dirFd, out, 0, out.size()));
        close(dirFd);
    } else {
        TFolderStatter statter(dirFd, out, onBatch);
        statter.Wait();
    }
    // Compacts in place and keeps the order: keep flags {1,0,1} move entry 2 to slot 1 and shrink
    // the list to 2.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (keep[i] && kept++ != i)
            out[kept - 1] = std::move(out[i]);
    out.resize(kept);
    return 0;
}

} // namespace tx
