/*
 * Builds a profile's job file paths: the key is made fit for a file name character by character,
 * given "mv-" and the extension, and joined with the job folder.
 */
#include "mailvor/JobNames.h"

#include "formats/PathUtils.h"

#include <string_view>

namespace tx {

namespace {

constexpr std::string_view kForbidden = "\"*/:<>?\\|";

std::string JobFile(const std::string& jobDir, const std::string& profileKey,
                    const char* extension) {
    return AddPath(jobDir, "mv-" + JobFileBaseName(profileKey) + extension);
}

} // namespace

std::string JobFileBaseName(const std::string& profileKey) {
    std::string name = profileKey;
    // Bytes are compared as unsigned, so UTF-8 bytes above 127 are kept. Example: key "a:b/c"
    // becomes "a_b_c", and BuTaskName gives "mv-a_b_c.buj".
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos)
            c = '_';
    return name;
}

std::string BuTaskName(const std::string& jobDir, const std::string& profileKey) {
    return JobFile(jobDir, profileKey, ".buj");
}

std::string ReTaskName(const std::string& jobDir, const std::string& profileKey) {
    return JobFile(jobDir, profileKey, ".rsj");
}

} // namespace tx
