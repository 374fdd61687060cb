#pragma once
// The editor of a comma list (file masks, file types): one item per line.

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace tx {

class TListEditDialog : public QDialog {
    Q_OBJECT

public:
    explicit TListEditDialog(QWidget* parent = nullptr);

    // Shows the items of 'list' one per line under 'title'; on OK 'list' becomes the
    // lines that hold text, trimmed and joined with ",". True for OK.
    bool Execute(const QString& title, std::string& list);

private:
    QPlainTextEdit* meItems;
};

} // namespace tx
