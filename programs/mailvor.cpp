/*
 * Program entry point that hands its command line to tx::RunMailvor and returns its result.
 */
#include "mailvor/windows/MailvorApp.h"

int main(int argc, char* argv[]) {
    return tx::RunMailvor(argc, argv);
}
