/*
 * Program entry point that hands its command line to tx::RunTxRestore and returns its result.
 */
#include "restore/windows/RestoreApp.h"

int main(int argc, char* argv[]) {
    return tx::RunTxRestore(argc, argv);
}
