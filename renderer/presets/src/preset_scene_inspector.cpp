/*
 * Draws the ImGui editor for scene presets: one function lists the library with an enable box on
 * each row, the other edits the values of the selected preset. They share selectedPresetName,
 * which is looked up in the library on every call, so a name whose preset is gone draws nothing.
 */
#include "prism/presets/preset_scene_inspector.h"

#include <imgui.h>

#include <cfloat>

namespace Prism {

void PresetSceneLibraryInspector::inspectSelection(PresetSceneLibrary &library) {
    if (selectedPresetName.empty()) return;
    const auto found = library.presets.find(selectedPresetName);
    if (found == library.presets.end()) return;
    PresetScene &s = found->second;
    ImGui::PushID(selectedPresetName.c_str());
    // n is 1 for a single float. Any other n edits three floats from v on, so a colour is passed
    // as the address of its x and relies on y and z lying right behind it.
    const auto drag = [](const char *label, float *v, int n, float lo, float hi) {
        if (n == 1) return ImGui::DragFloat(label, v, 0.01f, lo, hi, "%.3f");
        return ImGui::DragFloat3(label, v, 0.01f, lo, hi, "%.3f");
    };
    ImGui::Checkbox("Estimate Ambient", &s.estimateAmbientLight);
    if (s.estimateAmbientLight) {
        drag("Ambient Intensity", &s.ambientLightIntensity, 1, 0.0f, FLT_MAX);
    } else {
        drag("Ambient Base Color", &s.ambientBaseColor.x, 3, 0.0f, 100.0f);
        drag("Ambient No GI Color", &s.ambientNoGIColor.x, 3, 0.0f, 100.0f);
    }
    drag("Eye Light Diffuse Color", &s.eyeLightDiffuseColor.x, 3, 0.0f, 100.0f);
    drag("Eye Light Specular Color", &s.eyeLightSpecularColor.x, 3, 0.0f, 100.0f);
    drag("GI Diffuse Strength", &s.giDiffuseStrength, 1, 0.0f, 100.0f);
    drag("GI Background Strength", &s.giBackgroundStrength, 1, 0.0f, 100.0f);
    drag("Exposure", &s.tonemapExposure, 1, 0.0f, 20.0f);
    drag("White Point", &s.tonemapWhite, 1, 0.0f, 10.0f);
    drag("Black Level", &s.tonemapBlack, 1, 0.0f, 10.0f);
    drag("Eye Adaption Minimum", &s.minLuminance, 1, -20.0f, 20.0f);
    drag("Eye Adaption Range", &s.luminanceRange, 1, -20.0f, 20.0f);
    drag("Eye Adaption Update Time", &s.lumaUpdateTime, 1, 0.0f, 4.0f);
    ImGui::PopID();
}

void PresetSceneLibraryInspector::inspectLibrary(PresetSceneLibrary &library, SDL_Window *window) {
    ImGui::BeginChild("##scenePresets", ImVec2(0, -64), false);
    for (auto &[name, preset] : library.presets) {
        // The row's name goes on the id stack because every row uses the same "##enabled" label.
        ImGui::PushID(name.c_str());
        ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        // The selectable spans the row, so overlap must be allowed for the buttons drawn over it
        // to get clicks.
        if (ImGui::Selectable(name.c_str(), name == selectedPresetName, ImGuiSelectableFlags_AllowItemOverlap)) selectedPresetName = name;
        rowButtons(std::string(name));
        ImGui::PopID();
    }
    ImGui::EndChild();
    inspectBottom(library, window, PresetScene());
}

} // namespace Prism
