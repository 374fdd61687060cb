#include "mailvor/MailvorOptions.h"

#include "foundation/CommandLineOptions.h"

namespace tx {

TMailvorOptions ParseMailvorOptions(const std::vector<std::string>& arguments) {
    TMailvorOptions options;
    bool profileGiven = false;
    for (const std::string& argument : arguments) {
        std::optional<std::string_view> option = OptionText(argument);
        std::string value;
        if (!option) {
            if (!profileGiven)
                options.MailProfile = argument;
            profileGiven = true;
        } else if (MatchValue(*option, "ini", value)) {
            options.Settings.Ini = value;
        } else if (MatchValue(*option, "taskdir", value)) {
            options.Settings.TaskDir = value;
        } else if (MatchSwitch(*option, "dark")) {
            options.Dark = true;
        }
    }
    return options;
}

} // namespace tx
