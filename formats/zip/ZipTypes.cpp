/*
 * Copies an entry with a new offset, flagging Zip64 when the offset or either size needs more than
 * 32 bits.
 */
#include "formats/zip/ZipTypes.h"

namespace tx {

void TPkHeader::Assign(const TPkHeader& APkHeader, uint64_t Ofs) {
    *this = APkHeader;
    Offset = Ofs;
    Zip64 = (Offset >> 32) != 0 || (CSize >> 32) != 0 || (USize >> 32) != 0;
}

} // namespace tx
