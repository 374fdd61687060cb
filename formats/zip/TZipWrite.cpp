/*
 * Writes zip archives entry by entry through a segment writer: each Add call builds a name record
 * (NewEntry), writes a local header (WriteLocalHeader), then the data, and keeps the record in
 * FEntries, from which Close writes the central directory and end records. Data read from a stream
 * gets its CRC computed and is deflated and encrypted as it goes, and the CRC and sizes are then
 * patched into the header; ready, raw and encrypted data are copied as they are. Every failure
 * leaves through Fail as an EZipError, and the stop flag is checked between buffers.
 */
#include "formats/zip/TZipWrite.h"

#include "formats/ChunkDeflate.h"
#include "formats/Crc32.h"
#include "formats/ExtFileStream.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipRecords.h"
#include "formats/zip/ZipSegmentWriter.h"
#include "platform/CodePages.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace tx {

using namespace ZipFormat;

namespace {

// Entries whose uncompressed size exceeds this get a Zip64 field; below it the sizes are patched
// into the 32-bit header fields, which leaves 0xFFFFFF bytes (about 16 MiB) below the 32-bit
// limit.
constexpr uint64_t kZip64Threshold = 0xFF000000;
constexpr uint16_t kAesVersion = 2; // AE-2: no CRC, the authentication code protects

// An entry with a mode is marked as made on Unix and carries its type and permissions.
void MarkUnixMode(EntryRecord& r, uint32_t type, unsigned mode) {
    // Mode 0 means no Unix mode: the record keeps the made-by and attributes already set.
    if (mode == 0)
        return;
    // The host goes into the high byte of made-by; the low byte keeps the version.
    r.madeBy = static_cast<uint16_t>(r.madeBy | kHostUnix << 8);
    // The upper 16 bits of the external attributes carry st_mode: a regular file with mode 0644
    // adds (0x8000 | 0x1A4) << 16 = 0x81A40000.
    r.externalAttr |= (type | (mode & 07777)) << 16;
}

} // namespace

TZipWrite::TZipWrite(const std::string& ZipName, const std::string& Password, int AKeyMode,
                     bool EncryptNames, uint64_t SegmentSize, int ABufSize)
    : TZip(ZipName, ABufSize) {
    // InitEncryption sets FEncrypt, so names are encrypted only when a password was given.
    InitEncryption(Password, AKeyMode);
    FEncNames = EncryptNames && FEncrypt;
    try {
        // Creating the first segment can fail; that is reported as a create error on the archive
        // name.
        FOut = std::make_unique<Internal::TSegmentWriter>(ZipName, SegmentSize);
    } catch (const EStreamError& e) {
        throw EZipError(SafeFormat(_("Error creating \"%s\""), {ZipName}), esError | ekCreate,
                        e.ErrorCode, e.what());
    }
}

TZipWrite::~TZipWrite() = default;

// Turns any exception raised while writing into an EZipError; it never returns.
void TZipWrite::Fail(uint32_t Code, const std::exception& e) {
    // An EZipError already carries its own code (a user break, a source read error) and passes
    // through unchanged.
    if (auto* stopped = dynamic_cast<const EZipError*>(&e))
        throw *stopped;
    auto* se = dynamic_cast<const EStreamError*>(&e);
    int sys = se ? se->ErrorCode : 0;
    // The flag is set for a full disk or quota and cleared for any other failure, so it describes
    // the last failure only.
    FErrorFlag = sys == ENOSPC || sys == EDQUOT;
    throw EZipError(SafeFormat(_("Error writing to \"%s\""), {ZName}),
                    FErrorFlag ? esError | ekDiskFull : Code, sys, e.what());
}

// Builds the data of the encrypted-name field: a 16-bit length and the name bytes, encrypted,
// between the cipher header and trailer; a 5-byte name gives 7 plaintext bytes.
std::string TZipWrite::EncryptedName(const std::string& Bytes) {
    TMemoryStream out;
    std::string plain;
    Put16(plain, static_cast<uint16_t>(Bytes.size()));
    plain += Bytes;
    FEncryption->WriteHeader(out);
    FEncryption->EncryptBlock(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
    out.WriteBuffer(plain.data(), plain.size());
    FEncryption->WriteTrailer(out);
    return std::string(out.Data().begin(), out.Data().end());
}

// Returns the bytes the cipher header took, which count into the compressed size; a refused header
// becomes an EIO stream error that Fail reports as a write error.
uint64_t TZipWrite::WriteCipherHeader() {
    int64_t before = FOut->Position();
    if (!FEncryption->WriteHeader(*FOut))
        throw EStreamError("Stream write error", EIO);
    return static_cast<uint64_t>(FOut->Position() - before);
}

// Does the same as WriteCipherHeader for the trailer that follows the data.
uint64_t TZipWrite::WriteCipherTrailer() {
    int64_t before = FOut->Position();
    if (!FEncryption->WriteTrailer(*FOut))
        throw EStreamError("Stream write error", EIO);
    return static_cast<uint64_t>(FOut->Position() - before);
}

// FStop, when set, points at a flag of the caller; a set flag ends the entry with a user-break
// error.
void TZipWrite::CheckStop() const {
    if (FStop && *FStop)
        throw EZipError(_("Terminated by user"), ekUserBreak);
}

// Allocated on first use with FBufferSize bytes and reused by CopyDeflated and CopyExactly for
// every later entry.
std::vector<uint8_t>& TZipWrite::CopyBuffer() {
    if (FCopyBuffer.empty())
        FCopyBuffer.resize(FBufferSize);
    return FCopyBuffer;
}

// Copies data already in its final form up to the end of the source, encrypting each buffer when
// asked; returns the bytes written, cipher header and trailer included, as the compressed size.
uint64_t TZipWrite::CopyDeflated(TStream& Source, bool Encrypt) {
    uint64_t written = Encrypt ? WriteCipherHeader() : 0;
    std::vector<uint8_t>& buf = CopyBuffer();
    for (size_t n; (n = Source.Read(buf.data(), buf.size())) > 0;) {
        CheckStop();
        if (Encrypt)
            FEncryption->EncryptBlock(buf.data(), n);
        FOut->WriteBuffer(buf.data(), n);
        written += n;
    }
    return written + (Encrypt ? WriteCipherTrailer() : 0);
}

// Reads the source to its end and computes the CRC over the uncompressed bytes, which go either
// through the deflater or straight to sink; sink encrypts, writes and counts what reaches the
// archive, so the result is the compressed size.
uint64_t TZipWrite::WriteData(TStream& Source, uint64_t Size, bool Deflate, int Level, bool Encrypt,
                              uint32_t& Crc) {
    uint64_t written = 0;
    // Both the deflater's output and stored buffers end up here; empty chunks are skipped.
    auto sink = [&](uint8_t* p, size_t n) {
        if (n == 0)
            return;
        if (Encrypt)
            FEncryption->EncryptBlock(p, n);
        FOut->WriteBuffer(p, n);
        written += n;
    };
    if (Encrypt)
        written += WriteCipherHeader();
    std::unique_ptr<TChunkDeflate> deflater =
        Deflate ? std::make_unique<TChunkDeflate>(Level, sink) : nullptr;
    std::vector<uint8_t> buf(FBufferSize);
    uint64_t total = 0;
    Crc = 0;
    // The first progress call passes the size negated, the later ones the running total.
    if (FOnProgress)
        FOnProgress(Deflate ? acCompress : acCopy, -static_cast<int64_t>(Size), false);
    for (;;) {
        CheckStop();
        size_t n = Source.Read(buf.data(), buf.size());
        total += n;
        Crc = Crc32(Crc, buf.data(), n);
        // A short read ends the loop: with a 524,288-byte buffer and a 1,048,576-byte source the
        // reads give 524,288, 524,288 and 0 bytes, and the third read finishes the deflater.
        bool last = n < buf.size();
        if (deflater) {
            deflater->Write(buf.data(), n);
            if (last)
                deflater->Finish();
        } else
            sink(buf.data(), n);
        if (FOnProgress)
            FOnProgress(Deflate ? acCompress : acCopy, static_cast<int64_t>(total), false);
        if (last)
            break;
    }
    // A source that gave more or fewer bytes than announced fails only after its data has been
    // written.
    if (total != Size)
        throw EStreamError("Stream read error", EIO);
    if (Encrypt)
        written += WriteCipherTrailer();
    return written;
}

// Writes one entry from a source stream, from ready data (Ready) or with no data (neither), then
// patches the CRC and sizes into its local header.
void TZipWrite::WriteEntry(Written& w, TStream* Source, uint64_t Size,
                           const TZipEntryOptions& Options, const ReadyData* Ready) {
    // A trailing slash marks a directory; directories are never encrypted and are always stored.
    bool isDir = !w.name.empty() && w.name.back() == '/';
    bool encrypt = FEncrypt && Options.Encrypt && !isDir;
    // Ready data keeps its own method; stream data is deflated only when asked and not empty.
    bool deflate = Ready ? Ready->Deflated : Options.Compress && Size > 0 && !isDir;
    // Zip64 is chosen from the uncompressed size before the data is written, because the local
    // header is written first.
    bool zip64 = Size > kZip64Threshold;
    // With AES the header's method is the AES one, and the real method goes into the AES field.
    uint16_t inner = deflate ? kMethodDeflate : kMethodStored;
    EntryRecord& r = w.rec;
    r.dosTime = Options.DosTime;
    r.externalAttr = isDir ? (Options.Attr | 0x10) : Options.Attr;
    r.method = encrypt ? kMethodAes : inner;
    r.flags |= (encrypt ? kFlagEncrypted : 0) | (Options.ZipCopy ? kFlagZipCopy : 0);
    // The version needed is 51 for AES, 45 for Zip64 and 20 otherwise; made-by starts with the
    // same value before MarkUnixMode adds the host.
    r.version = encrypt ? 51 : zip64 ? 45 : 20;
    r.madeBy = r.version;
    MarkUnixMode(r, isDir ? S_IFDIR : S_IFREG, Options.Mode);
    // With encrypted names every entry carries the AES field, whether its data is encrypted or
    // not.
    std::string aes =
        encrypt || FEncNames
            ? AesField(kAesVersion, static_cast<uint8_t>(FEncryption->KeyMode()), inner)
            : std::string();
    // The Zip64 field is written with zero sizes and filled in by the patch below.
    WriteLocalHeader(w, aes, zip64 ? LocalZip64Field(0, 0) : std::string());
    uint32_t crc = Ready ? Ready->Crc : 0;
    r.csize = Ready    ? CopyDeflated(*Ready->Data, encrypt)
              : Source ? WriteData(*Source, Size, deflate, ZlibLevel(Options.Level), encrypt, crc)
                       : 0;
    r.usize = Size;
    r.crc = encrypt ? 0 : crc;
    std::string patch;
    // The patches land at offset 14 of the local header, where the CRC, the compressed size and
    // the uncompressed size follow each other; for Zip64 the sizes go instead into the Zip64
    // field, 4 bytes past its start after the fixed header and the name, uncompressed size first.
    Put32(patch, r.crc);
    if (zip64) {
        FOut->Patch(14, patch);
        patch.clear();
        Put64(patch, r.usize);
        Put64(patch, r.csize);
        FOut->Patch(kLocalSize + w.name.size() + 4, patch);
    } else {
        Put32(patch, static_cast<uint32_t>(r.csize));
        Put32(patch, static_cast<uint32_t>(r.usize));
        FOut->Patch(14, patch);
    }
}

// Starts an entry with its local header: the Zip64 field (local only, given when the entry
// needs it), the AES field and the Unicode Path field; the central header takes the last two
// as well. The record remembers where the header stands.
void TZipWrite::WriteLocalHeader(Written& w, const std::string& Aes,
                                 const std::string& Zip64Field) {
    // The Zip64 field goes only into the local header; w.extra already holds the encrypted-name
    // field from NewEntry, and the AES and Unicode Path fields are put before it.
    std::string localExtra = Zip64Field + Aes + w.unicodePath;
    w.extra = Aes + w.unicodePath + w.extra;
    // EnsureRoom may move to the next segment, so the header's segment and offset are taken after
    // it.
    FOut->EnsureRoom(kLocalSize + w.name.size() + localExtra.size());
    FOut->MarkHeader();
    w.rec.diskStart = static_cast<uint16_t>(FOut->Segment());
    w.rec.offset = FOut->InSegment();
    std::string local = LocalHeaderBytes(w.rec, w.name, localExtra, !Zip64Field.empty());
    FOut->WriteBuffer(local.data(), local.size());
}

// Builds the record's name, flags and extra fields for one entry; UnixHost means the caller gave a
// Unix mode.
TZipWrite::Written TZipWrite::NewEntry(const std::string& Name, bool UnixHost) {
    Written w;
    bool ascii = std::none_of(Name.begin(), Name.end(), [](char c) { return c & 0x80; });
    // Names of a Unix system are bytes: stored as they are, flagged UTF-8 when they are.
    bool utf8 = UnixHost && !ascii && IsValidUtf8(Name);
    // Names of other hosts go through EncodeZipName.
    std::string stored = UnixHost ? Name : EncodeZipName(Name, utf8);
    w.rec.flags = utf8 ? kFlagUtf8 : 0;
    if (FEncNames) {
        w.rec.flags |= kFlagEncName;
        char placeholder[32];
        // With encrypted names the stored name is the entry's 1-based number padded to eight
        // digits, so the third entry becomes "00000003"; the real name travels encrypted in the
        // extra field.
        std::snprintf(placeholder, sizeof placeholder, "%08zu", FEntries.size() + 1);
        w.name = placeholder;
        // The slash is kept because WriteEntry recognises directories by it.
        if (!stored.empty() && stored.back() == '/')
            w.name += '/';
        w.extra = ExtraField(kTagEncName, EncryptedName(stored));
    } else {
        w.name = stored;
        // Lets unzip find the real name whatever code page it assumes.
        if (!ascii && !utf8 && !UnixHost)
            w.unicodePath = UnicodePathField(stored, Name);
    }
    return w;
}

void TZipWrite::AddStream(const std::string& Name, TStream& Source,
                          const TZipEntryOptions& Options) {
    Written w = NewEntry(Name, Options.Mode != 0);
    try {
        // The entry takes the bytes from the source's position to its end; a position past the end
        // gives an empty entry.
        int64_t size = Source.Size() - Source.Position();
        WriteEntry(w, &Source, static_cast<uint64_t>(size < 0 ? 0 : size), Options);
    } catch (const std::exception& e) {
        Fail(esError | ekWrite, e);
    }
    // Only entries written without error join the list that Close writes into the central
    // directory.
    FEntries.push_back(std::move(w));
}

// Shared by AddDeflated and AddPrepared: the data is copied as it is, with the given CRC and
// uncompressed size.
void TZipWrite::AddReady(const std::string& Name, const ReadyData& Ready, uint64_t USize,
                         const TZipEntryOptions& Options) {
    Written w = NewEntry(Name, Options.Mode != 0);
    try {
        WriteEntry(w, nullptr, USize, Options, &Ready);
    } catch (const std::exception& e) {
        Fail(esError | ekWrite, e);
    }
    FEntries.push_back(std::move(w));
}

void TZipWrite::AddDeflated(const std::string& Name, TStream& Deflated, uint64_t USize,
                            uint32_t Crc, const TZipEntryOptions& Options) {
    AddReady(Name, {&Deflated, Crc, true}, USize, Options);
}

void TZipWrite::AddPrepared(const std::string& Name, TStream& Data, uint64_t USize, uint32_t Crc,
                            const TZipEntryOptions& Options) {
    // Prepared data counts as deflated when the options ask for compression.
    AddReady(Name, {&Data, Crc, Options.Compress}, USize, Options);
}

// Copies exactly Size bytes or fails; read failures and short reads become ekRead errors, which
// Fail passes on unchanged, so they are not reported as write errors.
uint64_t TZipWrite::CopyExactly(TStream& Source, uint64_t Size) {
    std::vector<uint8_t>& buf = CopyBuffer();
    for (uint64_t left = Size; left > 0;) {
        CheckStop();
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        size_t got = 0;
        int code = EIO;
        try {
            got = Source.Read(buf.data(), want);
        } catch (const EStreamError& e) {
            code = e.ErrorCode;
        }
        if (got != want) // the source is to blame, not the archive written
            throw EZipError(_("Stream read error"), esError | ekRead, code);
        FOut->WriteBuffer(buf.data(), want);
        left -= want;
    }
    return Size;
}

// Writes an entry whose data is already encoded: the sizes and CRC are known beforehand, so the
// local header is written complete and nothing is patched.
void TZipWrite::AddRaw(const std::string& Name, TStream& Data, const TRawEntry& Raw,
                       const TZipEntryOptions& Options) {
    Written w = NewEntry(Name, Options.Mode != 0);
    EntryRecord& r = w.rec;
    // Either size above the threshold selects Zip64, whose field here holds the real sizes.
    bool zip64 = Raw.USize > kZip64Threshold || Raw.CSize > kZip64Threshold;
    r.dosTime = Options.DosTime;
    r.externalAttr = Options.Attr;
    r.method = Raw.Method;
    r.flags |= Raw.Encrypted ? kFlagEncrypted : 0;
    r.version = Raw.Encrypted ? 51 : zip64 ? 45 : 20;
    r.madeBy = r.version;
    MarkUnixMode(r, S_IFREG, Options.Mode);
    r.crc = Raw.Crc;
    r.csize = Raw.CSize;
    r.usize = Raw.USize;
    // Raw encrypted data brings its own AES field; other raw data gets this archive's field when
    // names are encrypted.
    std::string aes =
        Raw.Encrypted ? AesField(Raw.AesVersion, Raw.AesStrength, Raw.AesMethod)
        : FEncNames
            ? AesField(kAesVersion, static_cast<uint8_t>(FEncryption->KeyMode()), Raw.Method)
            : std::string();
    try {
        WriteLocalHeader(w, aes, zip64 ? LocalZip64Field(Raw.USize, Raw.CSize) : std::string());
        CopyExactly(Data, Raw.CSize);
    } catch (const std::exception& e) {
        Fail(esError | ekWrite, e);
    }
    FEntries.push_back(std::move(w));
}

// Takes data already encrypted at this archive's key strength, from its position to its end;
// FEncryption must exist, that is, a password was given.
void TZipWrite::AddEncrypted(const std::string& Name, TStream& Data, uint64_t USize, bool Deflated,
                             const TZipEntryOptions& Options) {
    TRawEntry raw;
    raw.Method = kMethodAes;
    raw.Encrypted = true;
    raw.AesVersion = kAesVersion;
    raw.AesStrength = static_cast<uint8_t>(FEncryption->KeyMode());
    raw.AesMethod = Deflated ? kMethodDeflate : kMethodStored;
    raw.CSize = static_cast<uint64_t>(Data.Size() - Data.Position());
    raw.USize = USize;
    AddRaw(Name, Data, raw, Options);
}

void TZipWrite::AddBytes(const std::string& Name, const std::string& Data,
                         const TZipEntryOptions& Options) {
    TMemoryStream s;
    s.WriteBuffer(Data.data(), Data.size());
    // The memory stream is rewound because AddStream measures the entry from the current position.
    s.SetPosition(0);
    AddStream(Name, s, Options);
}

void TZipWrite::AddFile(const std::string& Name, const std::string& SourcePath, bool Compress) {
    TFileData data;
    std::unique_ptr<TExtFileStream> source;
    try {
        // Failures to open the source, a missing file included, are reported as open errors on its
        // path.
        if (!GetFileData(SourcePath, data))
            throw EStreamError(SystemErrorText(ENOENT), ENOENT);
        source = std::make_unique<TExtFileStream>(SourcePath, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError& e) {
        throw EZipError(SafeFormat(_("Error opening \"%s\""), {SourcePath}), esError | ekOpen,
                        e.ErrorCode, e.what());
    }
    TZipEntryOptions options;
    options.Compress = Compress;
    options.DosTime = UnixToDosDateTime(FileTimeToUnix(data.TimeStamps.LastWriteTime));
    // The file's time and attributes, without the directory bit, go into the entry; no Unix mode
    // is given, so the name is encoded for a non-Unix host.
    options.Attr = data.FileAttr & ~faDirectory;
    AddStream(Name, *source, options);
}

void TZipWrite::AddDirectory(const std::string& Name, uint32_t DosTime) {
    TMemoryStream empty;
    TZipEntryOptions options;
    options.DosTime = DosTime;
    options.Attr = 0x10;
    // A slash is appended when missing, so WriteEntry treats the entry as a directory.
    AddStream(Name.empty() || Name.back() == '/' ? Name : Name + "/", empty, options);
}

// Writes the central directory and the end records once; FClosed is set first, so a later call
// after a failure does nothing.
void TZipWrite::Close() {
    if (FClosed)
        return;
    FClosed = true;
    try {
        EndInfo e;
        e.entries = FEntries.size();
        bool first = true;
        for (Written& w : FEntries) {
            // Central values at or above kMax32 need Zip64, so the version rises to at least 45
            // while made-by keeps its host byte.
            if (w.rec.usize >= kMax32 || w.rec.csize >= kMax32 || w.rec.offset >= kMax32) {
                w.rec.version = std::max<uint16_t>(w.rec.version, 45);
                w.rec.madeBy = static_cast<uint16_t>((w.rec.madeBy & 0xFF00) | w.rec.version);
            }
            std::string bytes = CentralHeaderBytes(w.rec, w.name, w.extra);
            uint32_t before = FOut->Segment();
            FOut->EnsureRoom(bytes.size());
            // entriesOnDisk restarts when the directory begins and whenever EnsureRoom moves to a
            // new segment, so it counts the headers in the segment where the directory ends.
            if (first || FOut->Segment() != before)
                e.entriesOnDisk = 0;
            if (first) {
                e.dirDisk = FOut->Segment();
                e.dirOffset = FOut->InSegment();
                first = false;
            }
            FOut->WriteBuffer(bytes.data(), bytes.size());
            e.dirSize += bytes.size();
            ++e.entriesOnDisk;
        }
        uint32_t before = FOut->Segment();
        FOut->EnsureRoom(kZip64EndSize + kZip64LocatorSize + kEndSize);
        // With no entries the directory is empty and begins where the end records do; when only
        // the end records moved to a new segment, that segment holds no headers.
        if (first) {
            e.dirDisk = FOut->Segment();
            e.dirOffset = FOut->InSegment();
        } else if (FOut->Segment() != before) {
            e.entriesOnDisk = 0;
        }
        e.thisDisk = FOut->Segment();
        e.zip64EndOffset = FOut->InSegment();
        std::string end = EndRecordsBytes(e);
        FOut->WriteBuffer(end.data(), end.size());
        FOut->Finish();
    } catch (const std::exception& ex) {
        Fail(esError | ekWrite, ex);
    }
}

} // namespace tx
