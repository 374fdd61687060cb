/*
 * Dialog for a desktop shortcut that runs tasks. The constructor stores the run-as state, builds
 * the controls and fills them from the request, whose option text it parses with
 * ParseShortcutOptions. It then calls UpdateControls to set which controls apply. Result()
 * composes the options back with ComposeShortcutOptions, carrying the options the dialog does not
 * show through FOpt unchanged. UpdateControls runs again whenever the parallel box or the
 * follow-up action changes.
 */
#include "scheduling/planer/windows/DesktopIconDlg.h"

#include "formats/SafeFormat.h"
#include "platform/CommandLine.h"
#include "platform/Translation.h"
#include "scheduling/planer/windows/ErrorActionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

namespace {

QString Tr(const char* english) {
    return QString::fromStdString(_(english));
}

} // namespace

TDesktopIconDialog::TDesktopIconDialog(QWidget* parent, const std::string& caption,
                                       const std::string& tasks, const TShortcutRequest& request)
    : QDialog(parent), FRunAsStat(request.RunAsStat) {
    setObjectName("TDesktopIconDialog");
    setWindowTitle(QString::fromStdString(caption));
    BuildControls(tasks);
    edName->setText(QString::fromStdString(request.Shortcut));
    edDesc->setText(QString::fromStdString(request.Description));
    // Options are shown only after BuildControls has created the widgets; UpdateControls follows
    // so that visibility and the errors button match the shown values.
    ShowOptions(ParseShortcutOptions(request.Options));
    UpdateControls();
}

void TDesktopIconDialog::BuildControls(const std::string& tasks) {
    auto* form = new QFormLayout;
    edName = new QLineEdit(this);
    edName->setObjectName("edName");
    form->addRow(Tr("Name of desktop shortcut:"), edName);
    edDesc = new QLineEdit(this);
    edDesc->setObjectName("edDesc");
    form->addRow(Tr("Description:"), edDesc);
    edTasks = new QLineEdit(this);
    edTasks->setObjectName("edTasks");
    edTasks->setReadOnly(true);
    // More than one entry shows a count, e.g. "3 selected tasks", with one entry per line in the
    // tooltip; otherwise the text is shown as given.
    const std::vector<std::string> entries = SplitCommandLine(tasks);
    if (entries.size() > 1) {
        edTasks->setText(QString::fromStdString(
            SafeFormat(_("%u selected tasks"), {static_cast<unsigned>(entries.size())})));
        QStringList lines;
        for (const std::string& entry : entries)
            lines << QString::fromStdString(entry);
        edTasks->setToolTip(lines.join('\n'));
    } else
        edTasks->setText(QString::fromStdString(tasks));
    form->addRow(Tr("Tasks to be executed:"), edTasks);
    cbxPrompt = new QComboBox(this);
    cbxPrompt->setObjectName("cbxPrompt");
    // The item order gives the index stored in the options' Prompt value; the action list maps to
    // End in the same way.
    for (const char* item : {"Not visible", "Close automatically", "Always wait for prompt",
                             "Wait for prompt only on errors", "Show only on errors"})
        cbxPrompt->addItem(Tr(item));
    form->addRow(Tr("Status window"), cbxPrompt);
    cbxAction = new QComboBox(this);
    cbxAction->setObjectName("cbxAction");
    for (const char* item : {"None", "Sleep", "Hibernate", "Logoff", "Restart", "Shutdown",
                             "Lock and shutdown", "Hybrid shutdown"})
        cbxAction->addItem(Tr(item));
    form->addRow(Tr("Subsequent action"), cbxAction);
    btnErrors = new QPushButton(Tr("Action handling on errors"), this);
    btnErrors->setObjectName("btnErrors");
    form->addRow(QString(), btnErrors);
    cbHide = new QCheckBox(Tr("No splash screen"), this);
    cbHide->setObjectName("cbHide");
    cbChange = new QCheckBox(Tr("Action changeable by user"), this);
    cbChange->setObjectName("cbChange");
    cbParallel = new QCheckBox(Tr("Parallel processing of tasks"), this);
    cbParallel->setObjectName("cbParallel");
    // Parallel processing is offered only with several tasks, and Result() ignores the box
    // otherwise.
    FMultiple = entries.size() > 1;
    cbParallel->setVisible(FMultiple);
    cbRunAs = new QCheckBox(Tr("Run as administrator"), this);
    cbRunAs->setObjectName("cbRunAs");
    cbRunAs->setVisible(FRunAsStat >= 0);
    for (QCheckBox* box : {cbHide, cbChange, cbParallel, cbRunAs})
        form->addRow(QString(), box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbParallel, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(cbxAction, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(btnErrors, &QPushButton::clicked, this, [this] { ChooseErrorActions(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    edName->setMinimumWidth(320);
}

void TDesktopIconDialog::ShowOptions(const TShortcutOptions& o) {
    cbxPrompt->setCurrentIndex(o.Prompt);
    cbxAction->setCurrentIndex(o.End);
    cbHide->setChecked(o.Hide);
    cbChange->setChecked(o.ActionChangeable);
    cbParallel->setChecked(o.Parallel);
    cbRunAs->setChecked(FRunAsStat > 0);
    ActErr = o.ActErr;
    FOpt = o.Kept;
}

void TDesktopIconDialog::UpdateControls() {
    // The changeable-action box disappears when several tasks run in parallel, but Result() still
    // returns its checked state.
    cbChange->setVisible(!(FMultiple && cbParallel->isChecked()));
    // Index 0 is "None", so error handling applies only to a real follow-up action, whose
    // translated text fills the tooltip.
    const bool action = cbxAction->currentIndex() > 0;
    btnErrors->setEnabled(action);
    btnErrors->setToolTip(
        action ? QString::fromStdString(SafeFormat(_("Disable %s on errors"),
                                                   {cbxAction->currentText().toStdString()}))
               : QString());
}

void TDesktopIconDialog::ChooseErrorActions() {
    if (cbxAction->currentIndex() <= 0)
        return;
    // The error-action dialog opens at the lower left corner of the button in screen coordinates
    // and receives the action text and ActErr.
    ExecuteErrorActionDialog(this, btnErrors->mapToGlobal(QPoint(0, btnErrors->height())),
                             cbxAction->currentText().toStdString(), ActErr);
}

TShortcutRequest TDesktopIconDialog::Result() const {
    TShortcutOptions o;
    o.Prompt = cbxPrompt->currentIndex();
    o.Parallel = FMultiple && cbParallel->isChecked();
    o.Hide = cbHide->isChecked();
    o.ActionChangeable = cbChange->isChecked();
    o.End = cbxAction->currentIndex();
    o.ActErr = ActErr;
    o.Kept = FOpt;
    // A negative run-as state is returned as it came, so the caller still knows the box was
    // hidden; otherwise the checkbox gives 1 or 0.
    return {edName->text().toStdString(), edDesc->text().toStdString(), ComposeShortcutOptions(o),
            FRunAsStat < 0 ? FRunAsStat : (cbRunAs->isChecked() ? 1 : 0)};
}

bool ExecuteDesktopIconDialog(QWidget* parent, const std::string& caption, const std::string& tasks,
                              TShortcutRequest& request) {
    TDesktopIconDialog dialog(parent, caption, tasks, request);
    // On Cancel 'request' is left unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request = dialog.Result();
    return true;
}

} // namespace tx
