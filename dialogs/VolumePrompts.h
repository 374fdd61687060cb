#pragma once
// The windows' side of the volume form: asking for a missing medium and telling why a
// path has no volume form.

#include "foundation/PlaceHolders.h"

#include <string>

class QWidget;

namespace tx {

// Asks with a Retry/Cancel message over 'parent' (null: the active window) for the
// medium that ResolveVolume misses.
MediumPrompt AskForMedium(QWidget* parent);

// ToVolumeForm for the button that switches a path to its volume form and back; a path
// that has no volume form stays, and the reason is shown at the mouse position.
std::string SwitchVolumeForm(QWidget* parent, const std::string& path,
                             const VolumeSource& volumes = VolumeSource::System());

} // namespace tx
