/*
 * Keeps the whole stream in a vector with one position shared by reads and writes; seeking past
 * the end is allowed.
 */
#include "formats/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tx {

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
    // After a seek past the end there is nothing to read, so 0 comes back rather than an
    // underflowed count.
    if (pos_ >= bytes_.size())
        return 0;
    const size_t n = std::min(Count, bytes_.size() - pos_);
    std::memcpy(Buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

size_t TMemoryStream::Write(const void* Buffer, size_t Count) {
    if (Count == 0)
        return 0;
    // Growing by resize fills any gap left by a seek past the end with zero bytes.
    if (bytes_.size() < pos_ + Count)
        bytes_.resize(pos_ + Count);
    std::memcpy(bytes_.data() + pos_, Buffer, Count);
    pos_ += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = 0;
    if (Origin == soCurrent)
        base = static_cast<int64_t>(pos_);
    else if (Origin == soEnd)
        base = static_cast<int64_t>(bytes_.size());
    const int64_t target = base + Offset;
    if (target < 0)
        throw std::out_of_range("Seek before the start of a memory stream");
    pos_ = static_cast<size_t>(target);
    return target;
}

void TMemoryStream::Clear() {
    bytes_.clear();
    pos_ = 0;
}

} // namespace tx
