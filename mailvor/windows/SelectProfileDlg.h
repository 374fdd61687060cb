#pragma once
// The choice among several Thunderbird profiles.

#include "mailvor/ProfileList.h"

#include <QDialog>
#include <QPoint>

#include <string>

class QListWidget;

namespace tx {

class TSelectProfileDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSelectProfileDialog(QWidget* parent = nullptr);

    // Offers every profile of ProfList with Name (the default when empty) selected and
    // opens at APos (centred for a negative coordinate). True when confirmed; Name is
    // then the chosen key.
    bool Execute(QPoint APos, TProfileList& ProfList, std::string& Name);

private:
    QListWidget* lbProfiles;
};

} // namespace tx
