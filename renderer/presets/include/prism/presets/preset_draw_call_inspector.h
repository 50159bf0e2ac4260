#pragma once

// The draw-call preset library's editor: the preset list, the selected preset's rows and the
// prompt through which the debugger turns a draw call into a new preset. No window of the
// developer interface hosts it, so a prompt stays pending until a host draws the list.

#include <string>

#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_library_inspector.h"

namespace Prism {

struct TextureCache;

class PresetDrawCallLibraryInspector : public PresetLibraryInspector<PresetDrawCall, PresetDrawCallLibrary> {
public:
    char windowId[32] = "Draw call library";
    // What "New preset" copies into the library; a zero key and an all-ones mask until a prompt.
    PresetDrawCall newPreset;
    bool newPresetRequested = false;
    bool scrollToSelected = false;

    PresetDrawCallLibraryInspector();
    void inspectLibrary(PresetDrawCallLibrary &library, SDL_Window *window, const TextureCache &textureCache);
    void inspectSelection(PresetDrawCallLibrary &library, const PresetMaterialLibrary &materials);
    void promptForNew(const DrawCallKey &key);
    void highlightDrawCallIngame(const std::string &name, PresetDrawCallLibrary &library, const TextureCache &textureCache);
};

} // namespace Prism
