// tresorix-task: the program that the scheduled tasks' timers start.
//   tresorix-task [--store FOLDER] run NAME   runs the task and records its run
//   tresorix-task [--store FOLDER] due NAME   exit 0 when the task should run now, else 1
//   tresorix-task [--store FOLDER] catchup    runs missed and start-up tasks
//   tresorix-task [--store FOLDER] list       the tasks with their runs

#include "scheduling/TaskRun.h"
#include "scheduling/TaskService.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: tresorix-task [--store FOLDER] run NAME | due NAME | catchup | list\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tx::TTaskServiceConfig config;
    if (args.size() >= 2 && args[0] == "--store") {
        config.StoreDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::string store = tx::TaskStoreDir(config);
    if (args.size() == 2 && args[0] == "run")
        return tx::RunStoredTask(store, args[1]);
    if (args.size() == 2 && args[0] == "due")
        return tx::IsTaskDue(store, args[1]) ? 0 : 1;
    if (args.size() == 1 && args[0] == "catchup") {
        tx::CatchUpTasks(store);
        return 0;
    }
    if (args.size() == 1 && args[0] == "list") {
        std::fputs(tx::ListTasks(store).c_str(), stdout);
        return 0;
    }
    return Usage();
}
