#pragma once
// Reads zip archives: the central directory (Zip64, split archives, AES entries and
// encrypted names) and the extraction or comparison of single entries on worker threads.
// Used from one (window) thread; failures raise EZipError carrying a transfer error code.

#include "formats/zip/TZip.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tx {

class TZipReadThread;
class TCopyStreamThread;

// One entry to be extracted into a file.
struct TZipExtractJob {
    int Index = 0;
    std::string Dest;
    // Dest is a temporary file of the caller, who renames it once the entry is reported
    // and removes it after a failure: the entry is written there as it is.
    bool IntoPart = false;
};
// Hears of one job: its position in the list, and null or what ExtractToFile would raise.
using TZipExtractDone = std::function<void(size_t Job, const EZipError* Error)>;

class TZipRead : public TZip {
public:
    // Opens the archive for reading; with a password the cipher is created. Raises
    // EZipError "Error opening "%s"" (0x4102) when the archive cannot be opened.
    TZipRead(const std::string& ZipName, const std::string& Password = {}, int AKeyMode = 0,
             int ABufSize = 0);
    ~TZipRead() override;

    // Loads the entry list; Callback and OnReadDirStatus hear of each entry.
    void ReadDirectory(const TDirStat& Callback = {});

    const TZipDirectory& Directory() const { return FileList; }
    int64_t DirectoryOffset() const { return bod; }
    void SetOnReadDirStatus(TDirStat AHandler) { FOnReadDirStatus = std::move(AHandler); }

    // The decoded name; empty out of range.
    std::string Filename(int Index) const;
    // Flag bit 0 of the entry; false out of range.
    bool IsEncrypted(int Index) const;

    // Expands an entry into a new file and sets its time stamp and attributes.
    void ExtractToFile(int Index, const std::string& DestFilename, bool ResetArchiveBit);
    void ExtractToFile(const TPkHeader& pkHeader, const std::string& DestFilename,
                       bool ResetArchiveBit);
    // Extracts the entries on two threads. Each goes into a new temporary file beside its
    // destination (or the caller's one, IntoPart), renamed over it only once its CRC or
    // authentication code has been checked and its time and attributes set; a failed entry
    // leaves no file behind and the destination as it was. Done hears of every job in the list's
    // order, on this thread. Split archives, and readers with a window to serve, go one entry at a
    // time on this thread. The progress handler may then run on two workers at once. After Cancel,
    // the jobs not yet begun are not reported.
    void ExtractFiles(const std::vector<TZipExtractJob>& Jobs, bool ResetArchiveBit,
                      const TZipExtractDone& Done);
    // Expands an unencrypted entry of an unsplit archive into sDest (rewound afterwards).
    // False for a name that is not in the list.
    bool ExtractToStream(int Index, TStream& sDest);
    bool ExtractToStream(const std::string& Filename, TStream& sDest);
    // Compares an entry with a file.
    void CompareToFile(int Index, const std::string& DestFilename);
    void CompareToFile(const TPkHeader& pkHeader, const std::string& RefFilename);

    // Asks the running worker to stop.
    void Cancel();

private:
    // Makes the worker for one entry, given the stream at the entry's data.
    using TWorkerFactory =
        std::function<std::unique_ptr<TZipReadThread>(TStream& Source, const TZipFileInfo& Info)>;

    const TPkHeader& CheckedEntry(int Index) const;
    // A second reader of the same archive, entries and cipher, for a second thread.
    std::unique_ptr<TZipRead> Twin() const;
    // The keys of the encrypted entries of Jobs[First, End) by job, derived in one batch.
    std::map<size_t, TStreamKey> KeysOf(const std::vector<TZipExtractJob>& Jobs, size_t First,
                                        size_t End);
    // ExtractToFile through a temporary file renamed to Job.Dest; null or the error.
    std::unique_ptr<EZipError> ExtractThroughTemp(const TZipExtractJob& Job, bool ResetArchiveBit);
    // Null, or what Work raised as an EZipError.
    std::unique_ptr<EZipError> Caught(const std::function<void()>& Work) const;
    // Runs the worker on the entry's data wherever it lies; 0 or the worker's code.
    uint32_t Transfer(const TPkHeader& h, const TWorkerFactory& Make, std::string& Detail);
    uint32_t ExpandAt(TStream& Segment, const TPkHeader& h, const TWorkerFactory& Make,
                      std::string& Detail);
    uint32_t ExpandSpanning(TStream& Segment, const TPkHeader& h, const TZipFileInfo& Info,
                            const TWorkerFactory& Make, std::string& Detail);
    uint32_t RunWorker(TZipReadThread& Worker, std::string& Detail);
    uint32_t CopyRange(TStream& Source, TStream& Dest, int64_t Length, std::string& Detail);
    template <typename Thread> void WaitFor(Thread& Worker);
    template <typename Thread>
    uint32_t RunThread(Thread& Worker, std::atomic<Thread*>& Running, std::string& Detail);
    [[noreturn]] void Raise(const std::string& Pattern, const std::string& Name, uint32_t Code,
                            const std::string& Detail = {}) const;
    uint32_t ReadDirectoryEntries(uint64_t Count, int FirstSegment, uint64_t Offset,
                                  const TDirStat& Callback);
    bool DecryptName(const std::string& Block, int Mode, std::string& Name);
    void ApplyEntryData(int Fd, const TPkHeader& pkHeader, const std::string& DestFilename,
                        bool ResetArchiveBit) const;

    TDirStat FOnReadDirStatus;
    int64_t bod = 0;
    std::atomic<TZipReadThread*> ZipThread{nullptr};
    std::atomic<TCopyStreamThread*> FCopyThread{nullptr};
    std::atomic<TZipRead*> FTwin{nullptr};
    std::atomic<bool> FCancelled{false};
};

// 0: a single-file zip copy; 1: another zip archive; 2: no readable archive.
struct TZipCopyInfo {
    std::string Name;  // of the first entry
    int64_t Time = 0;  // its time as Unix time
    uint16_t Attr = 0; // of the zip file
    uint64_t Count = 0;
    uint64_t CSize = 0;
    uint64_t USize = 0;
    bool Encrypted = false;
    int KeyMode = 0;
};
int ReadZipCopyInfo(const std::string& Name, TZipCopyInfo& Info);

// True when the first local header of the archive (of its first segment when it is
// split) carries flag bit 8 (encrypted names); KeyMode is that entry's AES strength,
// -1 when no header could be read.
bool ProbeEncryptedNames(const std::string& Name, int& KeyMode);

// The number of the last segment: 0 for an unsplit archive or a file without end record.
int LastSegmentNumber(const std::string& Name);

} // namespace tx
