/*
 * Program entry point that hands its command line to tx::RunWatchdog and returns its result.
 */
#include "watchdog/windows/WatchdogApp.h"

int main(int argc, char* argv[]) {
    return tx::RunWatchdog(argc, argv);
}
