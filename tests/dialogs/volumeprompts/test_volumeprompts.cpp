/*
 * Drives the volume prompts through queued dialog actions: each action gets the next dialog shown,
 * records its label texts and closes it with a button or accept. The tests then check both the
 * results of ResolveVolume and SwitchVolumeForm and what the dialogs said, with no medium mounted.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/VolumePrompts.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace tx {
namespace {

// No medium is mounted at all.
const VolumeSource kNothingMounted("/nonexistent/mounts", "/nonexistent/by-label");

// Joins every label's text, with a bar after each, so repeated messages in one or more dialogs can
// be counted.
QString Texts(QDialog& dialog) {
    QString texts;
    for (auto* label : dialog.findChildren<QLabel*>())
        texts += label->text() + "|";
    return texts;
}

} // namespace

class TestVolumePrompts : public QObject {
    Q_OBJECT

private slots:
    // ClearDialogActions must report 0 after each test, so an unused queued action fails it.
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    void missingMediumAsksUntilCancelled() {
        QString shown;
        auto record = [&shown](QDialog& dialog) { shown += Texts(dialog); };
        QueueDialogAction([&](QDialog& dialog) {
            record(dialog);
            FindDialogButton(dialog, "&Retry")->click();
        });
        QueueDialogAction([&](QDialog& dialog) {
            record(dialog);
            FindDialogButton(dialog, "Cancel")->click();
        });
        std::string path = ":Stick:/Mail", label;
        // Retry shows the prompt again, and Cancel on the second one gives vrUnavailable, leaving
        // the path untouched.
        QCOMPARE(ResolveVolume(path, label, AskForMedium(nullptr), kNothingMounted), vrUnavailable);
        QCOMPARE(path, std::string(":Stick:/Mail"));
        QCOMPARE(shown.count("Volume \"Stick\" not found!"), 2);
        QVERIFY(shown.contains("Please insert medium!"));
    }

    void pathWithoutVolumeFormTellsWhy() {
        QString shown;
        QueueDialogAction([&shown](QDialog& dialog) {
            shown = Texts(dialog);
            dialog.accept();
        });
        // With no volume name for the path, the message is accepted and the path comes back as
        // given.
        QCOMPARE(SwitchVolumeForm(nullptr, "/srv/data", kNothingMounted), std::string("/srv/data"));
        QVERIFY2(shown.contains("No volume name available for /srv/data"), qPrintable(shown));
    }
};

} // namespace tx

QTEST_MAIN(tx::TestVolumePrompts)
#include "test_volumeprompts.moc"
