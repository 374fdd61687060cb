/*
 * Decides whether a path lies on a USB device. It finds the mounted volume holding the path and
 * takes the device name of a /dev source. It then checks whether that device's canonical sysfs
 * path runs through a "/usb" segment. If not, it recurses through the device's "slaves" folder to
 * the devices it is built on.
 */
#include "platform/UsbDrive.h"

#include <filesystem>
#include <system_error>

namespace tx {

namespace fs = std::filesystem;

namespace {

// A device whose sysfs path runs through a USB controller, or one built on such a device.
bool BlockDeviceOnUsb(const fs::path& sysBlock, const std::string& name, int depth) {
    std::error_code error;
    fs::path device = fs::canonical(sysBlock / name, error);
    // The depth check stops recursion after nine levels of slaves. A device that cannot be
    // resolved gives false.
    if (error || depth > 8)
        return false;
    if (device.string().find("/usb") != std::string::npos)
        return true;
    // A missing slaves folder sets the error, so the loop does not run.
    for (fs::directory_iterator it(device / "slaves", error), end; !error && it != end;
         it.increment(error))
        if (BlockDeviceOnUsb(sysBlock, it->path().filename().string(), depth + 1))
            return true;
    return false;
}

} // namespace

bool IsUsbDrive(const std::string& path, const VolumeSource& volumes, const std::string& sysBlock) {
    if (path.empty() || path[0] != '/')
        return false;
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    std::vector<MountedVolume> mounted = volumes.Mounted();
    // When the path cannot be resolved, the raw path is matched against the mount points instead.
    const MountedVolume* volume = VolumeOfPath(mounted, error ? path : resolved.string());
    if (volume == nullptr || !volume->device.starts_with("/dev/"))
        return false;
    std::string name = fs::path(volume->device).filename().string();
    return !name.empty() && BlockDeviceOnUsb(sysBlock, name, 0);
}

} // namespace tx
