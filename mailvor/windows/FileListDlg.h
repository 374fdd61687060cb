#pragma once
// A read-only window listing the files of a mail folder: size, date and name relative to
// the folder, one per line.

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace tx {

class TFileListDialog : public QDialog {
public:
    explicit TFileListDialog(QWidget* parent = nullptr);

    // Lists the files of 'folder' under 'title'; false, showing nothing, when the folder
    // cannot be read.
    bool Execute(const QString& title, const std::string& folder);

private:
    QPlainTextEdit* meFiles;
};

} // namespace tx
