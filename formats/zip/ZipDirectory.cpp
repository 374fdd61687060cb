// Reading the central directory of TZipRead.
#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/TZipStream.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipNames.h"
#include "platform/Translation.h"

#include <sys/stat.h>

namespace tx {

using namespace ZipFormat;

namespace {

// Events are served every so many entries while the directory is read: often enough for a
// window that stays responsive, rarely enough not to slow a directory of many entries.
constexpr uint64_t kEntriesPerEventCheck = 256;

// Carries an error kind out of ReadDirectoryEntries and SegmentCursor to ReadDirectory, which
// turns it into an EZipError.
struct DirError {
    uint32_t Number;
};

// Only an entry without data counts as a folder, and then only when its name ends in '/' or its
// attributes carry 0x10; a zero-byte entry named 'a/' is taken as a folder.
bool IsDirectoryEntry(const std::string& name, const TPkHeader& h) {
    bool empty = h.CSize == 0 && h.USize == 0;
    return empty && ((!name.empty() && name.back() == '/') || (h.Attr & 0x10) != 0);
}

// Set-user-ID and the like never come out of an archive.
uint16_t UnixMode(const EntryRecord& rec) {
    // The high 16 bits of the external attributes hold the POSIX mode. Only regular files made on
    // Unix keep their bits, as in 0100755 giving 0755; every other entry gets 0.
    uint32_t mode = rec.externalAttr >> 16;
    bool unix = (rec.madeBy >> 8) == kHostUnix;
    return unix && (mode & S_IFMT) == S_IFREG ? static_cast<uint16_t>(mode & 0777) : 0;
}

TPkHeader MakeHeader(const EntryRecord& rec, const ExtraInfo& ex, std::string rawName) {
    TPkHeader h;
    h.FName = std::move(rawName);
    h.TimeStamp = rec.dosTime;
    h.CRC = rec.crc;
    h.PkVersion = rec.version;
    h.GpFlag = rec.flags;
    h.Attr = static_cast<uint16_t>(rec.externalAttr & 0xFFFF);
    h.Mode = UnixMode(rec);
    h.CompMethod = rec.method;
    // The length of this entry's central record as read here: the fixed part plus the name and the
    // extra field.
    h.DirLength = static_cast<uint32_t>(kCentralSize) + rec.nameLength + rec.extraLength;
    h.Segment = rec.diskStart;
    h.EncMode = ex.hasAes ? ex.aesStrength : 0;
    h.EncVers = ex.hasAes ? ex.aesVersion : 0;
    h.EncMeth = ex.hasAes ? ex.aesMethod : 0;
    h.Offset = rec.offset;
    h.CSize = rec.csize;
    h.USize = rec.usize;
    // Set when any of the three values needs more than 32 bits, for example a CSize of
    // 0x100000000.
    h.Zip64 = (h.Offset >> 32) != 0 || (h.CSize >> 32) != 0 || (h.USize >> 32) != 0;
    return h;
}

// The open segments while the directory is read: the archive itself or another file.
class SegmentCursor {
public:
    SegmentCursor(TStream& archive, const std::string& zipName, int lastSegment)
        : archive_(archive), zipName_(zipName), last_(lastSegment) {}

    // Segments run from 0 to last_. The last one is the archive already open, and the others are
    // opened by name. Each Open drops the segment opened before, so a returned reference holds
    // only until the next Open.
    TStream& Open(int segment) {
        if (segment < 0 || segment > last_)
            throw DirError{ekNextSegment};
        current_ = segment;
        other_.reset();
        if (segment == last_)
            return archive_;
        try {
            other_ = TZipStream::OpenRead(SegmentFileName(zipName_, segment));
        } catch (const EStreamError&) {
            throw DirError{ekNextSegment};
        }
        return *other_;
    }
    int Current() const { return current_; }

private:
    TStream& archive_;
    // A reference, so the name passed in must outlive the cursor.
    const std::string& zipName_;
    int last_;
    int current_ = 0;
    std::unique_ptr<TStream> other_;
};

} // namespace

// The block decrypts to a 16-bit length read by Get16, followed by that many name bytes. Bytes
// after the name are ignored. The progress handler is set aside while the name is decrypted and
// put back afterwards.
bool TZipRead::DecryptName(const std::string& Block, int Mode, std::string& Name) {
    // A mode outside MinKeyMode to MaxKeyMode, such as 0 for an entry without an AES field, keeps
    // the cipher's current key mode.
    if (Mode >= MinKeyMode && Mode <= MaxKeyMode)
        FEncryption->SetKeyMode(Mode);
    TMemoryStream src, plain;
    src.WriteBuffer(Block.data(), Block.size());
    src.SetPosition(0);
    auto saved = FEncryption->OnProgress();
    FEncryption->SetOnProgress({});
    bool ok = FEncryption->DecryptStream(src, &plain, src.Size(), false);
    FEncryption->SetOnProgress(saved);
    const auto& bytes = plain.Data();
    if (!ok || bytes.size() < 2)
        return false;
    size_t len = Get16(bytes.data());
    // A length beyond the decrypted bytes returns false instead of reading past them.
    if (len > bytes.size() - 2)
        return false;
    Name.assign(reinterpret_cast<const char*>(bytes.data()) + 2, len);
    return true;
}

uint32_t TZipRead::ReadDirectoryEntries(uint64_t Count, int FirstSegment, uint64_t Offset,
                                        const TDirStat& Callback) {
    // Reads Count records one after another from Offset in FirstSegment and appends each one to
    // FileList. Errors are thrown as DirError. A name that does not decrypt is only remembered
    // until every entry has been read.
    SegmentCursor segments(*FStream, ZName, FNumSeg);
    TStream* seg = &segments.Open(FirstSegment);
    int64_t segSize = seg->Size();
    seg->SetPosition(static_cast<int64_t>(Offset));
    auto reader = std::make_unique<Internal::TBufferedReader>(*seg);
    bool nameFailed = false;
    std::string extra; // one buffer for every entry's extra field
    for (uint64_t i = 0; i < Count; ++i) {
        if (i % kEntriesPerEventCheck == 0)
            ProcessEvents();
        // Segments are switched only between records. A record that straddles two segments ends in
        // a short read and ekRead.
        if (reader->Position() >= segSize) {
            seg = &segments.Open(segments.Current() + 1);
            segSize = seg->Size();
            seg->SetPosition(0);
            reader = std::make_unique<Internal::TBufferedReader>(*seg);
        }
        unsigned char fixed[kCentralSize];
        if (!reader->Read(fixed, kCentralSize))
            throw DirError{ekRead};
        auto rec = ParseCentral(fixed);
        if (!rec)
            throw DirError{ekZipSignature};
        // Any method other than stored, deflate or AES fails the whole directory with ekFormat.
        if (rec->method != kMethodStored && rec->method != kMethodDeflate &&
            rec->method != kMethodAes)
            throw DirError{ekFormat};
        std::string raw(rec->nameLength, '\0');
        // One buffer is resized for each entry, so its capacity is reused.
        extra.resize(rec->extraLength);
        if (!reader->Read(raw.data(), raw.size()) || !reader->Read(extra.data(), extra.size()))
            throw DirError{ekRead};
        ExtraInfo ex = ParseExtra(extra, *rec, true, raw);
        std::string_view shown = raw;
        uint16_t nameFlags = rec->flags;
        if (!ex.unicodeName.empty()) {
            shown = ex.unicodeName;
            nameFlags |= kFlagUtf8;
        }
        // The name is decrypted only when the archive has a password, the entry is flagged for an
        // encrypted name and its extra field holds one. The plain name then also replaces raw, so
        // FName keeps the plain bytes.
        if (FEncryption && (rec->flags & kFlagEncName) && ex.hasEncName) {
            std::string plain;
            // One name that does not open fails the directory, wherever it stands.
            if (DecryptName(ex.encName, ex.hasAes ? ex.aesStrength : 0, plain))
                shown = raw = std::move(plain);
            else
                nameFailed = true;
        }
        // Decoded with the flags chosen above, which means UTF-8 when the Unicode Path field was
        // used, and with the host taken from madeBy.
        std::string name = DecodeZipName(shown, nameFlags, true, IsOemHost(rec->madeBy));
        if (FOnReadDirStatus)
            FOnReadDirStatus(static_cast<int>(i), name);
        if (Callback)
            Callback(static_cast<int>(i), name);
        TPkHeader h = MakeHeader(*rec, ex, std::move(raw));
        h.IsDir = IsDirectoryEntry(name, h);
        FileList.push_back({std::move(name), std::move(h)});
    }
    // Returned only after all entries are listed, so ReadDirectory still raises on it while
    // FileList is complete.
    return nameFailed ? ekDecrypt : 0;
}

void TZipRead::ReadDirectory(const TDirStat& Callback) {
    auto fail = [this](uint32_t code) {
        throw EZipError(SafeFormat(_("Error reading from \"%s\""), {ZName}), code);
    };
    EndInfo end;
    bool haveEnd = false;
    try {
        // A stream error while reading the end records is handled like a missing end record.
        haveEnd = Internal::ReadEndInfo(*FStream, end);
    } catch (const EStreamError&) {
    }
    if (!haveEnd)
        fail(esError | ekZipSignature);
    // Every entry takes at least a fixed record of the directory: a count beyond that is
    // a damaged (or lying) end record, never an archive with fewer entries.
    if (end.entries > end.dirSize / kCentralSize)
        fail(esError | ekRead);
    // The disk number of the end record is taken as the last segment and as the current one; 0
    // marks a single-file archive.
    FNumSeg = FCurSeg = static_cast<int>(end.thisDisk & 0xFFFF);
    FileList.clear();
    // bod keeps the offset of the central directory as given by the end record.
    bod = static_cast<int64_t>(end.dirOffset);
    uint32_t number = 0;
    try {
        number = ReadDirectoryEntries(end.entries, static_cast<int>(end.dirDisk), end.dirOffset,
                                      Callback);
    } catch (const DirError& e) {
        number = e.Number;
    } catch (const std::exception&) {
        number = ekRead;
    }
    if (number != 0)
        fail(esError | number);
}

} // namespace tx
