// The folder tree and the path box of the directory mode: the chosen folder is expanded
// to, selected and scrolled into view, however it was chosen, and the path box shows the
// end of a long path.

#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/SettingsFolders.h"
#include "restore/windows/RestoreMain.h"
#include "tests/common/TempHome.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <memory>

namespace tx {

namespace fs = std::filesystem;

class TestTxRestoreFolders : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> FHome;
    std::string Chosen;

    static QString TreePath(const QTreeView& tree) {
        return static_cast<QFileSystemModel*>(tree.model())->filePath(tree.currentIndex());
    }

    // The current row of the tree lies wholly inside its visible area.
    static bool InView(const QTreeView& tree) {
        const QRect row = tree.visualRect(tree.currentIndex());
        return !row.isEmpty() && tree.viewport()->rect().contains(row);
    }

private slots:
    void init() {
        FHome = std::make_unique<test::TempHome>();
        InitProgram({.ProgramName = "TxRestore", .SettingsPath = "Tresorix6/"});
        // Far more folders than the tree shows at once, the chosen one two levels below
        // the 250th: it is in view only when the tree expanded and scrolled to it.
        for (int i = 0; i < 300; ++i)
            fs::create_directories(FHome->Below("backups/run " + std::to_string(1000 + i)));
        Chosen = FHome->Below("backups/run 1250/Documents/Reports of the second quarter");
        fs::create_directories(Chosen);
    }
    void cleanup() { FHome.reset(); }

    void treeShowsTheChosenFolder_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("path option") << "option";
        QTest::newRow("file on the command line") << "file";
        QTest::newRow("folder of the last session") << "settings";
        QTest::newRow("typed into the path box") << "typed";
    }
    void treeShowsTheChosenFolder() {
        QFETCH(QString, how);
        std::vector<std::string> arguments;
        if (how == "option")
            arguments = {"/dir", "/path:" + Chosen};
        if (how == "file")
            arguments = {Chosen + "/notes.txt.gz"};
        if (how == "settings") {
            TSettingsFolders folders;
            folders.Resolve({});
            auto ini = TUnicodeIniFile::CreateForWrite(folders.IniName);
            ini.WriteString("Config", "Source", Chosen);
            ini.UpdateFile();
        }
        TMainForm form(arguments);
        form.resize(900, 680);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (how == "typed") {
            auto* box = form.findChild<QComboBox*>("edFolder");
            box->setEditText(QString::fromStdString(Chosen));
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        }
        auto* tree = form.findChild<QTreeView*>("tvFolders");
        QVERIFY(tree);
        QTRY_COMPARE(TreePath(*tree), QString::fromStdString(Chosen));
        QTRY_VERIFY2(InView(*tree), qPrintable(TreePath(*tree)));
        QCOMPARE(form.Folder(), Chosen);
    }

    void pathBoxShowsTheEndOfALongPath() {
        TMainForm form({"/dir", "/path:" + Chosen});
        form.resize(700, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* box = form.findChild<QComboBox*>("edFolder");
        const QString path = QString::fromStdString(Chosen);
        QCOMPARE(box->toolTip(), path);
        QLineEdit* edit = box->lineEdit();
        QVERIFY2(edit->fontMetrics().horizontalAdvance(path) > edit->width(),
                 "the path must be longer than the box for this test");
        // A line edit scrolls its text so that the cursor stays in view.
        QTRY_COMPARE(edit->cursorPosition(), path.size());
        QVERIFY(!edit->hasSelectedText());
    }
};

} // namespace tx

QTEST_MAIN(tx::TestTxRestoreFolders)
#include "test_txrestore_folders.moc"
