// The folder dialog run modally as a program runs it, steered through the dialog hook:
// hidden folders, zip archives as folders, a new folder, the history across openings,
// and folders or archives that cannot be read.

#include "../../common/TempDir.h"
#include "../../common/TempHome.h"
#include "../../common/Unprivileged.h"
#include "dialogs/DialogHook.h"
#include "dialogs/DirDlgFileList.h"
#include "dialogs/DirTreeModel.h"
#include "dialogs/ShellDirDlg.h"
#include "dialogs/ShowMessageDlg.h"
#include "foundation/IniFileUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>
#include <sys/stat.h>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct TRun {
    bool Hidden = true;
    bool FileView = false;
    bool ZipAsFiles = true;
    std::string Home;
};

// Runs the dialog at 'start'; 'steer' looks around and ends the dialog. The chosen
// folder, or "" after cancel.
std::string RunDialog(TShellDirDialog& dialog, const TRun& run, std::string start,
                      const std::function<void(TShellDirDialog&)>& steer) {
    QueueDialogAction([&](QDialog& shown) { steer(static_cast<TShellDirDialog&>(shown)); });
    return dialog.Execute("Select directory", run.Hidden, run.FileView, run.ZipAsFiles, run.Home,
                          start)
               ? start
               : std::string();
}

template <class T> T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    if (!child)
        qFatal("no control %s", name);
    return child;
}

QTreeView& Tree(QWidget& dialog) {
    return *Child<QTreeView>(dialog, "ShellTreeView");
}

// The names shown below the tree's current folder.
QStringList ShownFolders(QWidget& dialog) {
    QTreeView& tree = Tree(dialog);
    QAbstractItemModel& model = *tree.model();
    const QModelIndex current = tree.currentIndex();
    if (model.canFetchMore(current))
        model.fetchMore(current);
    QStringList names;
    for (int row = 0; row < model.rowCount(current); ++row)
        names << model.index(row, 0, current).data().toString();
    return names;
}

QStringList ShownFiles(QWidget& dialog) {
    QAbstractItemModel& model = *Child<QTreeView>(dialog, "ShellListView")->model();
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

QString PathBox(QWidget& dialog) {
    return Child<QComboBox>(dialog, "cbxSelectedDir")->currentText();
}

void TypePath(QWidget& dialog, const std::string& path) {
    QLineEdit* edit = Child<QComboBox>(dialog, "cbxSelectedDir")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(path));
}

void Click(QWidget& dialog, const char* name) {
    Child<QAbstractButton>(dialog, name)->click();
}

void Shell(const std::string& command) {
    QCOMPARE(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0);
}

// A zip made by the zip tool: docs/readme.txt, docs/sub/deep.txt and top.txt.
std::string MakeZip(const TempDir& temp, const std::string& name) {
    const std::string content = temp.File("content");
    fs::create_directories(content + "/docs/sub");
    test::WriteBytes(content + "/docs/readme.txt", "read me");
    test::WriteBytes(content + "/docs/sub/deep.txt", "deep");
    test::WriteBytes(content + "/top.txt", "top");
    const std::string archive = temp.File(name);
    Shell("cd '" + content + "' && zip -qr '" + archive + "' docs top.txt");
    fs::remove_all(content);
    return archive;
}

// Deletes the folder shown at 'victim' through the tree's menu, answering the choice
// with 'button'; the message shown afterwards.
QString DeleteFolder(const std::string& victim, const char* button) {
    TShellDirDialog dialog;
    QString message;
    RunDialog(dialog, {}, victim, [&](auto& shown) {
        QueueDialogClick(button);
        QueueDialogAction([&](QDialog& info) {
            message = info.findChild<QLabel*>("stInfo")->text();
            info.accept();
        });
        Child<QAction>(shown, "itmDelete")->trigger();
        QCOMPARE(PathBox(shown), QString::fromStdString(fs::path(victim).parent_path()));
        Click(shown, "btbCancel");
    });
    return message;
}

// victim/a.txt, victim/sub/b.txt and victim/link, a link to the folder beside it.
void MakeVictim(const std::string& victim, const std::string& outside) {
    fs::create_directories(victim + "/sub");
    fs::create_directories(outside);
    test::WriteBytes(victim + "/a.txt", "a");
    test::WriteBytes(victim + "/sub/b.txt", "b");
    test::WriteBytes(outside + "/keep.txt", "keep");
    fs::create_directory_symlink(outside, victim + "/link");
}

} // namespace

class TestShellDirDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TShowMsgDialog::SetTimeScale(0.01); }
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    // "Definitely" removes the folder and all below it, but never follows a link out of
    // it; "To recycle bin" moves it whole into the desktop's trash.
    void deleteFolder_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("trashed");
        QTest::newRow("definitely") << "Definitely"
                                    << "2 directories with 3 files deleted!"
                                    << "";
        QTest::newRow("recycle bin") << "To recycle bin"
                                     << "moved to Recycle Bin!"
                                     << "victim";
    }
    void deleteFolder() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, trashed);
        test::TempHome home;
        const std::string victim = home.Below("work/victim");
        MakeVictim(victim, home.Below("work/outside"));
        const QString shown = DeleteFolder(victim, qPrintable(button));
        QVERIFY2(shown.endsWith(message), qPrintable(shown));
        QVERIFY(!fs::exists(victim));
        QCOMPARE(test::ReadBytes(home.Below("work/outside/keep.txt")), std::string("keep"));
        const std::string inTrash = home.Below(".local/share/Trash/files/victim/sub/b.txt");
        QCOMPARE(fs::exists(inTrash), !trashed.isEmpty());
    }

    // The home folder (a top folder of the tree) is never deleted, even when the command
    // is given; and what is deleted is the folder chosen in the tree, not one typed into
    // the path box since (a hidden one, which the tree does not show here).
    void onlyTheChosenFolderIsDeleted() {
        test::TempHome home;
        fs::create_directories(home.Below("chosen"));
        fs::create_directories(home.Below(".typed"));
        TShellDirDialog dialog;
        int askedForHome = 0;
        RunDialog(dialog, {false}, home.Below("chosen"), [&](auto& shown) {
            Click(shown, "spbUp");
            QueueDialogClick("Definitely");
            Child<QAction>(shown, "itmDelete")->trigger();
            askedForHome = 1 - ClearDialogActions();
            TypePath(shown, home.Below("chosen"));
            Child<QComboBox>(shown, "cbxSelectedDir")
                ->setEditText(QString::fromStdString(home.Below(".typed")));
            QueueDialogClick("Definitely");
            QueueDialogAction([](QDialog& info) { info.accept(); });
            Child<QAction>(shown, "itmDelete")->trigger();
            Click(shown, "btbCancel");
        });
        QCOMPARE(askedForHome, 0);
        QVERIFY(!fs::exists(home.Below("chosen")));
        QVERIFY(fs::is_directory(home.Below(".typed")));
    }

    // A file that cannot be deleted keeps its folder and the folders above it; the rest
    // goes and the failure is reported. Root deletes everything, so this runs as nobody.
    void deleteFolderWithStuckFile() {
        if (::geteuid() == 0) {
            QVERIFY(test::RunQtTestFunctionAsNobody("deleteFolderWithStuckFile"));
            return;
        }
        TempDir temp;
        const std::string victim = temp.File("victim");
        MakeVictim(victim, temp.File("outside"));
        fs::create_directories(victim + "/stuck");
        test::WriteBytes(victim + "/stuck/file.txt", "stuck");
        QCOMPARE(::chmod((victim + "/stuck").c_str(), 0555), 0);
        const QString shown = DeleteFolder(victim, "Definitely");
        ::chmod((victim + "/stuck").c_str(), 0755);
        QVERIFY2(shown.startsWith("Error deleting directory:"), qPrintable(shown));
        QCOMPARE(test::ReadBytes(victim + "/stuck/file.txt"), std::string("stuck"));
        QVERIFY(!fs::exists(victim + "/a.txt") && !fs::exists(victim + "/sub"));
        QCOMPARE(test::ReadBytes(temp.File("outside/keep.txt")), std::string("keep"));
    }

    void hiddenFolders_data() {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden items asked for: ~/.thunderbird can be reached") << true << true;
        QTest::newRow("not asked for: dot-folders stay out of the tree") << false << false;
    }
    void hiddenFolders() {
        QFETCH(bool, hidden);
        QFETCH(bool, shown);
        TempDir temp;
        fs::create_directories(temp.File(".thunderbird/x.default"));
        fs::create_directories(temp.File("Mail"));
        TShellDirDialog dialog;
        QStringList names;
        const std::string chosen = RunDialog(dialog, {hidden}, temp.Path(), [&](auto& shown) {
            names = ShownFolders(shown);
            TypePath(shown, temp.File(".thunderbird/x.default"));
            Click(shown, "btbOK");
        });
        QVERIFY(names.contains("Mail"));
        QCOMPARE(names.contains(".thunderbird"), shown);
        // A typed hidden path is taken either way: the user named it.
        QCOMPARE(chosen, temp.File(".thunderbird/x.default") + "/");
    }

    // An archive opened like a folder: its folders in the tree, its files in the list, and
    // a folder inside it can be chosen.
    void zipAsFolder() {
        TempDir temp;
        const std::string archive = MakeZip(temp, "mail.zip");
        TShellDirDialog dialog;
        QStringList folders, files, top;
        const std::string inner = archive + "/docs";
        const std::string chosen = RunDialog(dialog, {true, true, false}, inner, [&](auto& shown) {
            Child<QCheckBox>(shown, "cbxFiles")->click();
            folders = ShownFolders(shown);
            files = ShownFiles(shown);
            Click(shown, "spbUp");
            top = ShownFiles(shown);
            QCOMPARE(PathBox(shown), QString::fromStdString(archive));
            QVERIFY(Child<QLabel>(shown, "laVolHint")->text().contains("free of"));
            TypePath(shown, inner + "/sub");
            Click(shown, "btbOK");
        });
        QCOMPARE(folders, QStringList{"sub"});
        QCOMPARE(files, QStringList{"readme.txt"});
        QCOMPARE(top, QStringList{"top.txt"});
        QCOMPARE(chosen, inner + "/sub/");
    }

    // As files (the short form's choice) the archive is a file beside the folders.
    void zipAsFile() {
        TempDir temp;
        MakeZip(temp, "mail.zip");
        fs::create_directories(temp.File("folder"));
        TShellDirDialog dialog;
        QStringList folders, files;
        RunDialog(dialog, {true, true, true}, temp.Path(), [&](auto& shown) {
            Child<QCheckBox>(shown, "cbxFiles")->click();
            folders = ShownFolders(shown);
            files = ShownFiles(shown);
            Click(shown, "btbCancel");
        });
        QCOMPARE(folders, QStringList{"folder"});
        QCOMPARE(files, QStringList{"mail.zip"});
    }

    void newFolderCreatedAndSelected() {
        TempDir temp;
        TShellDirDialog dialog;
        const std::string chosen = RunDialog(dialog, {}, temp.Path(), [&](auto& shown) {
            QueueDialogAction([](QDialog& prompt) {
                auto& input = static_cast<QInputDialog&>(prompt);
                input.setTextValue("Backups/Mail");
                input.accept();
            });
            Click(shown, "spbNew");
            QCOMPARE(PathBox(shown), QString::fromStdString(temp.File("Backups/Mail")));
            Click(shown, "btbOK");
        });
        QVERIFY(fs::is_directory(temp.File("Backups/Mail")));
        QCOMPARE(chosen, temp.File("Backups/Mail") + "/");
    }

    // The history survives the dialog through its settings file: newest first, an
    // accepted folder already there moves up, sixteen folders drop the oldest.
    void historyKeptAcrossOpenings() {
        TempDir temp;
        const std::string ini = temp.File("Mailvor.ini");
        std::vector<std::string> folders;
        for (int i = 0; i < 16; ++i) {
            folders.push_back(temp.File("f" + std::to_string(i)));
            fs::create_directories(folders.back());
        }
        for (const std::string& folder : folders) {
            TShellDirDialog dialog;
            dialog.LoadFromIni(ini, "Directories");
            RunDialog(dialog, {}, folder, [](auto& shown) { Click(shown, "btbOK"); });
        }
        TShellDirDialog again;
        again.LoadFromIni(ini, "Directories");
        QCOMPARE(again.History().size(), size_t{15});
        QCOMPARE(again.History().front(), folders[15] + "/");
        QCOMPARE(again.History().back(), folders[1] + "/");
        int offered = 0;
        RunDialog(again, {}, folders[3], [&](auto& shown) {
            offered = Child<QComboBox>(shown, "cbxSelectedDir")->count();
            Click(shown, "btbOK");
        });
        QCOMPARE(offered, 15);
        const TUnicodeIniFile saved = TUnicodeIniFile::CreateForRead(ini);
        QCOMPARE(saved.ReadString("Directories", "History0", ""), folders[3] + "/");
        QCOMPARE(saved.ReadString("Directories", "History1", ""), folders[15] + "/");
        QCOMPARE(saved.ReadString("Directories", "History14", ""), folders[1] + "/");
        QVERIFY(saved.ReadInteger("Directories", "Height", 0) > 0);
    }

    // What the path box and the home button offer.
    void pathBoxAndHome() {
        TempDir temp;
        fs::create_directories(temp.File("home"));
        TShellDirDialog dialog;
        bool okForMissing = true, homeShown = false;
        const std::string chosen =
            RunDialog(dialog, {true, false, true, temp.File("home")}, temp.Path(), [&](auto& s) {
                TypePath(s, temp.File("missing"));
                okForMissing = Child<QPushButton>(s, "btbOK")->isEnabled();
                homeShown = Child<QToolButton>(s, "spbHome")->isVisibleTo(&s);
                Click(s, "spbHome");
                Click(s, "btbOK");
            });
        QVERIFY(!okForMissing);
        QVERIFY(homeShown);
        QCOMPARE(chosen, temp.File("home") + "/");
    }

    // Where the dialog opens: a network place under the network root, a folder that is
    // gone in the documents folder under the computer root.
    void startFolder_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("shown");
        QTest::newRow("desktop's network share") << "run/gvfs/smb-share:server=nas,share=mail"
                                                 << "spbNetwork"
                                                 << "run/gvfs/smb-share:server=nas,share=mail";
        QTest::newRow("folder gone") << "gone/away"
                                     << "spbComputer"
                                     << "Documents";
    }
    void startFolder() {
        QFETCH(QString, start);
        QFETCH(QString, root);
        QFETCH(QString, shown);
        test::TempHome home;
        fs::create_directories(home.Below("run/gvfs/smb-share:server=nas,share=mail"));
        fs::create_directories(home.Below("Documents"));
        fs::create_directories(home.Below(".config"));
        test::WriteBytes(home.Below(".config/user-dirs.dirs"),
                         "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home.Below("run")));
        TShellDirDialog dialog;
        bool rootDown = false;
        QString path;
        RunDialog(dialog, {}, home.Below(start.toStdString()), [&](auto& s) {
            rootDown = Child<QToolButton>(s, qPrintable(root))->isChecked();
            path = PathBox(s);
            Click(s, "btbCancel");
        });
        qputenv("XDG_RUNTIME_DIR", runtime);
        QVERIFY(rootDown);
        QCOMPARE(path, QString::fromStdString(home.Below(shown.toStdString())));
    }

    // A damaged archive opened as a folder tells why and leaves the dialog usable.
    void damagedZipAsFolder() {
        TempDir temp;
        const std::string archive = MakeZip(temp, "broken.zip");
        fs::resize_file(archive, fs::file_size(archive) - 30);
        TShellDirDialog dialog;
        QString message;
        const std::string chosen = RunDialog(dialog, {true, true, false}, archive, [&](auto& s) {
            Child<QCheckBox>(s, "cbxFiles")->click();
            ShownFolders(s);
            message = Child<QLabel>(s, "laMessage")->isVisibleTo(&s)
                          ? Child<QLabel>(s, "laMessage")->text()
                          : QString();
            Click(s, "spbUp");
            Click(s, "btbOK");
        });
        QVERIFY2(message.contains("broken.zip"), qPrintable(message));
        QCOMPARE(chosen, temp.Path().string() + "/");
    }

    // A folder the user may not read: the reason is shown, and the dialog goes on. Root
    // reads every folder, so the case runs as the user nobody.
    void unreadableFolder() {
        if (::geteuid() == 0) {
            QVERIFY(test::RunQtTestFunctionAsNobody("unreadableFolder"));
            return;
        }
        TempDir temp;
        fs::create_directories(temp.File("locked/inner"));
        QCOMPARE(::chmod(temp.File("locked").c_str(), 0), 0);
        TShellDirDialog dialog;
        QString message;
        const std::string chosen =
            RunDialog(dialog, {true, true, true}, temp.File("locked"), [&](auto& s) {
                Child<QCheckBox>(s, "cbxFiles")->click();
                ShownFolders(s);
                message = Child<QLabel>(s, "laMessage")->text();
                Click(s, "btbOK");
            });
        ::chmod(temp.File("locked").c_str(), 0700);
        QVERIFY2(message.contains("locked") && message.contains("ermission"), qPrintable(message));
        QCOMPARE(chosen, temp.File("locked") + "/");
    }
};

} // namespace tx

QTEST_MAIN(tx::TestShellDirDlg)
#include "test_shelldirdlg.moc"
