// Runs TxRestore on a display and takes a picture of the screen in one situation, for
// scripts/screenshots-txrestore.sh:
//   show_txrestore <picture.png> <scene> <destination> [TxRestore's arguments...]
//   show_txrestore password-text <password>   (the password as a job file keeps it)
// Scenes: "window" as it opens; "filter", "preview", "time-compare" the dialog of that
// button; "zip-partly" the zip view with some files of a folder unmarked; "password" the
// password question of a restore; "paused" the status area of a paused restore; "detail"
// the opened details of a restore with errors; "log" the log viewer.
// A situation that does not come within a minute ends the program with exit code 2.

#include "dialogs/DialogHook.h"
#include "formats/PasswordText.h"
#include "restore/windows/RestoreApp.h"
#include "restore/windows/RestoreMain.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using tx::TMainForm;

template <typename T> T* Find(QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(name);
    if (!child) {
        std::fprintf(stderr, "show_txrestore: no control %s\n", name);
        std::_Exit(2);
    }
    return child;
}

void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Picture(const QString& png) {
    if (QProcess::execute("import", {"-window", "root", png}) != 0)
        std::fprintf(stderr, "show_txrestore: import failed for %s\n", qPrintable(png));
}

void Shoot(const QString& png) {
    Settle(900);
    Picture(png);
}

// Closes a dialog the way its default button (or Return) would.
void Confirm(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible() && button->isDefault()) {
            button->click();
            return;
        }
    dialog.accept();
}

// Hands the next dialog named name (objectName) to action; dialogs of other kinds that
// come first are confirmed.
void OnDialog(const QString& name, std::function<void(QDialog&)> action) {
    tx::QueueDialogAction([name, action](QDialog& dialog) {
        if (dialog.objectName() == name) {
            action(dialog);
            return;
        }
        OnDialog(name, action);
        Confirm(dialog);
    });
}

// Confirms the dialogs that come; for the end of a run.
void ConfirmDialogs() {
    for (int i = 0; i < 8; ++i)
        tx::QueueDialogAction(Confirm);
}

void ShootDialogOf(TMainForm& form, const char* button, const QString& png) {
    tx::QueueDialogAction([png](QDialog& dialog) {
        Shoot(png);
        dialog.reject();
    });
    Find<QPushButton>(form, button)->click();
}

// Unmarks two files of the first folder that holds more than two, with that folder chosen.
void ShootZipPartly(TMainForm& form, const QString& png) {
    auto* tree = Find<QTreeView>(form, "tvFiles");
    auto* files = Find<QTableView>(form, "lvFiles");
    tree->expandAll();
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
        tree->setCurrentIndex(i);
        if (files->model()->rowCount() > 2)
            break;
    }
    for (int row : {0, 2})
        files->model()->setData(files->model()->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    Shoot(png);
}

void ShootPaused(TMainForm& form, const QString& png) {
    auto* file = Find<QLabel>(form, "laFile");
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, file, png] {
        if (file->text().isEmpty())
            return;
        poll->stop();
        Find<QPushButton>(form, "btPause")->click();
        QTimer::singleShot(1200, &form, [&form, png] {
            Picture(png);
            Find<QPushButton>(form, "btRestore")->click(); // Stop
        });
    });
    poll->start(10);
    ConfirmDialogs();
    Find<QPushButton>(form, "btRestore")->click();
}

void Tour(TMainForm& form, const std::string& scene, const QString& png, const QString& target) {
    form.move(0, 0);
    form.resize(1000, 740);
    Find<QComboBox>(form, "cbTarget")->setEditText(target);
    Settle(300);
    if (scene == "window") {
        Shoot(png);
    } else if (scene == "filter" || scene == "preview") {
        ShootDialogOf(form, scene == "filter" ? "btFilter" : "btPreview", png);
    } else if (scene == "time-compare") {
        ShootDialogOf(form, "btTimeCompare", png);
    } else if (scene == "zip-partly") {
        ShootZipPartly(form, png);
    } else if (scene == "password") {
        OnDialog("PasswordDialog", [png](QDialog& dialog) {
            Shoot(png);
            dialog.reject();
        });
        ConfirmDialogs();
        Find<QPushButton>(form, "btRestore")->click();
    } else if (scene == "paused") {
        ShootPaused(form, png);
    } else if (scene == "detail") {
        OnDialog("TDetailInfoDialog", [png](QDialog& dialog) {
            Find<QPushButton>(dialog, "btDetails")->click();
            Shoot(png);
            dialog.accept();
        });
        Find<QPushButton>(form, "btRestore")->click();
    } else if (scene == "log") {
        Find<QPushButton>(form, "btLog")->click();
        Shoot(png);
    } else {
        std::fprintf(stderr, "show_txrestore: no scene %s\n", scene.c_str());
        std::_Exit(2);
    }
    tx::ClearDialogActions();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string(argv[1]) == "password-text") {
        std::printf("%s\n", tx::EncryptPasswordText(tx::BuildTextKey(), argv[2]).c_str());
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: show_txrestore <picture.png> <scene> <destination> "
                             "[TxRestore's arguments...]\n");
        return 2;
    }
    const QString png = QString::fromLocal8Bit(argv[1]);
    const std::string scene = argv[2];
    const QString target = QString::fromLocal8Bit(argv[3]);
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 4, argv + argc);
    int count = static_cast<int>(arguments.size());
    return tx::RunTxRestore(count, arguments.data(), [&](TMainForm& form) {
        QTimer::singleShot(60000, [scene] {
            std::fprintf(stderr, "show_txrestore: scene %s did not come\n", scene.c_str());
            std::_Exit(2);
        });
        Tour(form, scene, png, target);
    });
}
