/*
 * Draws the material preset editor, with a list that sets the selected name and a panel that edits
 * the preset of that name in place. The parameter part is driven by a table: each row ties a mask
 * bit to a field, a widget and its limits, and one loop draws them all. The panel reports whether
 * anything changed, so the caller can react to edits. The lights library is only read, to offer
 * names for the attached light.
 */
#include "prism/presets/preset_material_inspector.h"

#include <imgui.h>

#include <cfloat>

namespace Prism {

namespace {

// The kind must fit the field's type, since valueWidget reinterprets the bytes at the offset:
// Drag3 writes three floats and Drag4 four.
enum class Widget { Drag1, Drag3, Drag4, Int };

struct AttributeRow {
    // A bit position, which has to agree with the one applyEnabledAttributes tests for the same
    // field.
    uint32_t bit;
    const char *label;
    // Byte offset into ExtraParams, which lets one function edit fields of different types.
    size_t offset;
    Widget widget;
    float speed, minimum, maximum;
};

#define ROW(bit, label, field, widget, speed, lo, hi) {bit, label, offsetof(interop::ExtraParams, field), widget, speed, lo, hi}
// Table order is display order, not bit order, which is why 18 stands between 11 and 13 and 16
// before 15. The integer row leaves its speed and limits at zero because its widget does not use
// them.
const AttributeRow Rows[] = {
    ROW(0, "Ignore normal factor", ignoreNormalFactor, Widget::Drag1, 1.0f, 0.0f, 1.0f),
    ROW(1, "UV detail scale", uvDetailScale, Widget::Drag1, 0.01f, -50.0f, 50.0f),
    ROW(2, "Reflection factor", reflectionFactor, Widget::Drag1, 0.01f, 0.0f, 1.0f),
    ROW(3, "Reflection fresnel factor", reflectionFresnelFactor, Widget::Drag1, 0.01f, 0.0f, 1.0f),
    ROW(4, "Roughness factor", roughnessFactor, Widget::Drag1, 0.001f, 0.0f, 1.0f),
    ROW(5, "Refraction factor", refractionFactor, Widget::Drag1, 0.01f, 0.0f, 2.0f),
    ROW(6, "Shadow catcher factor", shadowCatcherFactor, Widget::Drag1, 0.01f, 0.0f, 1.0f),
    ROW(7, "Specular color", specularColor, Widget::Drag3, 0.01f, 0.0f, 100.0f),
    ROW(8, "Specular exponent", specularExponent, Widget::Drag1, 0.1f, 0.0f, 1000.0f),
    ROW(9, "Solid alpha multiplier", solidAlphaMultiplier, Widget::Drag1, 0.01f, 0.0f, 10.0f),
    ROW(10, "Shadow alpha multiplier", shadowAlphaMultiplier, Widget::Drag1, 0.01f, 0.0f, 10.0f),
    ROW(11, "Depth order bias", depthOrderBias, Widget::Drag1, 0.01f, -10000.0f, 10000.0f),
    ROW(18, "Depth decal bias", depthDecalBias, Widget::Drag1, 0.01f, 0.0f, 1000.0f),
    ROW(13, "Shadow ray bias", shadowRayBias, Widget::Drag1, 1.0f, 0.0f, 1000.0f),
    ROW(14, "Self light", selfLight, Widget::Drag3, 0.01f, 0.0f, 10.0f),
    ROW(16, "Diffuse color mix", diffuseColorMix, Widget::Drag4, 0.01f, 0.0f, 1.0f),
    ROW(15, "Light group mask bits", lightGroupMaskBits, Widget::Int, 0.0f, 0.0f, 0.0f),
};
#undef ROW

// Relies on the caller to push an ID per row, as the widget label is the same for each.
bool valueWidget(const AttributeRow &row, interop::ExtraParams &params) {
    char *base = reinterpret_cast<char *>(&params) + row.offset;
    switch (row.widget) {
    case Widget::Drag1:
        return ImGui::DragFloat("##value", reinterpret_cast<float *>(base), row.speed, row.minimum, row.maximum, "%.3f");
    case Widget::Drag3:
        return ImGui::DragFloat3("##value", reinterpret_cast<float *>(base), row.speed, row.minimum, row.maximum, "%.3f");
    case Widget::Drag4:
        return ImGui::DragFloat4("##value", reinterpret_cast<float *>(base), row.speed, row.minimum, row.maximum, "%.3f");
    case Widget::Int: {
        uint32_t &field = *reinterpret_cast<uint32_t *>(base);
        // Edited as a signed int, so a full mask shows as -1; entering -1 sets all 32 bits again.
        int value = int(field);
        const bool changed = ImGui::InputInt("##value", &value, 1, 100);
        if (changed) field = uint32_t(value);
        return changed;
    }
    }
    return false;
}

bool lightRow(const char *label, const char *id, float &value, float speed, float maximum) {
    ImGui::Text("%s", label);
    ImGui::SameLine();
    return ImGui::DragFloat(id, &value, speed, 0.0f, maximum, "%.3f");
}

} // namespace

void PresetMaterialLibraryInspector::inspectLibrary(PresetMaterialLibrary &library, SDL_Window *window) {
    ImGui::BeginChild("##materialPresets", ImVec2(0, -64), false);
    for (auto &[name, preset] : library.presets) {
        ImGui::PushID(name.c_str());
        ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        // Overlap is allowed so that the row's buttons, drawn next on top of the selectable, can
        // still take clicks.
        if (ImGui::Selectable(name.c_str(), name == selectedPresetName, ImGuiSelectableFlags_AllowItemOverlap)) selectedPresetName = name;
        rowButtons(std::string(name));
        ImGui::PopID();
    }
    ImGui::EndChild();
    inspectBottom(library, window, PresetMaterial());
}

bool PresetMaterialLibraryInspector::inspectSelection(PresetMaterialLibrary &library, const PresetLightsLibrary &lights) {
    // An empty or outdated selection draws nothing and counts as no change.
    if (selectedPresetName.empty()) return false;
    const auto found = library.presets.find(selectedPresetName);
    if (found == library.presets.end()) return false;
    PresetMaterial &material = found->second;
    bool changed = false;
    ImGui::PushID(selectedPresetName.c_str());
    for (const AttributeRow &row : Rows) {
        bool flag = (material.description.enabledAttributes >> row.bit) & 1;
        ImGui::PushID(row.label);
        changed |= ImGui::Checkbox("", &flag);
        // Touches only this row's bit, so bits without a row, such as 12 and 17, survive editing.
        // From mask 5, ticking bit 1 gives 7 and unticking bit 0 gives 4. Without a click the same
        // value is written back.
        material.description.enabledAttributes =
            flag ? (material.description.enabledAttributes | (1u << row.bit)) : (material.description.enabledAttributes & ~(1u << row.bit));
        ImGui::SameLine();
        // Turning an attribute off hides its value but does not reset it, so turning it on again
        // brings the old number back.
        if (flag) {
            ImGui::Text("%s", row.label);
            ImGui::SameLine();
            // The |= form evaluates the widget call every time. A short-circuiting || would stop
            // drawing the remaining widgets in the frame where an earlier one changed.
            changed |= valueWidget(row, material.description);
        } else {
            ImGui::TextDisabled("%s", row.label);
        }
        ImGui::PopID();
    }
    ImGui::NewLine();
    // Shows the stored name even if the lights library has no such preset.
    if (ImGui::BeginCombo("Light preset", material.lightPresetName.c_str())) {
        if (ImGui::Selectable("Clear", false)) {
            material.lightPresetName.clear();
            changed = true;
        }
        for (const auto &[name, preset] : lights.presets) {
            const bool highlighted = !material.lightPresetName.empty() && name == material.lightPresetName;
            if (ImGui::Selectable(name.c_str(), highlighted)) {
                material.lightPresetName = name;
                changed = true;
            }
            if (highlighted) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // The light settings have a use only with a light attached. Clearing the name hides them and
    // keeps their values for the next choice.
    if (!material.lightPresetName.empty()) {
        changed |= lightRow("Light scale", "##lightScale", material.lightScale, 0.5f, FLT_MAX);
        changed |= lightRow("Light prim color tint", "##lightPrimColorTint", material.lightPrimColorTint, 0.01f, 1.0f);
        changed |= lightRow("Light prim alpha attenuation", "##lightPrimAlphaAttenuation", material.lightPrimAlphaAttenuation, 0.01f, 1.0f);
        changed |= lightRow("Light env color tint", "##lightEnvColorTint", material.lightEnvColorTint, 0.01f, 1.0f);
        changed |= lightRow("Light env alpha attenuation", "##lightEnvAlphaAttenuation", material.lightEnvAlphaAttenuation, 0.01f, 1.0f);
    }
    ImGui::Text("Interpolation");
    ImGui::SameLine();
    changed |= ImGui::Checkbox("##enabled", &material.interpolationEnabled);
    ImGui::PopID();
    return changed;
}

} // namespace Prism
