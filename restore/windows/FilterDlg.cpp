/*
 * Edits a TTextFilter: whether it includes, excludes or is off, its expression text, and whether
 * that text is a regular expression. A leading '+' on the text marks AND evaluation of several
 * expressions and its absence OR; the radio buttons, the history entries and the expression editor
 * keep text and buttons in step, and the editor splits the text at '|'. LoadFromIni loads the
 * history and names where the destructor writes it back. accept checks the text on a separate
 * filter before it changes the caller's filter.
 */
#include "restore/windows/FilterDlg.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "formats/SafeFormat.h"
#include "formats/TextFilter.h"
#include "foundation/IniFileUtils.h"
#include "platform/Translation.h"
#include "restore/RestoreConfig.h"
#include "restore/windows/ExpressionListDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tx {

namespace {

QRadioButton* Radio(QWidget* parent, const char* name, const std::string& text) {
    auto* button = new QRadioButton(QStr(text), parent);
    button->setObjectName(name);
    return button;
}

// Splits at every delimiter, keeping empty pieces: "a|b" gives "a" and "b", "a|" gives "a" and an
// empty piece, and an empty text gives one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(delimiter, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

// A filter that is off reads "All files", without the regular-expression note.
std::string FilterCaption(const TTextFilter& filter) {
    std::string text;
    switch (filter.Mode()) {
    case fmOff:
        return _("All files");
    case fmInclude:
        text = SafeFormat(_("only %s"), {filter.Filter()});
        break;
    case fmExclude:
        text = SafeFormat(_("all except %s"), {filter.Filter()});
        break;
    }
    if (filter.Regular())
        text += " - " + _("As regular expression");
    return text;
}

TFilterDialog::TFilterDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFilterDialog");
    gbDescription = new QGroupBox(this);
    rbMatching = Radio(gbDescription, "rbMatching", _("All matching"));
    rbNotMatching = Radio(gbDescription, "rbNotMatching", _("All not matching"));
    rbAll = Radio(gbDescription, "rbAll", _("All"));
    cbExpression = new QComboBox(gbDescription);
    cbExpression->setObjectName("cbExpression");
    cbExpression->setEditable(true);
    // Typed text is not added to the drop-down; the history lives in FHistory and is filled into
    // the box by Execute.
    cbExpression->setInsertPolicy(QComboBox::NoInsert);
    cbExpression->setMinimumWidth(320);
    cbRegEx = new QCheckBox(QStr(_("Use regular expressions")), gbDescription);
    cbRegEx->setObjectName("cbRegEx");
    gbOperation = new QGroupBox(QStr(_("Evaluate multiple expressions by")), gbDescription);
    gbOperation->setObjectName("gbOperation");
    rbOr = Radio(gbOperation, "rbOr", _("OR operation"));
    rbAnd = Radio(gbOperation, "rbAnd", _("AND operation"));
    btEdit = new QPushButton(QStr(_("Edit expressions")), gbDescription);
    btEdit->setObjectName("btEdit");

    auto* modes = new QHBoxLayout;
    for (QRadioButton* button : {rbMatching, rbNotMatching, rbAll})
        modes->addWidget(button);
    auto* operation = new QHBoxLayout(gbOperation);
    operation->addWidget(rbOr);
    operation->addWidget(rbAnd);
    auto* regex = new QHBoxLayout;
    regex->addWidget(cbRegEx);
    regex->addStretch();
    regex->addWidget(btEdit);
    auto* inner = new QVBoxLayout(gbDescription);
    inner->addLayout(modes);
    inner->addWidget(new QLabel(QStr(_("Filter expressions:")), gbDescription));
    inner->addWidget(cbExpression);
    inner->addLayout(regex);
    inner->addWidget(gbOperation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &TFilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbDescription);
    layout->addWidget(buttons);

    for (QRadioButton* button : {rbMatching, rbNotMatching, rbAll})
        connect(button, &QRadioButton::clicked, this, &TFilterDialog::ModeClick);
    connect(cbRegEx, &QCheckBox::clicked, this, &TFilterDialog::cbRegExClick);
    connect(rbOr, &QRadioButton::clicked, this, &TFilterDialog::OperationClick);
    connect(rbAnd, &QRadioButton::clicked, this, &TFilterDialog::OperationClick);
    connect(cbExpression, &QComboBox::activated, this, &TFilterDialog::HistoryChosen);
    connect(btEdit, &QPushButton::clicked, this, &TFilterDialog::btEditClick);
}

// Writes the history back only when LoadFromIni named a file; a write error is shown in a message
// box with no parent.
TFilterDialog::~TFilterDialog() {
    if (FIniName.empty())
        return;
    try {
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FIniName);
        WriteHistory(ini, FSection, FHistory);
        ini.UpdateFile();
    } catch (const EWriteError& e) {
        ErrorMessage(nullptr, e.what());
    }
}

void TFilterDialog::LoadFromIni(const std::string& iniName, const std::string& section) {
    FIniName = iniName;
    FSection = section;
    FHistory = ReadHistory(TUnicodeIniFile::CreateForRead(iniName), section);
}

// The expression controls are active unless All is chosen. The expression editor and the AND/OR
// box need regular expressions, and without them the box is hidden rather than disabled.
void TFilterDialog::UpdateControls() {
    const bool on = !rbAll->isChecked();
    cbExpression->setEnabled(on);
    cbRegEx->setEnabled(on);
    btEdit->setEnabled(on && cbRegEx->isChecked());
    gbOperation->setVisible(cbRegEx->isChecked());
    gbOperation->setEnabled(on);
}

void TFilterDialog::ModeClick() {
    // Choosing All puts the match-all text "*" in the box, the same text accept uses for an empty
    // entry without regular expressions.
    if (rbAll->isChecked())
        cbExpression->setEditText("*");
    else
        cbExpression->setFocus();
    UpdateControls();
}

void TFilterDialog::cbRegExClick(bool on) {
    const QString text = cbExpression->currentText();
    // Switches the match-all text between "*" and "." with the kind of expression; other texts
    // stay as typed.
    if (on && text == "*")
        cbExpression->setEditText(".");
    else if (!on && text == ".")
        cbExpression->setEditText("*");
    UpdateControls();
}

// AND adds a leading '+' when missing and OR removes one; the rest of the text stays.
void TFilterDialog::OperationClick() {
    QString text = cbExpression->currentText();
    const bool hasPlus = text.startsWith('+');
    if (rbAnd->isChecked() && !hasPlus)
        text.prepend('+');
    else if (rbOr->isChecked() && hasPlus)
        text.remove(0, 1);
    cbExpression->setEditText(text);
}

// A history entry starting with '+' checks AND, any other checks OR.
void TFilterDialog::HistoryChosen(int index) {
    const bool plus = cbExpression->itemText(index).startsWith('+');
    rbAnd->setChecked(plus);
    rbOr->setChecked(!plus);
}

// For "+a|b" the editor gets "a" and "b"; on OK the entries are joined with '|', and '+' is put
// back only if AND is checked. Cancel leaves the text unchanged.
void TFilterDialog::btEditClick() {
    std::string text = cbExpression->currentText().toStdString();
    const bool plus = !text.empty() && text[0] == '+';
    std::vector<std::string> items = SplitAt(plus ? text.substr(1) : text, '|');
    TExpressionListDialog editor(this);
    if (!editor.Execute(QStr(_("Edit expressions")), items))
        return;
    std::string joined;
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : "|") + item;
    cbExpression->setEditText(QString::fromStdString((rbAnd->isChecked() ? "+" : "") + joined));
}

// The filter is kept in FFilter for accept and changed only when OK passes validation. The box
// lists the history with the current filter text added by AddHistoryEntry and shows its first
// entry; radio buttons and the regex box are set from the filter.
bool TFilterDialog::Execute(QPoint pos, const QString& title, const QString& description,
                            bool regEx, bool editor, TTextFilter& filter) {
    FFilter = &filter;
    setWindowTitle(title);
    gbDescription->setTitle(description);
    cbRegEx->setVisible(regEx);
    btEdit->setVisible(editor);
    std::vector<std::string> items = FHistory;
    AddHistoryEntry(items, filter.Filter());
    cbExpression->clear();
    for (const std::string& item : items)
        cbExpression->addItem(QString::fromStdString(item));
    cbExpression->setCurrentIndex(0);
    const bool plus = filter.Filter().starts_with('+');
    rbAnd->setChecked(plus);
    rbOr->setChecked(!plus);
    rbMatching->setChecked(filter.Mode() == fmInclude);
    rbNotMatching->setChecked(filter.Mode() == fmExclude);
    rbAll->setChecked(filter.Mode() == fmOff);
    cbRegEx->setChecked(filter.Regular());
    UpdateControls();
    adjustSize();
    if (!pos.isNull())
        move(pos);
    return exec() == QDialog::Accepted;
}

void TFilterDialog::accept() {
    const bool regular = cbRegEx->isChecked();
    std::string text = cbExpression->currentText().toStdString();
    // An empty text becomes the match-all text of the chosen kind.
    if (text.empty())
        text = regular ? "." : "*";
    const TFilterMode mode = rbAll->isChecked()        ? fmOff
                             : rbMatching->isChecked() ? fmInclude
                                                       : fmExclude;
    // Only an included or excluded filter is checked and recorded in the history.
    if (mode != fmOff) {
        // Tried on a filter of its own first: a refused text leaves the edited one as it was.
        TTextFilter probe(FFilter->IsFileFilter(), true);
        probe.SetRegular(regular);
        try {
            probe.SetFilter(text);
        } catch (const EFilterError&) {
            // The dialog stays open after the message, and the example masks shown depend on the
            // kind of expression.
            const char* first = regular ? "\\D" : "*";
            const char* second = regular ? "A+[bc]." : "[ab]*";
            ErrorMessage(this, SafeFormat(_("Invalid filter mask!\r\nShould resemble %s or %s"),
                                          {first, second}));
            return;
        }
        AddHistoryEntry(FHistory, text);
    }
    // SetRegular comes before SetFilter, as on the probe, so the text is taken as the chosen kind;
    // a filter turned off gets its match-all text.
    FFilter->SetRegular(regular);
    FFilter->SetFilter(mode == fmOff ? FFilter->MatchAll() : text);
    FFilter->SetMode(mode);
    QDialog::accept();
}

} // namespace tx
