/*
 * Builds and sends the report mail of a run. The job's mail section and send mode decide whether
 * to send and to whom, the subject's placeholders are filled from the run, the body lists times,
 * status and error count, and the log can be attached as it is or zipped into a private temporary
 * folder that lasts until the mail has gone. Failures to pack or to send are only written to the
 * log.
 */
#include "engine/MailReport.h"

#include "engine/Engine.h"
#include "engine/EngineLog.h"
#include "engine/JobSpec.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipWrite.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/PlaceHolderText.h"
#include "mail/MailAddress.h"
#include "mail/MailJobSection.h"
#include "mail/Mailer.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"
#include "platform/UserInfo.h"

#include <cstdlib>
#include <filesystem>

namespace tx {

namespace {

// Any exit code not listed here reads as "Unexpected error".
std::string StatusText(int exitCode) {
    switch (exitCode) {
    case exOk:
        return _("Completed successfully");
    case exJobNotFound:
        return _("Task not found");
    case exDestination:
        return _("Destination path not found");
    case exSourceMissing:
        return _("Source directory not found");
    case exErrors:
        return _("Errors during backup");
    case exAborted:
        return _("The backup was aborted by the user or due to an error");
    case exInvalidJob:
        return _("Invalid task configuration");
    }
    return _("Unexpected error");
}

std::string Duration(const TReportRun& run) {
    // The seconds are split as h:mm:ss: 3725 gives "1:02:05". Hours do not wrap, so 90000 gives
    // "25:00:00".
    long seconds = static_cast<long>(std::difftime(run.End, run.Start));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string TaskName(const TReportRun& run) {
    // The job file name without folder or extension: "/home/u/Daily.buj" gives "Daily".
    return RemoveExtension(ExtractFileName(run.JobFile));
}

std::string Subject(std::string subject, const TReportRun& run) {
    if (subject.empty())
        subject = "Tresorix: %taskname% - %status%";
    const std::pair<const char*, std::string> values[] = {
        {"%taskname%", TaskName(run)},         {"%username%", UserName()},
        {"%computername%", ComputerName()},    {"%computer%", ComputerName()},
        {"%start%", LocalTimeText(run.Start)}, {"%end%", LocalTimeText(run.End)},
        {"%duration%", Duration(run)},         {"%status%", StatusText(run.ExitCode)}};
    // Placeholders are replaced regardless of case, so "%TaskName%" works too; %computer% and
    // %computername% give the same value.
    for (const auto& [name, value] : values)
        Internal::ReplaceAllNoCase(subject, name, value);
    return subject;
}

void WriteBody(TmMailer& mailer, const TReportRun& run, const TEngineLog& log) {
    mailer.AddToBody("Tresorix - " + run.What + ": " + run.JobFile);
    mailer.AddToBody(SafeFormat(_("Computer: %s, user: %s"), {ComputerName(), UserName()}));
    mailer.AddToBody(SafeFormat(_("Start: %s"), {LocalTimeText(run.Start)}));
    mailer.AddToBody(SafeFormat(_("End: %s (%s)"), {LocalTimeText(run.End), Duration(run)}));
    mailer.AddToBody(SafeFormat(_("Status: %s"), {StatusText(run.ExitCode)}));
    mailer.AddToBody(SafeFormat(_("Errors: %d"), {log.ErrorCount()}));
    if (log.IsOpen())
        mailer.AddToBody(SafeFormat(_("Log: %s"), {log.Path()}));
}

// A private folder for the zipped log, removed with what it holds.
class TReportFolder {
public:
    TReportFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tresorix-mail-XXXXXX").string();
        // mkdtemp replaces the X's and creates the folder for the owner alone; on failure FPath
        // stays empty, and LogAttachment then reports "no temporary folder".
        if (mkdtemp(pattern.data()))
            FPath = pattern;
    }
    ~TReportFolder() {
        // The folder and the zip in it are removed only when this object ends; SendMailReport
        // makes it live until Send has returned.
        if (!FPath.empty())
            DeleteDirectoryTree(FPath, true);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// The log as the report carries it: the file itself or a zip archive of it in folder;
// empty (and an error line) when the archive cannot be made.
std::string LogAttachment(const TMailData& mail, const std::string& logPath,
                          const std::string& folder, TEngineLog& log) {
    // With zmNo the log file is attached directly. Otherwise the zip goes into folder and is
    // encrypted with CryptKey only under zmEncrypt; an exception from the zip writer supplies the
    // reason logged.
    if (mail.ZipMode == zmNo)
        return logPath;
    std::string why = _("no temporary folder");
    std::string zipPath = AddPath(folder, ExtractFileName(logPath) + ".zip");
    try {
        if (!folder.empty()) {
            TZipWrite zip(zipPath, mail.ZipMode == zmEncrypt ? mail.CryptKey : std::string());
            zip.AddFile(ExtractFileName(logPath), logPath, true);
            zip.Close();
            return zipPath;
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    log.Error(SafeFormat(_("The log could not be packed for the mail report: %s"), {why}));
    return {};
}

void AddAttachments(TmMailer& mailer, const TMailData& mail, bool errors, const std::string& folder,
                    TEngineLog& log) {
    // The log goes with every report under mmAlways and only with a failed run under mmError, and
    // only when a log file is open; a packing failure just leaves it out.
    bool withLog = mail.LogMode == mmAlways || (mail.LogMode == mmError && errors);
    if (withLog && log.IsOpen())
        if (std::string file = LogAttachment(mail, log.Path(), folder, log); !file.empty())
            mailer.Attachments.push_back(file);
    // The job's own attachments, a comma-separated list, are added whether or not the log is.
    for (const auto& item : SplitList(mail.Attachments, ','))
        mailer.Attachments.push_back(item);
}

} // namespace

void SendMailReport(const TMemIniFile& job, const TReportRun& run, TEngineLog& log, int timeoutMs) {
    TMailData mail = ReadMailSection(job);
    TMailMode mode = ReadSendMode(job, mail);
    bool errors = run.ExitCode != exOk;
    // Nothing is sent in mode mmNone, nor in mode mmError after a successful run.
    if (mode == mmNone || (mode == mmError && !errors))
        return;
    // Recipients are chosen by whether the run failed; when none remain, no mail is sent.
    std::vector<std::string> recipients = ReportRecipients(mail.Recipients, errors);
    if (recipients.empty())
        return;
    TmMailer mailer = SuiteMailer(ExecutableFolder());
    mailer.Host = mail.SMTP;
    mailer.Port = mail.Port;
    mailer.UseTLS = mail.SecureMode;
    mailer.CheckCertificate = mail.CheckCertificate;
    mailer.UserId = mail.Username;
    mailer.Password = mail.Password;
    mailer.HeloName = "Tresorix";
    mailer.TimeoutMs = timeoutMs;
    mailer.Recipients = recipients;
    mailer.Subject = Subject(mail.Subject, run);
    mailer.AddExtraHeader("User-Agent", "Tresorix " + GetFileVersionInfo().Version);
    SetMailSender(mailer, mail);
    WriteBody(mailer, run, log);
    // The folder is made only after the send decision, so a run that sends nothing creates no
    // temporary folder.
    TReportFolder folder;
    AddAttachments(mailer, mail, errors, folder.Path(), log);
    if (mailer.Send())
        log.Info(SafeFormat(_("Mail report sent to %s"), {JoinedAddresses(recipients)}));
    else
        log.Error(SafeFormat(_("The mail report could not be sent (SMTP: %s:%u): %s"),
                             {mail.SMTP, mail.Port, mailer.ErrorText()}));
}

} // namespace tx
