#pragma once
// A plain list editor: add, edit, delete and move entries.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace tx {

class TExpressionListDialog : public QDialog {
    Q_OBJECT

public:
    explicit TExpressionListDialog(QWidget* parent = nullptr);
    // True on OK, with the edited entries (empty ones left out) in items.
    bool Execute(const QString& title, std::vector<std::string>& items);

private:
    void Move(int step);

    QListWidget* lbItems;
};

} // namespace tx
