/*
 * Decides whether a task's destination can take copies now. The destination is first resolved,
 * which turns a volume form into a mounted path; when that fails, the label, or the text as given,
 * is returned for the message. For a resolved path, the loop climbs from the path to its nearest
 * existing ancestor. A missing part counts as unavailable only when that ancestor is a media
 * folder.
 */
#include "watchdog/DestinationCheck.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/VolumePaths.h"

namespace tx {

namespace {

// True for the media roots themselves and for any folder directly below /media or /run/media, such
// as "/media/alice".
bool IsMediaFolder(const std::string& folder) {
    const std::string parent = ExcludeTrailingPathDelimiter(ParentDirectory(folder));
    return folder == "/media" || folder == "/mnt" || folder == "/run/media" || parent == "/media" ||
           parent == "/run/media";
}

} // namespace

TDestinationState CheckDestination(const std::string& dest, const VolumeSource& volumes) {
    TDestinationState state;
    std::string path = dest;
    std::string label;
    const VolumeResolution resolution = ResolveVolume(path, label, nullptr, volumes);
    if (resolution == vrUnavailable || path.empty()) {
        const auto form = Internal::SplitVolumeForm(dest);
        state.Drive = form ? form->label : dest;
        return state;
    }
    state.Resolved = IncludeTrailingPathDelimiter(path);
    std::string missing = ExcludeTrailingPathDelimiter(state.Resolved);
    std::string existing = missing;
    // Example: for "/media/alice/STICK/Backup" with only "/media/alice" present, the loop ends
    // with existing "/media/alice" and missing "/media/alice/STICK". The "/" stop keeps the loop
    // from running forever.
    while (!existing.empty() && existing != "/" && !DirectoryExists(existing)) {
        missing = existing;
        existing = ExcludeTrailingPathDelimiter(ParentDirectory(existing));
    }
    // Continuing the example, the parent of "/media/alice" is "/media", so the destination is
    // unavailable and Drive names "/media/alice/STICK".
    state.Available = existing == missing || !IsMediaFolder(existing);
    if (!state.Available)
        state.Drive = label.empty() ? missing : label;
    return state;
}

} // namespace tx
