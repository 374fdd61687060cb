#pragma once
// TGUnZipThread expands a gzip copy (".gz", or ".gze" with a cipher) into the file it
// stands for, with the time stored in the header. A gzip file of other programs may hold
// several members one after the other (as "cat a.gz b.gz" makes them): all are expanded.

#include "formats/ExtFileTools/CopyThread.h"
#include "formats/ExtFileTools/GZipFormat.h"

namespace tx {

class TWorkerOutput;

class TGUnZipThread : public TCopyThread {
public:
    // The cipher is lent, not owned; without one an encrypted copy fails to decrypt.
    TGUnZipThread(std::string ASourceName, std::string ADestName,
                  TEncryption* AEncryption = nullptr, size_t ABufSize = kDefaultTransferBufSize);

protected:
    uint32_t Execute() override;

private:
    uint32_t ExpandPlain(const TGzHeaderInfo& info, int64_t dataLength);
    // Every member from the file's start, each checked by its own CRC-32 and size; zero
    // bytes may pad the file after the last one.
    uint32_t ExpandMembers(const TGzHeaderInfo& info);
    // The member whose data starts at the source's position, into output; 'position' is
    // then the first byte after its trailer.
    uint32_t ExpandMember(int64_t& position, TWorkerOutput& output);
    bool OnlyZerosFrom(int64_t position);
    uint32_t ExpandEncrypted(const TGzHeaderInfo& info, int64_t fileSize, int64_t dataLength);
};

} // namespace tx
