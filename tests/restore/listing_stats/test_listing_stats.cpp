// The file list of a backup folder shows the names at once and takes the sizes and dates
// from stat threads afterwards: until they are in, orders by size or date wait, and the
// marked files are the ones the user marked, before and after the stats and any order.

#include "restore/windows/FolderFileModel.h"
#include "tests/restore/TempTree.h"

#include <QItemSelectionModel>
#include <QTest>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

using Test::TempTree;

namespace {

// More files than one stat thread and one batch take.
constexpr int kFiles = 9000;
constexpr int64_t kDay = 1700000000;

std::string Name(int i) {
    return "f" + std::to_string(100000 + i) + ".gz";
}
int64_t SizeOf(int i) {
    return (i * 7919) % 1001;
}
int64_t TimeOf(int i) {
    return kDay + (i * 104729) % 100003;
}

std::vector<std::string> Names(const TFolderFileModel& model) {
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount({}); ++row)
        names.push_back(model.Entry(row).Name);
    return names;
}

std::set<std::string> Marked(const TFolderFileModel& model, const QItemSelectionModel& marks) {
    std::set<std::string> names;
    for (const QModelIndex& index : marks.selectedRows())
        names.insert(model.Entry(index.row()).Name);
    return names;
}

} // namespace

class TestListingStats : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempTree> FTree;

private slots:
    void initTestCase() {
        FTree = std::make_unique<TempTree>();
        for (int i = 0; i < kFiles; ++i)
            FTree->Write(Name(i), std::string(SizeOf(i), 'x'), TimeOf(i));
        FTree->Write("sub/inner.txt", "inner");
        QCOMPARE(symlink(FTree->Path(Name(0)).c_str(), FTree->Path("link.gz").c_str()), 0);
        QCOMPARE(mkfifo(FTree->Path("pipe.gz").c_str(), 0600), 0);
    }
    void cleanupTestCase() { FTree.reset(); }

    // Sorting by a column whose values are still coming keeps the name order until they
    // are in; then the order holds for every row, and each row has its own file's values.
    void lateStatsEndInTheRightOrderAndValues_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("size ascending") << 2 << Qt::AscendingOrder;
        QTest::newRow("date descending") << 1 << Qt::DescendingOrder;
        QTest::newRow("name descending") << 0 << Qt::DescendingOrder;
    }
    void lateStatsEndInTheRightOrderAndValues() {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        TFolderFileModel model;
        QCOMPARE(model.ListFiles(FTree->Path()), 0);
        QCOMPARE(model.rowCount({}), kFiles); // no folder, link or pipe
        QVERIFY(!model.StatsComplete());
        model.sort(column, order);
        if (column != 0)
            QCOMPARE(model.Entry(0).Name, Name(0));
        QTRY_VERIFY(model.StatsComplete());
        QCOMPARE(model.rowCount({}), kFiles);
        for (int row = 0; row < kFiles; ++row) {
            const TFolderEntry& entry = model.Entry(row);
            const int i = std::stoi(entry.Name.substr(1)) - 100000;
            QCOMPARE(entry.Size, SizeOf(i));
            QCOMPARE(entry.MTime, TimeOf(i));
            if (row == 0)
                continue;
            const TFolderEntry& before = model.Entry(row - 1);
            const auto key = [column](const TFolderEntry& e) {
                return column == 2   ? std::to_string(1000000 + e.Size)
                       : column == 1 ? std::to_string(e.MTime)
                                     : e.Name;
            };
            QVERIFY2(order == Qt::AscendingOrder ? key(before) <= key(entry)
                                                 : key(before) >= key(entry),
                     entry.Name.c_str());
        }
    }

    // Files marked before the sizes are in stay the marked ones when they arrive and when
    // the list is sorted: they are the files a restore of the selection takes.
    void marksFollowTheirFilesThroughStatsAndSorting() {
        TFolderFileModel model;
        QItemSelectionModel marks(&model);
        QCOMPARE(model.ListFiles(FTree->Path()), 0);
        const std::set<std::string> wanted = {Name(1), Name(2), Name(4000), Name(kFiles - 1)};
        for (const std::string& name : wanted)
            marks.select(model.index(model.Row(name), 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(Marked(model, marks), wanted);
        model.sort(2, Qt::DescendingOrder);
        QTRY_VERIFY(model.StatsComplete());
        QVERIFY(Names(model).front() != Name(0));
        QCOMPARE(Marked(model, marks), wanted);
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(Marked(model, marks), wanted);
    }

    // A new listing drops what the stat threads of the earlier one still deliver.
    void relistingKeepsOnlyTheNewFolder() {
        TempTree other;
        other.Write("only.gz", "12345", kDay);
        TFolderFileModel model;
        QCOMPARE(model.ListFiles(FTree->Path()), 0);
        QCOMPARE(model.ListFiles(other.Path()), 0);
        QTRY_VERIFY(model.StatsComplete());
        QTest::qWait(50);
        QCOMPARE(Names(model), std::vector<std::string>{"only.gz"});
        QCOMPARE(model.Entry(0).Size, 5);
        QCOMPARE(model.ListFiles(other.Path("missing")), ENOENT);
        QCOMPARE(model.rowCount({}), 0);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestListingStats)
#include "test_listing_stats.moc"
