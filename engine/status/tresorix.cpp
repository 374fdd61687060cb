/*
 * Entry for the windowed engine: sets the user's locale, then runs RunEngineWithWindow.
 */
#include "engine/status/StatusRun.h"

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    return tx::RunEngineWithWindow(argc, argv);
}
