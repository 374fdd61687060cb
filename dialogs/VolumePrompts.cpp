/*
 * Connects the volume-form helpers to message dialogs for prompts and errors.
 */
#include "dialogs/VolumePrompts.h"

#include "dialogs/MsgDialogs.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace tx {

MediumPrompt AskForMedium(QWidget* parent) {
    // The guard lets the returned prompt outlive 'parent'; once parent is destroyed, data() yields
    // null.
    QPointer<QWidget> guard(parent);
    return [guard](const std::string& message) {
        return ExecuteMsgDialog(guard.data(), DefaultPos, message, 0, mdtConfirmRetry, mbRetry) ==
               mrRetry;
    };
}

std::string SwitchVolumeForm(QWidget* parent, const std::string& path,
                             const VolumeSource& volumes) {
    VolumeFormChange change = ToVolumeForm(path, volumes);
    if (!change.message.empty())
        ErrorMessageAt(parent, QCursor::pos(), change.message);
    return change.path;
}

} // namespace tx
