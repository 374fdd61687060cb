/*
 * Tests which text the F11 hint shows for the focused control. One window holds a control of each
 * kind, focus is set on the control named by the row, and a queued action reads the hint dialog's
 * stInfo label and closes it. The rows show the order of choice: placeholder text over tooltip, a
 * tooltip, a buddy label, and a radio button's group title.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/HintKey.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

namespace tx {

class TestHintKey : public QObject {
    Q_OBJECT

private slots:
    void f11ShowsTheFocusedControlsHint_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text hint before hint") << "edPassword"
                                               << "Password";
        QTest::newRow("hint") << "cbCompress"
                              << "Compress the copies";
        // The label's '&' is not part of the shown text.
        QTest::newRow("label of a field without hint") << "edName"
                                                       << "Profile name:";
        QTest::newRow("radio button: its group") << "rbDaily"
                                                 << "Interval";
        // No dialog opens here, so the queued action is left over.
        QTest::newRow("nothing to show") << "cbPlain"
                                         << "";
    }
    void f11ShowsTheFocusedControlsHint() {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* password = new QLineEdit;
        password->setObjectName("edPassword");
        password->setPlaceholderText("Password");
        password->setToolTip("Enter the password");
        auto* compress = new QCheckBox("Compress");
        compress->setObjectName("cbCompress");
        compress->setToolTip("Compress the copies");
        auto* label = new QLabel("&Profile name:");
        auto* name = new QLineEdit;
        name->setObjectName("edName");
        // The buddy link is what ties the label's text to the field.
        label->setBuddy(name);
        auto* group = new QGroupBox("&Interval");
        auto* daily = new QRadioButton("Daily", group);
        daily->setObjectName("rbDaily");
        (new QVBoxLayout(group))->addWidget(daily);
        auto* plain = new QCheckBox("Plain");
        plain->setObjectName("cbPlain");
        for (QWidget* w :
             std::initializer_list<QWidget*>{password, compress, label, name, group, plain}) {
            layout->addWidget(w);
        }
        InstallHintKey(&window);
        window.show();
        window.activateWindow();
        // Focus and key events only reach the control once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.findChild<QWidget*>(control)->setFocus();

        QString shown;
        QueueDialogAction([&shown](QDialog& dialog) {
            shown = dialog.findChild<QLabel*>("stInfo")->text();
            dialog.reject();
        });
        QTest::keyClick(&window, Qt::Key_F11);
        QCOMPARE(shown, expected);
        // The one leftover action in the "nothing to show" row proves that no dialog opened.
        QCOMPARE(ClearDialogActions(), expected.isEmpty() ? 1 : 0);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestHintKey)
#include "test_hintkey.moc"
