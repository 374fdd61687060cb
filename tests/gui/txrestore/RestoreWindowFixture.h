#pragma once
// Backups written by the real engine and scripted answers for the restore window's
// dialogs, with a record of what each dialog said.

#include "dialogs/DialogHook.h"
#include "formats/PasswordText.h"
#include "foundation/IniFileUtils.h"
#include "tests/formats/PeerTools.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>

namespace tx::test {

namespace fs = std::filesystem;

inline void WriteFile(const std::string& path, const std::string& data, time_t mtime) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Bytes that do not compress.
inline std::string NoiseBytes(size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = static_cast<char>(rng());
    return data;
}

// Text that compresses, different for every seed.
inline std::string Text(size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < bytes)
        text += "line " + std::to_string(rng() % 1000) + " of the report\n";
    text.resize(bytes);
    return text;
}

// The user's files of the window tests: text that compresses, in two levels of folders.
inline void WriteSampleTree(const std::string& src) {
    WriteFile(src + "/a.txt", Text(5000, 1), 1700000000);
    WriteFile(src + "/b.doc", Text(70000, 2), 1700000100);
    WriteFile(src + "/sub/c.txt", Text(300, 3), 1700000200);
    WriteFile(src + "/sub/deeper/d.txt", Text(12345, 4), 1700000300);
}

// Runs the engine on a backup job of one source folder. storage: "gzip", "zip" (one
// archive) or "plain"; a password encrypts (AES-256); split > 0 splits the archive.
inline int EngineBackup(const std::string& jobDir, const std::string& source,
                        const std::string& dest, const std::string& storage,
                        const std::string& password = {}, int64_t split = 0) {
    fs::create_directories(jobDir);
    const std::string job = jobDir + "/rt.buj";
    {
        auto ini = TUnicodeIniFile::CreateForWrite(job, true);
        ini.WriteProgramInfo("Program", "Tresorix");
        ini.WriteString("Global", "Destination", dest);
        ini.WriteString("Global", "DriveId", "");
        ini.WriteInteger("Global", "DestMode", 0);
        ini.WriteBool("Global", "Compress", storage != "plain");
        ini.WriteBool("Global", "CompressAsZip", storage == "zip");
        ini.WriteInteger("Global", "ZipArchive", storage == "zip" ? 1 : 0);
        ini.WriteString("Global", "ZipName", "backup.zip");
        ini.WriteInt64("Global", "ZipSplitSize", split);
        ini.WriteString("Global", "NoCompTypes", "#");
        ini.WriteInteger("Global", "Encrypt", password.empty() ? 0 : 3);
        ini.WriteBool("Global", "FixPassword", !password.empty());
        if (!password.empty())
            ini.WriteString("Global", "Password", EncryptPasswordText(BuildTextKey(), password));
        ini.WriteInteger("Global", "LogFile", 0);
        ini.WriteBool("Global", "EmptyDirs", true);
        ini.WriteInteger("Global", "DirCount", 1);
        ini.WriteString("Dir000", "Enabled", "1");
        ini.WriteString("Dir000", "Source", source);
        ini.WriteString("Dir000", "BackupMode", "1");
        ini.UpdateFile();
    }
    std::string out;
    return Shell(Quote(std::string(TX_BIN_DIR) + "/tresorix") + " " + Quote(job) + " 2>&1", &out);
}

// The folder of the first stored file below root whose name starts with prefix.
inline std::string StoredFolder(const std::string& root, const std::string& prefix) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix))
            return entry.path().parent_path().string();
    return {};
}

// True when both trees hold the same files with the same bytes.
inline bool SameTree(const std::string& a, const std::string& b) {
    std::string out;
    return Shell("diff -r " + Quote(a) + " " + Quote(b) + " 2>&1", &out) == 0;
}

struct TSeen {
    QStringList Texts; // the texts of the dialogs in the order they came
};

inline QString DialogText(QDialog& dialog) {
    for (const char* name : {"stInfo", "lblPrompt", "laInfo"})
        if (auto* label = dialog.findChild<QLabel*>(name))
            return label->text();
    return dialog.windowTitle();
}

// Records the next dialog and clicks its button captioned text ("Yes", "OK", ...) or
// named so; a password dialog gets password typed first.
inline void Answer(TSeen& seen, const QString& button, const QString& password = {}) {
    QueueDialogAction([&seen, button, password](QDialog& dialog) {
        seen.Texts << DialogText(dialog);
        if (auto* field = dialog.findChild<QLineEdit*>("edtPwd"))
            field->setText(password);
        for (auto* candidate : dialog.findChildren<QAbstractButton*>())
            if (candidate->isVisible() &&
                (candidate->objectName() == button || candidate->text().remove('&') == button)) {
                candidate->click();
                return;
            }
        dialog.accept();
    });
}

} // namespace tx::test
