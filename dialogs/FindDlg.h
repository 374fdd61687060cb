#pragma once
// The log viewer's find dialog: a search text, match case, whole word and a direction.
// It stays open beside the viewer; "Find next" asks the viewer to search.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tx {

class TFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFindDialog(QWidget* parent);

    QString FindText() const;
    void SetFindText(const QString& text);
    bool Down() const;
    void SetDown(bool down);
    bool MatchCase() const;
    bool WholeWord() const;

signals:
    void FindNext();

private:
    QLineEdit* edFind;
    QCheckBox* cbMatchCase;
    QCheckBox* cbWholeWord;
    QRadioButton* rbUp;
    QRadioButton* rbDown;
};

} // namespace tx
