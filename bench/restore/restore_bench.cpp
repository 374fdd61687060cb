// Restores the newest version of every file of a schedule folder (files from schedule,
// overwrite always) the way the restore program does, without asking. Used by
// bench/restore.sh.
//   tx_bench_restore SCHEDULE_ROOT TARGET

#include "restore/FolderListing.h"
#include "restore/RestorePrompts.h"
#include "restore/run/RestoreRun.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

namespace {

class QuietPrompts : public tx::RestorePrompts {
public:
    tx::TPasswordAnswer AskPassword(const std::string&, const std::string&, bool,
                                    std::string&) override {
        return tx::paCancel;
    }
    bool AskYesNo(const std::string&) override { return true; }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowInformation(const std::string&) override {}
    void ShowErrorDetails(const std::string&, const std::string& text,
                          const std::vector<std::string>&) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCHEDULE_ROOT TARGET\n", argv[0]);
        return 2;
    }
    try {
        QuietPrompts prompts;
        tx::TRestoreRun run(prompts, "bench", "bench");
        run.Options.Overwrite.Mode = tx::omAlways;
        run.Options.Schedule.RestDay = tx::UnixToLocalDateTime(time(nullptr));
        run.RunSchedule(argv[1], argv[2]);
        return run.ErrorCount() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
