#include "formats/FileAttributes.h"

#include "formats/PathUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace tx {

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
// Bits that the entry itself decides; they are never read from the extended attribute.
constexpr uint32_t kEntryBits = faReadOnly | faDirectory | faReparsePoint;

bool IsHiddenName(const std::string& path) {
    std::string name = ExtractFileName(ExcludeTrailingPathDelimiter(path));
    return name.size() > 1 && name[0] == '.' && IsRealEntry(name);
}

int StatEntry(const std::string& path, bool followLinks, struct stat& st) {
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return rc == 0 ? 0 : errno;
}

// Samba's text form "0x20"; false when the attribute is missing or in another form.
bool ReadDosAttrib(const std::string& path, bool followLinks, uint32_t& value) {
    char text[64] = {};
    ssize_t n = followLinks ? ::getxattr(path.c_str(), kDosAttribName, text, sizeof text - 1)
                            : ::lgetxattr(path.c_str(), kDosAttribName, text, sizeof text - 1);
    if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 2, &end, 16);
    if (end == text + 2)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool NoXattrSupport(int code) {
    return code == ENOTSUP || code == EPERM || code == ENODATA;
}

int WriteDosAttrib(const std::string& path, bool followLinks, uint32_t value, bool isDir) {
    uint32_t implied = isDir ? 0 : faArchive;
    int rc;
    if (value == implied) {
        rc = followLinks ? ::removexattr(path.c_str(), kDosAttribName)
                         : ::lremovexattr(path.c_str(), kDosAttribName);
    } else {
        char text[16];
        int len = std::snprintf(text, sizeof text, "0x%x", value);
        rc = followLinks ? ::setxattr(path.c_str(), kDosAttribName, text, len + 1, 0)
                         : ::lsetxattr(path.c_str(), kDosAttribName, text, len + 1, 0);
    }
    return rc == 0 || NoXattrSupport(errno) ? 0 : errno;
}

int SetReadOnly(const std::string& path, const struct stat& st, bool readOnly) {
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = readOnly ? mode & ~mode_t{0222} : mode | S_IWUSR;
    if (wanted == mode || S_ISLNK(st.st_mode))
        return 0;
    return ::chmod(path.c_str(), wanted) == 0 ? 0 : errno;
}

} // namespace

int GetFileAttr(const std::string& path, uint32_t& attr, bool followLinks) {
    struct stat st {};
    if (int rc = StatEntry(path, followLinks, st))
        return rc;
    uint32_t stored = 0;
    attr = ReadDosAttrib(path, followLinks, stored) ? stored & ~kEntryBits
                                                    : (S_ISDIR(st.st_mode) ? 0 : faArchive);
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if (S_ISLNK(st.st_mode))
        attr |= faReparsePoint;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (IsHiddenName(path))
        attr |= faHidden;
    return 0;
}

int SetFileAttr(const std::string& path, uint32_t attr, bool followLinks) {
    struct stat st {};
    if (int rc = StatEntry(path, followLinks, st))
        return rc;
    attr &= ~faNormal;
    uint32_t stored = attr & ~kEntryBits;
    if (IsHiddenName(path))
        stored &= ~faHidden;
    bool readOnly = (attr & faReadOnly) != 0;
    // A read-only entry refuses its extended attributes: write them while it is writable.
    if (!readOnly)
        if (int rc = SetReadOnly(path, st, false))
            return rc;
    if (int rc = WriteDosAttrib(path, followLinks, stored, S_ISDIR(st.st_mode)))
        return rc;
    return readOnly ? SetReadOnly(path, st, true) : 0;
}

int ChangeFileAttributes(const std::string& path, uint32_t bits, bool clear, bool followLinks) {
    uint32_t old = 0;
    if (int rc = GetFileAttr(path, old, followLinks))
        return rc;
    uint32_t value = clear ? old & ~bits : old | bits;
    return value == old ? 0 : SetFileAttr(path, value, followLinks);
}

} // namespace tx
