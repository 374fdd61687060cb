#pragma once
// The desktop-shortcut dialog: the shortcut's name and description and how the run it
// starts behaves; it returns them with the option text.

#include "scheduling/planer/ShortcutOptions.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tx {

struct TShortcutRequest {
    std::string Shortcut;
    std::string Description;
    std::string Options;
    int RunAsStat = -1; // below 0 hides "Run as administrator"; else 0 or 1
};

class TDesktopIconDialog : public QDialog {
    Q_OBJECT
public:
    TDesktopIconDialog(QWidget* parent, const std::string& caption, const std::string& tasks,
                       const TShortcutRequest& request);
    // The values after OK.
    TShortcutRequest Result() const;

private:
    void BuildControls(const std::string& tasks);
    void ShowOptions(const TShortcutOptions& options);
    void UpdateControls();
    void ChooseErrorActions();

    QLineEdit* edName = nullptr;
    QLineEdit* edDesc = nullptr;
    QLineEdit* edTasks = nullptr;
    QComboBox* cbxPrompt = nullptr;
    QComboBox* cbxAction = nullptr;
    QCheckBox* cbHide = nullptr;
    QCheckBox* cbChange = nullptr;
    QCheckBox* cbParallel = nullptr;
    QCheckBox* cbRunAs = nullptr;
    QPushButton* btnErrors = nullptr;
    std::string FOpt;
    int ActErr = 0;
    int FRunAsStat = -1;
    bool FMultiple = false;
};

// Runs the dialog; true after OK with the values in 'request'.
bool ExecuteDesktopIconDialog(QWidget* parent, const std::string& caption, const std::string& tasks,
                              TShortcutRequest& request);

} // namespace tx
