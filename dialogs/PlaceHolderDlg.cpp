/*
 * Builds a tabbed dialog with one tab per placeholder list, of which only one tab is visible at a
 * time. Each tab is a group of radio items, and AddPage records for each tab which item shows the
 * list's first entry and which item jumps to another tab. Clicking a jump item switches the
 * visible tab. On the time tab, choosing an alternating item shows a spin box for the cycle length
 * beside it. Placeholder then maps the checked item of the visible tab to an entry of that tab's
 * PlaceholderList.
 */
#include "dialogs/PlaceHolderDlg.h"

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tx {

namespace {

// Tab indexes in the order the constructor adds the pages; navigation targets and Setup's kind
// rely on this order matching.
enum PageIndex {
    piDate,
    piPath,
    piMail,
    piExtBefore,
    piExtAfter,
    piLog,
    piOtherLogs,
    piPortable,
    piTime,
    piSystem,
};

// Items of the date tab; the last, "Other" (item 12), is the navigation item that leads to the
// time tab.
const std::vector<const char*> kDateItems = {
    "Date (e.g. 2010-12-04)",
    "Year and week (e.g. 2009-53)",
    "Short day of the week (e.g. Mon,Tue)",
    "Long day of the week (e.g. Monday)",
    "Number of day of week (Monday = 1)",
    "Day of year (001 .. 365)",
    "Week of year (01 .. 53)",
    "Day of month (01 .. 31)",
    "Week of month (1 .. 6)",
    "Month of year (01 .. 12)",
    "Name of month (e.g. January)",
    "Year (e.g. 2010)",
    "Other",
};

// The before-backup tab shows only the first nine of these, without "Log file" and "Backup
// status".
const std::vector<const char*> kExternalItems = {
    "Date and time",    "Filename of task", "Destination path", "Name of zip archive",
    "System directory", "Backup task path", "Tresorix path",    "User name",
    "Password",         "Log file",         "Backup status",
};

// The other-logs tab shows the first seven, up to "Computer name".
const std::vector<const char*> kLogItems = {
    "Date (e.g. 2010-12-04)",
    "Time (000000 .. 235959)",
    "Year and week (e.g. 2009-53)",
    "Year and month (e.g. 2019-07)",
    "Year (e.g. 2010)",
    "User name",
    "Computer name",
    "Destination path",
    "Drive of destinatiom",
    "Volume name of destination",
};

// Item 11, "Other", leads to the date tab; items 3 to 6 take a cycle number from the spin box.
const std::vector<const char*> kTimeItems = {
    "Time (000000 .. 235959)", "Hour (00 .. 23)",    "Minute (00 .. 59)",
    "Alternating days:",       "Alternating weeks:", "Alternating months:",
    "Alternating versions:",   "User name",          "Computer name",
    "Volume name of source",   "Backup mode",        "Other",
};

// The time tab's items "Alternating days:" .. "Alternating versions:" and the largest
// cycle each accepts.
constexpr int kFirstCycleItem = 3;
// Example: "Alternating weeks:" is item 4, cycle 1, so the spin box allows 2 to 53.
constexpr int kCycleMaxima[] = {366, 53, 12, 99};

// Copies the first count items; count must not exceed items.size().
std::vector<const char*> FirstItems(const std::vector<const char*>& items, size_t count) {
    return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count)};
}

// "Device name" followed by the twelve date items without "Other", so this tab has no navigation
// item.
std::vector<const char*> Portable() {
    std::vector<const char*> items = {"Device name"};
    for (const char* item : FirstItems(kDateItems, 12))
        items.push_back(item);
    return items;
}

} // namespace

TPlaceHolderDialog::TPlaceHolderDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("PlaceHolderDialog");
    setWindowTitle(QStr(_("Insert placeholder")));
    pcPlaceholders_ = new QTabWidget(this);
    pcPlaceholders_->setObjectName("pcPlaceholders");
    // Items map to list entries from item 0; item 12 "Other" opens the time tab.
    AddPage("tsDate", "Date and time", kDateItems, plDate, 0, 12, piTime);
    // Item 9 "Other environment variables" leads to the system tab.
    AddPage("tsPath", "File path:",
            {"My Documents", "Application data", "User profile", "Desktop", "Favorites",
             "Program files", "Tresorix path", "User name", "Computer name",
             "Other environment variables"},
            plPath, 0, 9, piSystem);
    AddPage("tsMail", "Mail subject",
            {"Task name", "User name", "Computer name", "Start time of action",
             "End time of action", "Duration of action", "Status of action"},
            plMailSubject);
    // Item 0 "Date and time" leads to the date tab, so item 1 shows the list's first entry; both
    // external tabs share one list, and this tab reaches only its first eight entries.
    AddPage("tsExtBefore", "External programs before backup", FirstItems(kExternalItems, 9),
            plExternalPrograms, 1, 0, piDate);
    AddPage("tsExtAfter", "External programs after backup", kExternalItems, plExternalPrograms, 1,
            0, piDate);
    AddPage("tsLog", "Log file", kLogItems, plLogNames);
    AddPage("tsOtherLogs", "Other logs", FirstItems(kLogItems, 7), plLogNames);
    AddPage("tsPortable", "Portable devices", Portable(), plPortableDevices);
    // Item 11 "Other" leads back to the date tab.
    AddPage("tsTime", "Time", kTimeItems, plTime, 0, 11, piDate);
    AddPage("tsSystem", "System",
            {"User application data", "User local application data", "All users profile",
             "Public files", "Program files", "Common program files", "Program files (x86)",
             "Common program files (x86)", "Program data"},
            plSystem);
    // A single spin box belongs to the time tab's group; UpdateNumberField moves it into the grid
    // row of the chosen cycle item. Its minimum is 2.
    edNumber_ = new QSpinBox(pages_[piTime].group);
    edNumber_->setObjectName("edNumber");
    edNumber_->setRange(2, kCycleMaxima[0]);
    edNumber_->setValue(2);
    edNumber_->hide();

    auto* bbOk = new QPushButton(QStr(_("OK")));
    bbOk->setObjectName("bbOk");
    bbOk->setDefault(true);
    auto* bbCancel = new QPushButton(QStr(_("Cancel")));
    bbCancel->setObjectName("bbCancel");
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPlaceholders_);
    layout->addLayout(buttons);
    // Shows the date tab, so the dialog is complete even before a caller's own Setup.
    Setup(0, {});
}

void TPlaceHolderDialog::AddPage(const char* name, const char* title,
                                 std::vector<const char*> items, PlaceholderList list,
                                 int firstPlaceholder, int navigation, int target) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    auto* group = new QGroupBox(QStr(_("Placeholder for")));
    // The first two characters are replaced, so "tsDate" becomes "rgDate".
    group->setObjectName(QString(name).replace(0, 2, "rg"));
    auto* buttons = new QButtonGroup(group);
    auto* rows = new QGridLayout(group);
    rows->setColumnStretch(0, 1);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(QStr(_(items[i])));
        // The button id is the item's row index, which is what firstPlaceholder and navigation
        // refer to and what checkedId returns.
        buttons->addButton(item, static_cast<int>(i));
        rows->addWidget(item, static_cast<int>(i), 0);
    }
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->addWidget(group);
    sheetLayout->addStretch();
    // The page index equals the tab index because each page is appended and added as a tab in the
    // same step; the lambda captures it so the click handler knows its tab.
    const int page = static_cast<int>(pages_.size());
    pages_.push_back({sheet, group, buttons, list, firstPlaceholder, navigation, target});
    pcPlaceholders_->addTab(sheet, QStr(_(title)));
    connect(buttons, &QButtonGroup::idClicked, this,
            [this, page](int item) { rgItemClick(page, item); });
}

void TPlaceHolderDialog::Setup(int kind, const std::string& action) {
    // Kinds outside date to portable fall back to the date tab, so the time and system tabs are
    // reached only through navigation items.
    const bool known = kind >= piDate && kind <= piPortable;
    // The mail group's caption is set for every kind, whichever tab is shown.
    pages_[piMail].group->setTitle(QStr(_("Placeholder for") + " " + action));
    ShowPage(known ? kind : piDate);
}

void TPlaceHolderDialog::ShowPage(int page) {
    shown_ = page;
    // Hides every other tab, so the user moves between tabs only through navigation items.
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        pcPlaceholders_->setTabVisible(i, i == page);
    pcPlaceholders_->setCurrentIndex(page);
    const Page& shown = pages_[page];
    // Checks the item holding the list's first entry, so Placeholder has a result even without a
    // click; on the external tabs this is item 1, not the navigation item 0.
    shown.items->button(shown.firstPlaceholder)->setChecked(true);
    UpdateNumberField(page == piTime ? shown.firstPlaceholder : -1);
}

void TPlaceHolderDialog::rgItemClick(int page, int item) {
    // ShowPage then checks the target's first item, leaving the clicked navigation item checked
    // only on the now hidden tab.
    if (item == pages_[page].navigation)
        ShowPage(pages_[page].target);
    else if (page == piTime)
        UpdateNumberField(item);
    if (edNumber_->isVisible())
        edNumber_->setFocus();
}

void TPlaceHolderDialog::UpdateNumberField(int item) {
    // Example: item 5 "Alternating months:" gives cycle 2, maximum 12; any item outside 3 to 6, or
    // -1, hides the field.
    const int cycle = item - kFirstCycleItem;
    const bool shown = cycle >= 0 && cycle < static_cast<int>(std::size(kCycleMaxima));
    if (shown) {
        // The field stands beside its item, whose caption ends in a colon.
        auto* rows = static_cast<QGridLayout*>(pages_[piTime].group->layout());
        // Removed first so the spin box never sits in two grid cells.
        rows->removeWidget(edNumber_);
        rows->addWidget(edNumber_, item, 1);
        edNumber_->setMaximum(kCycleMaxima[cycle]);
    }
    edNumber_->setVisible(shown);
}

std::string TPlaceHolderDialog::Placeholder() const {
    const Page& page = pages_[shown_];
    const int item = page.items->checkedId();
    // No checked item, or the navigation item, yields an empty text.
    if (item < 0 || item == page.navigation)
        return {};
    const auto list = Placeholders(page.list);
    // Example: on the after-backup tab, item 3 "Destination path" is list index 2.
    const int index = item - page.firstPlaceholder;
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    std::string placeholder(list[static_cast<size_t>(index)]);
    if (shown_ == piTime && placeholder.find('#') != std::string::npos)
        placeholder.replace(placeholder.find('?'), 1, std::to_string(edNumber_->value()));
    return placeholder;
}

// Returns an empty text both on Cancel and when the selected item has no placeholder.
std::string InsertPlaceholder(QPoint pos, int kind, const std::string& action, QWidget* parent) {
    TPlaceHolderDialog dialog(parent);
    dialog.Setup(kind, action);
    PlaceDialog(&dialog, pos, dmActiveForm);
    return dialog.exec() == QDialog::Accepted ? dialog.Placeholder() : std::string();
}

} // namespace tx
