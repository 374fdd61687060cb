// Folder watching for bench/watch.sh.
//   tx_bench_watch setup DIR       seconds to set up the watches on the tree
//   tx_bench_watch idle DIR SECS   watches the tree for SECS seconds without changes and
//                                  prints the CPU seconds used meanwhile

#include "watchdog/DirectoryWatch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    tx::TEventQueue queue;
    tx::TDirectoryWatch watch(1, queue);
    watch.SetDirectory(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    watch.Start();
    const std::chrono::duration<double> setup = std::chrono::steady_clock::now() - start;
    if (mode == "setup") {
        std::printf("%.4f\n", setup.count());
        return 0;
    }
    const double before = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(argc > 3 ? std::atoi(argv[3]) : 5));
    queue.Deliver();
    std::printf("%.4f\n", CpuSeconds() - before);
    return 0;
}
