// Lists a backup folder (directory mode), a zip archive (zip mode) or the archives of one
// name in a tree of folders (zip mode, one archive per folder) as the restore window does,
// in an offscreen view, and prints the row count, the seconds until the first rows were
// shown, until every row had been produced once with all its columns, and until every row
// had been produced once with its name (a folder's sizes and dates may still be coming).
//   tx_bench_listing dir <folder> | zip <archive> | tree <top folder>/<archive name>

#include "restore/FolderListing.h"
#include "restore/RestorePrompts.h"
#include "restore/run/RestoreRun.h"
#include "restore/windows/FolderFileModel.h"
#include "restore/windows/ZipView.h"

#include <QApplication>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class TQuietPrompts : public tx::RestorePrompts {
public:
    tx::TPasswordAnswer AskPassword(const std::string&, const std::string&, bool,
                                    std::string&) override {
        return tx::paCancel;
    }
    bool AskYesNo(const std::string&) override { return false; }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowInformation(const std::string&) override {}
    void ShowErrorDetails(const std::string&, const std::string&,
                          const std::vector<std::string>&) override {}
};

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Produces the text of every row once, as scrolling through the whole list would.
int TouchRows(const QAbstractItemModel& model) {
    int rows = model.rowCount();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            (void)model.data(model.index(row, column));
    return rows;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string kind = argv[1];
    const std::string path = argv[2];
    const Clock::time_point start = Clock::now();
    int rows = 0;
    double first = 0;
    double names = 0;
    if (kind == "dir") {
        tx::TFolderFileModel model;
        model.ListFiles(path);
        QTableView view;
        view.setModel(&model);
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
        first = Since(start);
        TouchRows(model);
        names = Since(start);
        while (!model.StatsComplete())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rows = TouchRows(model);
    } else {
        TQuietPrompts prompts;
        tx::TRestoreRun run(prompts, "bench", "bench");
        tx::TFileTransferList list;
        const bool read = kind == "tree" ? run.ScanZipArchivesPerFolder(path, list)
                                         : run.ScanZipArchive(path, list);
        if (!read)
            return 1;
        tx::TZipView view;
        view.SetList(&list);
        view.resize(1000, 600);
        view.show();
        QApplication::processEvents();
        first = Since(start);
        auto* files = view.findChild<QTableView*>("lvFiles");
        rows = TouchRows(*files->model());
        names = Since(start);
    }
    std::printf("%d %.3f %.3f %.3f\n", rows, first, Since(start), names);
    return 0;
}
