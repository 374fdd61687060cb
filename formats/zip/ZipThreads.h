#pragma once
// Workers that move the bytes of zip entries: TUnZipThread expands a single-file zip
// copy into the file it stands for, TZipReadThread expands one entry of an archive into
// a file or stream, TZipCompareThread expands one entry and compares it with a file.
// They follow the caller protocol of TCopyThread: construct, Start, poll Done, read
// ErrorCode and SysErrorMsg, free.

#include "formats/ExtFileTools/CopyThread.h"
#include "formats/zip/ZipTypes.h"

#include <memory>
#include <string>

namespace tx {

class TUnZipThread : public TCopyThread {
public:
    // AEncryption may be null; it is lent and shares the worker's pause event.
    TUnZipThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption,
                 size_t ABufSize = kDefaultTransferBufSize);

protected:
    uint32_t Execute() override;
    // Expands the entry described by Info from the position of Source into Dest.
    uint32_t ExpandEntry(TStream& Source, TStream* Dest, const TZipFileInfo& Info);

    bool FSpeedLimit = true;
};

class TZipReadThread : public TUnZipThread {
public:
    // Into a file that the worker creates.
    TZipReadThread(TStream& ZStream, std::string AFileName, TEncryption* AEncryption,
                   const TZipFileInfo& AZipInfo, bool ASpeedLimit, size_t ABufSize,
                   TFileProgressEvent AOnProgress);
    // Into an open stream.
    TZipReadThread(TStream& ZStream, TStream* ADest, TEncryption* AEncryption,
                   const TZipFileInfo& AZipInfo, bool ASpeedLimit, size_t ABufSize,
                   TFileProgressEvent AOnProgress);
    // Into an open stream, without cipher; the worker reads the local header itself.
    TZipReadThread(TStream& ZStream, TStream* ADest, bool ASpeedLimit, size_t ABufSize,
                   TFileProgressEvent AOnProgress);

protected:
    uint32_t Execute() override;
    // The header, read first when RdLocalHeader; 0 or an error code.
    uint32_t PrepareHeader();

    TStream& FZStream;
    TStream* FDestStream = nullptr;
    TZipFileInfo FZipInfo;
    bool RdLocalHeader = false;
};

class TZipCompareThread : public TZipReadThread {
public:
    using TZipReadThread::TZipReadThread;

protected:
    uint32_t Execute() override;
};

} // namespace tx
