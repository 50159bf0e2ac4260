#pragma once

// The scene preset library's editor: the preset list and the selected preset's rows. Hosted by
// no window here.

#include "prism/presets/preset_library_inspector.h"
#include "prism/presets/preset_scene.h"

namespace Prism {

class PresetSceneLibraryInspector : public PresetLibraryInspector<PresetScene, PresetSceneLibrary> {
public:
    void inspectSelection(PresetSceneLibrary &library);
    void inspectLibrary(PresetSceneLibrary &library, SDL_Window *window);
};

} // namespace Prism
