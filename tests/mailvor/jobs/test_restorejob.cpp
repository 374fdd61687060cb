/*
 * Checks that WriteRestoreJob fills the Restore section of a job file and reports a file it cannot
 * save. The first test seeds a file with a Global section and older Restore keys, writes a job,
 * reads the file back and compares the whole Restore section with a fixed list. The second test
 * checks only the error passed to the prompts.
 */
#include "foundation/IniFileUtils.h"
#include "mailvor/RestoreJob.h"
#include "tests/common/TempDir.h"
#include "tests/mailvor/MailvorFixture.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using test::ScriptedMailvorPrompts;
using test::TempDir;
using test::WriteBytes;

TEST(RestoreJob, WritesTheRestoreSectionAndNeverGlobal) {
    TempDir dir;
    const std::string file = dir.File("mv-default-release.rsj");
    // The expected list keeps Custom=7, resets Overwrite from 2 to 0 and has no DirPrefix, so the
    // comparison at the end also checks which seeded keys survive the rewrite.
    WriteBytes(file, "[Global]\r\nDestination=/old\r\n"
                     "[Restore]\r\nDirPrefix=x\r\nOverwrite=2\r\nCustom=7\r\n");
    TRestoreJobData data;
    data.Source = "/backup/Drv/home/ann/p";
    data.DestDir = "/home/ann/p";
    data.ClearDest = true;
    data.UnCompress = sfZip;
    data.LogKind = 1;
    data.LogDir = "/logs/";
    data.DriveId = "Drv?";
    ScriptedMailvorPrompts prompts;
    ASSERT_TRUE(WriteRestoreJob(file, data, prompts));

    auto job = TUnicodeIniFile::CreateForRead(file);
    EXPECT_FALSE(job.SectionExists("Global"));
    EXPECT_EQ(job.ReadString("Unicode", "Program", ""), "Tresorix");
    const TIniValues expected = {
        {"Overwrite", "0"},        {"Custom", "7"},          {"Source", data.Source},
        {"DestDir", data.DestDir}, {"Origin", "0"},          {"RestoreMode", "0"},
        {"ClearDest", "1"},        {"LogFile", "2"},         {"LogName", "/logs/%taskname%.log"},
        {"CreationTime", "1"},     {"CopyPermissions", "0"}, {"AllowJunctions", "0"},
        {"CopySummary", "0"},      {"EmptyDirs", "1"},       {"UnCompress", "3"},
        {"NoDecrypt", "0"},        {"Password", ""},         {"SecurityCopies", "0"},
        {"BakSecMode", "0"},       {"BakDirs", "1"},         {"BakFiles", "1"},
        {"BakPrefix", "~"},        {"BakSuffix", "bak"},     {"SyncSecMode", "0"},
        {"SyncDirs", "1"},         {"SyncFiles", "1"},       {"SyncPrefix", "_"},
        {"SyncSuffix", "sync"},    {"DriveId", "Drv?"},      {"Timespan", "2"},
        {"IgnoreDst", "1"},        {"FtpBackup", "0"},
    };
    // Equality with the full list fails on any extra or absent key; LogName is LogDir with
    // %taskname%.log appended, and UnCompress holds sfZip as 3.
    EXPECT_EQ(job.ReadSectionValues("Restore"), expected);
}

TEST(RestoreJob, JobThatCannotBeSavedIsReported) {
    TempDir dir;
    // TempDir does not create the folder named missing, so the save fails and exactly one error
    // naming the full file path is expected.
    const std::string file = dir.File("missing/mv-p.rsj");
    ScriptedMailvorPrompts prompts;
    EXPECT_FALSE(WriteRestoreJob(file, {}, prompts));
    EXPECT_EQ(prompts.Errors, std::vector<std::string>{"Error saving task \"" + file + "\"!"});
}

} // namespace
} // namespace tx
