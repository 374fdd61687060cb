/*
 * Shows a modal message with an icon, wrapped text and a hidden list of detail lines that the
 * checkable Details button shows or hides. The dialog is built once and filled by each Execute.
 * The fixed-size layout constraint makes the window take its layout's size, so showing the list
 * grows it and hiding it shrinks it.
 */
#include "restore/windows/DetailInfoDlg.h"

#include "platform/Translation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tx {

namespace {

// Warning, error and confirmation map to their standard icons; every other type gets the
// information icon.
QStyle::StandardPixmap PixmapOf(TMsgDlgType icon) {
    switch (icon) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

TDetailInfoDialog::TDetailInfoDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TDetailInfoDialog");
    imIcon = new QLabel(this);
    laInfo = new QLabel(this);
    laInfo->setObjectName("laInfo");
    laInfo->setWordWrap(true);
    laInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btDetails = new QPushButton(QStr(_("Details")), this);
    btDetails->setObjectName("btDetails");
    btDetails->setCheckable(true);
    lbDetails = new QListWidget(this);
    lbDetails->setObjectName("lbDetails");
    lbDetails->setMinimumHeight(180);
    lbDetails->hide();
    auto* ok = new QPushButton(QStr(_("OK")), this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btDetails, &QPushButton::clicked, this, &TDetailInfoDialog::btDetailsClick);
    auto* top = new QHBoxLayout;
    top->addWidget(imIcon, 0, Qt::AlignTop);
    top->addWidget(laInfo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btDetails);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(lbDetails, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(420);
}

void TDetailInfoDialog::btDetailsClick() {
    // Visibility follows the button's checked state; adjustSize then refits the window to the
    // layout.
    lbDetails->setVisible(btDetails->isChecked());
    adjustSize();
    // The dialog grows to the right and down: it stays centred on its window.
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
        move(window->geometry().center() - rect().center());
}

void TDetailInfoDialog::Execute(QPoint pos, const QString& title, const QString& text,
                                const std::vector<std::string>& details, TMsgDlgType icon) {
    setWindowTitle(title);
    imIcon->setPixmap(QApplication::style()->standardIcon(PixmapOf(icon)).pixmap(32, 32));
    // Texts use \r\n line breaks, which become \n for the label.
    laInfo->setText(QString(text).replace("\r\n", "\n"));
    lbDetails->clear();
    for (const std::string& line : details)
        lbDetails->addItem(QString::fromStdString(line));
    // The list is as wide as its widest line plus 40 pixels, capped at 900; a 1000-pixel line
    // gives 900.
    lbDetails->setMinimumWidth(std::min(900, lbDetails->sizeHintForColumn(0) + 40));
    // With no detail lines the button is disabled, so an empty list cannot be opened.
    btDetails->setEnabled(!details.empty());
    adjustSize();
    // A null position leaves the placement to Qt.
    if (!pos.isNull())
        move(pos);
    exec();
}

} // namespace tx
