// The job editor as a program: the shared start-up, the window and its message loop.

#include "engine/editor/JobEditor.h"

#include "dialogs/MsgDialogs.h"
#include "dialogs/ToolkitTranslation.h"
#include "engine/Engine.h"
#include "foundation/InitProg.h"
#include "platform/Display.h"
#include "platform/Translation.h"

#include <QApplication>

#include <cstdio>
#include <vector>

namespace tx {

int RunJobEditor(int argc, char** argv, const std::string& jobFile) {
    InitProgram({.ProgramName = "Tresorix",
                 .Arguments = std::vector<std::string>(argv + 1, argv + argc),
                 .SettingsPath = GetSettingsPath(std::string(kSuiteFolder)),
                 .Catalogs = {"JobEditor", "Units", "Mailvor"}});
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", _("The job editor needs a display").c_str());
        return exInvalidJob;
    }
    QApplication application(argc, argv);
    InstallToolkitTranslation();
    TJobEditor editor(jobFile);
    if (!editor.OpenError().empty()) {
        ErrorMessage(nullptr, editor.OpenError());
        return exInvalidJob;
    }
    // Room for the source list and its details; the layout holds at 800x600 too.
    editor.resize(editor.sizeHint().expandedTo(QSize(760, 560)));
    editor.show();
    return QApplication::exec();
}

} // namespace tx
