#pragma once
// The preview window: the files a whole-directory or schedule restore would take, folder
// by folder, with a choice of which folder lines to show and a search.

#include "restore/PreviewList.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;

namespace tx {

class TPreviewModel;

// Option bits of Execute.
enum TPreviewOption {
    poExcludeMeans = 1, // "#" lines are entries that are not excluded
    poNotEmpty = 2,     // start with "Only not empty"
    poNoDirChoice = 4,  // hide the choice and show only folders that are not empty
    poCreated = 8,      // the time column holds creation times
};

class TShowFilePreview : public QDialog {
    Q_OBJECT

public:
    explicit TShowFilePreview(QWidget* parent = nullptr);
    // Writes position and size back.
    ~TShowFilePreview() override;

    // Position and size from section Preview of the settings file.
    void Init(const std::string& iniName);
    void Execute(const QString& title, const std::string& base, const QString& hint, int options,
                 const TPreviewList& list);

    // The line shown in a row of the list (for tests).
    std::string RowLine(int row) const;

private:
    void ShowLines();
    void Find(bool next);

    std::unique_ptr<TPreviewModel> FModel;
    std::string FIniName;
    int FindIndex = -1;

    QLabel* laBase;
    QLabel* laHint;
    QRadioButton* rbAllDirs;
    QRadioButton* rbSelectedDirs;
    QRadioButton* rbNotEmpty;
    QWidget* gbDirs;
    QTableView* lvPreview;
    QLineEdit* edSearch;
};

} // namespace tx
