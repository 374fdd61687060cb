/*
 * Loads Qt's own translation catalog for the start-up language and installs it.
 */
#include "dialogs/ToolkitTranslation.h"

#include "foundation/InitProg.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tx {

void InstallToolkitTranslation() {
    const QString lang = QString::fromStdString(Startup().LangCode);
    if (lang.isEmpty() || lang == QLatin1String("en"))
        return;
    // Parented to qApp so the installed translator lives as long as the application; a failed load
    // frees it at once.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLatin1String("qtbase_") + lang,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace tx
