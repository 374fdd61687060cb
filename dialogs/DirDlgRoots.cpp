/*
 * Builds the top folders for each of the dialog's four roots from known folders, the home folder
 * and the mounted volumes. Only entries that name an existing folder are kept. It also tells
 * whether a path lies on a network place. Volumes are asked for anew on each call.
 */
#include "dialogs/DirDlgRoots.h"

#include "dialogs/DialogTypes.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"
#include "platform/Volumes.h"

#include <QFileInfo>

namespace tx {

namespace {

using TIcon = QAbstractFileIconProvider::IconType;

void AddExisting(std::vector<TTopFolder>& tops, const QString& caption, const std::string& path,
                 TIcon icon) {
    // An empty path, or one that is not a folder, is left out, so a root can end up with fewer
    // tops or none.
    if (!path.empty() && QFileInfo(QString::fromStdString(path)).isDir())
        tops.push_back({caption, path, icon});
}

QString VolumeCaption(const MountedVolume& volume) {
    const QString mount = QString::fromStdString(volume.mountPoint);
    // A volume labelled "Data" mounted at "/mnt/d" shows as "Data (/mnt/d)"; without a label, only
    // the mount point shows.
    return volume.label.empty() ? mount : QStr(volume.label) + " (" + mount + ")";
}

std::vector<TTopFolder> ComputerFolders() {
    std::vector<TTopFolder> tops;
    AddExisting(tops, QStr(_("File system")), "/", TIcon::Computer);
    AddExisting(tops, QStr(_("Home folder")), HomeFolder(), TIcon::Folder);
    for (const MountedVolume& volume : VolumeSource::System().Mounted())
        if (IsStorageVolume(volume) && volume.mountPoint != "/" && !IsNetworkVolume(volume))
            AddExisting(tops, VolumeCaption(volume), volume.mountPoint, TIcon::Drive);
    return tops;
}

std::vector<TTopFolder> NetworkFolders() {
    std::vector<TTopFolder> tops;
    for (const std::string& place :
         NetworkPlaces(VolumeSource::System().Mounted(), RuntimeFolder()))
        AddExisting(tops, QString::fromStdString(place), place, TIcon::Network);
    return tops;
}

} // namespace

std::vector<TTopFolder> TopFoldersOf(TRootFolder root) {
    std::vector<TTopFolder> tops;
    switch (root) {
    case rfDesktop:
        AddExisting(tops, QStr(_("Desktop")), KnownFolder(kfDesktop), TIcon::Desktop);
        AddExisting(tops, QStr(_("Home folder")), HomeFolder(), TIcon::Folder);
        return tops;
    case rfPersonal:
        AddExisting(tops, QStr(_("Documents")), KnownFolder(kfDocuments), TIcon::Folder);
        return tops;
    case rfMyComputer:
        return ComputerFolders();
    case rfNetwork:
        return NetworkFolders();
    }
    // Reached only for a value outside the enum; it gives no tops.
    return tops;
}

bool IsNetworkPath(const std::string& path) {
    const std::vector<MountedVolume> volumes = VolumeSource::System().Mounted();
    const std::string gvfs = RuntimeFolder() + "/gvfs";
    // Requiring "/" after the prefix keeps a sibling such as "gvfs2" from counting as inside.
    if (path == gvfs || path.starts_with(gvfs + "/"))
        return true;
    const MountedVolume* volume = VolumeOfPath(volumes, path);
    // A path that lies on no known volume is not a network path.
    return volume && IsNetworkVolume(*volume);
}

} // namespace tx
