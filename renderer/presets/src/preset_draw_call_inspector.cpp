/*
 * Draws the ImGui editor for draw call presets: the library list, and rows that edit the selected
 * preset in place. inspectLibrary and inspectSelection share selectedPresetName, so a click in one
 * decides what the other shows. promptForNew only stores a key and raises newPresetRequested,
 * which the next inspectLibrary turns into an open popup. Both inspectors gather edits in a
 * changed flag and then clear the library's cache, because materials already found for a key would
 * otherwise stay in use.
 */
#include "prism/presets/preset_draw_call_inspector.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace Prism {

namespace {

// A check box on one bit of `bits`, then the label, greyed while the bit is clear.
bool attributeRow(const char *label, uint64_t &bits, uint64_t bit) {
    // The check box has the same hidden label in every row, so the row's own label has to tell
    // their IDs apart.
    ImGui::PushID(label);
    bool on = (bits & bit) != 0;
    const bool toggled = ImGui::Checkbox("##Checkbox", &on);
    if (toggled) bits = on ? (bits | bit) : (bits & ~bit);
    ImGui::SameLine();
    if (on) {
        ImGui::Text("%s", label);
    } else {
        ImGui::TextDisabled("%s", label);
    }
    ImGui::PopID();
    return toggled;
}

bool dragU32(const char *label, uint32_t &v) { return ImGui::DragScalar(label, ImGuiDataType_U32, &v, 1.0f); }

} // namespace

PresetDrawCallLibraryInspector::PresetDrawCallLibraryInspector() { newPreset.mask = DrawCallMask::defaultAll(); }

void PresetDrawCallLibraryInspector::promptForNew(const DrawCallKey &key) {
    newPreset.key = key;
    newPreset.mask = DrawCallMask::defaultAll();
    newPresetRequested = true;
    // Without an ImGui context, or before the window has first been created, only the request is
    // recorded; it waits for inspectLibrary.
    if (ImGui::GetCurrentContext() != nullptr && ImGui::FindWindowByName(windowId) != nullptr) {
        ImGui::SetWindowCollapsed(windowId, false);
        ImGui::SetWindowFocus(windowId);
    }
}

void PresetDrawCallLibraryInspector::highlightDrawCallIngame(const std::string &, PresetDrawCallLibrary &, const TextureCache &) {}

void PresetDrawCallLibraryInspector::inspectLibrary(PresetDrawCallLibrary &library, SDL_Window *window, const TextureCache &textureCache) {
    // The negative height leaves 64 pixels below the list for what is drawn after the child.
    ImGui::BeginChild("##drawCallPresets", ImVec2(0, -64), false);
    bool changed = false;
    for (auto &[name, preset] : library.presets) {
        ImGui::PushID(name.c_str());
        changed |= ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        const bool highlighted = name == selectedPresetName;
        // The overlap flag lets the buttons placed later on the same row take clicks that the
        // full-width selectable would otherwise catch.
        if (ImGui::Selectable(name.c_str(), highlighted, ImGuiSelectableFlags_AllowItemOverlap)) selectedPresetName = name;
        // Scrolls once, bringing the row to the top, then drops the request so that the user can
        // scroll away again.
        if (scrollToSelected && highlighted) {
            ImGui::SetScrollHereY(0.0f);
            scrollToSelected = false;
        }
        // Tests the last item drawn, so it has to come before rowButtons to refer to the name.
        if (ImGui::IsItemHovered()) highlightDrawCallIngame(name, library, textureCache);
        // Copy the name: a deletion confirmed in this row is carried out after the walk.
        changed |= rowButtons(std::string(name));
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (newPresetRequested) {
        // OpenPopup combines the name with the current ID stack, so it is called after the child
        // and the row IDs are closed.
        ImGui::OpenPopup(newPresetPopupId);
        selectedPresetName.clear();
        newPresetName[0] = '\0';
        newPresetRequested = false;
    }
    if (inspectBottom(library, window, newPreset)) {
        // Only the key is reset here; the draft keeps its mask until promptForNew sets it again.
        newPreset.key = DrawCallKey{};
        library.clearCache();
    } else if (changed) {
        library.clearCache();
    }
}

void PresetDrawCallLibraryInspector::inspectSelection(PresetDrawCallLibrary &library, const PresetMaterialLibrary &materials) {
    if (selectedPresetName.empty()) return;
    const auto found = library.presets.find(selectedPresetName);
    // The selected name can outlive its preset, for example after a deletion, and then no rows are
    // drawn.
    if (found == library.presets.end()) return;
    PresetDrawCall &preset = found->second;
    ImGui::PushID(selectedPresetName.c_str());
    bool changed = false;
    // A reference, so each row's check box edits the preset's mask directly, and the value fields
    // below it appear or vanish in the same frame.
    uint64_t &bits = preset.mask.attribute;
    changed |= attributeRow("Texture hashes", bits, DrawCallMask::Texture);
    if (bits & DrawCallMask::Texture) {
        ImGui::Indent();
        // The first two hash slots get rows; the index serves as ID because both rows are labelled
        // "Hash".
        for (int i = 0; i < 2; i++) {
            ImGui::PushID(i);
            changed |= ImGui::DragScalar("Hash", ImGuiDataType_U64, &preset.key.tmemHashes[i], 1.0f);
            ImGui::PopID();
        }
        ImGui::Unindent();
    }
    changed |= attributeRow("Combine", bits, DrawCallMask::Combine);
    if (bits & DrawCallMask::Combine) {
        ImGui::SameLine();
        changed |= dragU32("##colorCombinerL", preset.key.combineL);
        ImGui::SameLine();
        changed |= dragU32("##colorCombinerH", preset.key.combineH);
    }
    changed |= attributeRow("Other mode", bits, DrawCallMask::OtherMode);
    if (bits & DrawCallMask::OtherMode) {
        ImGui::SameLine();
        changed |= dragU32("##otherModeL", preset.key.otherModeL);
        ImGui::SameLine();
        changed |= dragU32("##otherModeH", preset.key.otherModeH);
    }
    changed |= attributeRow("Geometry mode", bits, DrawCallMask::GeometryMode);
    if (bits & DrawCallMask::GeometryMode) {
        ImGui::SameLine();
        changed |= dragU32("##geometryMode", preset.key.geometryMode);
    }
    if (ImGui::BeginCombo("Material preset", preset.materialPresetName.c_str())) {
        if (ImGui::Selectable("Clear")) preset.materialPresetName.clear();
        for (const auto &[materialName, material] : materials.presets) {
            const bool highlighted = !preset.materialPresetName.empty() && materialName == preset.materialPresetName;
            if (ImGui::Selectable(materialName.c_str(), highlighted)) {
                preset.materialPresetName = materialName;
                changed = true;
            }
            // Makes the current material the focused entry when the list opens, so a long list
            // starts at it.
            if (highlighted) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    bool shown = false;
    for (const auto &[otherName, other] : library.presets) {
        // Keys are compared byte for byte, while masks and materials are not, so a listed preset
        // may still match other calls or apply another material.
        if (otherName == selectedPresetName || !(other.key == preset.key)) continue;
        if (!shown) {
            ImGui::NewLine();
            ImGui::Text("Duplicate calls:");
            ImGui::Indent();
            shown = true;
        }
        if (ImGui::Selectable(otherName.c_str())) {
            // Selecting replaces the name this loop compares against; stop here.
            const std::string chosen = otherName;
            // This early exit has to undo the indent and the pushed ID itself, and clear the cache
            // for edits made above in the same frame, as the normal end of the method does.
            ImGui::Unindent();
            shown = false;
            ImGui::PopID();
            selectedPresetName = chosen;
            scrollToSelected = true;
            if (changed) library.clearCache();
            return;
        }
    }
    if (shown) ImGui::Unindent();
    ImGui::PopID();
    if (changed) library.clearCache();
}

} // namespace Prism
