/*
 * Draws the editor for light presets: the list of presets with their lights, the fields of the
 * selected light, and the matching markers and handles in the 3D view. The two panels share a
 * selection held as a preset name and a light name, which is looked up again on every call, so a
 * deleted light simply ends the editing. Clicking a marker in the view sets that selection too,
 * and raises a flag that makes the next selection pass leave out its gizmo. Edits go straight into
 * the library's records.
 */
#include "prism/presets/preset_lights_inspector.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gizmo/gizmo.h"

namespace Prism {

namespace {

gizmo::Vec3 vec(const float3 &v) { return {v.x, v.y, v.z}; }

// Scales the color to unit length so that a marker shows hue and not brightness: (3, 4, 0) becomes
// (0.6, 0.8, 0).
gizmo::Color unitColor(const float3 &c, float alpha) {
    const float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    // Written as a negated comparison so that a NaN length ends up as black too, besides the zero
    // length that would divide by zero.
    if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f, alpha};
    return {c.x / len, c.y / len, c.z / len, alpha};
}

// One step of the trailing number: 0-8 count up, 9 wraps and carries, a carry past the digits
// inserts a 1.
void stepTrailingNumber(std::string &name) {
    // Works from the last character leftwards. "point_09" turns its 9 into 0, then raises the 0
    // before it, giving "point_10"; "a99" runs out of digits as "a00" and becomes "a100". The
    // padding width is kept until the number overflows it.
    size_t i = name.size();
    while (i > 0) {
        char &c = name[i - 1];
        if (c < '0' || c > '9') break;
        if (c < '9') {
            c++;
            return;
        }
        c = '0';
        i--;
    }
    name = name.substr(0, i) + "1" + name.substr(i);
}

// Expects a negative cosine: acos(-cosine) is then a half angle below 90 degrees, which gives tan
// a finite, non-negative value.
void drawSpotCone(const interop::PointLight &light, float cosine) {
    const float3 d = light.direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Growth of the radius per step. With a direction of length 10 and a cosine of -0.5, the half
    // angle is 60 degrees and s is about 2.6, while each step moves the centre 1.5 units.
    const float s = length * std::tan(std::acos(-cosine)) * 0.15f;
    // The first circle has radius zero at the light itself, and the last lies at 2.85 times the
    // direction vector, well past its tip.
    for (int i = 0; i < 20; i++) {
        const float3 centre = light.position + d * (0.15f * float(i));
        gizmo::drawCircle(vec(centre), vec(d), float(i) * s);
    }
}

} // namespace

// A name ending in a digit is always stepped at least once, even if it is free, so "point_00"
// yields "point_01" at the earliest. Other names get a counter: "lamp" becomes "lamp_000", then
// "lamp_001". Both loops end because the number keeps growing while the map is finite.
std::string PresetLightsLibraryInspector::uniqueLightName(const std::string &proposed, const std::map<std::string, PresetLights::Light> &lights) {
    if (!proposed.empty() && proposed.back() >= '0' && proposed.back() <= '9') {
        std::string name = proposed;
        do {
            stepTrailingNumber(name);
        } while (lights.count(name) > 0);
        return name;
    }
    for (uint64_t n = 0;; n++) {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), "_%03llu", static_cast<unsigned long long>(n));
        std::string name = proposed + suffix;
        if (lights.count(name) == 0) return name;
    }
}

void PresetLightsLibraryInspector::inspectLibrary(PresetLightsLibrary &library, SDL_Window *window) {
    // Must be matched by the pop after the list, or the sorting state would leak into later
    // drawing.
    gizmo::pushEnableSorting(true);
    ImGui::BeginChild("##lightPresets", ImVec2(0, -64), false);
    const gizmo::AppData &app = gizmo::getAppData();
    for (auto &[presetName, preset] : library.presets) {
        ImGui::PushID(presetName.c_str());
        ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        const bool open = ImGui::CollapsingHeader(presetName.c_str(), ImGuiTreeNodeFlags_AllowItemOverlap);
        rowButtons(std::string(presetName));
        if (open) {
            ImGui::Indent();
            for (auto &[lightName, light] : preset.lights) {
                // Marker: a sphere of 1% of the viewport height, picked by the cursor ray.
                const interop::PointLight &d = light.description;
                gizmo::setColor(unitColor(d.diffuseColor, 1.0f));
                // The size is given in pixels and converted at the light's distance, so markers
                // look equally large near and far. A viewport 1080 pixels high gives 10.8 pixels.
                const float r = gizmo::pixelsToWorldSize(vec(d.position), app.viewportHeight * 0.01f);
                float distance = 0.0f;
                if (gizmo::intersectRaySphere(app.cursorRayOrigin, app.cursorRayDirection, vec(d.position), r, distance)) {
                    gizmo::setAlpha(1.0f);
                    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
                        selectedPresetName = presetName;
                        selectedLightName = lightName;
                        // Keeps the click that picked this marker from also reaching the
                        // translation gizmo, which inspectSelection would otherwise run at the
                        // same spot.
                        skipGizmoOnce = true;
                    }
                } else {
                    gizmo::setAlpha(0.5f);
                }
                gizmo::drawSphereFilled(vec(d.position), r);
                gizmo::setAlpha(1.0f);

                // The checkbox label repeats on every row, so the light name has to be part of the
                // ID. The pushed preset name likewise separates equal light names in different
                // presets.
                ImGui::PushID(lightName.c_str());
                ImGui::Checkbox("##enabled", &light.enabled);
                ImGui::SameLine();
                const bool highlighted = presetName == selectedPresetName && lightName == selectedLightName;
                if (ImGui::Selectable(lightName.c_str(), highlighted, ImGuiSelectableFlags_AllowDoubleClick)) {
                    selectedPresetName = presetName;
                    selectedLightName = lightName;
                }
                ImGui::PopID();
            }
            if (ImGui::Button("New##light")) {
                // Adding, copying and deleting happen after the loop over the lights has finished,
                // so the map is not changed while it is being walked.
                const std::string name = uniqueLightName("point_00", preset.lights);
                PresetLights::Light light;
                interop::PointLight &d = light.description;
                // Placed 150 units from the view origin, against viewDirection.
                d.position = float3(app.viewOrigin.x, app.viewOrigin.y, app.viewOrigin.z) -
                             float3(app.viewDirection.x, app.viewDirection.y, app.viewDirection.z) * 150.0f;
                d.direction = float3(0.0f, -1.0f, 0.0f);
                d.diffuseColor = float3(1.0f, 1.0f, 1.0f);
                d.attenuationRadius = 500.0f;
                d.pointRadius = 15.0f;
                d.spotFalloffCosine = 1.0f;
                d.spotMaxCosine = 1.0f;
                d.specularColor = float3(0.5f, 0.5f, 0.5f);
                d.shadowOffset = 5.0f;
                d.attenuationExponent = 1.0f;
                d.flickerIntensity = 0.0f;
                d.groupBits = 1;
                light.enabled = true;
                preset.lights[name] = light;
                selectedPresetName = presetName;
                selectedLightName = name;
            }
            // Worked out after the New button, so a light just added counts as selected in this
            // same pass. A selection in another preset leaves these two buttons disabled here.
            const bool hasSelection = presetName == selectedPresetName && preset.lights.count(selectedLightName) > 0;
            ImGui::BeginDisabled(!hasSelection);
            ImGui::SameLine();
            if (ImGui::Button("Duplicate##light") && hasSelection) {
                const std::string name = uniqueLightName(selectedLightName, preset.lights);
                const PresetLights::Light copy = preset.lights[selectedLightName];
                preset.lights[name] = copy;
                selectedPresetName = presetName;
                selectedLightName = name;
            }
            ImGui::SameLine();
            if (ImGui::Button("Delete##light") && hasSelection) {
                preset.lights.erase(selectedLightName);
                // Clearing both names makes inspectSelection return early instead of looking for
                // the erased light.
                selectedLightName.clear();
                selectedPresetName.clear();
            }
            ImGui::EndDisabled();
            ImGui::Unindent();
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    gizmo::popEnableSorting();
    PresetLights newPreset;
    newPreset.enabled = true;
    inspectBottom(library, window, newPreset);
}

void PresetLightsLibraryInspector::inspectSelection(PresetLightsLibrary &library) {
    if (selectedPresetName.empty() || selectedLightName.empty()) return;
    const auto presetIt = library.presets.find(selectedPresetName);
    if (presetIt == library.presets.end()) return;
    PresetLights &preset = presetIt->second;
    const auto lightIt = preset.lights.find(selectedLightName);
    if (lightIt == preset.lights.end()) return;
    const std::string scope = selectedPresetName + "_" + selectedLightName;

    char buffer[256];
    // Leaves one byte for the terminator, so at most 255 bytes of the name are shown.
    const size_t n = std::min(selectedLightName.size(), sizeof(buffer) - 1);
    std::memcpy(buffer, selectedLightName.data(), n);
    buffer[n] = '\0';
    // Only an edit renames: a name longer than the field shows cut and is kept whole.
    const bool edited = ImGui::InputText("Name", buffer, sizeof(buffer));
    auto current = lightIt;
    const std::string typed = buffer;
    if (edited && typed != selectedLightName) {
        if (preset.lights.count(typed) > 0) {
            ImGui::Text("That name is already being used.");
        } else if (typed.empty()) {
            ImGui::Text("Please enter a valid name.");
        } else {
            // Moving the map node changes the key without copying the light. The insert cannot
            // collide, because a name in use was turned away above, and `current` must be taken
            // anew since extracting invalidates the old iterator.
            auto node = preset.lights.extract(lightIt);
            node.key() = typed;
            current = preset.lights.insert(std::move(node)).position;
            selectedLightName = typed;
        }
    }
    interop::PointLight &d = current->second.description;
    ImGui::PushID(scope.c_str());
    // Equal limits mean no limit to ImGui, so position, direction and the colors can be dragged
    // freely.
    ImGui::DragFloat3("Position", &d.position.x, 1.0f, 0.0f, 0.0f, "%.3f");
    ImGui::DragFloat3("Direction", &d.direction.x, 1.0f, 0.0f, 0.0f, "%.3f");
    ImGui::DragFloat3("Diffuse color", &d.diffuseColor.x, 0.01f, 0.0f, 0.0f, "%.3f");
    ImGui::DragFloat("Attenuation radius", &d.attenuationRadius, 1.0f, 0.0f, FLT_MAX, "%.3f");
    ImGui::DragFloat("Point radius", &d.pointRadius, 1.0f, 0.0f, FLT_MAX, "%.3f");
    ImGui::DragFloat("Spot maximum cosine", &d.spotMaxCosine, 0.005f, -1.0f, 1.0f, "%.3f");
    // Comes after the maximum cosine so that its upper bound is the value from this very frame.
    ImGui::DragFloat("Spot falloff cosine", &d.spotFalloffCosine, 0.005f, -1.0f, d.spotMaxCosine, "%.3f");
    ImGui::DragFloat3("Specular color", &d.specularColor.x, 0.01f, 0.0f, 0.0f, "%.3f");
    ImGui::DragFloat("Shadow offset", &d.shadowOffset, 1.0f, 0.0f, FLT_MAX, "%.3f");
    ImGui::DragFloat("Attenuation exponent", &d.attenuationExponent, 0.01f, 0.0f, 256.0f, "%.3f");
    ImGui::DragFloat("Flicker intensity", &d.flickerIntensity, 0.01f, 0.0f, 1.0f, "%.3f");
    int groupBits = int(d.groupBits);
    // The mask passes through a signed int, so one with the top bit set shows as negative, and the
    // cast back restores the same bits.
    if (ImGui::InputInt("Group bits", &groupBits, 1, 100)) d.groupBits = uint32_t(groupBits);
    // Lowering the maximum below the falloff pulls the falloff down with it: 0.8 and 0.5 become
    // 0.5 and 0.5. This runs on every pass, so merely selecting a stored light with the two out of
    // order changes it.
    d.spotFalloffCosine = std::min(d.spotFalloffCosine, d.spotMaxCosine);

    if (skipGizmoOnce) {
        skipGizmoOnce = false;
    } else {
        gizmo::setAlpha(1.0f);
        gizmo::gizmoTranslation(gizmo::makeId("GizmoPosition"), &d.position.x);
        // Both cosines at 1, the value given to new lights, mean that no spot aids are drawn.
        if (d.spotFalloffCosine < 1.0f || d.spotMaxCosine < 1.0f) {
            const float3 tip = d.position + d.direction;
            gizmo::drawLine(vec(d.position), vec(tip), 5.0f, {0.6f, 0.75f, 0.9f, 1.0f});
            gizmo::setColor({0.9f, 0.75f, 0.6f, 1.0f});
            gizmo::drawSphereFilled(vec(tip), gizmo::pixelsToWorldSize(vec(tip), gizmo::getAppData().viewportHeight * 0.01f));
            // Cosines from 0 up to 1 show the direction line and tip but no cone, as drawSpotCone
            // needs a negative one.
            if (d.spotMaxCosine < 0.0f) {
                gizmo::setColor({1.0f, 0.6f, 0.6f, 1.0f});
                drawSpotCone(d, d.spotMaxCosine);
            }
            if (d.spotFalloffCosine < 0.0f) {
                gizmo::setColor({0.6f, 1.0f, 0.6f, 1.0f});
                drawSpotCone(d, d.spotFalloffCosine);
            }
        }
    }
    // The three range spheres share the light's hue and differ by opacity: full for attenuation,
    // then 0.75 for the point radius and 0.5 for the shadow offset. They are drawn even when the
    // gizmo is skipped.
    gizmo::setColor(unitColor(d.diffuseColor, 1.0f));
    gizmo::drawSphere(vec(d.position), d.attenuationRadius, 64);
    gizmo::setAlpha(0.75f);
    gizmo::drawSphere(vec(d.position), d.pointRadius, 64);
    gizmo::setAlpha(0.5f);
    gizmo::drawSphere(vec(d.position), d.shadowOffset, 64);
    ImGui::PopID();
}

} // namespace Prism
