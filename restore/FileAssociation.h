#pragma once
// Registering the restore program for the suite's backup files (".gz", ".gze", ".enc") for
// the current user: the suite's MIME types and the program's launcher in the user's data
// folder, and the program as the default application of those types.

#include <functional>
#include <string>
#include <vector>

namespace tx {

struct TAssociationFiles {
    std::string MimeXml; // the shared-mime-info package of the suite's types
    std::string Desktop; // the program's launcher; its "Exec=" line gets Program
    std::string Program; // the running program's path
};

// The MIME types the restore program opens by default.
std::vector<std::string> RestoreMimeTypes();

// Runs a command line and returns its exit code (tests give their own).
using TCommandRunner = std::function<int(const std::vector<std::string>& arguments)>;
TCommandRunner DefaultCommandRunner();

// Both return an empty text or the user's message of what failed.
std::string RegisterAssociation(const TAssociationFiles& files,
                                const TCommandRunner& run = DefaultCommandRunner());
// Removes the program's launcher, the suite's types and every default application the
// user set for these types, whichever program it named.
std::string RemoveAssociation(const TCommandRunner& run = DefaultCommandRunner());

} // namespace tx
