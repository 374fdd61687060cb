/*
 * Locates a profile's copy inside a backup folder and tells how that copy is stored and whether it
 * is encrypted, looking only at its prefs.js variants. It also checks the process list for running
 * programs by name.
 */
#include "mailvor/ProfileStorage.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "platform/Process.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace tx {

std::string ProfileBackupFolder(const std::string& backupFolder, const std::string& driveId,
                                const std::string& mailDir) {
    std::string driveFolder = driveId;
    // Every "?" goes, so "a?b?" becomes "ab".
    std::erase(driveFolder, '?');
    return AddPath(AddPath(backupFolder, driveFolder),
                   ExcludeTrailingPathDelimiter(PathWithoutDrive(mailDir)));
}

TStorageForm FindStorageForm(const std::string& folder) {
    const std::string prefs = AddPath(folder, "prefs.js");
    // The order decides mixed folders: a copy with both prefs.js.zip and prefs.js counts as sfZip.
    if (FileExists(prefs + ".zip"))
        return sfZip;
    if (FileExists(prefs + ".gz") || FileExists(prefs + ".gze"))
        return sfGzip;
    if (FileExists(prefs) || FileExists(prefs + ".enc"))
        return sfPlain;
    return sfNone;
}

bool IsEncryptedCopy(const std::string& folder) {
    const std::string prefs = AddPath(folder, "prefs.js");
    if (FileExists(prefs + ".gze") || FileExists(prefs + ".enc"))
        return true;
    // The first local header: signature, version needed, then the flags, whose bit 0
    // marks an encrypted entry.
    std::ifstream zip(prefs + ".zip", std::ios::binary);
    char header[8] = {};
    // A missing or short zip file fails the read, so such a copy counts as not encrypted.
    if (!zip.read(header, sizeof header) || std::string_view(header, 4) != "PK\x03\x04")
        return false;
    return (static_cast<unsigned char>(header[6]) & 1) != 0;
}

namespace {

bool AnyRunning(std::initializer_list<std::string_view> exeNames, const std::string& procDir) {
    // The process list is read once per call, and every running name is compared with each wanted
    // name, ignoring case.
    std::vector<std::string> running = RunningProgramNames(procDir);
    return std::any_of(running.begin(), running.end(), [&](const std::string& name) {
        return std::any_of(exeNames.begin(), exeNames.end(),
                           [&](std::string_view exe) { return SameText(name, exe); });
    });
}

} // namespace

bool IsProgramRunning(const std::string& exeName, const std::string& procDir) {
    return AnyRunning({exeName}, procDir);
}

bool IsThunderbirdRunning(const std::string& procDir) {
    return AnyRunning({"thunderbird", "thunderbird-bin"}, procDir);
}

} // namespace tx
