// The debugger's state, its names for pairs and projections, and right-click picking.
#include "prism/interpreter/debugger_inspector.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "prism/common/color_converter.h"
#include "prism/common/matrix_math.h"
#include "prism/interpreter/workload.h"

namespace Prism {

// Half-transparent magenta, packed once at start-up; highlightDrawCall writes it into a call.
const uint32_t HoverHighlightColor = ColorConverter::RGBA32::toRGBA(float4(1.0f, 0.0f, 1.0f, 0.5f));
const uint32_t MatrixGroupIgnoredColor = ColorConverter::RGBA32::toRGBA(float4(0.25f, 0.25f, 0.25f, 0.5f));
const float4 MatrixGroupAutoColorBase = float4(0.0f, 0.0f, 0.25f, 0.5f);
const float4 MatrixGroupAssignedColorBase = float4(0.25f, 0.0f, 0.0f, 0.5f);
const uint32_t NativeSamplerNoneColor = ColorConverter::RGBA32::toRGBA(float4(0.75f, 0.25f, 0.25f, 0.5f));
const uint32_t NativeSamplerAnyColor = ColorConverter::RGBA32::toRGBA(float4(0.25f, 0.25f, 0.75f, 0.5f));
const uint32_t NativeSamplerAllColor = ColorConverter::RGBA32::toRGBA(float4(0.25f, 0.75f, 0.25f, 0.5f));
const uint32_t NativeSamplerIgnoredColor = ColorConverter::RGBA32::toRGBA(float4(0.25f, 0.25f, 0.25f, 0.5f));

namespace {

// rightClick opens this popup and checkPopup draws it, so both must run in the same ImGui window
// and ID scope, or the popup isn't found and its list is cleared.
constexpr const char *PopupId = "##popupCallindices";

// Tests each level against both the recorded count and the vector's real size, from the outside
// in, so no element is touched before its index is known to exist. An entry beyond the count is
// refused even if the vector still holds it.
bool validIndices(const Workload &w, const DebuggerInspector::CallIndices &c) {
    if (c.framebufferPairIndex >= w.fbPairCount || c.framebufferPairIndex >= w.fbPairs.size()) return false;
    const FramebufferPair &pair = w.fbPairs[c.framebufferPairIndex];
    if (c.projectionIndex >= pair.projectionCount || c.projectionIndex >= pair.projections.size()) return false;
    const Projection &projection = pair.projections[c.projectionIndex];
    return c.callIndex < projection.gameCallCount && c.callIndex < projection.gameCalls.size();
}

const char *projectionTypeName(Projection::Type type) {
    switch (type) {
    case Projection::Type::Perspective:
        return "Perspective";
    case Projection::Type::Orthographic:
        return "Orthographic";
    case Projection::Type::Rectangle:
        return "Rectangle";
    case Projection::Type::Triangle:
        return "Triangle";
    default:
        return "Unknown";
    }
}

// The triangle's three screen points (x, y, depth); false when the draw data lacks them.
bool trianglePoints(const Workload &w, const Projection &projection, const GameCall &call, uint32_t t, float3 p[3]) {
    const DrawData &d = w.drawData;
    for (uint32_t n = 0; n < 3; n++) {
        // Viewport calls go through the face index list, the others read consecutive vertices.
        // With a start of 30, triangle 2 uses entries 36 to 38. Each lookup is checked, and a
        // false return may leave some of the points unset.
        if (projection.usesViewport()) {
            const uint64_t entry = uint64_t(call.faceIndexStart) + 3ull * t + n;
            if (entry >= d.faceIndices.size()) return false;
            const uint32_t vertex = d.faceIndices[entry];
            if (vertex >= d.screenPositions.size()) return false;
            p[n] = d.screenPositions[vertex];
        } else {
            const uint64_t vertex = uint64_t(call.rectVertexStart) + 3ull * t + n;
            if (vertex >= d.rectPositions.size()) return false;
            p[n] = d.rectPositions[vertex].xyz();
        }
    }
    return true;
}

} // namespace

// Orders by pair, then projection, then call. The std::set in rightClick relies on this being a
// strict ordering.
bool operator<(const DebuggerInspector::CallIndices &a, const DebuggerInspector::CallIndices &b) {
    if (a.framebufferPairIndex != b.framebufferPairIndex) return a.framebufferPairIndex < b.framebufferPairIndex;
    if (a.projectionIndex != b.projectionIndex) return a.projectionIndex < b.projectionIndex;
    return a.callIndex < b.callIndex;
}

// Marks the call inside the workload itself, so the colour stays until something else overwrites
// it. Indices that no longer exist are ignored.
void DebuggerInspector::highlightDrawCall(Workload &workload, CallIndices indices) {
    if (!validIndices(workload, indices)) return;
    workload.fbPairs[indices.framebufferPairIndex].projections[indices.projectionIndex].gameCalls[indices.callIndex].highlightColor =
        HoverHighlightColor;
}

// Collects every call under the cursor, sorts them front to back and opens the popup that
// checkPopup draws. Rectangles are ranked by submission order and triangles by depth, both on a
// scale from 0 to 1, so they can share one list.
void DebuggerInspector::rightClick(const Workload &workload, float2 cursor) {
    // Rectangle bounds are in quarter pixels, so the cursor is scaled to match: 10.3 becomes 41.
    const int32_t cx = int32_t(std::lroundf(4.0f * cursor.x));
    const int32_t cy = int32_t(std::lroundf(4.0f * cursor.y));
    std::vector<std::pair<CallIndices, float>> candidates;
    uint32_t running = 0;
    const float total = float(workload.gameCallCount);
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, uint32_t(workload.fbPairs.size()));
    for (uint32_t i = 0; i < pairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) {
            const Projection &projection = pair.projections[j];
            const uint32_t callCount = std::min<uint32_t>(projection.gameCallCount, uint32_t(projection.gameCalls.size()));
            if (projection.type == Projection::Type::Rectangle) {
                for (uint32_t k = 0; k < callCount; k++) {
                    if (projection.gameCalls[k].callDesc.rect.contains(cx, cy)) {
                        // Later calls get smaller keys and so sort nearer, as they are drawn over
                        // earlier ones. With ten calls the first scores 1.0 and the last 0.1.
                        candidates.push_back({{i, j, k}, 1.0f - float(running) / total});
                    }
                    running++;
                }
                continue;
            }
            for (uint32_t k = 0; k < callCount; k++) {
                const GameCall &call = projection.gameCalls[k];
                for (uint32_t t = 0; t < call.callDesc.triangleCount; t++) {
                    float3 p[3];
                    // The first triangle without data ends the search in this call; the next call
                    // is still tried.
                    if (!trianglePoints(workload, projection, call, t, p)) break;
                    const float3 uv = barycentricCoordinates(cursor, p[0].xy(), p[1].xy(), p[2].xy());
                    // The cursor is inside when both weights are non-negative and add up to at
                    // most one. The same weights interpolate the depth: corners at 0.2, 0.4 and
                    // 0.6 with weights 0.25 and 0.5 give 0.45.
                    if (uv.x >= 0.0f && uv.y >= 0.0f && (uv.x + uv.y) <= 1.0f) {
                        const float depth = p[0].z + (p[1].z - p[0].z) * uv.x + (p[2].z - p[0].z) * uv.y;
                        if (depth >= 0.0f && depth <= 1.0f) {
                            candidates.push_back({{i, j, k}, depth});
                            // One hit is enough to list the call, so its depth is that of the
                            // first triangle hit, not necessarily the nearest.
                            break;
                        }
                    }
                }
            }
            // Triangle calls advance the counter too, hit or not, so that rectangles after them
            // keep their place in the overall order.
            running += projection.gameCallCount;
        }
    }
    // A click that hits nothing returns before the list is touched.
    if (candidates.empty()) return;
    popupCalls.clear();
    std::sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    std::set<CallIndices> seen;
    for (const auto &c : candidates) {
        // Only the first occurrence is kept, which after sorting is the nearest one.
        if (seen.insert(c.first).second) popupCalls.push_back(c.first);
    }
    ImGui::OpenPopup(PopupId);
}

// Draws the popup and applies the user's choice; meant to run each frame. The hover state is
// rebuilt from nothing every time. The result is the jump flag, which is set here but not cleared,
// so it stays true until something else resets it.
bool DebuggerInspector::checkPopup(Workload &workload) {
    hoveredCall = {};
    hoveredCallValid = false;
    if (ImGui::BeginPopup(PopupId)) {
        for (const CallIndices &c : popupCalls) {
            // The list was built at the time of the click and the workload passed now may differ,
            // so entries that no longer exist are skipped.
            if (!validIndices(workload, c)) continue;
            const std::string label = framebufferPairName(workload, c.framebufferPairIndex) + " - " +
                                      projectionName(workload, c.framebufferPairIndex, c.projectionIndex) + " - Call #" +
                                      std::to_string(c.callIndex);
            const bool clicked = ImGui::Selectable(label.c_str());
            if (ImGui::IsItemHovered()) {
                highlightDrawCall(workload, c);
                hoveredCall = c;
                hoveredCallValid = true;
            }
            if (clicked) {
                selectedCall = c;
                // These positions belonged to the previous selection; -1 matches no load or tile
                // in the inspector.
                selectedLoadOperation = -1;
                selectedTile = -1;
                jumpToSelection = true;
                ImGui::CloseCurrentPopup();
                // Leaves the loop only, because EndPopup must still run.
                break;
            }
        }
        ImGui::EndPopup();
    } else {
        popupCalls.clear();
    }
    return jumpToSelection;
}

// Starts the free camera from the view a projection was drawn with. If any index is out of range,
// the camera is left exactly as it was. One transform index serves both the view and the
// projection arrays, so it is checked against each.
void DebuggerInspector::enableFreeCamera(const Workload &workload, uint32_t framebufferPairIndex, uint32_t projectionIndex) {
    if (framebufferPairIndex >= workload.fbPairs.size()) return;
    const FramebufferPair &pair = workload.fbPairs[framebufferPairIndex];
    if (projectionIndex >= pair.projections.size()) return;
    const uint32_t m = pair.projections[projectionIndex].transformsIndex;
    const DrawData &d = workload.drawData;
    if (m >= d.viewTransforms.size() || m >= d.projTransforms.size()) return;
    camera.enabled = true;
    camera.sceneIndex = 0;
    camera.viewMatrix = d.viewTransforms[m];
    // The camera controller rotates through the inverse, so it has to match the view matrix from
    // the start.
    camera.invViewMatrix = inverseMatrix(camera.viewMatrix);
    camera.projMatrix = d.projTransforms[m];
    // The plane distances are recovered from the projection matrix; their difference sets how fast
    // the controller moves the camera.
    camera.nearPlane = nearPlaneFromProj(camera.projMatrix);
    camera.farPlane = farPlaneFromProj(camera.projMatrix);
    camera.fovRadians = fovFromProj(camera.projMatrix);
}

std::string DebuggerInspector::framebufferPairName(const Workload &, uint32_t framebufferPairIndex) {
    return "Framebuffers #" + std::to_string(framebufferPairIndex);
}

std::string DebuggerInspector::projectionName(const Workload &workload, uint32_t framebufferPairIndex, uint32_t projectionIndex) {
    // An index that doesn't exist keeps this type and is named "Unknown #n" instead of failing.
    Projection::Type type = Projection::Type::None;
    if (framebufferPairIndex < workload.fbPairs.size() && projectionIndex < workload.fbPairs[framebufferPairIndex].projections.size()) {
        type = workload.fbPairs[framebufferPairIndex].projections[projectionIndex].type;
    }
    return std::string(projectionTypeName(type)) + " #" + std::to_string(projectionIndex);
}

} // namespace Prism
