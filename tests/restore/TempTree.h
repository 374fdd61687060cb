#pragma once
// A temporary folder for restore tests, removed with its content at the end, and small
// helpers to lay out backup trees with chosen file times.

#include "formats/PathUtils.h"
#include "restore/FolderListing.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace tx::Test {

class TempTree {
public:
    TempTree() {
        char pattern[] = "/tmp/txrestore.XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    std::string Path(const std::string& rel = "") const { return AddPath(root_, rel); }

    // Writes a file (making its folders) and sets its last write time when given.
    std::string Write(const std::string& rel, const std::string& data, int64_t mtime = 0) const {
        std::string p = Path(rel);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << data;
        if (mtime)
            SetTime(p, mtime);
        return p;
    }

    static void SetTime(const std::string& p, int64_t mtime) {
        struct timespec times[2] = {{static_cast<time_t>(mtime), 0},
                                    {static_cast<time_t>(mtime), 0}};
        utimensat(AT_FDCWD, p.c_str(), times, 0);
    }

    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static int64_t MTime(const std::string& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
    }

private:
    std::string root_;
};

// The header of a gzip copy as the engine writes it (extra field with the size
// subfield), without name or data: a scan takes a file that begins with it for a copy.
inline std::string OwnGzipHeader() {
    return std::string("\x1f\x8b\x08\x04\0\0\0\0\0\0\x14\0\x01\0\x10\0", 16) +
           std::string(16, '\0');
}

// Local noon of a day counted from a fixed Monday, 2024-01-08, as Unix time.
inline int64_t DayNoon(int dayOffset, int hour = 12) {
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 8 + dayOffset;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

} // namespace tx::Test
