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

enum class TDosAttrib { Value, Missing, Other };

// Samba's text form "0x20". Missing also where the file system keeps no extended
// attributes; Other for another form or a failure to read it.
TDosAttrib ReadDosAttribRaw(const std::string& path, bool followLinks, uint32_t& value) {
    char text[64] = {};
    ssize_t n = followLinks ? ::getxattr(path.c_str(), kDosAttribName, text, sizeof text - 1)
                            : ::lgetxattr(path.c_str(), kDosAttribName, text, sizeof text - 1);
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP ? TDosAttrib::Missing : TDosAttrib::Other;
    if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return TDosAttrib::Other;
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 2, &end, 16);
    if (end == text + 2)
        return TDosAttrib::Other;
    value = static_cast<uint32_t>(v);
    return TDosAttrib::Value;
}

bool ReadDosAttrib(const std::string& path, bool followLinks, uint32_t& value) {
    return ReadDosAttribRaw(path, followLinks, value) == TDosAttrib::Value;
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

// The bits SetFileAttr keeps in the extended attribute.
uint32_t StoredBits(const std::string& path, uint32_t attr) {
    uint32_t stored = attr & ~faNormal & ~kEntryBits;
    return IsHiddenName(path) ? stored & ~faHidden : stored;
}

// Whether the entry carries already what SetFileAttr would give it.
bool CarriesAttr(const std::string& path, bool followLinks, const struct stat& st, uint32_t attr) {
    mode_t mode = st.st_mode & 07777;
    bool readOnly = (attr & faReadOnly) != 0;
    if (!S_ISLNK(st.st_mode) && (readOnly ? (mode & 0222) != 0 : (mode & S_IWUSR) == 0))
        return false;
    uint32_t implied = S_ISDIR(st.st_mode) ? 0 : faArchive;
    uint32_t stored = StoredBits(path, attr);
    uint32_t present = 0;
    switch (ReadDosAttribRaw(path, followLinks, present)) {
    case TDosAttrib::Missing:
        return stored == implied;
    case TDosAttrib::Value:
        return stored != implied && present == stored;
    default:
        return false;
    }
}

int SetAttrOfEntry(const std::string& path, bool followLinks, const struct stat& st,
                   uint32_t attr) {
    bool readOnly = (attr & faReadOnly) != 0;
    // A read-only entry refuses its extended attributes: write them while it is writable.
    if (!readOnly)
        if (int rc = SetReadOnly(path, st, false))
            return rc;
    if (int rc = WriteDosAttrib(path, followLinks, StoredBits(path, attr), S_ISDIR(st.st_mode)))
        return rc;
    return readOnly ? SetReadOnly(path, st, true) : 0;
}

} // namespace

uint32_t FileAttrOfEntry(const std::string& path, mode_t mode, bool followLinks) {
    uint32_t stored = 0;
    uint32_t attr = ReadDosAttrib(path, followLinks, stored) ? stored & ~kEntryBits
                                                             : (S_ISDIR(mode) ? 0 : faArchive);
    if (S_ISDIR(mode))
        attr |= faDirectory;
    if (S_ISLNK(mode))
        attr |= faReparsePoint;
    if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (IsHiddenName(path))
        attr |= faHidden;
    return attr;
}

int GetFileAttr(const std::string& path, uint32_t& attr, bool followLinks) {
    struct stat st {};
    if (int rc = StatEntry(path, followLinks, st))
        return rc;
    attr = FileAttrOfEntry(path, st.st_mode, followLinks);
    return 0;
}

int SetFileAttr(const std::string& path, uint32_t attr, bool followLinks) {
    struct stat st {};
    if (int rc = StatEntry(path, followLinks, st))
        return rc;
    return SetAttrOfEntry(path, followLinks, st, attr);
}

int UpdateFileAttr(const std::string& path, uint32_t attr, bool followLinks) {
    struct stat st {};
    if (int rc = StatEntry(path, followLinks, st))
        return rc;
    return CarriesAttr(path, followLinks, st, attr) ? 0
                                                    : SetAttrOfEntry(path, followLinks, st, attr);
}

int ChangeFileAttributes(const std::string& path, uint32_t bits, bool clear, bool followLinks) {
    uint32_t old = 0;
    if (int rc = GetFileAttr(path, old, followLinks))
        return rc;
    uint32_t value = clear ? old & ~bits : old | bits;
    return value == old ? 0 : SetFileAttr(path, value, followLinks);
}

} // namespace tx
