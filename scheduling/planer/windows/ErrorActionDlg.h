#pragma once
// The choice of errors after which the follow-up action of a run is left out.

#include <QDialog>

#include <string>

class QCheckBox;

namespace tx {

class TErrorActionDialog : public QDialog {
    Q_OBJECT
public:
    // 'action' names the follow-up action in the group caption.
    TErrorActionDialog(QWidget* parent, const std::string& action, int mask);
    int Mask() const;

private:
    QCheckBox* FBoxes[5] = {};
};

// Runs the dialog at 'pos' (global); true with the new bit set in 'mask' after OK.
bool ExecuteErrorActionDialog(QWidget* parent, QPoint pos, const std::string& action, int& mask);

} // namespace tx
