#pragma once
// The choice dialog: a question with any number of buttons in rows of three, a cancel
// button and an optional check box. Button k (counted from 0) answers k, the cancel button
// and closing answer -1; a chosen button with the check box ticked adds 256.

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tx {

// The bit of the answer (and of the pre-selection) that stands for the ticked check box.
inline constexpr int kChoiceOptionBit = 0x100;

class TSelectDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSelectDialog(QWidget* parent = nullptr);

    // captionFormat: TFontStyle flags of the question. buttonWidth 0 means 105 pixels (at
    // 96 dpi). preSelection: the focused button (its low 8 bits; negative or beyond the
    // cancel button: the cancel button), with kChoiceOptionBit the check box starts ticked.
    // An empty cancelCaption gives "Cancel".
    int Execute(QPoint pos, const QString& title, const QString& caption, TMsgDlgType dlgType,
                unsigned captionFormat, const std::vector<DlgText>& buttons, const QString& option,
                int buttonWidth, int preSelection, const QString& cancelCaption);

    int Selection = -1;
    bool ActiveScreenReader = false;

private:
    void SetupCaption(const QString& caption, unsigned captionFormat, TMsgDlgType dlgType,
                      double scale);
    void CreateButtons(const std::vector<DlgText>& buttons, const QString& cancelCaption);
    void ArrangeControls(double scale, int buttonWidth);
    int ArrangeButtons(int top, int width, QSize button, double scale);
    void SetFocusTo(int preSelection);

    QLabel* imgIcon;
    QLabel* stCaption;
    QCheckBox* cbOption;
    std::vector<QPushButton*> Buttons;
    int QuestionWidth = 0;
    int QuestionLines = 1;
};

// Runs a choice dialog over `parent` at the default point; see TSelectDialog::Execute.
int ExecuteChoiceDialog(QWidget* parent, const DlgText& title, const DlgText& caption,
                        TMsgDlgType dlgType, unsigned captionFormat,
                        const std::vector<DlgText>& buttons, const DlgText& option = QString(),
                        int buttonWidth = 0, int preSelection = -1,
                        const DlgText& cancelCaption = QString());

} // namespace tx
