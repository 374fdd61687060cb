/*
 * Program entry point that hands its command line to tx::RunTxPlaner and returns its result.
 */
#include "scheduling/planer/windows/PlanerApp.h"

int main(int argc, char* argv[]) {
    return tx::RunTxPlaner(argc, argv);
}
