#pragma once
// What a folder watcher looks at and what it reports.

#include <cstdint>
#include <initializer_list>

namespace tx {

// What counts as a change.
enum TWatchOption {
    woFileName,
    woDirName,
    woAttributes,
    woSize,
    woLastWrite,
    woLastAccess,
    woCreation,
    woSecurity
};

// The kind of change reported.
enum TWatchAction { waAdded, waRemoved, waModified, waRenamedOld, waRenamedNew };

// A small set of enumeration values as bits.
template <typename E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items) {
        for (E e : items)
            bits_ |= 1u << e;
    }
    static constexpr TEnumSet FromBits(uint32_t bits) {
        TEnumSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Contains(E e) const { return (bits_ >> e) & 1u; }
    constexpr uint32_t Bits() const { return bits_; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    uint32_t bits_ = 0;
};

using TWatchOptions = TEnumSet<TWatchOption>;
using TWatchActions = TEnumSet<TWatchAction>;

inline constexpr TWatchOptions kAllWatchOptions = TWatchOptions::FromBits(0xFF);
inline constexpr TWatchActions kAllWatchActions = TWatchActions::FromBits(0x1F);

// The error code of a lost list of changes (the watcher's queue overflowed).
inline constexpr int kErrNotifyEnumDir = 1022;

} // namespace tx
