/*
 * Builds preview lists by appending one header line per folder and one line per file to a
 * TPreviewList, keeping Lines and Objects the same length so that Objects[i] describes Lines[i].
 * Each header's index is remembered before its files are added, so that AddFile can raise that
 * header's count as well as the Files and Size totals. WholeDirectoryPreview walks the folders
 * itself, recursively. SchedulePreview groups an already scanned list by source folder.
 * PreviewHint turns the totals into one summary sentence.
 */
#include "restore/PreviewList.h"

#include "formats/FileTimes.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/ByteSizeText.h"

#include <algorithm>
#include <ctime>
#include <numeric>

namespace tx {
namespace {

// The day number is turned into a file time and then into Unix seconds before it is formatted in
// local time.
std::string FormatLocal(double value, const char* format) {
    time_t t = static_cast<time_t>(FileTimeToUnix(LocalDateTimeToFileTime(value)));
    struct tm local {};
    localtime_r(&t, &local);
    char buf[64];
    strftime(buf, sizeof buf, format, &local);
    return buf;
}

void AddHeader(TPreviewList& list, const std::string& relative) {
    // The header's Objects entry starts at 0; each later AddFile under it raises it by one.
    list.Lines.push_back(PreviewDirMarker + relative);
    list.Objects.push_back(0);
}

void AddFile(TPreviewList& list, size_t header, const std::string& name, double time,
             int64_t size) {
    list.Lines.push_back(PreviewFileLine(name, time, size));
    list.Objects.push_back(0);
    // header is the header's index in Lines, so this counts the file under its own folder.
    ++list.Objects[header];
    ++list.Files;
    list.Size += size;
}

void PreviewFolder(TPreviewList& list, const std::string& dir, const std::string& relative,
                   const TDirScanOptions& options, bool subDirs) {
    std::vector<TFolderEntry> entries;
    // A folder that cannot be listed adds nothing, not even its header line.
    if (ListFolder(dir, entries) != 0)
        return;
    TFileCopyList files;
    CollectFolderFiles(dir, entries, options, files);
    // order holds 0..n-1. Only the Include mode sorts it, and the sort is stable, so files with
    // equal times keep their collection order.
    std::vector<size_t> order(files.Count());
    std::iota(order.begin(), order.end(), 0);
    if (options.BakMode == bmInclude)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return files.Info(a).FTimeStamp < files.Info(b).FTimeStamp;
        });
    // This is read before AddHeader pushes the line, so it is the header's own index.
    size_t header = list.Lines.size();
    AddHeader(list, relative);
    for (size_t i : order)
        AddFile(list, header, files.Key(i), files.Info(i).FTimeStamp, files.Info(i).FSize);
    // Subfolders come after all of the parent's file lines, and each gets its own header with the
    // relative path extended by its name.
    if (subDirs)
        for (const std::string& sub : RealSubFolders(entries))
            PreviewFolder(list, AddPath(dir, sub), AddPath(relative, sub), options, subDirs);
}

} // namespace

std::string PreviewFileLine(const std::string& name, double time, int64_t size) {
    return " " + name + "|" + FormatLocal(time, "%x %H:%M") + "|" + ByteSizeText(size);
}

TPreviewList WholeDirectoryPreview(const std::string& source, const TDirScanOptions& options,
                                   bool subDirs) {
    TPreviewList list;
    PreviewFolder(list, source, "", options, subDirs);
    return list;
}

TPreviewList SchedulePreview(const TFileCopyList& list, const std::string& root) {
    TPreviewList preview;
    std::string folder;
    size_t header = 0;
    for (size_t i = 0; i < list.Count(); ++i) {
        const TFileCopyInfo& info = list.Info(i);
        std::string dir = ExtractFileDir(info.Source);
        // i == 0 forces a header for the first entry. Only a change from the previous entry starts
        // a new header, so sources in folders a, a, b, a give the headers a, b, a.
        if (i == 0 || dir != folder) {
            folder = dir;
            header = preview.Lines.size();
            AddHeader(preview, MakeRelativePath(root, dir));
        }
        AddFile(preview, header, ExtractFileName(list.Key(i)), info.FTimeStamp, info.FSize);
    }
    return preview;
}

std::string PreviewHint(const TPreviewList& list, double day) {
    std::string size = ByteSizeText(list.Size);
    std::string hint = list.Files == 0 ? _("No files")
                       : list.Files == 1
                           ? SafeFormat(_("1 file totaling %s"), {size})
                           : SafeFormat(_("%u files totaling %s"), {list.Files, size});
    // The date suffix is added only for a positive day number.
    if (day > 0)
        hint += " (\u2264 " + FormatLocal(day, "%x") + ")";
    return hint;
}

} // namespace tx
