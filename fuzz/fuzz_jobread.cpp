// Feeds arbitrary bytes as a job file to the INI store (every encoding it recognises)
// and to both job readers, then writes the store back to text. Nothing may crash or hang.
#include "engine/JobSpec.h"
#include "foundation/MemIniFile.h"
#include "fuzz/FuzzInput.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tx::fuzz::OwnPath("fuzz_jobread", ".buj");
    tx::fuzz::WriteFile(path, data, size);
    tx::TMemIniFile ini(path);
    std::remove(path.c_str());
    tx::TBackupJobSpec backup;
    tx::ReadBackupJob(ini, backup);
    tx::TRestoreJobSpec restore;
    tx::ReadRestoreJob(ini, restore);
    tx::TMemIniFile copy;
    copy.SetText(ini.GetText());
    for (const auto& section : copy.ReadSections())
        for (const auto& [key, value] : copy.ReadSectionValues(section))
            copy.ReadInt64(section, key, 0);
    return 0;
}
