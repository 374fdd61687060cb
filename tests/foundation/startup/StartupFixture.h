/*
 * Creates prog/bin and work inside a temporary home, makes work the current folder for each test,
 * and restores the previous current folder in TearDown.
 */
#pragma once
// A program folder and a current folder inside a temporary home, for start-up tests.

#include "tests/common/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tx::test {

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(FHome.Below("prog/bin"));
        std::filesystem::create_directories(FHome.Below("work"));
        FOldCwd = std::filesystem::current_path();
        std::filesystem::current_path(FHome.Below("work"));
    }
    void TearDown() override { std::filesystem::current_path(FOldCwd); }

    std::string Home() const { return FHome.Path().string() + "/"; }
    std::string ProgramDir() const { return Home() + "prog/bin/"; }
    std::string Cwd() const { return Home() + "work/"; }
    // This is only a path built from the home: SetUp does not create it, so tests that need it
    // create it themselves.
    std::string AppData() const { return Home() + ".config/Tresorix6/"; }

    TempHome FHome;
    std::filesystem::path FOldCwd;
};

} // namespace tx::test
