#pragma once
// The dialog that inserts a placeholder into a path, log name, mail subject or command:
// one tab per placeholder list, each a group of radio items; the items "Other" and their
// kin move between the date, time, path and system tabs.

#include "foundation/PlaceHolders.h"

#include <QDialog>
#include <QPoint>

#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QSpinBox;
class QTabWidget;

namespace tx {

class TPlaceHolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPlaceHolderDialog(QWidget* parent = nullptr);

    // Shows the tab for 'kind' (0 date and time, 1 file path, 2 mail subject, 3 and 4
    // external programs before and after the backup, 5 log file, 6 other logs, 7 portable
    // devices; any other value as 0); 'action' completes the mail subject's caption.
    void Setup(int kind, const std::string& action);

    // The placeholder of the selected item on the shown tab; empty when none applies.
    std::string Placeholder() const;

private:
    struct Page {
        QWidget* sheet;
        QGroupBox* group;
        QButtonGroup* items;
        PlaceholderList list;
        int firstPlaceholder; // the item that shows the list's first entry
        int navigation;       // the item that leads to another tab; -1 when none
        int target;           // the tab it leads to
    };

    void AddPage(const char* name, const char* title, std::vector<const char*> items,
                 PlaceholderList list, int firstPlaceholder = 0, int navigation = -1,
                 int target = -1);
    void ShowPage(int page);
    void rgItemClick(int page, int item);
    void UpdateNumberField(int item);

    QTabWidget* pcPlaceholders_;
    QSpinBox* edNumber_;
    std::vector<Page> pages_;
    int shown_ = -1;
};

// Runs the dialog at screen point 'pos' (centred when a coordinate is negative); the
// chosen placeholder, or an empty text on Cancel.
std::string InsertPlaceholder(QPoint pos, int kind, const std::string& action,
                              QWidget* parent = nullptr);

} // namespace tx
