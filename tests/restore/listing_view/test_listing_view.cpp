// The file list of the zip archive view: whichever folder is chosen, its files show in
// name order without regard to case (as the header says), and the other columns sort
// with equal keys in archive order. The dates of the lists read as the locale writes them.

#include "restore/windows/QtDates.h"
#include "restore/windows/ZipView.h"

#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace tx {

// Qt tests of the zip archive view: the order of the file list per chosen folder, stable sorting
// by size, and dates formatted as the default locale writes them.
class TestListingView : public QObject {
    Q_OBJECT

private:
    // Shared by all slots; init empties it and adds the root and zip-name items before each test.
    TFileTransferList FList;

    void AddFolder(const std::string& folder, const std::vector<std::string>& names) {
        FList.AddAndSelectItem("./" + folder, ftDir, folder, folder, 0, 0, 0);
        int64_t size = 100;
        for (const std::string& name : names) {
            TFileTransferInfo info(ftZipFile, folder + "/" + name, folder + "/" + name, 45000.5, 0,
                                   0, size, size, false, false, false, true);
            FList.AddItem(name, std::move(info));
            // Sizes alternate 100, 7, 100, … in archive order, so equal sizes occur and sort
            // stability can be seen.
            size = size == 100 ? 7 : 100;
        }
    }

    // Reads the shown text of one column row by row through the view's model, so it reflects the
    // current sort.
    static QStringList Column(const QTableView& files, int column) {
        QStringList texts;
        for (int row = 0; row < files.model()->rowCount(); ++row)
            texts << files.model()->index(row, column).data().toString();
        return texts;
    }

private slots:
    void init() {
        FList.Clear();
        FList.AddItem("archive.zip", ftRoot, "/backups", "", 0, 0, 0);
        FList.AddItem("./", ftZipName, "/backups/archive.zip", "", 0, 0, 0);
    }

    void everyFolderShowsItsFilesByName() {
        AddFolder("first", {"b.txt", "A.txt"});
        AddFolder("second", {"zeta.txt", "\xC3\x84pfel.txt", "Beta.txt", "apfel.txt", "c.TXT"});
        TZipView view;
        view.SetList(&FList);
        auto* tree = view.findChild<QTreeView*>("tvFiles");
        auto* files = view.findChild<QTableView*>("lvFiles");
        // The first folder's files show without any selection, in case-insensitive name order.
        QCOMPARE(Column(*files, 0), QStringList({"A.txt", "b.txt"}));
        const QModelIndex root = tree->model()->index(0, 0);
        // Selecting the second child of the root switches the file list to folder second.
        tree->setCurrentIndex(tree->model()->index(1, 0, root));
        QCOMPARE(Column(*files, 0),
                 QStringList({"apfel.txt", "Beta.txt", "c.TXT", "zeta.txt", "\u00C4pfel.txt"}));
    }

    void sizeOrderKeepsArchiveOrderForEqualSizes() {
        AddFolder("only", {"d", "c", "b", "a"}); // sizes 100, 7, 100, 7
        TZipView view;
        view.SetList(&FList);
        auto* files = view.findChild<QTableView*>("lvFiles");
        files->sortByColumn(2, Qt::AscendingOrder);
        // Equal sizes keep archive order: c and a (size 7) first, then d and b (size 100).
        QCOMPARE(Column(*files, 0), QStringList({"c", "a", "d", "b"}));
        files->sortByColumn(2, Qt::DescendingOrder);
        // Descending gives the exact reverse, so equal sizes then come in reverse archive order.
        QCOMPARE(Column(*files, 0), QStringList({"b", "d", "a", "c"}));
        files->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(Column(*files, 0), QStringList({"a", "b", "c", "d"}));
    }

    void datesReadAsTheLocaleWritesThem_data() {
        QTest::addColumn<QString>("locale");
        for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "fr_CA", "es_ES", "ja_JP",
                                 "ko_KR", "zh_CN", "ar_EG", "fa_IR", "hi_IN", "sv_SE"})
            QTest::newRow(name) << name;
    }

    void datesReadAsTheLocaleWritesThem() {
        QFETCH(QString, locale);
        // The default locale is saved and restored, so the next data row starts from the same
        // state.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        for (const QDate date : {QDate(1999, 12, 31), QDate(2024, 3, 31), QDate(2024, 10, 27)})
            for (const QTime time : {QTime(0, 0), QTime(0, 59, 58), QTime(11, 59, 59), QTime(12, 0),
                                     QTime(13, 5, 8), QTime(23, 59, 59)}) {
                const QDateTime shown(date, time, Qt::UTC);
                // The value counts days plus the time as a fraction of a day; 12:00 adds 43200000
                // / 86400000 = 0.5.
                const double value = FromQDate(date) + time.msecsSinceStartOfDay() / 86400000.0;
                // ShortDateTime must equal QLocale's own short format for the same date and time,
                // taken as UTC.
                QCOMPARE(ShortDateTime(value), QLocale().toString(shown, QLocale::ShortFormat));
            }
        QLocale::setDefault(saved);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestListingView)
#include "test_listing_view.moc"
