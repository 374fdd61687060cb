#pragma once
// CRC-32 as gzip and zip use it (the reflected IEEE polynomial, zlib's crc32 values), through
// the fastest implementation the build found.

#include <cstddef>
#include <cstdint>

namespace tx {

// Continues 'crc' (0 to start) over data.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);
// The CRC of A followed by B from the CRCs of both and the size of B.
uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t sizeB);

} // namespace tx
