#pragma once
// The lists the preview window shows before a whole-directory or schedule restore: a
// header line per folder ("*./" and the relative folder, with the number of file lines
// under it) followed by one line per file: " name|time|size".

#include "restore/DirectoryScan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tx {

inline constexpr const char* PreviewDirMarker = "*./";

struct TPreviewList {
    std::vector<std::string> Lines;
    std::vector<int> Objects; // per line: the file count of a header, else 0
    unsigned Files = 0;
    int64_t Size = 0;
};

std::string PreviewFileLine(const std::string& name, double time, int64_t size);

// The files a whole-directory restore of source would take, folder by folder (in the
// Include mode of security copies ordered by time, oldest first).
TPreviewList WholeDirectoryPreview(const std::string& source, const TDirScanOptions& options,
                                   bool subDirs);

// The result of a schedule scan, with a header whenever the stored file's folder changes.
TPreviewList SchedulePreview(const TFileCopyList& list, const std::string& root);

// "%u files totaling %s" (or "1 file totaling %s", "No files"); with day > 0 followed by
// " (≤ day)".
std::string PreviewHint(const TPreviewList& list, double day = 0);

} // namespace tx
