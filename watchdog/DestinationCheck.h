#pragma once
// Whether a task's destination can take copies now. A destination in volume form
// (":LABEL:/Folder") is there while a medium with that label is mounted. A plain path is
// there when it exists, or when its missing part does not begin right below a folder
// where removable media are mounted (/media, /media/<user>, /run/media/<user>, /mnt):
// a destination on an unplugged stick must not be made on the system disk instead.

#include "platform/Volumes.h"

#include <string>

namespace tx {

struct TDestinationState {
    bool Available = false;
    std::string Resolved; // the folder to copy into, with trailing "/"
    std::string Drive;    // the label, or the missing medium's folder, for the message
};

TDestinationState CheckDestination(const std::string& dest,
                                   const VolumeSource& volumes = VolumeSource::System());

} // namespace tx
