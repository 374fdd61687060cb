/*
 * Opens the archive a run replaces so that its unchanged entries can be copied into the new one as
 * stored. The constructor lists files by name and folders without their trailing slash. Find
 * accepts a file only when its encryption matches the job: plain for a plain job, or AES with the
 * job's strength and a password that opens it. CopyEntry streams the stored bytes through
 * TEntryData into TZipWrite::AddRaw with the old header's values. TEntryData follows an entry's
 * data across split segment files.
 */
#include "engine/ArchiveCarryOver.h"

#include "formats/AesLib.h"
#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipNames.h"
#include "formats/zip/ZipRecords.h"
#include "platform/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace tx {

namespace {

std::unique_ptr<THandleStream> OpenNoFollow(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the path is a symbolic link, so a link is never read in
    // place of a segment.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw EStreamError(path, errno);
    return std::make_unique<THandleStream>(fd);
}

// The data of one entry, read from the end of its local header on through as many
// segments as it spans.
class TEntryData : public TStream {
public:
    // Opens the segment where the entry starts and reads past its local header, so the first Read
    // returns the entry's data.
    TEntryData(const std::string& archive, int lastSegment, const TPkHeader& entry)
        : FArchive(archive), FLast(lastSegment), FSegment(entry.Segment) {
        Open();
        FIn->SetPosition(static_cast<int64_t>(entry.Offset));
        TZipFileInfo info;
        if (!Internal::ReadLocalHeader(*FIn, info))
            throw EStreamError(archive, EIO);
    }

    size_t Read(void* buffer, size_t count) override {
        size_t got = FIn->Read(buffer, count);
        // A short read means the segment ended, so reading goes on in the next one. Example: 100
        // bytes asked for with 40 left in segment 2 reads 60 from segment 3. Fewer bytes than
        // asked are returned only once the last segment runs out.
        while (got < count && FSegment < FLast) {
            ++FSegment;
            Open();
            got += FIn->Read(static_cast<char*>(buffer) + got, count - got);
        }
        return got;
    }
    // Only forward reads are supported; AddRaw has to consume the data in order.
    size_t Write(const void*, size_t) override { throw EStreamError("read only", EBADF); }
    int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError("no seek", ESPIPE); }
    void SetSize(int64_t) override { throw EStreamError("read only", EBADF); }

private:
    void Open() {
        // Segment numbers from FLast on read the archive file itself, which holds the last part of
        // the set; lower numbers read the segment files.
        FIn = OpenNoFollow(FSegment >= FLast
                               ? FArchive
                               : SegmentFileName(FArchive, static_cast<unsigned>(FSegment)));
    }

    std::string FArchive;
    int FLast;
    int FSegment;
    std::unique_ptr<THandleStream> FIn;
};

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // lstat makes a symbolic link or a folder at the path count as no archive.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TOldArchive::TOldArchive(const std::string& path, const TBackupJobSpec& job, bool use)
    : FPath(path), FJob(job) {
    if (!IsRegularFile(path))
        return;
    // A file that is there but not to be used makes every entry unknown, so all files are read
    // anew.
    FUnknown = !use;
    if (!use)
        return;
    try {
        // The password is passed only when the job encrypts.
        TZipRead zip(path, job.Encrypt > 0 ? job.Password : std::string(), job.Encrypt);
        zip.ReadDirectory();
        FLastSegment = zip.NumberOfSegments();
        for (const auto& e : zip.Directory()) {
            if (e.Header.IsDir)
                FFolders.insert(e.Name.ends_with('/') ? e.Name.substr(0, e.Name.size() - 1)
                                                      : e.Name);
            else
                FFiles.emplace(e.Name, e.Header);
        }
        FExists = true;
    } catch (const EZipError&) {
        // The lists are cleared because the loop may have filled part of them before the throw;
        // FExists stays false.
        FFiles.clear();
        FFolders.clear();
        FUnknown = true;
    }
}

bool TOldArchive::PasswordFits(const TPkHeader& entry) {
    // The answer for the first encrypted entry tested is kept and used for every later entry.
    if (!FPasswordFits) {
        try {
            TEntryData data(FPath, FLastSegment, entry);
            TEncryption cipher(FJob.Password, FJob.Encrypt, 4096);
            FPasswordFits = cipher.ReadHeader(data);
        } catch (const EStreamError&) {
            FPasswordFits = false;
        }
    }
    return *FPasswordFits;
}

const TPkHeader* TOldArchive::Find(const std::string& name) {
    auto it = FFiles.find(name);
    if (it == FFiles.end())
        return nullptr;
    const TPkHeader& h = it->second;
    bool encrypted = (h.GpFlag & ZipFormat::kFlagEncrypted) != 0;
    // A plain entry in an encrypting job, or the reverse, cannot be carried over.
    if (encrypted != (FJob.Encrypt > 0))
        return nullptr;
    // Besides a matching password, the entry must use AES with the job's strength.
    if (encrypted &&
        (h.CompMethod != ZipFormat::kMethodAes || h.EncMode != FJob.Encrypt || !PasswordFits(h)))
        return nullptr;
    return &h;
}

void TOldArchive::CopyEntry(TZipWrite& zip, const std::string& name, const TPkHeader& entry) const {
    std::unique_ptr<TEntryData> data;
    try {
        data = std::make_unique<TEntryData>(FPath, FLastSegment, entry);
    } catch (const EStreamError& e) {
        // Failing to open or position the data becomes EZipError with the kind ekRead and the
        // system error text.
        throw EZipError(SafeFormat(_("Error reading from \"%s\""), {FPath}), esError | ekRead,
                        e.ErrorCode, SystemErrorText(e.ErrorCode));
    }
    TRawEntry raw;
    // The header's method, encryption fields, CRC and sizes are passed to AddRaw with the stored
    // bytes.
    raw.Method = entry.CompMethod;
    raw.Encrypted = (entry.GpFlag & ZipFormat::kFlagEncrypted) != 0;
    raw.AesVersion = entry.EncVers;
    raw.AesStrength = static_cast<uint8_t>(entry.EncMode);
    raw.AesMethod = entry.EncMeth;
    raw.Crc = entry.CRC;
    raw.CSize = entry.CSize;
    raw.USize = entry.USize;
    zip.AddRaw(name, *data, raw, CarriedOptions(entry));
}

// Only the DOS time, the attributes and the mode are carried; everything else uses the defaults of
// TZipEntryOptions.
TZipEntryOptions CarriedOptions(const TPkHeader& entry) {
    TZipEntryOptions options;
    options.DosTime = entry.TimeStamp;
    options.Attr = entry.Attr;
    options.Mode = entry.Mode;
    return options;
}

} // namespace tx
