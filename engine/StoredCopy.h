#pragma once
// What a stored copy records of its source, read from its header alone (a few small
// reads, cheap enough for every file of every run).

#include <cstdint>
#include <optional>
#include <string>

namespace tx {

// The size of the source file that the copy at storedPath holds: a plain copy (its
// name is the source's) its own size, a gzip copy the size in its header's size field,
// an encrypted copy its length less the encryption overhead, a single-entry zip copy its
// entry's size. None when the copy records no size or cannot be read.
std::optional<int64_t> RecordedSourceSize(const std::string& storedPath,
                                          const std::string& sourceName);

} // namespace tx
