#pragma once
// TDecryptThread restores an encrypted copy (".enc") with the time and attributes its
// header carries; without a cipher it makes a plain copy.

#include "formats/ExtFileTools/CopyThread.h"

namespace tx {

class TDecryptThread : public TCopyThread {
public:
    TDecryptThread(std::string ASourceName, std::string ADestName, TEncryption* AEncryption,
                   size_t ABufSize = kDefaultTransferBufSize);

protected:
    uint32_t Execute() override;
};

} // namespace tx
