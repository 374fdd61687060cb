#pragma once
// A stand-in for the engine: a shell script that writes its arguments, one per line, into
// "args" beside itself and exits with the number in the file "exit" beside it (0 when
// there is none).

#include "tests/common/TempDir.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tx::test {

class FakeEngine {
public:
    explicit FakeEngine(const TempDir& dir) : FDir(dir.File("engine")) {
        std::filesystem::create_directories(FDir);
        WriteBytes(Path(), "#!/bin/sh\n"
                           "here=$(dirname \"$0\")\n"
                           "printf '%s\\n' \"$@\" > \"$here/args\"\n"
                           "code=0\n"
                           "[ -f \"$here/exit\" ] && code=$(cat \"$here/exit\")\n"
                           "exit \"$code\"\n");
        ::chmod(Path().c_str(), 0755);
    }

    std::string Path() const { return FDir + "/tresorix"; }
    void ExitWith(int code) const { WriteBytes(FDir + "/exit", std::to_string(code)); }
    bool Ran() const { return std::filesystem::exists(FDir + "/args"); }
    // The arguments of the last run.
    std::vector<std::string> Arguments() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadBytes(FDir + "/args"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string FDir;
};

} // namespace tx::test
