#pragma once
// Whether a stored file replaces an existing file at its destination.

#include <cstdint>
#include <string>

namespace tx {

enum TOverwriteMode { omAlways, omNever, omOlder };

struct TOverwriteSettings {
    TOverwriteMode Mode = omNever;
    int DeltaTime = 2;         // tolerance in seconds for "Only older"
    bool DstIgnore = false;    // also ignore a difference of one hour (summer time)
    bool ReadProtected = true; // clear the read-only attribute of a file to be replaced
};

// "Always" restores; "Never" only when dest does not exist; "Only older" also when the
// stored time (Unix seconds) is more than DeltaTime later than dest's last write time,
// and with DstIgnore not within DeltaTime of one hour later either.
bool OverwriteRule(const TOverwriteSettings& settings, const std::string& dest, int64_t storedUnix);

} // namespace tx
