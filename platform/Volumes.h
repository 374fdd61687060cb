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
    std::string fsType;     // the file system's type as the mount table names it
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

// A volume that holds the user's files: a block device (a disk, a partition, a stick) or a
// network share; not the kernel's own file systems, memory file systems or snap images.
bool IsStorageVolume(const MountedVolume& volume);

// A volume of a network file system (NFS, SMB/CIFS, SSHFS, WebDAV, the desktop's gvfs).
bool IsNetworkVolume(const MountedVolume& volume);

// Where the network places of the user are found, each an existing folder without
// trailing "/": the desktop's gvfs folder below 'runtimeDir' (/run/user/<uid>), the mount
// points of network volumes, then /media and /mnt.
std::vector<std::string> NetworkPlaces(const std::vector<MountedVolume>& volumes,
                                       const std::string& runtimeDir);

// The user's runtime folder: $XDG_RUNTIME_DIR, else /run/user/<uid>.
std::string RuntimeFolder();

// The volume whose mount point holds the absolute 'path' (the deepest one), or nullptr.
const MountedVolume* VolumeOfPath(const std::vector<MountedVolume>& volumes, std::string_view path);

} // namespace tx
