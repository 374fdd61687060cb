/*
 * Copies a list of files from a backup order's source base to its destination on a thread of its
 * own, one file at a time. After each file it passes a log line to the message callback; at the
 * end it sets FFinished and calls the done callback. StoredFileOf works out each file's folder,
 * plain name and compression suffix. BackupFile copies to a randomly named temporary file with a
 * copy worker and then passes it to ReplaceWithVersions along with the order's Retain value. A
 * failed copy removes the temporary file, so a partial copy never takes the final name, and the
 * destructor joins the thread.
 */
#include "watchdog/BackupThread.h"

#include "formats/ExtFileTools/WinCopyThread.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "platform/Clock.h"
#include "platform/CodePages.h"
#include "watchdog/JobCheck.h"
#include "watchdog/VersionRotation.h"

#include <cstdio>
#include <random>
#include <unistd.h>

namespace tx {

namespace {

std::string DriveFolder(const std::string& driveId) {
    std::string folder;
    // Every '?' is dropped, e.g. "Lw?" yields the folder name "Lw".
    for (char c : driveId)
        if (c != '?')
            folder += c;
    return folder;
}

std::string ExtensionOf(const std::string& fileName) {
    const std::string ext = ExtractFileExt(fileName);
    // ExtractFileExt keeps the dot, so "a.TXT" gives "TXT" for matching against the no-compress
    // list, and a name without an extension gives an empty string.
    return ext.empty() ? ext : ext.substr(1);
}

std::string TemporaryName(const std::string& final) {
    std::random_device random;
    char tag[24];
    // Two random 32-bit values give 16 hex digits, so "x.gz" becomes for example
    // "x.gz.0000002a00000007.tmp"; the 21 characters plus terminator fit in the 24-byte buffer.
    std::snprintf(tag, sizeof tag, ".%08x%08x.tmp", random(), random());
    return final + tag;
}

uint32_t Operation(const TStoredFile& stored) {
    return stored.Suffix == ".zip" ? eoZip : stored.Suffix == ".gz" ? eoGZip : eoCopy;
}

TCopyOptions WorkerOptions(const TStoredFile& stored) {
    // Every copy overwrites and keeps attributes and time stamp; .zip adds zip packing and
    // compresses only when Deflate is set, and .gz adds compression.
    if (stored.Suffix == ".zip" && stored.Deflate)
        return {coOverwrite, coAttributes, coTimeStamp, coZipCompress, coCompress};
    if (stored.Suffix == ".zip")
        return {coOverwrite, coAttributes, coTimeStamp, coZipCompress};
    if (stored.Suffix == ".gz")
        return {coOverwrite, coAttributes, coTimeStamp, coCompress};
    return {coOverwrite, coAttributes, coTimeStamp};
}

} // namespace

TStoredFile StoredFileOf(const TBackupOrder& order, const TMatchList& noComp,
                         const std::string& name) {
    // The stored folder repeats the source file's own folder, without a drive, below the
    // destination and the drive folder, and always ends with a delimiter so Plain is a direct
    // concatenation.
    const std::string source = AddPath(order.Base, name);
    std::string folder = order.Dest;
    if (!order.Drv.empty())
        folder = AddPath(folder, DriveFolder(order.Drv));
    folder =
        IncludeTrailingPathDelimiter(AddPath(folder, PathWithoutDrive(ExtractFileDir(source))));
    TStoredFile stored{.Folder = folder, .Plain = folder + ExtractFileName(source)};
    const bool excluded = noComp.Contains(ExtensionOf(ExtractFileName(source)));
    // Compress 1 gives .gz unless the extension is in the no-compress list, in which case the file
    // is stored plain. Compress 2 always gives .zip, but an excluded extension leaves Deflate
    // false.
    if (order.Compress == 1 && !excluded)
        stored.Suffix = ".gz";
    else if (order.Compress == 2)
        stored.Suffix = ".zip";
    stored.Deflate = order.Compress != 0 && !excluded;
    return stored;
}

std::string LogSafeText(const std::string& text) {
    // Text that is not valid UTF-8 goes through a UTF-8 to UTF-16 to UTF-8 round trip before it is
    // logged.
    return IsValidUtf8(text) ? text : Utf16ToUtf8(Utf8ToUtf16(text));
}

TBackupThread::TBackupThread(TBackupOrder order, std::vector<std::string> files, TStringMsg onMsg,
                             std::function<void()> onDone)
    : FFileList(std::move(files)), FOrder(std::move(order)), FOnStringMsg(std::move(onMsg)),
      FOnDone(std::move(onDone)) {
    // The no-compress list is filled before the thread starts, because Execute reads it through
    // StoredFileOf.
    FNoCompList.SetCommaText(FOrder.NoComp);
    // The thread starts last, once every field Execute reads is set.
    FThread = std::thread([this] { Execute(); });
}

TBackupThread::~TBackupThread() {
    // Destruction blocks until every file has been handled and the done callback has returned.
    FThread.join();
}

void TBackupThread::Execute() {
    for (const std::string& name : FFileList)
        FOnStringMsg(BackupFile(name));
    FFinished = true;
    FOnDone();
}

std::string TBackupThread::BackupFile(const std::string& name) {
    const std::string source = AddPath(FOrder.Base, name);
    const TStoredFile stored = StoredFileOf(FOrder, FNoCompList, name);
    const std::string id = NumberedKey("", static_cast<size_t>(FOrder.Id), 2);
    std::string line = FormatSystemTime("%x %X") + " - " + id + ": " + LogSafeText(source) +
                       " => " + LogSafeText(FOrder.Dest);
    uint32_t code = 0;
    std::string detail;
    int renamed = 0;
    // A folder that cannot be created fails the file with a create-directory error, and no copy is
    // tried.
    if (const int rc = ForceDirectories(stored.Folder)) {
        code = esError | ekCreateDir | Operation(stored);
        detail = SystemErrorText(rc);
    } else {
        const std::string temp = TemporaryName(stored.Final());
        TWinCopyThread worker(source, temp, nullptr, WorkerOptions(stored),
                              kDefaultTransferBufSize);
        worker.Start();
        worker.WaitFor();
        code = worker.ErrorCode();
        detail = worker.SysErrorMsg();
        // A failed copy removes the temporary file and leaves any earlier stored version
        // untouched.
        if (code != 0) {
            ::unlink(temp.c_str());
        } else {
            const TReplaceResult result =
                ReplaceWithVersions(stored.Plain, stored.Suffix, temp, FOrder.Retain);
            // The count of files renamed while storing the new copy is appended as "(+n)" when it
            // is above zero.
            renamed = result.Renamed;
            if (result.Error) {
                code = esError | ekRename | Operation(stored);
                detail = SystemErrorText(result.Error);
            }
        }
    }
    if (renamed > 0)
        line += " (+" + std::to_string(renamed) + ")";
    if (code != 0)
        line += "\n  *** " + LogSafeText(TransferErrorText(code, source, detail));
    return line;
}

} // namespace tx
