#pragma once
// The summary of a run with errors: an icon, the summary text and, behind "Details", the
// list of error lines; the window grows by the list's height when it is shown.

#include "dialogs/DialogTypes.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace tx {

class TDetailInfoDialog : public QDialog {
    Q_OBJECT

public:
    explicit TDetailInfoDialog(QWidget* parent = nullptr);
    void Execute(QPoint pos, const QString& title, const QString& text,
                 const std::vector<std::string>& details, TMsgDlgType icon);

private:
    void btDetailsClick();

    QLabel* imIcon;
    QLabel* laInfo;
    QPushButton* btDetails;
    QListWidget* lbDetails;
};

} // namespace tx
