#pragma once
// A temporary home folder for one test: HOME points at it and the XDG folder variables
// are unset, so every known folder lies below it. The old environment comes back at the end.

#include "tests/common/TempDir.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace tx::test {

class TempHome : public TempDir {
public:
    TempHome() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            FSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        ::setenv("HOME", Path().c_str(), 1);
    }
    ~TempHome() {
        for (const auto& [name, value] : FSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // The folder below the home folder, with trailing "/".
    std::string Below(const std::string& relative) const {
        return Path().string() + "/" + relative;
    }

private:
    std::map<std::string, std::optional<std::string>> FSaved;
};

} // namespace tx::test
