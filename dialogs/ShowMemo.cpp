/*
 * Builds and drives the program's single text-file viewer window. The constructor lays out a
 * read-only text area, a button row and a two-field status bar, and wires each button and shortcut
 * to a handler. Execute stores the caption, markers, line and code page, and ShowWindow places the
 * window and calls LoadFile. LoadFile starts a TLogReader whose worker only posts a queued call
 * back to the window; ScheduleTake and TakePieces then append one piece per event-loop turn until
 * the reader reports done, when FinishLoad drops it and places the caret. The shared Viewer
 * pointer holds the one instance that ShowTextFile creates, reuses and, after a modal showing,
 * deletes.
 */
#include "dialogs/ShowMemo.h"

#include "dialogs/FindDlg.h"
#include "dialogs/HintKey.h"
#include "dialogs/LogDecoder.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ShowMemoControls.h"
#include "formats/SafeFormat.h"
#include "foundation/IniFileUtils.h"
#include "platform/Translation.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace tx {

namespace {

// QPointer clears itself when the dialog is destroyed, so a deleted viewer reads as null and
// ShowTextFile makes a new one; the function-local static is created on first use.
QPointer<TShowTextDialog>& Viewer() {
    static QPointer<TShowTextDialog> viewer;
    return viewer;
}

// Sets the object name and hands back the same typed pointer, so creating, naming and assigning a
// control fit in one expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Enter in the text opens nothing: no button is the default.
QPushButton* Button(const std::string& caption, const char* name) {
    auto* button = Named(new QPushButton(QStr(caption)), name);
    button->setAutoDefault(false);
    return button;
}

// A jump button: an arrow for sections, a warning sign and an arrow for errors.
QToolButton* JumpButton(QStyle::StandardPixmap icon, const QString& arrow, const char* name) {
    auto* button = Named(new QToolButton, name);
    button->setIcon(button->style()->standardIcon(icon));
    if (!arrow.isEmpty()) {
        button->setText(arrow);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// An empty name is rejected before the filesystem is touched, and a filesystem error is reported
// through ec instead of being thrown, so it counts as not existing.
bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::exists(name, ec);
}

// The text area's start font: fixed pitch, 8 points, "Courier New" where installed.
QFont TextFont() {
    // Starts from the platform's fixed-pitch font, so the text stays monospaced even where the
    // preferred family is absent.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::families().contains("Courier New"))
        font.setFamily("Courier New");
    font.setPointSize(8);
    return font;
}

} // namespace

// ui and loader are created in the initializer list because BuildControls fills ui's members and
// every load goes through loader.
TShowTextDialog::TShowTextDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Controls>()), loader(std::make_unique<Loader>()) {
    setObjectName("ShowTextDialog");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    BuildControls();
    BuildShortcuts();
    InstallHintKey(this);
    // This is only the start size: ShowWindow restores a remembered width and Place keeps the
    // window inside the screen's work area.
    resize(720, 520);
}

TShowTextDialog::~TShowTextDialog() {
    // Dropping the reader first stops the reading before the controls its pieces feed are
    // destroyed; the settings are then saved from the still intact font and geometry.
    loader->Reader.reset();
    SaveViewSettings();
}

void TShowTextDialog::BuildControls() {
    ui->meText = Named(new QPlainTextEdit, "meText");
    ui->meText->setReadOnly(true);
    ui->meText->setUndoRedoEnabled(false);
    ui->meText->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui->meText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ui->meText->setFont(TextFont());
    // The selection stays visible while another control has the focus.
    QPalette palette = ui->meText->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ui->meText->setPalette(palette);
    // Focus given to the dialog goes on to the text, so keyboard scrolling and selection work at
    // once.
    setFocusProxy(ui->meText);

    ui->bbOpen = Button(_("&Open"), "bbOpen");
    ui->bbUpdate = Button(_("Update"), "bbUpdate");
    ui->bbFont = Button(_("Select font"), "bbFont");
    ui->bbCodePage = Button(_("Select codepage"), "bbCodePage");
    ui->bbPrint = Button(_("&Print"), "bbPrint");
    ui->bbDelete = Button(_("&Delete"), "bbDelete");
    ui->bbSearch = Button(_("&Search"), "bbSearch");
    ui->bbPrevSection = JumpButton(QStyle::SP_ArrowUp, QString(), "bbPrevSection");
    ui->bbNextSection = JumpButton(QStyle::SP_ArrowDown, QString(), "bbNextSection");
    ui->bbPrevError =
        JumpButton(QStyle::SP_MessageBoxWarning, QString(QChar(0x2191)), "bbPrevError");
    ui->bbNextError =
        JumpButton(QStyle::SP_MessageBoxWarning, QString(QChar(0x2193)), "bbNextError");
    ui->bbClose = Button(_("&Close"), "bbClose");
    ui->stCaret = Named(new QLabel, "stCaret");
    ui->stJump = Named(new QLabel, "stJump");

    auto* buttons = new QHBoxLayout;
    for (QWidget* button : std::initializer_list<QWidget*>{
             ui->bbOpen, ui->bbUpdate, ui->bbFont, ui->bbCodePage, ui->bbPrint, ui->bbDelete,
             ui->bbSearch, ui->bbPrevSection, ui->bbNextSection, ui->bbPrevError, ui->bbNextError})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(ui->bbClose);
    auto* status = new QHBoxLayout;
    ui->stCaret->setFrameShape(QFrame::StyledPanel);
    ui->stJump->setFrameShape(QFrame::StyledPanel);
    // The width fits the widest caret text, a seven-digit line and count plus two spaces, so the
    // field does not change size as the numbers grow during loading.
    ui->stCaret->setMinimumWidth(fontMetrics().horizontalAdvance(
        QStr(SafeFormat(_(" Line: %u of %u"), {9999999u, 9999999u})) + "  "));
    status->addWidget(ui->stCaret);
    // Stretch factor 1 gives the jump and progress field all the remaining width.
    status->addWidget(ui->stJump, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    // Stretch factor 1 lets the text take all the height that the button row and status bar leave.
    layout->addWidget(ui->meText, 1);
    layout->addLayout(status);

    connect(ui->bbOpen, &QPushButton::clicked, this, &TShowTextDialog::OpenClick);
    // Update reads the current file again with the current code page.
    connect(ui->bbUpdate, &QPushButton::clicked, this, [this] { LoadFile(FTextName); });
    connect(ui->bbFont, &QPushButton::clicked, this, &TShowTextDialog::FontClick);
    connect(ui->bbCodePage, &QPushButton::clicked, this, &TShowTextDialog::CodePageClick);
    connect(ui->bbPrint, &QPushButton::clicked, this, &TShowTextDialog::PrintClick);
    // The button passes false: it deletes the selection as UTF-8 or, with nothing selected, the
    // file itself. The Del key passes true instead (see eventFilter).
    connect(ui->bbDelete, &QPushButton::clicked, this, [this] { DeleteClick(false); });
    connect(ui->bbSearch, &QPushButton::clicked, this, &TShowTextDialog::SearchClick);
    // Sections and errors share Jump; the last argument only decides the scrolling on a miss and
    // which "no further" message appears.
    connect(ui->bbPrevSection, &QToolButton::clicked, this,
            [this] { Jump(SectText, false, true); });
    connect(ui->bbNextSection, &QToolButton::clicked, this, [this] { Jump(SectText, true, true); });
    connect(ui->bbPrevError, &QToolButton::clicked, this, [this] { Jump(ErrText, false, false); });
    connect(ui->bbNextError, &QToolButton::clicked, this, [this] { Jump(ErrText, true, false); });
    connect(ui->bbClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals refresh the line field: moving the caret changes the line shown, and loading
    // more text changes the count.
    connect(ui->meText, &QPlainTextEdit::cursorPositionChanged, this,
            &TShowTextDialog::UpdateCaretField);
    connect(ui->meText, &QPlainTextEdit::blockCountChanged, this,
            &TShowTextDialog::UpdateCaretField);
}

void TShowTextDialog::BuildShortcuts() {
    // Each shortcut is a child of the dialog, so it fires wherever the focus is inside the window.
    auto add = [this](QKeySequence key, auto action) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // The platform's Find key opens the search only when the Search button is shown, so a viewer
    // without sbSearch offers no search.
    add(QKeySequence::Find, [this] {
        if (ui->bbSearch->isVisible())
            SearchClick();
    });
    // F3 repeats the last search in its direction and Shift+F3 in the other; with no search text
    // yet, both open the search dialog (see FindAgain).
    add(QKeySequence(Qt::Key_F3), [this] { FindAgain(false); });
    add(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindAgain(true); });
    // The filter lets eventFilter catch Del before the read-only editor consumes it.
    ui->meText->installEventFilter(this);
}

// The Del key in the text deletes the selection; a read-only text would swallow it.
bool TShowTextDialog::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is caught as well, so no shortcut bound to Del takes the key before the
    // KeyPress arrives.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    // Any other object, event type or key, including Del with a modifier, takes the normal path.
    if (watched != ui->meText || !key ||
        static_cast<QKeyEvent*>(event)->keyCombination() != QKeyCombination(Qt::Key_Delete))
        return QDialog::eventFilter(watched, event);
    // Only the KeyPress acts, and only when deleting is offered and text is selected; the override
    // event is merely accepted so that the KeyPress follows.
    if (event->type() == QEvent::KeyPress && ui->bbDelete->isVisible() &&
        ui->meText->textCursor().hasSelection())
        DeleteClick(true);
    // Accepting and returning true consumes Del in every case, even when nothing is deleted.
    event->accept();
    return true;
}

// sbOpen controls both Open and Update, and each jump flag controls both of its arrows; Close is
// not touched.
void TShowTextDialog::ShowButtons(TShowDlgButtons buttons) {
    ui->bbOpen->setVisible(buttons & sbOpen);
    ui->bbUpdate->setVisible(buttons & sbOpen);
    ui->bbDelete->setVisible(buttons & sbErase);
    ui->bbPrint->setVisible(buttons & sbPrint);
    ui->bbSearch->setVisible(buttons & sbSearch);
    ui->bbPrevSection->setVisible(buttons & sbSection);
    ui->bbNextSection->setVisible(buttons & sbSection);
    ui->bbPrevError->setVisible(buttons & sbError);
    ui->bbNextError->setVisible(buttons & sbError);
    ui->bbFont->setVisible(buttons & sbFont);
    ui->bbCodePage->setVisible(buttons & sbCodepage);
}

int TShowTextDialog::Execute(const DlgText& title, const std::string& textFile,
                             const DlgText& prevCap1, const DlgText& nextCap1,
                             const DlgText& srchText1, const DlgText& prevCap2,
                             const DlgText& nextCap2, const DlgText& srchText2,
                             const DlgText& filter, QPoint pos, int line, TShowDlgType dlgType,
                             TShowDlgButtons buttons, unsigned codePage) {
    // An open viewer only switches to textFile when it exists and comes to the front. Caption,
    // buttons, markers and code page stay as they were, and the call returns at once.
    if (isVisible()) {
        if (FileExists(textFile))
            LoadFile(textFile);
        raise();
        activateWindow();
        return mrNone;
    }
    FTitle = title.str();
    // The caption carries the file name in brackets, e.g. "Log [run.log]"; OpenClick rewrites it
    // the same way.
    setWindowTitle(FTitle + " [" + QString::fromStdString(textFile) + "]");
    FFilter = filter.str();
    LPos = line;
    ShowButtons(buttons);
    // Markers and tooltips change only for the button groups that are shown; a hidden group keeps
    // its earlier marker.
    if (buttons & sbSection) {
        SectText = srchText1.str();
        ui->bbPrevSection->setToolTip(prevCap1.str());
        ui->bbNextSection->setToolTip(nextCap1.str());
    }
    if (buttons & sbError) {
        ErrText = srchText2.str();
        ui->bbPrevError->setToolTip(prevCap2.str());
        ui->bbNextError->setToolTip(nextCap2.str());
    }
    // The caller's code page applies only while FCodePage is 0, so a page chosen earlier from the
    // list wins over the caller's.
    if (FCodePage == 0)
        FCodePage = codePage;
    FDlgType = dlgType;
    // The check comes after the settings are stored, so for a missing file the new caption and
    // buttons are kept, but nothing is shown and FTextName keeps the previous name.
    if (!FileExists(textFile)) {
        ErrorMessage(parentWidget(), _("File: ") + SafeFormat(_("\"%s\" not found!"), {textFile}));
        return mrNone;
    }
    FTextName = textFile;
    return ShowWindow(pos);
}

int TShowTextDialog::Execute(const DlgText& title, const std::string& textFile,
                             const DlgText& prevCap1, const DlgText& nextCap1,
                             const DlgText& srchText1, const DlgText& prevCap2,
                             const DlgText& nextCap2, const DlgText& srchText2,
                             const DlgText& filter, QPoint pos, int line, TShowDlgType dlgType,
                             TShowDlgButtons buttons, const TPrinterSettings& prtSettings,
                             unsigned codePage) {
    // The settings are kept for the window's life; ShowWindow may still replace the printer name
    // in them.
    PrinterSettings = prtSettings;
    return Execute(title, textFile, prevCap1, nextCap1, srchText1, prevCap2, nextCap2, srchText2,
                   filter, pos, line, dlgType, buttons, codePage);
}

// The chosen printer becomes the one named in the settings, else the default one.
// Printing stays possible without any printer: the print dialog offers a PDF file.
int TShowTextDialog::ShowWindow(QPoint pos) {
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // With no printers the name is cleared. With printers, a saved name that is not among them is
    // replaced by the system's default printer.
    if (printers.isEmpty())
        PrinterSettings.PrtName.clear();
    else if (!printers.contains(QString::fromStdString(PrinterSettings.PrtName)))
        PrinterSettings.PrtName = QPrinterInfo::defaultPrinterName().toStdString();
    // The width the window had when it was last hidden is restored; the height stays as it is.
    if (LWidth > 0)
        resize(LWidth, height());
    Place(pos);
    // Loading starts before a modal exec, so its pieces arrive through the event loop that exec
    // runs.
    LoadFile(FTextName);
    if (FDlgType == stModal)
        return exec();
    show();
    raise();
    activateWindow();
    return mrNone;
}

// The buttons shown decide the smallest width, so the layout is settled before the window
// is placed: else it would grow to the right after being centred. The window opens where it
// was last (view settings) or at pos (centred on its parent by default), no larger than
// that screen's work area and inside it.
void TShowTextDialog::Place(QPoint pos) {
    // Settling the layout now makes size() include the minimum width that the shown buttons force.
    if (layout())
        layout()->activate();
    // Once view settings are loaded, the position LoadViewSettings set wins over pos.
    const QPoint from = PosFromIni ? geometry().topLeft() : pos;
    if (const QScreen* screen = DialogScreen(from, parentWidget(), dmActiveForm))
        resize(size().boundedTo(screen->availableGeometry().size()));
    PlaceDialog(this, from, dmActiveForm);
}

void TShowTextDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing puts the focus into the text, so arrow keys and Del act on it right away.
    ui->meText->setFocus();
}

// Closing stops the reading; minimising (a spontaneous hide) does not.
void TShowTextDialog::hideEvent(QHideEvent* event) {
    // Remembered so that the next ShowWindow reopens the window at this width.
    LWidth = width();
    if (!event->spontaneous())
        loader->Reader.reset();
    // The search dialog and the code-page list are separate windows and would otherwise stay on
    // screen.
    if (findDlg)
        findDlg->hide();
    if (ui->lbCodePage)
        ui->lbCodePage->hide();
    QDialog::hideEvent(event);
}

void TShowTextDialog::reject() {
    // done sets the result and hides the window even when it is not modal; the program's own
    // mrCancel is used as the result instead of QDialog's rejected value.
    done(mrCancel);
}

void TShowTextDialog::ReloadText() {
    if (isVisible())
        LoadFile(FTextName);
}

// True from LoadFile until FinishLoad drops the reader, or until the window is closed.
bool TShowTextDialog::Loading() const {
    return loader->Reader != nullptr;
}

void TShowTextDialog::LoadFile(const std::string& fileName) {
    // Resetting first stops any earlier read, so pieces of two files never mix; the text and the
    // progress are cleared before the new reader starts.
    loader->Reader.reset();
    FTextName = fileName;
    ui->meText->clear();
    ui->stJump->clear();
    // The reader is freed (and its worker joined) before this window, so `this` outlives
    // every call of the worker; a call still queued when the window goes is dropped.
    loader->Reader = std::make_unique<TLogReader>(FTextName, FCodePage, [this] {
        // The worker only posts a call; all taking of pieces and all changes to widgets happen on
        // the GUI thread in ScheduleTake and TakePieces.
        QMetaObject::invokeMethod(
            this, [this] { ScheduleTake(); }, Qt::QueuedConnection);
    });
}

// Pieces are shown one per turn of the event loop, so that the window stays responsive
// while a large file is read.
void TShowTextDialog::ScheduleTake() {
    // Many notifications from the worker collapse into one pending timer, and no timer is set once
    // the reader is gone.
    if (loader->Scheduled || !loader->Reader)
        return;
    loader->Scheduled = true;
    // A zero-delay timer runs after the events already waiting, so painting and input are handled
    // between pieces.
    QTimer::singleShot(0, this, &TShowTextDialog::TakePieces);
}

void TShowTextDialog::TakePieces() {
    // Cleared first so that the ScheduleTake below can set a new timer.
    loader->Scheduled = false;
    if (!loader->Reader)
        return;
    TLogPiece piece;
    // One piece per call. When a piece was taken, another turn is scheduled, because more may
    // already be waiting without a new notification.
    if (loader->Reader->Take(piece)) {
        // A reset piece starts the text afresh instead of being appended.
        if (piece.Reset)
            ui->meText->clear();
        // Inserting through a separate cursor at the end leaves the user's caret and selection
        // where they are.
        QTextCursor end(ui->meText->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromStdString(piece.Text));
        ui->stJump->setText(QStr(SafeFormat(_("Loading: %u lines"), {LineCount()})));
        ScheduleTake();
        return;
    }
    // If no piece is ready and reading is not done, the worker's next notification calls
    // ScheduleTake again.
    if (loader->Reader->State().Done)
        FinishLoad();
}

void TShowTextDialog::FinishLoad() {
    // The state is copied before the reader that holds it is freed.
    const TLogReadState state = loader->Reader->State();
    loader->Reader.reset();
    ui->stJump->clear();
    // On a read error the text is replaced by a single error line.
    if (state.Error != 0)
        ShowLoadError();
    // A code page the decoder rejected falls back to kCpAnsi for later loads; the warning opens
    // just under the code-page button.
    if (state.BadCodePage) {
        FCodePage = kCpAnsi;
        const QPoint at = ui->bbCodePage->mapToGlobal(QPoint(0, ui->bbCodePage->height()));
        ExecuteMsgDialog(this, at, _("Invalid code page - Windows default is used!"), 0,
                         mdtWarning);
    }
    // The caret goes to the requested line only now, once all the lines exist.
    PlaceCaret();
    if (findDlg)
        findDlg->SetDown(false);
    emit LoadFinished();
}

void TShowTextDialog::ShowLoadError() {
    ui->meText->setPlainText("*** " +
                             QStr(SafeFormat(_("Error loading file: \"%s\""), {FTextName})));
}

// A text ending in a newline leaves an empty last block, which is not counted: "a\nb\n" has 3
// blocks and 2 lines, "a\nb" has 2 blocks and 2 lines, and an empty document counts 0.
int TShowTextDialog::LineCount() const {
    const QTextDocument* doc = ui->meText->document();
    const int blocks = doc->blockCount();
    return doc->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
}

void TShowTextDialog::PlaceCaret() {
    QTextCursor cursor(ui->meText->document());
    if (LPos > 0 && LPos < LineCount())
        cursor = QTextCursor(ui->meText->document()->findBlockByNumber(LPos - 1));
    else
        cursor.movePosition(QTextCursor::End);
    ui->meText->setTextCursor(cursor);
    // Scrolls the requested line into view.
    ui->meText->ensureCursorVisible();
    UpdateCaretField();
}

void TShowTextDialog::UpdateCaretField() {
    const auto line = static_cast<unsigned>(ui->meText->textCursor().blockNumber() + 1);
    ui->stCaret->setText(
        QStr(SafeFormat(_(" Line: %u of %u"), {line, static_cast<unsigned>(LineCount() + 1)})));
}

void TShowTextDialog::LoadViewSettings(const std::string& iniName) {
    // For a missing file nothing happens, so FIniName stays empty and SaveViewSettings writes
    // nothing.
    if (!FileExists(iniName))
        return;
    FIniName = iniName;
    // PosFromIni makes Place open the window at this stored position instead of the caller's.
    PosFromIni = true;
    const TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(iniName);
    const QRect r = geometry();
    // Each value falls back to the current geometry, so a partly filled section changes only the
    // keys it has.
    setGeometry(ini.ReadInteger("View", "Left", r.left()), ini.ReadInteger("View", "Top", r.top()),
                ini.ReadInteger("View", "Width", r.width()),
                ini.ReadInteger("View", "Height", r.height()));
    LWidth = width();
    QFont font = ui->meText->font();
    font.setFamily(
        QString::fromStdString(ini.ReadString("View", "FontName", font.family().toStdString())));
    font.setPointSize(ini.ReadInteger("View", "FontSize", font.pointSize()));
    // FontStyle is a bit set of fsBold, fsItalic, fsUnderline and fsStrikeOut, written back the
    // same way by SaveViewSettings; 0 or an absent key gives a plain font.
    const int style = ini.ReadInteger("View", "FontStyle", 0);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    ui->meText->setFont(font);
}

void TShowTextDialog::SaveViewSettings() {
    // Writes only to a file that exists, so no settings file is ever created here.
    if (!FileExists(FIniName))
        return;
    const QFont font = ui->meText->font();
    const unsigned style = (font.bold() ? fsBold : 0u) | (font.italic() ? fsItalic : 0u) |
                           (font.underline() ? fsUnderline : 0u) |
                           (font.strikeOut() ? fsStrikeOut : 0u);
    try {
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FIniName);
        ini.WriteInteger("View", "Top", geometry().top());
        ini.WriteInteger("View", "Left", geometry().left());
        ini.WriteInteger("View", "Height", height());
        ini.WriteInteger("View", "Width", width());
        ini.WriteString("View", "FontName", font.family().toStdString());
        ini.WriteInteger("View", "FontSize", font.pointSize());
        ini.WriteInteger("View", "FontStyle", static_cast<int>(style));
        // UpdateFile puts the values on disk; an EWriteError from any step ends in the catch
        // below.
        ini.UpdateFile();
    } catch (const EWriteError&) {
        // The window is going away; its place is simply not remembered.
    }
}

// Null when no viewer was made yet or after it was deleted, since the QPointer clears itself.
TShowTextDialog* ShowTextDialog() {
    return Viewer().data();
}

int ShowTextFile(const DlgText& title, const std::string& textFile, const DlgText& prevCap1,
                 const DlgText& nextCap1, const DlgText& srchText1, const DlgText& prevCap2,
                 const DlgText& nextCap2, const DlgText& srchText2, const DlgText& filter,
                 QPoint pos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                 const TPrinterSettings& prtSettings, unsigned codePage) {
    // Only the first call, or the first after the viewer was deleted, creates it and reads the
    // view settings; later calls reuse the same window.
    if (!Viewer()) {
        Viewer() = new TShowTextDialog(MainWindowFor(nullptr));
        if (pos != NoViewSettingsPos)
            Viewer()->LoadViewSettings(ViewSettingsFile());
    }
    // A local guarded copy, so the check after Execute sees null if the window was destroyed in
    // the meantime.
    QPointer<TShowTextDialog> viewer = Viewer();
    const int result =
        viewer->Execute(title, textFile, prevCap1, nextCap1, srchText1, prevCap2, nextCap2,
                        srchText2, filter, pos, line, dlgType, buttons, prtSettings, codePage);
    // A modal showing frees the window, unless it found a non-modal one open and reused it.
    if (dlgType == stModal && viewer && !viewer->isVisible())
        delete viewer.data();
    return result;
}

int ShowPlainTextFile(const DlgText& title, const std::string& textFile, QPoint pos,
                      TShowDlgType dlgType, TShowDlgButtons buttons,
                      const TPrinterSettings& prtSettings, bool atEnd, unsigned codePage) {
    return ShowTextFile(title, textFile, QString(), QString(), QString(), QString(), QString(),
                        QString(), QString(), pos, atEnd ? -1 : 1, dlgType, buttons, prtSettings,
                        codePage);
}

} // namespace tx
