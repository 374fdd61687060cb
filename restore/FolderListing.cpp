#include "restore/FolderListing.h"

#include "formats/PathUtils.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace tx {

int ListFolder(const std::string& dir, std::vector<TFolderEntry>& out) {
    out.clear();
    DIR* d = opendir(dir.c_str());
    if (!d)
        return errno;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = AddPath(dir, name);
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            continue;
        TFolderEntry entry;
        entry.Name = name;
        entry.IsLink = S_ISLNK(st.st_mode);
        if (entry.IsLink) {
            struct stat target {};
            entry.IsDir = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        } else {
            entry.IsDir = S_ISDIR(st.st_mode);
            if (!entry.IsDir && !S_ISREG(st.st_mode))
                continue;
        }
        entry.Size = st.st_size;
        entry.MTime = st.st_mtim.tv_sec;
        out.push_back(std::move(entry));
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return 0;
}

} // namespace tx
