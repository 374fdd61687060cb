#pragma once
// The log viewer: one read-only window per program that shows a text file with jumps to
// the previous or next section and error line (found by marker texts the caller gives),
// search, code page and font choice, printing, deleting, reloading and opening another
// file. The file is read and decoded on a worker thread and its lines appear as they are
// ready, so a log of hundreds of megabytes opens without freezing the window.

#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "dialogs/PrinterSettings.h"

#include <QDialog>

#include <memory>
#include <string>

namespace tx {

enum TShowDlgType { stShow, stModal };

// The optional buttons, combined with |; "Close" is always there.
enum TShowDlgBtn : unsigned {
    sbOpen = 1,      // "&Open" and "Update"
    sbErase = 2,     // "&Delete"
    sbPrint = 4,     // "&Print"
    sbSearch = 8,    // "&Search"
    sbSection = 16,  // previous and next section
    sbError = 32,    // previous and next error
    sbFont = 64,     // "Select font"
    sbCodepage = 128 // "Select codepage"
};
using TShowDlgButtons = unsigned;

// The point that asks for no view settings when the window is created.
inline constexpr QPoint NoViewSettingsPos{0, -1};

class TFindDialog;

class TShowTextDialog : public QDialog {
    Q_OBJECT

public:
    explicit TShowTextDialog(QWidget* parent = nullptr);
    ~TShowTextDialog() override;

    // Shows textFile (see ShowTextFile). srchText1 marks section starts, with prevCap1 and
    // nextCap1 as the hints of its buttons; srchText2 marks error lines. line: the line to
    // show after every load, counted from 1; below 1 or not below the line count: the
    // end. codePage 0 decodes by the byte-order mark, else as UTF-8 when the bytes are
    // valid UTF-8, else as Windows-1252. Returns the modal result for stModal (mrCancel
    // when closed), else mrNone; mrNone too when the file does not exist (a message says
    // so).
    int Execute(const DlgText& title, const std::string& textFile, const DlgText& prevCap1,
                const DlgText& nextCap1, const DlgText& srchText1, const DlgText& prevCap2,
                const DlgText& nextCap2, const DlgText& srchText2, const DlgText& filter,
                QPoint pos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                unsigned codePage = 0);
    int Execute(const DlgText& title, const std::string& textFile, const DlgText& prevCap1,
                const DlgText& nextCap1, const DlgText& srchText1, const DlgText& prevCap2,
                const DlgText& nextCap2, const DlgText& srchText2, const DlgText& filter,
                QPoint pos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                const TPrinterSettings& prtSettings, unsigned codePage = 0);

    // Reads size, place and font from section "View" of iniName; nothing when it is absent.
    void LoadViewSettings(const std::string& iniName);

    // Loads the file again when the window is visible.
    void ReloadText();

    // The file shown, the code page in use and whether the file is still being read.
    const std::string& TextName() const { return FTextName; }
    unsigned CodePage() const { return FCodePage; }
    bool Loading() const;

signals:
    // The whole file has been read (or reading failed and the error line is shown).
    void LoadFinished();

public slots:
    // "Close" and Esc: a modal window ends with mrCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Controls;
    struct Loader;

    void BuildControls();
    void BuildShortcuts();
    void ShowButtons(TShowDlgButtons buttons);
    int ShowWindow(QPoint pos);
    void Place(QPoint pos);
    void LoadFile(const std::string& fileName);
    void ScheduleTake();
    void TakePieces();
    void FinishLoad();
    void ShowLoadError();
    void PlaceCaret();
    void UpdateCaretField();
    int LineCount() const;
    bool RefuseWhileLoading();

    TFindDialog* FindDialog();
    bool Search(const QString& text, bool down, bool quiet = false);
    void Jump(const QString& marker, bool down, bool section);
    void SearchClick();
    void FindAgain(bool reverse);

    void OpenClick();
    void FontClick();
    void CodePageClick();
    void ChooseCodePage(unsigned codePage);
    void PrintClick();
    void DeleteClick(bool toAnsi);
    void DeleteSelection(bool toAnsi);
    void DeleteTheFile();
    void SaveViewSettings();

    std::unique_ptr<Controls> ui;
    std::unique_ptr<Loader> loader;
    TFindDialog* findDlg = nullptr;

    std::string FTextName;
    QString FTitle;
    QString FFilter;
    QString SectText;
    QString ErrText;
    int LPos = 0;
    TShowDlgType FDlgType = stShow;
    unsigned FCodePage = 0;
    std::string FIniName;
    bool PosFromIni = false;
    int LWidth = 0;
    TPrinterSettings PrinterSettings;
};

// The program's viewer window, or null while there is none.
TShowTextDialog* ShowTextDialog();

// Creates the program's viewer when there is none (reading size, place and font from the
// file last given to LoadPrinterSettings unless pos is NoViewSettingsPos), then Execute.
// A modal viewer is freed when Execute returns. A viewer that is already visible loads
// textFile and comes to the front; its caption, buttons and markers stay.
int ShowTextFile(const DlgText& title, const std::string& textFile, const DlgText& prevCap1,
                 const DlgText& nextCap1, const DlgText& srchText1, const DlgText& prevCap2,
                 const DlgText& nextCap2, const DlgText& srchText2, const DlgText& filter,
                 QPoint pos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                 const TPrinterSettings& prtSettings, unsigned codePage = 0);

// ShowTextFile without markers, hints and filter, at the end (atEnd) or the first line.
int ShowPlainTextFile(const DlgText& title, const std::string& textFile, QPoint pos,
                      TShowDlgType dlgType, TShowDlgButtons buttons,
                      const TPrinterSettings& prtSettings, bool atEnd, unsigned codePage = 0);

} // namespace tx
