#pragma once

// The material preset library's editor: the preset list and the selected material's attribute
// rows, light preset and light modifiers. Hosted by no window here.

#include "prism/presets/preset_library_inspector.h"
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_material.h"

namespace Prism {

class PresetMaterialLibraryInspector : public PresetLibraryInspector<PresetMaterial, PresetMaterialLibrary> {
public:
    void inspectLibrary(PresetMaterialLibrary &library, SDL_Window *window);
    // True when a control changed the material in this frame.
    bool inspectSelection(PresetMaterialLibrary &library, const PresetLightsLibrary &lights);
};

} // namespace Prism
