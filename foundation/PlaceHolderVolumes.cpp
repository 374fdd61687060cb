/*
 * Parses, resolves and builds the volume form ":LABEL:/rest" against the mounted volumes that a
 * VolumeSource lists. SplitVolumeForm parses the form. ResolveVolume looks the label up and
 * prompts for the medium while it is missing, and ResolvedPath wraps it for callers that want a
 * plain string. ToVolumeForm turns a mount-point path into the form, or resolves a path already in
 * it. DrivePart and VolumeLabelOf serve the log-name placeholders.
 */
#include "foundation/PlaceHolders.h"
#include "foundation/VolumePaths.h"

#include "formats/SafeFormat.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

namespace tx {

namespace Internal {

std::optional<VolumeFormParts> SplitVolumeForm(std::string_view path) {
    if (path.empty() || path[0] != ':')
        return std::nullopt;
    // Example: ":USB:/a/b" gives label "USB" and rest "a/b". ":USB" without a second colon gives
    // label "USB" and an empty rest, as does ":USB:x" with no slash after the colon.
    size_t second = path.find(':', 1);
    if (second == std::string_view::npos)
        return VolumeFormParts{std::string(path.substr(1)), {}};
    size_t slash = path.find('/', second + 1);
    std::string rest = slash == std::string_view::npos ? "" : std::string(path.substr(slash + 1));
    return VolumeFormParts{std::string(path.substr(1, second - 1)), rest};
}

std::string DrivePart(std::string_view path, const std::vector<MountedVolume>& volumes) {
    if (SplitVolumeForm(path))
        return {};
    const MountedVolume* volume = VolumeOfPath(volumes, path);
    return volume ? volume->mountPoint : std::string();
}

std::string VolumeLabelOf(std::string_view path, const std::vector<MountedVolume>& volumes) {
    if (auto parts = SplitVolumeForm(path)) {
        for (const MountedVolume& volume : volumes)
            if (SameText(volume.label, parts->label))
                return parts->label;
        return {};
    }
    const MountedVolume* volume = VolumeOfPath(volumes, path);
    return volume ? volume->label : std::string();
}

} // namespace Internal

namespace {

const MountedVolume* FindLabel(const std::vector<MountedVolume>& volumes, std::string_view label) {
    for (const MountedVolume& volume : volumes)
        if (!volume.label.empty() && SameText(volume.label, label))
            return &volume;
    return nullptr;
}

std::string Below(const std::string& mountPoint, std::string_view rest) {
    // Avoids a doubled slash on the root: ("/", "a/b") gives "/a/b", and ("/media/usb", "a/b")
    // gives "/media/usb/a/b".
    return (mountPoint == "/" ? mountPoint : mountPoint + "/") + std::string(rest);
}

} // namespace

VolumeResolution ResolveVolume(std::string& path, std::string& label, const MediumPrompt& ask,
                               const VolumeSource& volumes) {
    if (path.empty())
        return vrUnavailable;
    auto parts = Internal::SplitVolumeForm(path);
    if (!parts)
        return vrNotVolumeForm;
    for (;;) {
        // The list is read anew on each round, so a medium inserted after the prompt is found.
        std::vector<MountedVolume> mounted = volumes.Mounted();
        if (const MountedVolume* volume = FindLabel(mounted, parts->label)) {
            path = Below(volume->mountPoint, parts->rest);
            label = parts->label;
            return vrResolved;
        }
        std::string message = SafeFormat(_("Volume %s not found!\nPlease insert medium!"),
                                         {"\"" + parts->label + "\""});
        // A null prompt or a false answer ends the loop; only a true answer looks again.
        if (!ask || !ask(message))
            return vrUnavailable;
    }
}

std::string ResolvedPath(std::string_view path, const MediumPrompt& ask,
                         const VolumeSource& volumes) {
    std::string resolved(path);
    std::string label;
    // For vrNotVolumeForm the untouched copy comes back as well, so only vrResolved changes the
    // result.
    return ResolveVolume(resolved, label, ask, volumes) == vrUnavailable ? std::string(path)
                                                                         : resolved;
}

VolumeFormChange ToVolumeForm(std::string_view path, const VolumeSource& volumes) {
    if (Internal::SplitVolumeForm(path))
        return {ResolvedPath(path, nullptr, volumes), {}};
    std::vector<MountedVolume> mounted = volumes.Mounted();
    const MountedVolume* volume = VolumeOfPath(mounted, path);
    // A label with a colon could not be told apart from the rest of the path.
    if (!volume || volume->label.empty() || volume->label.find(':') != std::string::npos) {
        std::string drive = volume ? volume->mountPoint : std::string(path);
        return {std::string(path), _("No volume name available for ") + drive};
    }
    // The rest keeps its leading slash, and on the root mount the whole path is the rest. Example:
    // mount "/media/usb" and path "/media/usb/a" give ":USB:/a", "/home/x" on "/" with label ROOT
    // gives ":ROOT:/home/x", and the mount point itself gives ":USB:/".
    std::string_view rest = path.substr(volume->mountPoint == "/" ? 0 : volume->mountPoint.size());
    return {":" + volume->label + ":" + (rest.empty() ? "/" : std::string(rest)), {}};
}

} // namespace tx
