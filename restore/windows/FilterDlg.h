#pragma once
// The file-name filter dialog: mode (all, only matching, all except matching), the
// expression with its history, regular expressions and how several expressions combine.

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tx {

class TTextFilter;

// The filter as the restore window's text field shows it: "All files", "only …" or
// "all except …", with " - As regular expression" for a regular one.
std::string FilterCaption(const TTextFilter& filter);

class TFilterDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFilterDialog(QWidget* parent = nullptr);
    // Writes the expression history back.
    ~TFilterDialog() override;

    // The expression history from section of the settings file.
    void LoadFromIni(const std::string& iniName, const std::string& section);
    // True on OK, with the filter changed; an expression the filter refuses keeps the
    // dialog open.
    bool Execute(QPoint pos, const QString& title, const QString& description, bool regEx,
                 bool editor, TTextFilter& filter);

protected:
    void accept() override;

private:
    void ModeClick();
    void cbRegExClick(bool on);
    void OperationClick();
    void HistoryChosen(int index);
    void btEditClick();
    void UpdateControls();

    TTextFilter* FFilter = nullptr;
    std::string FIniName;
    std::string FSection;
    std::vector<std::string> FHistory;

    QGroupBox* gbDescription;
    QRadioButton* rbMatching;
    QRadioButton* rbNotMatching;
    QRadioButton* rbAll;
    QComboBox* cbExpression;
    QCheckBox* cbRegEx;
    QGroupBox* gbOperation;
    QRadioButton* rbOr;
    QRadioButton* rbAnd;
    QPushButton* btEdit;
};

} // namespace tx
