/*
 * Maps Windows attribute bits onto a Linux entry and back. Reading combines the Samba-style
 * user.DOSATTRIB value with bits taken from the mode, the entry kind and the name. Writing splits
 * the bits into the owner's write permission and that extended attribute. TEntryRef lets every
 * routine work on an open descriptor, on a path followed through links, or on the link itself. The
 * Update routines first compare with what the entry carries and write only on a difference, and
 * the implied default (archive for a file, nothing for a directory) is kept as the absence of the
 * attribute.
 */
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
    // The size check rules out the single-character name "."; whether any other dot name counts is
    // left to IsRealEntry.
    return name.size() > 1 && name[0] == '.' && IsRealEntry(name);
}

// The entry the attribute routines work on: an open file, or a name (with or without
// following a link at it).
struct TEntryRef {
    const std::string& Path; // also decides the hidden bit
    bool Follow = true;
    int Fd = -1;
    bool New = false; // a file just made: no extended attribute to read

    int Stat(struct stat& st) const {
        int rc = Fd >= 0  ? ::fstat(Fd, &st)
                 : Follow ? ::stat(Path.c_str(), &st)
                          : ::lstat(Path.c_str(), &st);
        // errno is taken at once, before another call can change it.
        return rc == 0 ? 0 : errno;
    }
    ssize_t GetXattr(char* text, size_t size) const {
        // Reporting ENODATA makes the caller treat the attribute as missing without touching the
        // file.
        if (New) {
            errno = ENODATA;
            return -1;
        }
        return Fd >= 0  ? ::fgetxattr(Fd, kDosAttribName, text, size)
               : Follow ? ::getxattr(Path.c_str(), kDosAttribName, text, size)
                        : ::lgetxattr(Path.c_str(), kDosAttribName, text, size);
    }
    int SetXattr(const char* text, size_t size) const {
        return Fd >= 0  ? ::fsetxattr(Fd, kDosAttribName, text, size, 0)
               : Follow ? ::setxattr(Path.c_str(), kDosAttribName, text, size, 0)
                        : ::lsetxattr(Path.c_str(), kDosAttribName, text, size, 0);
    }
    int RemoveXattr() const {
        return Fd >= 0  ? ::fremovexattr(Fd, kDosAttribName)
               : Follow ? ::removexattr(Path.c_str(), kDosAttribName)
                        : ::lremovexattr(Path.c_str(), kDosAttribName);
    }
    int Chmod(mode_t mode) const {
        // There is no form that spares a link here; SetReadOnly returns before it for a link.
        return Fd >= 0 ? ::fchmod(Fd, mode) : ::chmod(Path.c_str(), mode);
    }
};

enum class TDosAttrib { Value, Missing, Other };

// Samba's text form "0x20". Missing also where the file system keeps no extended
// attributes; Other for another form or a failure to read it.
TDosAttrib ReadDosAttribRaw(const TEntryRef& entry, uint32_t& value) {
    // Zeroed and read with one byte held back, so the text always ends in a NUL for strtoul.
    char text[64] = {};
    ssize_t n = entry.GetXattr(text, sizeof text - 1);
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP ? TDosAttrib::Missing : TDosAttrib::Other;
    // Needs "0x" and at least one more character; "0x20", for example, gives 0x20 (archive).
    if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return TDosAttrib::Other;
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 2, &end, 16);
    // strtoul must take at least one hex digit; text after the digits is not checked.
    if (end == text + 2)
        return TDosAttrib::Other;
    value = static_cast<uint32_t>(v);
    return TDosAttrib::Value;
}

bool NoXattrSupport(int code) {
    // Write failures with these codes are ignored rather than reported.
    return code == ENOTSUP || code == EPERM || code == ENODATA;
}

int WriteDosAttrib(const TEntryRef& entry, uint32_t value, bool isDir) {
    uint32_t implied = isDir ? 0 : faArchive;
    int rc;
    // The implied value is not stored: with the attribute removed, a later read falls back to it,
    // and ENODATA from removing an absent one is ignored.
    if (value == implied) {
        rc = entry.RemoveXattr();
    } else {
        char text[16];
        int len = std::snprintf(text, sizeof text, "0x%x", value);
        // The terminating NUL is written too, as len + 1 bytes.
        rc = entry.SetXattr(text, static_cast<size_t>(len) + 1);
    }
    return rc == 0 || NoXattrSupport(errno) ? 0 : errno;
}

int SetReadOnly(const TEntryRef& entry, const struct stat& st, bool readOnly) {
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, while writable adds only the owner's: 0664 becomes
    // 0444, and 0444 becomes 0644.
    mode_t wanted = readOnly ? mode & ~mode_t{0222} : mode | S_IWUSR;
    if (wanted == mode || S_ISLNK(st.st_mode))
        return 0;
    return entry.Chmod(wanted) == 0 ? 0 : errno;
}

// The bits SetFileAttr keeps in the extended attribute.
uint32_t StoredBits(const std::string& path, uint32_t attr) {
    // faNormal and the bits the entry decides are dropped, and so is hidden for a dot name, whose
    // name already gives it.
    uint32_t stored = attr & ~faNormal & ~kEntryBits;
    return IsHiddenName(path) ? stored & ~faHidden : stored;
}

// Whether the entry carries already what SetFileAttr would give it.
bool CarriesAttr(const TEntryRef& entry, const struct stat& st, uint32_t attr) {
    mode_t mode = st.st_mode & 07777;
    bool readOnly = (attr & faReadOnly) != 0;
    // A link's permission bits are not used, so for a link only the extended attribute is
    // compared.
    if (!S_ISLNK(st.st_mode) && (readOnly ? (mode & 0222) != 0 : (mode & S_IWUSR) == 0))
        return false;
    uint32_t implied = S_ISDIR(st.st_mode) ? 0 : faArchive;
    uint32_t stored = StoredBits(entry.Path, attr);
    uint32_t present = 0;
    switch (ReadDosAttribRaw(entry, present)) {
    case TDosAttrib::Missing:
        // Missing stands for the implied value; a stored value equal to it counts as different, so
        // writing removes it.
        return stored == implied;
    case TDosAttrib::Value:
        return stored != implied && present == stored;
    default:
        return false;
    }
}

int SetAttrOfEntry(const TEntryRef& entry, const struct stat& st, uint32_t attr) {
    bool readOnly = (attr & faReadOnly) != 0;
    // A read-only entry refuses its extended attributes: write them while it is writable.
    if (!readOnly)
        if (int rc = SetReadOnly(entry, st, false))
            return rc;
    if (int rc = WriteDosAttrib(entry, StoredBits(entry.Path, attr), S_ISDIR(st.st_mode)))
        return rc;
    return readOnly ? SetReadOnly(entry, st, true) : 0;
}

int UpdateAttr(const TEntryRef& entry, uint32_t attr) {
    struct stat st {};
    if (int rc = entry.Stat(st))
        return rc;
    return CarriesAttr(entry, st, attr) ? 0 : SetAttrOfEntry(entry, st, attr);
}

uint32_t AttrOfEntry(const TEntryRef& entry, mode_t mode) {
    const std::string& path = entry.Path;
    uint32_t stored = 0;
    bool known = ReadDosAttribRaw(entry, stored) == TDosAttrib::Value;
    // Without a readable value, a file reports archive and a directory nothing; a stored value
    // supplies every bit except read-only, directory and reparse point, which come from the entry.
    uint32_t attr = known ? stored & ~kEntryBits : (S_ISDIR(mode) ? 0 : faArchive);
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

} // namespace

uint32_t FileAttrOfEntry(const std::string& path, mode_t mode, bool followLinks) {
    return AttrOfEntry({path, followLinks}, mode);
}

uint32_t FileAttrOfHandle(int fd, const std::string& path, mode_t mode) {
    return AttrOfEntry({path, true, fd}, mode);
}

int GetFileAttr(const std::string& path, uint32_t& attr, bool followLinks) {
    struct stat st {};
    if (int rc = TEntryRef{path, followLinks}.Stat(st))
        return rc;
    attr = FileAttrOfEntry(path, st.st_mode, followLinks);
    return 0;
}

int SetFileAttr(const std::string& path, uint32_t attr, bool followLinks) {
    TEntryRef entry{path, followLinks};
    struct stat st {};
    if (int rc = entry.Stat(st))
        return rc;
    return SetAttrOfEntry(entry, st, attr);
}

int UpdateFileAttr(const std::string& path, uint32_t attr, bool followLinks) {
    return UpdateAttr({path, followLinks}, attr);
}

int UpdateHandleAttr(int fd, const std::string& path, uint32_t attr) {
    return UpdateAttr({path, true, fd}, attr);
}

int UpdateNewHandleAttr(int fd, const std::string& path, mode_t mode, uint32_t attr) {
    TEntryRef entry{path, true, fd, true};
    struct stat st {};
    // The mode is made from the caller's permissions as a regular file instead of being read with
    // fstat.
    st.st_mode = S_IFREG | (mode & 07777);
    return CarriesAttr(entry, st, attr) ? 0 : SetAttrOfEntry(entry, st, attr);
}

int ChangeFileAttributes(const std::string& path, uint32_t bits, bool clear, bool followLinks) {
    uint32_t old = 0;
    if (int rc = GetFileAttr(path, old, followLinks))
        return rc;
    // For example, old 0x21 cleared of bits 0x01 gives 0x20; an unchanged value writes nothing.
    uint32_t value = clear ? old & ~bits : old | bits;
    return value == old ? 0 : SetFileAttr(path, value, followLinks);
}

} // namespace tx
