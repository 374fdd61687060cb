#pragma once
// TWinCopyThread: the watchdog's worker. Its options choose a single-entry zip copy
// (coZipCompress, deflated with coCompress), a gzip copy (coCompress; ".gze" with a
// cipher), an encrypted copy (a cipher alone) or a plain copy.

#include "formats/ExtFileTools/GZipThread.h"
#include "formats/ExtFileTools/ZipCopyRecords.h"

#include <initializer_list>
#include <vector>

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

// Zip copies of files up to this size are put together in memory and written at once.
constexpr int64_t kZipCopyInMemory = 1 << 20;

class TWinCopyThread : public TGZipThread {
public:
    TWinCopyThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption,
                   TCopyOptions AOptions, size_t ABufSize = kDefaultTransferBufSize);

protected:
    uint32_t Execute() override;
    // Writes the open source as the one entry of a zip archive into the destination.
    uint32_t WriteZipCopy(bool compress);
    // The same into dest, from its start.
    uint32_t WriteZipCopy(bool compress, TStream& dest);

    bool FZipCompress = false;

private:
    uint32_t EncryptedCopy();
    uint32_t WriteRecord(TStream& dest, const std::string& record);
    // Writes a copy put together in memory to the destination at once.
    uint32_t WriteWhole(const std::vector<uint8_t>& copy);

    int64_t FDataStart = 0; // where the entry's data begins in the copy
};

} // namespace tx
