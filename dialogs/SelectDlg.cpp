/*
 * Builds a choice dialog with absolute geometry: a caption with an optional icon, an optional
 * check box, and one button per answer plus a trailing cancel button. Execute sets up the caption
 * first, because its measured width and line count size the dialog, then creates the buttons, lays
 * everything out, sets focus and runs the modal loop. The clicked button stores its index in
 * Selection, and cancel stores -1. When the check box is shown and checked, kChoiceOptionBit is
 * added to the returned index.
 */
#include "dialogs/SelectDlg.h"

#include "dialogs/DialogIcons.h"
#include "platform/Translation.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tx {

namespace {

// mtCustom and any value not listed give no icon.
DlgIcon IconOf(TMsgDlgType dlgType) {
    switch (dlgType) {
    case mtWarning:
        return DlgIcon::Warning;
    case mtError:
        return DlgIcon::Error;
    case mtInformation:
        return DlgIcon::Information;
    case mtConfirmation:
        return DlgIcon::Question;
    case mtCustom:
        break;
    }
    return DlgIcon::None;
}

QFont StyledFont(QFont font, unsigned styles) {
    font.setBold(styles & fsBold);
    font.setItalic(styles & fsItalic);
    font.setUnderline(styles & fsUnderline);
    font.setStrikeOut(styles & fsStrikeOut);
    return font;
}

} // namespace

TSelectDialog::TSelectDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      imgIcon(new QLabel(this)), stCaption(new QLabel(this)), cbOption(new QCheckBox(this)) {
    setObjectName("SelectDialog");
    imgIcon->setObjectName("imgIcon");
    stCaption->setObjectName("stCaption");
    stCaption->setTextFormat(Qt::PlainText);
    stCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbOption->setObjectName("cbOption");
}

int TSelectDialog::Execute(QPoint pos, const QString& title, const QString& caption,
                           TMsgDlgType dlgType, unsigned captionFormat,
                           const std::vector<DlgText>& buttons, const QString& option,
                           int buttonWidth, int preSelection, const QString& cancelCaption) {
    // The target screen's scale is taken before layout, so every pixel measure is scaled for that
    // screen.
    const double scale = ScreenScale(DialogScreen(pos, parentWidget(), dmActiveForm));
    setWindowTitle(title);
    SetupCaption(caption, captionFormat, dlgType, scale);
    cbOption->setVisible(!option.isEmpty());
    cbOption->setText(option);
    // A positive preSelection carrying kChoiceOptionBit pre-checks the box; a negative one never
    // does.
    cbOption->setChecked(preSelection > 0 && (preSelection & kChoiceOptionBit));
    CreateButtons(buttons, cancelCaption);
    ArrangeControls(scale, buttonWidth);
    SetFocusTo(preSelection);
    PlaceDialog(this, pos, dmActiveForm);
    // Reset so that closing the window without a button returns -1.
    Selection = -1;
    exec();
    // isHidden instead of isVisible, because once the dialog has closed its children no longer
    // count as visible.
    if (Selection >= 0 && !cbOption->isHidden() && cbOption->isChecked()) {
        return Selection + kChoiceOptionBit;
    }
    return Selection;
}

void TSelectDialog::SetupCaption(const QString& caption, unsigned captionFormat,
                                 TMsgDlgType dlgType, double scale) {
    const QString text = QString(caption).replace("\r\n", "\n");
    stCaption->setText(text);
    stCaption->setFont(StyledFont(font(), captionFormat));
    const QStringList lines = text.split('\n');
    // The line count later sets the caption's height.
    QuestionLines = static_cast<int>(lines.size());
    QuestionWidth = 0;
    for (const QString& line : lines) {
        QuestionWidth = std::max(QuestionWidth, stCaption->fontMetrics().horizontalAdvance(line));
    }
    if (captionFormat & fsBold) {
        // Bold text is given a quarter more width; for example 200 pixels become 250.
        QuestionWidth += QuestionWidth / 4;
    }
    const DlgIcon icon = IconOf(dlgType);
    imgIcon->setVisible(icon != DlgIcon::None);
    imgIcon->setPixmap(DlgIconPixmap(this, icon, Scaled(32, scale)));
}

void TSelectDialog::CreateButtons(const std::vector<DlgText>& buttons,
                                  const QString& cancelCaption) {
    // Deletes earlier buttons, so a second Execute on the same dialog starts fresh.
    for (QPushButton* button : Buttons) {
        delete button;
    }
    Buttons.clear();
    // The extra iteration creates the cancel button last, with answer -1.
    for (size_t k = 0; k <= buttons.size(); ++k) {
        auto* button = new QPushButton(this);
        const int answer = k < buttons.size() ? static_cast<int>(k) : -1;
        button->setObjectName(answer < 0 ? QString("btCancel") : QString("btChoice%1").arg(k));
        button->setText(answer >= 0               ? buttons[k].str()
                        : cancelCaption.isEmpty() ? QStr(_("Cancel"))
                                                  : cancelCaption);
        connect(button, &QPushButton::clicked, this, [this, answer] {
            Selection = answer;
            if (answer < 0) {
                reject();
            } else {
                accept();
            }
        });
        Buttons.push_back(button);
    }
}

void TSelectDialog::ArrangeControls(double scale, int buttonWidth) {
    const int margin = Scaled(10, scale);
    const int left = Scaled(50, scale);
    // Default width 105 before scaling; the height grows to the tallest button's size hint.
    QSize button(Scaled(buttonWidth > 0 ? buttonWidth : 105, scale), Scaled(25, scale));
    for (const QPushButton* b : Buttons) {
        button.setHeight(std::max(button.height(), b->sizeHint().height()));
    }
    // Wide enough for three buttons plus 70 scaled units, or for the caption beside the icon
    // column.
    const int width =
        std::max(Scaled(70, scale) + 3 * button.width(), left + QuestionWidth + margin);
    // Each caption line is given 1.2 times the font height.
    const int lineHeight = stCaption->fontMetrics().height() * 12 / 10;
    const int questionHeight = QuestionLines * lineHeight + margin;
    imgIcon->setGeometry(margin, margin, Scaled(32, scale), Scaled(32, scale));
    stCaption->setGeometry(left, margin, width - left - margin, questionHeight);
    int top = margin + questionHeight;
    if (!cbOption->isHidden()) {
        cbOption->setGeometry(left, top, width - left - margin, cbOption->sizeHint().height());
        top += cbOption->height() + margin;
    }
    const int height = ArrangeButtons(top, width, button, scale) + margin;
    setFixedSize(width, height);
}

// Full rows of three first, then the rest with the cancel button, all aligned right;
// returns the bottom of the last row.
int TSelectDialog::ArrangeButtons(int top, int width, QSize button, double scale) {
    const int margin = Scaled(10, scale);
    const int gap = Scaled(25, scale);
    const int pitch = button.height() * 30 / 26;
    const int count = static_cast<int>(Buttons.size());
    // (count - 1) / 3 full rows leave at least one button for the last row, which ends with
    // cancel. Example: 4 answers plus cancel give one row of three, then a row of two.
    const int fullRows = (count - 1) / 3;
    int y = top;
    for (int first = 0; first < count; first += 3, y += pitch) {
        const int inRow = first / 3 < fullRows ? 3 : count - first;
        for (int i = 0; i < inRow; ++i) {
            // Right-aligned: the row's last button ends margin pixels from the right edge.
            const int x = width - margin - (inRow - i) * button.width() - (inRow - 1 - i) * gap;
            Buttons[static_cast<size_t>(first + i)]->setGeometry(QRect(QPoint(x, y), button));
        }
    }
    // y has moved one pitch past the last row, so the pitch is taken back.
    return y - pitch + button.height();
}

void TSelectDialog::SetFocusTo(int preSelection) {
    ActiveScreenReader = QAccessible::isActive();
    const int cancelPlace = static_cast<int>(Buttons.size()) - 1;
    if (preSelection > 0) {
        // Only the low byte is taken as the button index.
        preSelection &= 0xFF;
    }
    // Any index past the cancel button, like any negative one, focuses cancel below.
    if (preSelection > cancelPlace) {
        preSelection = -1;
    }
    // The caption takes Tab focus only while a screen reader is active, so it can be read;
    // otherwise focus goes to a button.
    stCaption->setFocusPolicy(ActiveScreenReader ? Qt::TabFocus : Qt::NoFocus);
    setTabOrder(stCaption, cbOption);
    QWidget* previous = cbOption;
    for (QPushButton* b : Buttons) {
        setTabOrder(previous, b);
        previous = b;
    }
    if (ActiveScreenReader) {
        stCaption->setFocus();
        return;
    }
    Buttons[static_cast<size_t>(preSelection < 0 ? cancelPlace : preSelection)]->setFocus();
}

int ExecuteChoiceDialog(QWidget* parent, const DlgText& title, const DlgText& caption,
                        TMsgDlgType dlgType, unsigned captionFormat,
                        const std::vector<DlgText>& buttons, const DlgText& option, int buttonWidth,
                        int preSelection, const DlgText& cancelCaption) {
    // Without a parent, the active window owns the dialog.
    TSelectDialog dialog(parent ? parent : QApplication::activeWindow());
    return dialog.Execute(DefaultPos, title.str(), caption.str(), dlgType, captionFormat, buttons,
                          option.str(), buttonWidth, preSelection, cancelCaption.str());
}

} // namespace tx
