#pragma once
// Mounted file systems and their volume labels, from the mount table and the label links
// that udev keeps in /dev/disk/by-label. A label names a medium wherever it is mounted.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

struct MountedVolume {
    std::string device;     // the mounted source, resolved when it is a device file
    std::string mountPoint; // absolute, without a trailing "/" (except the root itself)
    std::string label;      // empty when the device carries no label (network shares too)
};

class VolumeSource {
public:
    explicit VolumeSource(std::string mountTable = "/proc/self/mounts",
                          std::string labelDir = "/dev/disk/by-label");

    // The mounted volumes in mount-table order; read anew on every call, so a medium
    // inserted in the meantime is seen.
    std::vector<MountedVolume> Mounted() const;

    static const VolumeSource& System();

private:
    std::string mountTable_;
    std::string labelDir_;
};

// The volume whose mount point holds the absolute 'path' (the deepest one), or nullptr.
const MountedVolume* VolumeOfPath(const std::vector<MountedVolume>& volumes, std::string_view path);

} // namespace tx
