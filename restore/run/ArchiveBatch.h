#pragma once
// The state of a restore from a zip archive, and the entries of one batch of it: entries extracted
// together on two threads, each into its own temporary file, then logged, renamed and counted one
// after another in the archive's order as if each had been restored alone.

#include "restore/run/PartFile.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tx {

class TZipRead;

namespace Internal {

// An entry as the run names it: shown in the log, restored to target + Relative, its
// errors under Head; Index is its place in the directory (-1 when not found). A folder
// of the list is made, in its place, without a word.
struct TArchiveItem {
    std::string Shown, Relative, Head;
    int Index = -1;
    bool Folder = false;
};

struct TArchiveRun {
    TZipRead* Zip = nullptr;
    std::vector<TArchiveItem> Items; // of the archive, in order
    bool Numbered = true;            // the counter names the number of items
    unsigned Restored = 0;
    std::set<std::string> Taken; // two entries never restore to one name unnoticed
    std::string Proven;          // the password that has decrypted an entry of the archive

    unsigned Total() const { return static_cast<unsigned>(Items.size()); }
};

struct TBatchEntry {
    const TArchiveItem* Item = nullptr;
    std::string Dest;
    // The lines, errors and error count of the entry's checks, kept for its turn.
    std::vector<std::string> Log, Errors;
    unsigned ErrorCount = 0;
    std::unique_ptr<TPartFile> Part; // set when the entry is to be extracted
    bool Reported = true;            // false while its extraction is awaited
    uint32_t Code = 0;
    std::string Detail;
};

} // namespace Internal
} // namespace tx
