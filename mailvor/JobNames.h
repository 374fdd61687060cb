#pragma once
// The job files of a profile in the job folder: "mv-", the profile key made fit for a
// file name, and ".buj" (backup) or ".rsj" (restore).

#include <string>

namespace tx {

// The key with every control character and each of " * / : < > ? \ | replaced by "_".
std::string JobFileBaseName(const std::string& profileKey);

std::string BuTaskName(const std::string& jobDir, const std::string& profileKey);
std::string ReTaskName(const std::string& jobDir, const std::string& profileKey);

} // namespace tx
