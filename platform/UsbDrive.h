#pragma once
// Whether a path lies on a storage device attached through USB (a program run from a
// USB stick keeps its settings beside itself).

#include "platform/Volumes.h"

#include <string>

namespace tx {

// True when the block device mounted at the path's volume, or a device it is built on
// (a partition's disk, the members of a mapped or RAID device), sits on a USB bus.
// Any failure gives false. 'sysBlock' is the sysfs folder of block devices.
bool IsUsbDrive(const std::string& path, const VolumeSource& volumes = VolumeSource::System(),
                const std::string& sysBlock = "/sys/class/block");

} // namespace tx
