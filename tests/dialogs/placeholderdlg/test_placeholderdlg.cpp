/*
 * Tests the placeholder picker, whose tabs each hold a list of radio items. The checked item and,
 * for alternating items, the spin box value make up the returned string, such as "%d#7%". Tests
 * either run InsertPlaceholder modally through the dialog hook, or build a TPlaceHolderDialog,
 * call Setup with a kind and a caption, show it and read Placeholder(). The kind picks the tab
 * shown first. Choosing "Other" swaps between the date and time tabs while only one tab stays
 * visible. Items are chosen with mouse clicks on the shown tab.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/PlaceHolderDlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace tx {
namespace {

QTabWidget* Tabs(QDialog& dialog) {
    return dialog.findChild<QTabWidget*>("pcPlaceholders");
}

// Tabs are told apart by the object name of the current page widget.
QString ShownTab(QDialog& dialog) {
    return Tabs(dialog)->currentWidget()->objectName();
}

// count() includes tabs hidden with setTabVisible, so each one is asked whether it is visible.
int VisibleTabs(QDialog& dialog) {
    int visible = 0;
    for (int i = 0; i < Tabs(dialog)->count(); ++i)
        visible += Tabs(dialog)->isTabVisible(i) ? 1 : 0;
    return visible;
}

// The item of the shown tab with this caption.
QRadioButton* Item(QDialog& dialog, const QString& text) {
    // Searches only the current page, so an item with the same caption on another tab is not
    // found.
    for (auto* item : Tabs(dialog)->currentWidget()->findChildren<QRadioButton*>())
        if (item->text() == text)
            return item;
    return nullptr;
}

void Choose(QDialog& dialog, const QString& text) {
    QRadioButton* item = Item(dialog, text);
    // On failure the message names the missing caption and the shown tab.
    QVERIFY2(item, qPrintable("no item " + text + " on " + ShownTab(dialog)));
    // A mouse click 4 pixels in from the left edge at mid height takes the press and release path
    // of a user's click, unlike setChecked.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(4, item->height() / 2));
}

QSpinBox* Number(QDialog& dialog) {
    return dialog.findChild<QSpinBox*>("edNumber");
}

} // namespace

class TestPlaceHolderDlg : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    void alternatingDaysGiveTheirCycle() {
        QueueDialogAction([](QDialog& dialog) {
            // The alternating items are on the time tab, which "Other" brings up from the date
            // tab.
            Choose(dialog, "Other");
            Choose(dialog, "Alternating days:");
            Number(dialog)->setValue(7);
            dialog.findChild<QPushButton*>("bbOk")->click();
        });
        // Kind 0 at position (-1,-1); the spin value 7 follows the '#' in the result.
        QCOMPARE(InsertPlaceholder(QPoint(-1, -1), 0, ""), std::string("%d#7%"));
    }

    void cancelGivesNothing() {
        // Cancel returns an empty string.
        QueueDialogClick("bbCancel");
        QCOMPARE(InsertPlaceholder(QPoint(10, 10), 5, ""), std::string());
    }

    void otherSwitchesBetweenDateAndTime() {
        TPlaceHolderDialog dialog;
        dialog.Setup(0, "");
        dialog.show();
        QCOMPARE(ShownTab(dialog), QString("tsDate"));
        QCOMPARE(VisibleTabs(dialog), 1);
        Choose(dialog, "Other");
        QCOMPARE(ShownTab(dialog), QString("tsTime"));
        QCOMPARE(VisibleTabs(dialog), 1);
        // Arriving on the time tab also checks its Time item, so Placeholder() already has an
        // answer.
        QVERIFY(Item(dialog, "Time (000000 .. 235959)")->isChecked());
        QCOMPARE(dialog.Placeholder(), std::string("%time%"));
        Choose(dialog, "Other");
        QCOMPARE(ShownTab(dialog), QString("tsDate"));
        // Coming back, the date tab must not keep "Other" (it would give the wrong entry).
        QCOMPARE(dialog.Placeholder(), std::string("%date%"));
    }

    void numberFieldFollowsTheAlternatingItems() {
        TPlaceHolderDialog dialog;
        dialog.Setup(0, "");
        dialog.show();
        Choose(dialog, "Other");
        QVERIFY(!Number(dialog)->isVisible());
        // While hidden, the spin box already holds its minimum of 2.
        QCOMPARE(Number(dialog)->value(), 2);
        QCOMPARE(Number(dialog)->minimum(), 2);
        const struct {
            const char* item;
            int maximum;
            const char* placeholder;
        } cycles[] = {
            {"Alternating days:", 366, "%d#366%"},
            {"Alternating weeks:", 53, "%w#53%"},
            {"Alternating months:", 12, "%m#12%"},
            {"Alternating versions:", 99, "%v#99%"},
        };
        for (const auto& cycle : cycles) {
            // Going from days (366) to weeks lowers the maximum to 53, so the held value must
            // shrink with it.
            Choose(dialog, cycle.item);
            QVERIFY(Number(dialog)->isVisible());
            QCOMPARE(Number(dialog)->maximum(), cycle.maximum);
            QVERIFY(Number(dialog)->value() <= cycle.maximum); // a longer cycle is cut
            Number(dialog)->setValue(1000);                    // held at the item's maximum
            QCOMPARE(dialog.Placeholder(), std::string(cycle.placeholder));
        }
        // A non-alternating item hides the spin box again, and the result has no '#' part.
        Choose(dialog, "Hour (00 .. 23)");
        QVERIFY(!Number(dialog)->isVisible());
        QCOMPARE(dialog.Placeholder(), std::string("%hour%"));
    }

    void everyKindOffersItsList_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("path") << 1 << QStringList{"Tresorix path"} << "tsPath"
                              << "%progpath%";
        // Kind 1 starts on the path tab; "Other environment variables" leads on to the system tab.
        QTest::newRow("system") << 1 << QStringList{"Other environment variables", "Program data"}
                                << "tsSystem"
                                << "%programdata%";
        QTest::newRow("mail") << 2 << QStringList{"Status of action"} << "tsMail"
                              << "%status%";
        // Without a click, the tab's preselected item gives %taskname%.
        QTest::newRow("before, first") << 3 << QStringList{} << "tsExtBefore"
                                       << "%taskname%";
        QTest::newRow("before") << 3 << QStringList{"Password"} << "tsExtBefore"
                                << "%password%";
        // "Date and time" on the kind-3 list leads to the date tab.
        QTest::newRow("before, date")
            << 3 << QStringList{"Date and time", "Year and week (e.g. 2009-53)"} << "tsDate"
            << "%yaw%";
        QTest::newRow("after") << 4 << QStringList{"Backup status"} << "tsExtAfter"
                               << "%status%";
        QTest::newRow("log") << 5 << QStringList{"Volume name of destination"} << "tsLog"
                             << "%volume%";
        QTest::newRow("other logs") << 6 << QStringList{"Computer name"} << "tsOtherLogs"
                                    << "%computername%";
        QTest::newRow("device") << 7 << QStringList{"Device name"} << "tsPortable"
                                << "%device%";
        QTest::newRow("device, month")
            << 7 << QStringList{"Name of month (e.g. January)"} << "tsPortable"
            << "%lmonth%";
        // An unknown kind falls back to the date list of kind 0.
        QTest::newRow("unknown kind") << 42 << QStringList{"Week of month (1 .. 6)"} << "tsDate"
                                      << "%wom%";
    }

    void everyKindOffersItsList() {
        QFETCH(int, kind);
        QFETCH(QStringList, choices);
        QFETCH(QString, tab);
        QFETCH(QString, placeholder);
        TPlaceHolderDialog dialog;
        dialog.Setup(kind, "");
        dialog.show();
        // Choices are clicked in order, each on whatever tab the previous one left shown.
        for (const QString& choice : choices)
            Choose(dialog, choice);
        QCOMPARE(ShownTab(dialog), tab);
        QCOMPARE(QString::fromStdString(dialog.Placeholder()), placeholder);
    }

    void listsMatchTheirItems() {
        const struct {
            int kind;
            const char* tab;
            int items;
        } kinds[] = {{0, "tsDate", 13},     {1, "tsPath", 10},     {2, "tsMail", 7},
                     {3, "tsExtBefore", 9}, {4, "tsExtAfter", 11}, {5, "tsLog", 10},
                     {6, "tsOtherLogs", 7}, {7, "tsPortable", 13}};
        // One dialog serves all kinds without show(): each Setup must switch to its kind's tab.
        TPlaceHolderDialog dialog;
        for (const auto& kind : kinds) {
            dialog.Setup(kind.kind, "");
            QCOMPARE(ShownTab(dialog), QString(kind.tab));
            // findChildren counts every radio button on the page, whether visible or not.
            QCOMPARE(Tabs(dialog)->currentWidget()->findChildren<QRadioButton*>().size(),
                     kind.items);
        }
    }

    void mailCaptionNamesTheAction() {
        TPlaceHolderDialog dialog;
        // The caption given to Setup is appended to the mail group's title.
        dialog.Setup(2, "Backup report");
        QCOMPARE(dialog.findChild<QGroupBox*>("rgMail")->title(),
                 QString("Placeholder for Backup report"));
    }
};

} // namespace tx

QTEST_MAIN(tx::TestPlaceHolderDlg)
#include "test_placeholderdlg.moc"
