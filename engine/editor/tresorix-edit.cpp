/*
 * Command-line entry that requires a job argument and passes it to the job editor; without one it
 * prints usage and returns exJobNotFound.
 */
#include "engine/Engine.h"
#include "engine/editor/JobEditor.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        std::fprintf(stderr, "usage: tresorix-edit JOB\n");
        return tx::exJobNotFound;
    }
    return tx::RunJobEditor(argc, argv, argv[1]);
}
