#pragma once
// TGUnZipThread expands a gzip copy (".gz", or ".gze" with a cipher) into the file it
// stands for, with the time stored in the header.

#include "formats/ExtFileTools/CopyThread.h"
#include "formats/ExtFileTools/GZipFormat.h"

namespace tx {

class TGUnZipThread : public TCopyThread {
public:
    // The cipher is lent, not owned; without one an encrypted copy fails to decrypt.
    TGUnZipThread(std::string ASourceName, std::string ADestName,
                  TEncryption* AEncryption = nullptr, size_t ABufSize = kDefaultTransferBufSize);

protected:
    uint32_t Execute() override;

private:
    uint32_t ExpandPlain(const TGzHeaderInfo& info, int64_t dataLength);
    uint32_t ExpandEncrypted(const TGzHeaderInfo& info, int64_t fileSize, int64_t dataLength);
};

} // namespace tx
