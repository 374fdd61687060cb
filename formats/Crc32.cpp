/*
 * Computes CRC-32 through ISA-L, libdeflate or zlib, whichever the build chose, and combines two
 * CRCs through zlib.
 */
#include "formats/Crc32.h"

#include <zlib.h>

#if defined(TX_HAVE_ISAL)
#include <isa-l/crc.h>
#elif defined(TX_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace tx {

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    // Empty data leaves the CRC as it is, without calling the library.
    if (size == 0)
        return crc;
#if defined(TX_HAVE_ISAL)
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
#elif defined(TX_HAVE_LIBDEFLATE)
    return libdeflate_crc32(crc, data, size);
#else
    const auto* p = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (size > 0) {
        // zlib's crc32 takes a uInt length, so the data is fed in pieces of at most 1 GiB.
        auto n = static_cast<uInt>(size > (1u << 30) ? (1u << 30) : size);
        value = ::crc32(value, p, n);
        p += n;
        size -= n;
    }
    return static_cast<uint32_t>(value);
#endif
}

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t sizeB) {
    return static_cast<uint32_t>(::crc32_combine(crcA, crcB, static_cast<z_off_t>(sizeB)));
}

} // namespace tx
