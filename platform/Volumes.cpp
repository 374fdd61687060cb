/*
 * Lists mounted file systems by reading the mount table line by line. It decodes the octal escapes
 * in each field and resolves device paths to their real files. Labels come from the link folder's
 * \xHH-encoded names, mapped from each link's resolved target. Because devices and label keys are
 * resolved the same way, a volume gets its label by a map lookup. Free functions then classify
 * volumes as network or storage, collect network places, and pick the deepest mount holding a
 * path.
 */
#include "platform/Volumes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace tx {

namespace fs = std::filesystem;

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 lowers an ASCII capital, so 'A' to 'F' are accepted like 'a' to 'f'.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// udev writes "/", blanks and other unsafe bytes of a label as \xHH.
std::string DecodeLabel(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // "i + 3 < size" ensures all four bytes of \xHH exist. For example, "My\x20Disk" becomes
        // "My Disk".
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            HexDigit(name[i + 2]) >= 0 && HexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
            // The loop's own ++i then moves past the fourth byte of the escape.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

bool OctalEscapeAt(std::string_view field, size_t i) {
    // Needs a backslash and three octal digits after it. A shorter tail is copied as it is.
    if (field[i] != '\\' || field.size() - i < 4)
        return false;
    for (size_t k = 1; k <= 3; ++k)
        if (field[i + k] < '0' || field[i + k] > '7')
            return false;
    return true;
}

// The mount table writes blanks, tabs, line breaks and backslashes as \ooo (octal).
std::string DecodeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (OctalEscapeAt(field, i)) {
            // Example: "\040" gives 0*64 + 4*8 + 0 = 32, a blank, so "/mnt/my\040disk" becomes
            // "/mnt/my disk".
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    // Text made only of blanks and tabs gives an empty string.
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string ResolveDevice(const std::string& source) {
    // Sources that are not absolute paths, such as "tmpfs" or "server:/share", are returned
    // unchanged.
    if (source.empty() || source[0] != '/')
        return source;
    std::error_code error;
    // Resolves links like /dev/disk/by-uuid/... to the real device file, matching the canonical
    // keys of the label map. On failure the source is kept.
    fs::path resolved = fs::weakly_canonical(source, error);
    return error ? source : resolved.string();
}

std::string WithoutTrailingSlash(std::string path) {
    // Stops at one character, so "/" stays the root instead of becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Resolved device path -> label, from the links of the label folder.
std::map<std::string, std::string> ReadLabels(const std::string& labelDir) {
    std::map<std::string, std::string> labels;
    std::error_code error;
    for (fs::directory_iterator it(labelDir, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code resolveError;
        // Links that cannot be resolved are skipped. When two labels resolve to the same device,
        // emplace keeps whichever the iteration meets first.
        fs::path device = fs::canonical(it->path(), resolveError);
        if (!resolveError)
            labels.emplace(device.string(), Trim(DecodeLabel(it->path().filename().string())));
    }
    return labels;
}

} // namespace

VolumeSource::VolumeSource(std::string mountTable, std::string labelDir)
    : mountTable_(std::move(mountTable)), labelDir_(std::move(labelDir)) {}

std::vector<MountedVolume> VolumeSource::Mounted() const {
    // Labels are read anew on each call, together with the table, so a newly inserted medium shows
    // up with its label.
    std::map<std::string, std::string> labels = ReadLabels(labelDir_);
    std::vector<MountedVolume> volumes;
    std::ifstream table(mountTable_);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint, fsType;
        // Lines with fewer than two fields are skipped.
        if (!(fields >> source >> mountPoint))
            continue;
        fields >> fsType; // empty when the table names none
        MountedVolume volume;
        volume.device = ResolveDevice(DecodeMountField(source));
        volume.mountPoint = WithoutTrailingSlash(DecodeMountField(mountPoint));
        volume.fsType = fsType;
        if (auto label = labels.find(volume.device); label != labels.end())
            volume.label = label->second;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

bool IsNetworkVolume(const MountedVolume& volume) {
    // Matches the table's type string exactly, so a type not listed, or spelled differently, is
    // not a network type.
    static const std::set<std::string, std::less<>> kNetworkTypes = {
        "nfs",  "nfs4",       "cifs",        "smb3",        "smbfs", "ncpfs",
        "9p",   "fuse.sshfs", "davfs",       "fuse.davfs2", "afs",   "fuse.gvfsd-fuse",
        "ceph", "glusterfs",  "fuse.rclone", "fuse.s3fs"};
    return kNetworkTypes.contains(volume.fsType);
}

bool IsStorageVolume(const MountedVolume& volume) {
    if (IsNetworkVolume(volume))
        return true;
    // Only sources under /dev/ count, which drops sources such as tmpfs or proc. Loop devices and
    // squashfs images are also excluded.
    return volume.device.starts_with("/dev/") && volume.fsType != "squashfs" &&
           !volume.device.starts_with("/dev/loop");
}

std::vector<std::string> NetworkPlaces(const std::vector<MountedVolume>& volumes,
                                       const std::string& runtimeDir) {
    std::vector<std::string> places;
    // Adds only existing folders, each once, in the order first added.
    auto add = [&places](const std::string& folder) {
        std::error_code error;
        if (fs::is_directory(folder, error) &&
            std::find(places.begin(), places.end(), folder) == places.end())
            places.push_back(folder);
    };
    if (!runtimeDir.empty())
        add(WithoutTrailingSlash(runtimeDir) + "/gvfs");
    for (const MountedVolume& volume : volumes)
        if (IsNetworkVolume(volume) && volume.fsType != "fuse.gvfsd-fuse")
            add(volume.mountPoint);
    add("/media");
    add("/mnt");
    return places;
}

std::string RuntimeFolder() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute value is used; an unset, empty or relative value falls back to
    // /run/user/<uid>.
    if (dir && dir[0] == '/')
        return WithoutTrailingSlash(dir);
    return "/run/user/" + std::to_string(::getuid());
}

const VolumeSource& VolumeSource::System() {
    // Built on first use with the default table and label folder, then shared.
    static const VolumeSource source;
    return source;
}

const MountedVolume* VolumeOfPath(const std::vector<MountedVolume>& volumes,
                                  std::string_view path) {
    const MountedVolume* best = nullptr;
    for (const MountedVolume& volume : volumes) {
        std::string_view mount = volume.mountPoint;
        // "/mnt" holds "/mnt/a" and "/mnt" itself but not "/mntx". The root holds every path.
        bool holds = path.starts_with(mount) &&
                     (path.size() == mount.size() || mount == "/" || path[mount.size()] == '/');
        // The later of two equal mount points hides the earlier one.
        if (holds && (!best || mount.size() >= best->mountPoint.size()))
            best = &volume;
    }
    return best;
}

} // namespace tx
