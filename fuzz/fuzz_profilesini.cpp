// Feeds arbitrary bytes as Thunderbird's profiles.ini (and as its installs.ini) to the
// mail program's profile reader. Nothing may crash or hang.
#include "fuzz/FuzzInput.h"
#include "mailvor/ThunderbirdProfiles.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = tx::fuzz::OwnPath("fuzz_profilesini", "/");
    std::filesystem::create_directories(dir);
    tx::fuzz::WriteFile(dir + "profiles.ini", data, size);
    tx::fuzz::WriteFile(dir + "installs.ini", data, size);
    tx::TThunderbirdProfiles profiles(dir);
    profiles.ScanProfiles();
    profiles.ReadProfilesIni(tx::ieAnsi);
    return 0;
}
