#pragma once
// The identity of the running program, written as "Program" and "Version" into every
// settings file and job file.

#include <string>

namespace tx {

struct TFileVersionInfo {
    std::string Company;
    std::string Description;
    std::string Version;      // the version of the build ("6.0.0")
    std::string InternalName; // the program's display name, its built-in name
    std::string Copyright;
    std::string Comments;
};

// The identity of the program named at start-up (InitProgram).
TFileVersionInfo GetFileVersionInfo();

// "Version" and the version cut to its first three parts: "Version 4.7.5" of "4.7.5.0".
std::string VersionText(const std::string& version);

} // namespace tx
