// Probes that look at an archive without loading its directory.
#include "formats/FileAttributes.h"
#include "formats/FileTimes.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/TZipStream.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipNames.h"

namespace tx {

using namespace ZipFormat;

namespace {

// Skips the marker that may open the first segment of a split archive.
void SkipSpanMarker(TStream& s) {
    // Call this at offset 0: a short read or any other value rewinds the stream to 0.
    unsigned char marker[4];
    if (s.Read(marker, 4) != 4 || Get32(marker) != kSpanMarker)
        s.SetPosition(0);
}

} // namespace

int ReadZipCopyInfo(const std::string& Name, TZipCopyInfo& Info) {
    // Info is cleared first so fields not reached before an early return keep their defaults. The
    // result is 0 for a single entry with kFlagZipCopy and 1 for any other readable archive, zero
    // entries included. It is 2 when the end info or the first local header cannot be read, or
    // when anything throws.
    Info = {};
    try {
        auto s = TZipStream::OpenRead(Name);
        EndInfo end;
        if (!Internal::ReadEndInfo(*s, end))
            return 2;
        Info.Count = end.entries;
        if (Info.Count == 0)
            return 1;
        // The first local header sits at the start of the file, after the optional marker.
        s->SetPosition(0);
        SkipSpanMarker(*s);
        TZipFileInfo local;
        if (!Internal::ReadLocalHeader(*s, local))
            return 2;
        Info.Name = local.Filename;
        Info.Time = DosDateTimeToUnix(local.TimeStamp);
        uint32_t attr = 0;
        if (GetFileAttr(Name, attr) == 0)
            Info.Attr = static_cast<uint16_t>(attr);
        Info.CSize = local.CSize;
        Info.USize = local.USize;
        Info.Encrypted = (local.Flag & kFlagEncrypted) != 0;
        Info.KeyMode = local.KeyMode;
        return Info.Count == 1 && (local.Flag & kFlagZipCopy) ? 0 : 1;
    } catch (const std::exception&) {
        return 2;
    }
}

bool ProbeEncryptedNames(const std::string& Name, int& KeyMode) {
    KeyMode = -1;
    try {
        // A split archive keeps its first entry in segment 0 ("b.z01" for "b.zip"), while Name is
        // the file LastSegmentNumber reads the end info from.
        std::string first = LastSegmentNumber(Name) > 0 ? SegmentFileName(Name, 0) : Name;
        auto s = TZipStream::OpenRead(first);
        SkipSpanMarker(*s);
        TZipFileInfo local;
        if (!Internal::ReadLocalHeader(*s, local))
            return false;
        KeyMode = local.KeyMode;
        return (local.Flag & kFlagEncName) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

int LastSegmentNumber(const std::string& Name) {
    try {
        auto s = TZipStream::OpenRead(Name);
        EndInfo end;
        if (!Internal::ReadEndInfo(*s, end))
            return 0;
        // A Zip64 archive takes the count of disks from the locator, so the last index is one
        // less. A result of 0 also covers a single-file archive or any failure.
        if (end.zip64)
            return end.totalDisks > 0 ? static_cast<int>(end.totalDisks - 1) : 0;
        return static_cast<int>(end.thisDisk);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace tx
