/*
 * Routes a schedule run's messages, errors and yes/no questions to the suite's message dialogs,
 * each shown over the parent widget given at construction.
 */
#include "scheduling/planer/windows/PlanerPrompts.h"

#include "dialogs/MsgDialogs.h"

namespace tx {

void TWindowPlanerPrompts::Inform(const std::string& text, int seconds) {
    InfoMessage(FParent, text, seconds);
}

void TWindowPlanerPrompts::Error(const std::string& text) {
    ErrorMessage(FParent, text);
}

bool TWindowPlanerPrompts::Ask(const std::string& text) {
    return ConfirmMessage(FParent, text);
}

} // namespace tx
