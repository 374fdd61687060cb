#pragma once
// Helpers for profile tests: files below a temporary folder and scripted prompts.

#include "mailvor/ProfilePrompts.h"
#include "tests/common/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tx::test {

// The folder of a TempDir with trailing "/", as the profile code keeps folders.
inline std::string DirOf(const TempDir& dir) {
    return dir.Path().string() + "/";
}

// Writes bytes to a file below dir, creating its folders.
inline void WriteBelow(const TempDir& dir, const std::string& relPath, const std::string& bytes) {
    std::filesystem::path file = dir.Path() / relPath;
    std::filesystem::create_directories(file.parent_path());
    WriteBytes(file.string(), bytes);
}

inline void MakeDirBelow(const TempDir& dir, const std::string& relPath) {
    std::filesystem::create_directories(dir.Path() / relPath);
}

// Scripted answers and a record of every message.
class ScriptedPrompts : public TProfilePrompts {
public:
    std::vector<std::string> Errors;
    std::vector<std::string> Infos;
    std::vector<std::string> Offered; // shown names of the last offered choice
    bool Confirm = true;
    std::string Answer; // key to choose; empty keeps the proposal
    int Choices = 0;

    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowInfo(const std::string& text) override { Infos.push_back(text); }
    bool ChooseProfile(TProfileList& list, std::string& Name) override {
        ++Choices;
        Offered.clear();
        for (int i = 0; i < list.Count(); ++i)
            Offered.push_back(list[i].Profile.ProfileName);
        if (Confirm && !Answer.empty())
            Name = Answer;
        return Confirm;
    }
};

} // namespace tx::test
