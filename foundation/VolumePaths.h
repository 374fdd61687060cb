#pragma once
// The volume form ":LABEL:/rest" and the mount point ("drive") of a path.

#include "platform/Volumes.h"

#include <optional>
#include <string>
#include <string_view>

namespace tx::Internal {

struct VolumeFormParts {
    std::string label; // between the first two colons
    std::string rest;  // what follows the next "/"
};

// The parts of a path in volume form (it begins with ":"), else nothing.
std::optional<VolumeFormParts> SplitVolumeForm(std::string_view path);

// The mount point of the volume that holds 'path'; empty for the volume form and for
// paths on no mounted volume.
std::string DrivePart(std::string_view path, const std::vector<MountedVolume>& volumes);

// The label of the medium that 'path' lies on: for the volume form its label while such
// a medium is mounted, else the label of the volume that holds the path; empty when none.
std::string VolumeLabelOf(std::string_view path, const std::vector<MountedVolume>& volumes);

} // namespace tx::Internal
