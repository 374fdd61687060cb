#pragma once
// The tolerance of the overwrite rule "Only older": seconds (1 to 7,200) and whether a
// difference of one hour (summer time) counts as equal.

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace tx {

class TTimeCompareDialog : public QDialog {
    Q_OBJECT

public:
    explicit TTimeCompareDialog(QWidget* parent = nullptr);
    // True on OK, with tolerance and ignoreDst updated.
    bool Execute(QPoint pos, int& tolerance, bool& ignoreDst);

private:
    QSpinBox* seTolerance;
    QCheckBox* cbIgnoreDst;
};

} // namespace tx
