#include "platform/Trash.h"

#include "platform/Clock.h"
#include "platform/KnownFolders.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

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

// Percent-encodes what a URI path may not hold, as the trash info expects.
std::string EncodePath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("/-_.~!$&'()*+,;=:@").find(c) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Creates the info file exclusively under a free name; gives that name.
int ReserveInfo(const std::string& infoDir, const std::string& base, const std::string& path,
                std::string& name) {
    for (int n = 1; n < 10000; ++n) {
        name = n == 1 ? base : base + "." + std::to_string(n);
        std::string info = infoDir + "/" + name + ".trashinfo";
        int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        std::string text = "[Trash Info]\nPath=" + EncodePath(path) +
                           "\nDeletionDate=" + FormatSystemTime("%Y-%m-%dT%H:%M:%S") + "\n";
        bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!ok) {
            unlink(info.c_str());
            return EIO;
        }
        return 0;
    }
    return EEXIST;
}

} // namespace

int MoveToTrash(const std::string& path) {
    std::string trash = KnownFolder(kfLocalAppData);
    if (trash.empty() || path.empty() || path[0] != '/')
        return EINVAL;
    trash += "/Trash";
    if (int rc = MakeDirs(trash + "/files"); rc != 0)
        return rc;
    if (int rc = MakeDirs(trash + "/info"); rc != 0)
        return rc;
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string name;
    if (int rc = ReserveInfo(trash + "/info", base, path, name); rc != 0)
        return rc;
    if (rename(path.c_str(), (trash + "/files/" + name).c_str()) != 0) {
        int rc = errno;
        unlink((trash + "/info/" + name + ".trashinfo").c_str());
        return rc;
    }
    return 0;
}

} // namespace tx
