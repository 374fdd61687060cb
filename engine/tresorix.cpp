/*
 * Entry for the engine without windows: sets the locale, then passes the arguments after the
 * program name.
 */
#include "engine/Engine.h"

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    return tx::RunEngine(std::vector<std::string>(argv + 1, argv + argc));
}
