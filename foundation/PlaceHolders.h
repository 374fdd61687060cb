#pragma once
// Placeholders in folders and file names that the user enters (destinations, log names,
// option values): names in percent signs replaced when the path is used, and the volume
// form ":LABEL:/rest" that names a medium by its volume label instead of its mount point.
// Placeholder names compare without regard to case; every occurrence is replaced.

#include "foundation/FolderPlaceholders.h" // ExpandPathPlaceholders: the lists path and system
#include "platform/Volumes.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tx {

// The placeholder lists shared with the engine; a position in a list is the item index of
// the insertion dialog's list for it.
enum PlaceholderList {
    plDate,
    plTime,
    plPath,
    plSystem,
    plMailSubject,
    plExternalPrograms,
    plLogNames,
    plPortableDevices,
};

std::span<const std::string_view> Placeholders(PlaceholderList list);

// The lists date and time with today's date and the current time of CurrentClock(); when
// Counter > 0 also the cyclic placeholders %d#N%, %w#N%, %m#N% and %v#N% (the first N of
// each kind): ((X - 1) mod N) + 1 of the day of the year, ISO week, month or Counter.
std::string ExpandDatePlaceholders(std::string_view text, int counter);

// "%volume%" -> volumeName, %evar(NAME)% -> the environment variable NAME when it is not
// empty, then ExpandDatePlaceholders.
std::string ExpandDestination(std::string_view text, std::string_view volumeName, int counter);

// The list log names for a log that belongs to a backup into 'destination'.
std::string ExpandLogName(std::string_view text, std::string_view destination,
                          const VolumeSource& volumes = VolumeSource::System());

// The path cut before its first component that holds a "%"; each kept component keeps
// its "/". A path without "%" is returned as it is.
std::string StripPlaceholders(std::string_view path);

enum VolumeResolution {
    vrNotVolumeForm = 0, // the path does not begin with ":"
    vrResolved = 1,      // the path now names the folder below the label's mount point
    vrUnavailable = 2,   // an empty path, or no medium with the label is mounted
};

// Asked while a labelled medium is missing with the message to show; true means look
// again (Retry), false gives up (Cancel).
using MediumPrompt = std::function<bool(const std::string& message)>;

// Resolves the volume form ":LABEL:/rest" in place and gives the label through 'label'.
// Without 'ask' a missing medium gives vrUnavailable at once.
VolumeResolution ResolveVolume(std::string& path, std::string& label, const MediumPrompt& ask,
                               const VolumeSource& volumes = VolumeSource::System());

// The resolved form of 'path'; 'path' unchanged when its medium is unavailable.
std::string ResolvedPath(std::string_view path, const MediumPrompt& ask,
                         const VolumeSource& volumes = VolumeSource::System());

struct VolumeFormChange {
    std::string path;    // the new path; the old one when nothing changed
    std::string message; // when not empty, why nothing changed, to be shown to the user
};

// Toggles a path between the volume form and the mount-point form: a path in volume form
// that resolves gives its mounted form (one that does not resolve stays); a path on a
// labelled volume gives ":LABEL:" followed by the path below the mount point.
VolumeFormChange ToVolumeForm(std::string_view path,
                              const VolumeSource& volumes = VolumeSource::System());

} // namespace tx
