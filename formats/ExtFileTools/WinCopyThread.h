#pragma once
// TWinCopyThread: the watchdog's worker. Its options choose a single-entry zip copy
// (coZipCompress, deflated with coCompress), a gzip copy (coCompress; ".gze" with a
// cipher), an encrypted copy (a cipher alone) or a plain copy.

#include "formats/ExtFileTools/GZipThread.h"
#include "formats/ExtFileTools/ZipCopyRecords.h"

#include <initializer_list>

namespace tx {

enum TCopyOption {
    coCompress,
    coZipCompress,
    coVerify,
    coOverwrite,
    coStorage,
    coAltStreams,
    coPermissions,
    coAttributes,
    coTimeStamp,
    coCreationTime,
    coCheckTime,
    coNoCache,
    coResetArchive
};

class TCopyOptions {
public:
    TCopyOptions(std::initializer_list<TCopyOption> options = {}) {
        for (TCopyOption o : options)
            bits_ |= 1u << o;
    }
    bool Contains(TCopyOption o) const { return (bits_ >> o) & 1u; }

private:
    uint32_t bits_ = 0;
};

class TWinCopyThread : public TGZipThread {
public:
    TWinCopyThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption,
                   TCopyOptions AOptions, size_t ABufSize = kDefaultTransferBufSize);

protected:
    uint32_t Execute() override;
    // Writes the open source as the one entry of a zip archive into the destination.
    uint32_t WriteZipCopy(bool compress);

    bool FZipCompress = false;

private:
    uint32_t EncryptedCopy();
    uint32_t WriteRecord(const std::string& record);
};

} // namespace tx
