#pragma once

// The light preset library's editor: the preset list with each open preset's lights (as rows and
// as clickable markers in the 3D view), new, duplicate and delete of lights, and the selected
// light's rows with its translation gizmo and range and spot guides. Hosted by no window here.

#include <map>
#include <string>

#include "prism/presets/preset_library_inspector.h"
#include "prism/presets/preset_lights.h"

namespace Prism {

class PresetLightsLibraryInspector : public PresetLibraryInspector<PresetLights, PresetLightsLibrary> {
public:
    std::string selectedLightName;
    // Set by a marker click: the next inspectSelection skips the gizmo once.
    bool skipGizmoOnce = false;

    void inspectLibrary(PresetLightsLibrary &library, SDL_Window *window);
    void inspectSelection(PresetLightsLibrary &library);

    // A name not in `lights`, stepped from `proposed`: its trailing number counts up (point_00
    // gives point_01, a_99 gives a_100); a name without one gets "_000", "_001", ...
    static std::string uniqueLightName(const std::string &proposed, const std::map<std::string, PresetLights::Light> &lights);
};

} // namespace Prism
