// Shows a log in the viewer as Mailvor does, for the screenshot script:
//   logview_demo LOG LANG
// with the catalogs of LANG ("en" for none), modal, the last error line selected.

#include "dialogs/ShowMemo.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    tx::LoadCatalogs(TX_BIN_DIR "/../share/locale", argv[2], {"Dialogs"});
    using tx::_;
    // Once the viewer has read the log, "previous error" from its end.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        tx::TShowTextDialog* viewer = tx::ShowTextDialog();
        if (!viewer || !viewer->isVisible() || viewer->Loading())
            return;
        poll.stop();
        viewer->findChild<QAbstractButton*>("bbPrevError")->click();
    });
    poll.start(50);
    return tx::ShowTextFile("Mailvor - " + _("Show log file"), argv[1], _("Previous section"),
                            _("Next section"), "Tresorix -", _("Previous error"), _("Next error"),
                            "  *** ", tx::SafeFormat(_("Log files|*.%s|all|*.*"), {"log"}),
                            tx::DefaultPos, -1, tx::stModal, 253, tx::TPrinterSettings{});
}
