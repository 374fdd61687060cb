#pragma once
// Base of the zip archive classes: the open archive file, its segments, the entry list,
// the cipher and the hooks of the calling window.

#include "formats/AesLib.h"
#include "formats/CBFunctions.h"
#include "formats/Streams.h"
#include "formats/zip/ZipTypes.h"

#include <memory>
#include <string>

namespace tx {

constexpr int DefaultZipBufferSize = 524288;

class TZip {
public:
    // ABufSize: the buffer of the worker threads; 0 or less gives 524,288 bytes.
    TZip(const std::string& ZipName, int ABufSize);
    virtual ~TZip();
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    // Replaces the cipher; an empty password removes it.
    void InitEncryption(const std::string& Password, int AKeyMode);

    const TFileProgressEvent& OnProgress() const { return FOnProgress; }
    // Also installs the handler on the cipher.
    void SetOnProgress(TFileProgressEvent AHandler);
    void SetOnTimeout(TTimeOutEvent AHandler) { FOnTimeout = std::move(AHandler); }
    void SetOnProcessEvents(TProcessEvents AHandler) { FProcessEvents = std::move(AHandler); }

    // The last failure was a write failure or lack of space.
    bool ErrorFlag() const { return FErrorFlag; }
    bool IsEmpty() const { return FileList.empty(); }
    // The archive is a temporary file: workers then run without speed limit.
    bool IsTemp() const { return FIsTemp; }
    void SetIsTemp(bool Value) { FIsTemp = Value; }
    int64_t FilePosition() const;
    int NumberOfSegments() const { return FNumSeg; }
    int ThreadPriority() const { return FPriority; }
    void SetThreadPriority(int Value) { FPriority = Value; }
    // Folder for temporary files; an empty or missing folder keeps the system's one.
    const std::string& TempDir() const { return fZipTmpDir; }
    void SetTempDir(const std::string& Dir);
    const std::string& ZipName() const { return ZName; }

protected:
    void ProcessEvents() const;

    size_t FBufferSize;
    bool FIsTemp = false;
    bool FEncrypt = false;
    bool FEncNames = false;
    bool FErrorFlag = false;
    std::unique_ptr<TEncryption> FEncryption;
    TPKExtraEncField PkExtraCrypt;
    TFileProgressEvent FOnProgress;
    TTimeOutEvent FOnTimeout;
    TProcessEvents FProcessEvents;
    std::unique_ptr<TStream> FStream;
    int FPriority = 0;
    std::string fZipTmpDir;
    std::string FBaseDir;
    std::string ZName;
    int FNumSeg = 1;
    int FCurSeg = 1;
    TZipDirectory FileList;
};

} // namespace tx
