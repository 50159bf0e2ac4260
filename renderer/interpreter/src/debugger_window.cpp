// The debugger tab: pause and draw limits, frame statistics, overlays, the free camera, the
// decoded video registers, the frame's warnings and records, and the tree of framebuffer pairs,
// projections and draw calls.
#include "prism/interpreter/debugger_inspector.h"

#include <SDL_scancode.h>
#include <imgui.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "prism/common/color_converter.h"
#include "prism/common/matrix_math.h"
#include "prism/interpreter/debugger_texts.h"
#include "prism/interpreter/workload.h"

namespace Prism {

namespace {

// The mask is built as 1u << width, so width must stay below 32. A packed register such as hStart
// = 0x006C02EC splits into bitsOf(v, 16, 10) = 0x6C = 108 and bitsOf(v, 0, 10) = 0x2EC = 748.
uint32_t bitsOf(uint32_t v, uint32_t shift, uint32_t width) { return (v >> shift) & ((1u << width) - 1); }

// Visits the draw calls in tree order and hands f the three indices that identify a call, plus
// references it may write through. Each stored count is capped by the size of its vector, so a
// count larger than the vector can't lead to a read past the end. The counts and references are
// taken before f runs, so f must not resize any of these vectors.
template <typename F> void forEachCall(Workload &w, F &&f) {
    const uint32_t pairCount = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
    for (uint32_t i = 0; i < pairCount; i++) {
        FramebufferPair &pair = w.fbPairs[i];
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) {
            Projection &projection = pair.projections[j];
            const uint32_t callCount = std::min<uint32_t>(projection.gameCallCount, uint32_t(projection.gameCalls.size()));
            for (uint32_t k = 0; k < callCount; k++) f(i, j, k, pair, projection, projection.gameCalls[k]);
        }
    }
}

// Overwrites whatever colour the overlay pass in inspect gave these calls, so it has to run after
// that pass. The effect lasts until the pass assigns the colours again.
void highlightProjection(Projection &projection) {
    const uint32_t callCount = std::min<uint32_t>(projection.gameCallCount, uint32_t(projection.gameCalls.size()));
    for (uint32_t k = 0; k < callCount; k++) projection.gameCalls[k].highlightColor = HoverHighlightColor;
}

// Serves the collapsed pair in the tree, where the loop over projections is skipped and nothing
// else would paint the calls.
void highlightPair(FramebufferPair &pair) {
    const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
    for (uint32_t j = 0; j < projectionCount; j++) highlightProjection(pair.projections[j]);
}

// Decodes one packed burst word; viHeader uses it for both burst and vBurst, which share this
// layout. For example 0x03E52239 gives H sync width 0x39 = 57, color width 0x22 = 34, V sync width
// 5 and color start 0x3E = 62.
void burstLines(uint32_t v) {
    ImGui::Indent();
    ImGui::Text("H Sync Width: %u", bitsOf(v, 0, 8));
    ImGui::Text("Color Width: %u", bitsOf(v, 8, 8));
    ImGui::Text("V Sync Width: %u", bitsOf(v, 16, 4));
    ImGui::Text("Color Start: %u", bitsOf(v, 20, 10));
    ImGui::Unindent();
}

// Unpacks the raw register words on each draw and keeps no state. The early return comes before
// the first Indent, so a collapsed header leaves the indentation balanced; each later Indent needs
// its own Unindent.
void viHeader(const VI &vi) {
    if (!ImGui::CollapsingHeader("VI")) return;
    ImGui::Indent();
    ImGui::Text("Status:");
    ImGui::Indent();
    static const char *types[4] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    ImGui::Text("Type:");
    ImGui::SameLine();
    // The mask keeps the index within the four names. A status of 0x3246 has low bits 2, so it
    // reads 16_BIT; its bits 8 and 9 give 2, RESAMP_ONLY, and its bits 12 to 15 give a pixel
    // advance of 3.
    ImGui::Text("%s", types[vi.status & 3]);
    ImGui::Text("Gamma Dither Enable: %u", bitsOf(vi.status, 2, 1));
    ImGui::Text("Gamma Correction Enable: %u", bitsOf(vi.status, 3, 1));
    ImGui::Text("Divot Enable: %u", bitsOf(vi.status, 4, 1));
    ImGui::Text("V Bus Clock Enable: %u", bitsOf(vi.status, 5, 1));
    ImGui::Text("Serrate: %u", bitsOf(vi.status, 6, 1));
    ImGui::Text("Test Mode: %u", bitsOf(vi.status, 7, 1));
    static const char *aa[4] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY", "Unknown"};
    ImGui::Text("Anti-Aliasing Mode:");
    ImGui::SameLine();
    // Two bits can only yield 0 to 3, which is why the table needs its fourth entry, "Unknown".
    ImGui::Text("%s", aa[bitsOf(vi.status, 8, 2)]);
    ImGui::Text("Reserved: %u", bitsOf(vi.status, 10, 1));
    ImGui::Text("Diagnostics: %u", bitsOf(vi.status, 11, 1));
    ImGui::Text("Pixel Advance: %u", bitsOf(vi.status, 12, 4));
    ImGui::Text("Dither Filter: %u", bitsOf(vi.status, 16, 1));
    ImGui::Unindent();
    ImGui::Text("Origin: %u / 0x%X", vi.origin, vi.origin);
    ImGui::Text("Width: %u", vi.width);
    ImGui::Text("Intr: %u", vi.vIntr);
    ImGui::Text("V Current Line: %u", vi.vCurrent);
    ImGui::Text("Burst:");
    burstLines(vi.burst);
    ImGui::Text("V Sync: %u", vi.vSync);
    ImGui::Text("H Sync:");
    ImGui::Indent();
    ImGui::Text("H Sync: %u", bitsOf(vi.hSync, 0, 12));
    ImGui::Text("Leap: %u", bitsOf(vi.hSync, 16, 5));
    ImGui::Unindent();
    ImGui::Text("Leap:");
    ImGui::Indent();
    // The two leap values share one word, with A in the upper half and B in the lower. The start
    // and end pairs below are packed the same way, with the start on top.
    ImGui::Text("Leap A: %u", bitsOf(vi.leap, 16, 12));
    ImGui::Text("Leap B: %u", bitsOf(vi.leap, 0, 12));
    ImGui::Unindent();
    ImGui::Text("H Region:");
    ImGui::Indent();
    ImGui::Text("H Start: %u", bitsOf(vi.hStart, 16, 10));
    ImGui::Text("H End: %u", bitsOf(vi.hStart, 0, 10));
    ImGui::Unindent();
    ImGui::Text("V Region:");
    ImGui::Indent();
    ImGui::Text("V Start: %u", bitsOf(vi.vStart, 16, 10));
    ImGui::Text("V End: %u", bitsOf(vi.vStart, 0, 10));
    ImGui::Unindent();
    ImGui::Text("V Burst:");
    burstLines(vi.vBurst);
    ImGui::Text("X Transform:");
    ImGui::Indent();
    ImGui::Text("X Scale: %f", vi.xScaleFloat());
    ImGui::Text("X Offset: %f", vi.xOffsetFloat());
    ImGui::Unindent();
    ImGui::Text("Y Transform:");
    ImGui::Indent();
    ImGui::Text("Y Scale: %f", vi.yScaleFloat());
    ImGui::Text("Y Offset: %f", vi.yOffsetFloat());
    ImGui::Unindent();
    ImGui::Unindent();
}

void matrixRows(const char *label, const float4x4 &m) {
    ImGui::Text("%s", label);
    ImGui::Indent();
    for (int r = 0; r < 4; r++) ImGui::Text("%f %f %f %f", m[r].x, m[r].y, m[r].z, m[r].w);
    ImGui::Unindent();
    ImGui::NewLine();
}

// Draws one list of operations as a tree node. The suffix is part of the label, which ImGui also
// uses as the node's ID, so the start list and the end list of a pair open and close separately.
void operationNodes(const std::vector<FramebufferOperation> &operations, const char *suffix) {
    const std::string label = std::string("Framebuffer Operations") + suffix;
    if (!ImGui::TreeNode(label.c_str())) return;
    ImGui::Indent();
    for (size_t m = 0; m < operations.size(); m++) {
        const FramebufferOperation &op = operations[m];
        // PushID and PopID surround the node whether it is open or not, while TreePop belongs only
        // to an open node. Mixing up the two scopes would unbalance ImGui's ID stack.
        ImGui::PushID(int(m));
        const std::string name = "Operation #" + std::to_string(m);
        if (ImGui::TreeNode(name.c_str())) {
            // The type decides which member of the operation is read; each case touches only the
            // member that belongs to it.
            switch (op.type) {
            case FramebufferOperation::Type::WriteChanges:
                ImGui::Text("WriteChanges");
                ImGui::Indent();
                ImGui::Text("Address: 0x%08X", op.writeChanges.address);
                ImGui::Text("Tile ID: %" PRIu64, op.writeChanges.changeId);
                ImGui::Unindent();
                break;
            case FramebufferOperation::Type::TileCopy: {
                const FramebufferTile &t = op.tileCopy.tile;
                ImGui::Text("CreateTileCopy");
                ImGui::Indent();
                ImGui::Text("Address (Operation): 0x%08X", op.tileCopy.address);
                ImGui::Text("Tile ID: %" PRIu64, op.tileCopy.tileCopyId);
                ImGui::Text("Address (Tile): 0x%08X", t.address);
                ImGui::Text("Left: %u", t.left);
                ImGui::Text("Top: %u", t.top);
                ImGui::Text("Right: %u", t.right);
                ImGui::Text("Bottom: %u", t.bottom);
                labelledName("Pixel Size:", sizeName(t.siz));
                labelledName("Pixel Format:", formatName(t.fmt));
                ImGui::Unindent();
                break;
            }
            case FramebufferOperation::Type::Reinterpret: {
                const FramebufferOperation::Reinterpret &r = op.reinterpret;
                ImGui::Text("ReinterpretTile");
                ImGui::Indent();
                ImGui::Text("Source Tile ID: %" PRIu64, r.srcTileCopyId);
                labelledName("Source Pixel Size:", sizeName(r.srcSiz));
                labelledName("Source Pixel Format:", formatName(r.srcFmt));
                ImGui::Text("Destination Tile ID: %" PRIu64, r.dstTileCopyId);
                labelledName("Destination Pixel Size:", sizeName(r.dstSiz));
                labelledName("Destination Pixel Format:", formatName(r.dstFmt));
                ImGui::Text("UL Scale S: %d", int(r.ulScaleS));
                ImGui::Text("UL Scale T: %d", int(r.ulScaleT));
                ImGui::Text("Texel Shift: %u %u", r.texelShift.x, r.texelShift.y);
                ImGui::Text("Texel Mask: 0x%X 0x%X", r.texelMask.x, r.texelMask.y);
                ImGui::Text("TLUT Hash: 0x%016" PRIx64, r.tlutHash);
                ImGui::Unindent();
                break;
            }
            default:
                ImGui::Text("Unknown");
                break;
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
    ImGui::TreePop();
}

// The returned pointers are string literals, so the caller can keep them without owning anything.
// A value outside the five named reasons gets the default text instead of a null pointer.
const char *flushReasonText(FramebufferPair::FlushReason reason) {
    switch (reason) {
    case FramebufferPair::FlushReason::NextPairSamplesColor:
        return "The next framebuffer pair samples from this color image.";
    case FramebufferPair::FlushReason::NextPairSamplesDepth:
        return "The next framebuffer pair samples from this depth image.";
    case FramebufferPair::FlushReason::ColorImageChanged:
        return "The color image was changed.";
    case FramebufferPair::FlushReason::DepthImageChanged:
        return "The depth image was changed.";
    case FramebufferPair::FlushReason::DisplayListsProcessed:
        return "All display lists were processed.";
    default:
        return "No valid reason provided.";
    }
}

} // namespace

// Picks the overlay colour for one call, or 0 when no overlay applies. The sampler view is tested
// first and always returns, so it wins when both views are switched on. Calls whose projection
// doesn't use a viewport get 0 in the transform group view.
uint32_t overlayColor(const Workload &w, const Projection &projection, const GameCall &call, bool viewNativeSamplers, bool viewTransformGroups) {
    const DrawData &d = w.drawData;
    if (viewNativeSamplers) {
        const uint32_t tileCount = call.callDesc.tileCount;
        if (tileCount == 0) return NativeSamplerIgnoredColor;
        // Counts the call's tiles that have a nonzero nativeSampler. With tileCount 3, a count of
        // 3 gives the All colour, 1 or 2 the Any colour and 0 the None colour. A tile index past
        // the end of rdpTiles isn't counted, so such a call can't reach All.
        uint32_t native = 0;
        for (uint32_t t = 0; t < tileCount; t++) {
            // The sum is made in 64 bits so that it can't wrap round to a valid low index:
            // 0xFFFFFFFF + 1 becomes 0x100000000, which fails the size test, instead of 0.
            const uint64_t g = uint64_t(call.callDesc.tileIndex) + t;
            if (g < d.rdpTiles.size() && d.rdpTiles[g].nativeSampler != 0) native++;
        }
        return native == tileCount ? NativeSamplerAllColor : native > 0 ? NativeSamplerAnyColor : NativeSamplerNoneColor;
    }
    if (viewTransformGroups && projection.usesViewport()) {
        // One transform stands for the whole call: its minTransformIndex leads to a group index,
        // and that to the group's id. Both lookups are bounds checked, and a failed one is
        // coloured like a group with id 0.
        const uint32_t transform = call.callDesc.minTransformIndex;
        if (transform >= d.worldTransformGroupIndices.size()) return MatrixGroupIgnoredColor;
        const uint32_t groupIndex = d.worldTransformGroupIndices[transform];
        if (groupIndex >= d.transformGroups.size()) return MatrixGroupIgnoredColor;
        const uint32_t id = d.transformGroups[groupIndex].id;
        if (id == 0) return MatrixGroupIgnoredColor;
        // All groups of this kind carry the same id, so seeding from the id would not tell them
        // apart. The transform index is the seed instead.
        if (id == 0xFFFFFFFFu) {
            uint32_t s = transform;
            const float r1 = pseudoRandom(s);
            const float r2 = pseudoRandom(s);
            return ColorConverter::RGBA32::toRGBA(MatrixGroupAutoColorBase + float4(0.0f, 0.25f * r2, 0.75f * r1, 0.0f));
        }
        // Here the id is the seed, so calls with different transforms but the same group id start
        // from the same seed. The random part goes into the first and second components, whereas
        // the automatic colours above vary in the second and third.
        uint32_t s = id;
        const float r1 = pseudoRandom(s);
        const float r2 = pseudoRandom(s);
        return ColorConverter::RGBA32::toRGBA(MatrixGroupAssignedColorBase + float4(0.75f * r2, 0.25f * r1, 0.0f, 0.0f));
    }
    return 0;
}

// Builds the whole tab for one frame, and the order matters. The controls settle the view flags,
// the overlay pass then colours the calls, and the hover code further down paints over that
// result. A clicked warning sets the selection before the tree is drawn, so the tree can open it
// in the same frame.
void DebuggerInspector::inspect(RenderWorker *, const VI &vi, Workload &workload, FramebufferManager &framebufferManager, TextureCache &textureCache,
                                DrawCallKey &drawCallKey, bool &createDrawCallMod, SDL_Window *) {
    // Cleared at the start of each frame, so a request raised earlier doesn't carry over into this
    // one.
    createDrawCallMod = false;
    ImGui::BeginChild("##debugger", ImVec2(0, 0));
    // F4 held down pauses or resumes once: ImGui's own key repeat would flip it on and on.
    if (ImGui::Button(paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(SDL_SCANCODE_F4, false)) paused = !paused;

    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, uint32_t(workload.fbPairs.size()));
    // With no pairs this is -1, which leaves -1, meaning no pair selected, as the only value of
    // the slider.
    const int32_t maxPair = int32_t(pairCount) - 1;
    ImGui::SliderInt("View Framebuffer", &renderer.framebufferIndex, -1, maxPair, "%d");
    // The slider limits the value only while it is being edited, but the number of pairs can
    // shrink between frames. An index of 7 with 4 pairs left becomes 3.
    renderer.framebufferIndex = std::min(renderer.framebufferIndex, maxPair);
    ImGui::SameLine();
    // At -1 no pair is selected, so there is no color or depth image to choose between.
    ImGui::BeginDisabled(renderer.framebufferIndex < 0);
    ImGui::Checkbox("View Depth Buffer", &renderer.framebufferDepth);
    ImGui::EndDisabled();
    // The slider works on signed integers. A count above INT32_MAX would turn negative in the cast
    // and put the upper limit below the lower one, hence the cap.
    const int32_t maxCall = int32_t(std::min<uint32_t>(workload.gameCallCount, uint32_t(INT32_MAX)));
    ImGui::SliderInt("View Draw Call", &renderer.globalDrawCallIndex, -1, maxCall, "%d");
    renderer.globalDrawCallIndex = std::min(renderer.globalDrawCallIndex, maxCall);
    ImGui::SliderFloat("Interpolation Weight", &interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &viewNativeSamplers);
    ImGui::NewLine();

    uint32_t drawCalls = 0, triangles = 0, syncs = 0;
    for (uint32_t i = 0; i < pairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        if (int32_t(i) == renderer.framebufferIndex) {
            // The address follows the selected pair on each frame, taking the depth or color image
            // according to the checkbox. At -1 no pair matches and the previous address stays in
            // place.
            renderer.framebufferAddress = renderer.framebufferDepth ? pair.depthImageAddress : pair.colorImage.address;
        }
        // The last pair counts as a synchronization whatever its flag says. Three pairs of which
        // only the first has syncRequired therefore give 2.
        if (i + 1 == pairCount || pair.syncRequired) syncs++;
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) drawCalls += pair.projections[j].gameCallCount;
    }
    // One walk both sums the triangles and assigns the overlay colour again. With both views off
    // overlayColor returns 0, which wipes the highlights left by the previous frame. It must stay
    // ahead of the headers and the tree below, or it would erase their hover highlights.
    forEachCall(workload, [&](uint32_t i, uint32_t j, uint32_t k, FramebufferPair &, Projection &projection, GameCall &call) {
        triangles += call.callDesc.triangleCount;
        // The hovered call keeps the colour it already has; its triangles were added above, so the
        // total isn't affected by the early return.
        if (hoveredCallValid && CallIndices{i, j, k} == hoveredCall) return;
        call.highlightColor = overlayColor(workload, projection, call, viewNativeSamplers, viewTransformGroups);
    });
    ImGui::Text("Frame stats");
    ImGui::Text("Draw calls: %u", drawCalls);
    ImGui::Text("Triangles: %u", triangles);
    ImGui::Text("Framebuffer Pairs: %u", pairCount);
    ImGui::Text("RDRAM Synchronizations: %u", syncs);
    ImGui::NewLine();

    // Read before the checkbox is drawn, because the checkbox writes camera.enabled itself. The
    // camera is set up only on the change from off to on, not on each frame it stays enabled.
    const bool wasEnabled = camera.enabled;
    if (ImGui::Checkbox("Free Camera Enabled", &camera.enabled) && camera.enabled && !wasEnabled) {
        // Each pair's first perspective projection in turn: the last such pair wins.
        for (uint32_t i = 0; i < pairCount; i++) {
            const FramebufferPair &pair = workload.fbPairs[i];
            const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
            for (uint32_t j = 0; j < projectionCount; j++) {
                if (pair.projections[j].type == Projection::Type::Perspective) {
                    enableFreeCamera(workload, i, j);
                    break;
                }
            }
        }
    }

    viHeader(vi);

    if (!workload.commandWarnings.empty() && ImGui::CollapsingHeader("Warnings")) {
        ImGui::Indent();
        for (size_t n = 0; n < workload.commandWarnings.size(); n++) {
            const CommandWarning &warning = workload.commandWarnings[n];
            // Two warnings may have the same text, and Selectable derives its ID from that text.
            // The pushed index keeps them apart.
            ImGui::PushID(int(n));
            if (ImGui::Selectable(warning.message.c_str())) {
                // For load and tile warnings the first index points into a list covering the whole
                // workload, so the owning call has to be searched for. For game call warnings the
                // three indices name the call directly.
                const uint32_t index = warning.indices[0];
                switch (warning.indexType) {
                case CommandWarning::IndexType::LoadOperation:
                    forEachCall(workload, [&](uint32_t i, uint32_t j, uint32_t k, FramebufferPair &, Projection &, GameCall &call) {
                        // Tests whether index lies in the call's range without forming loadIndex +
                        // loadCount, which could overflow; the first comparison keeps the
                        // subtraction from wrapping. With loadIndex 10 and loadCount 3, index 12
                        // matches (2 < 3) and 13 doesn't. The walk doesn't stop at a match, so if
                        // several calls cover the index the last one is selected.
                        if (index >= call.callDesc.loadIndex && index - call.callDesc.loadIndex < call.callDesc.loadCount) {
                            selectedCall = {i, j, k};
                            selectedLoadOperation = int32_t(index);
                            jumpToSelection = true;
                        }
                    });
                    break;
                case CommandWarning::IndexType::CallTile:
                    forEachCall(workload, [&](uint32_t i, uint32_t j, uint32_t k, FramebufferPair &, Projection &, GameCall &call) {
                        // The same range test as for loads, applied to the call's tiles.
                        if (index >= call.callDesc.tileIndex && index - call.callDesc.tileIndex < call.callDesc.tileCount) {
                            selectedCall = {i, j, k};
                            selectedTile = int32_t(index);
                            jumpToSelection = true;
                        }
                    });
                    break;
                case CommandWarning::IndexType::GameCall:
                    // The indices are stored unchecked. If they match no call, the tree finds
                    // nothing to open and just folds its headers.
                    selectedCall = {warning.indices[0], warning.indices[1], warning.indices[2]};
                    selectedLoadOperation = -1;
                    selectedTile = -1;
                    jumpToSelection = true;
                    break;
                default:
                    break;
                }
            }
            ImGui::PopID();
        }
        ImGui::Unindent();
    }

    if (!workload.spriteCommands.empty()) {
        // Paints the run of calls one sprite command produced. A pair or projection index out of
        // range skips the command, and the run is cut at the end of gameCalls: start 5 with count
        // 4 in a list of 7 paints calls 5 and 6. The end is computed in 64 bits so that it can't
        // wrap.
        const auto highlightCommand = [&](const SpriteCommand &c) {
            if (c.fbPairIndex >= workload.fbPairs.size()) return;
            FramebufferPair &pair = workload.fbPairs[c.fbPairIndex];
            if (c.projectionIndex >= pair.projections.size()) return;
            Projection &projection = pair.projections[c.projectionIndex];
            for (uint64_t k = c.gameCallIndex; k < uint64_t(c.gameCallIndex) + c.gameCallCount && k < projection.gameCalls.size(); k++) {
                projection.gameCalls[k].highlightColor = HoverHighlightColor;
            }
        };
        const bool open = ImGui::CollapsingHeader("S2D Commands");
        // IsItemHovered refers to the item drawn last, so it has to be asked right after the
        // header and before the body. Keeping the open state in a variable lets the hover work on
        // a closed header too.
        if (ImGui::IsItemHovered()) {
            for (const SpriteCommand &c : workload.spriteCommands) highlightCommand(c);
        }
        if (open) {
            ImGui::Indent();
            for (size_t n = 0; n < workload.spriteCommands.size(); n++) {
                ImGui::PushID(int(n));
                const std::string label = "Command #" + std::to_string(n);
                const bool commandOpen = ImGui::CollapsingHeader(label.c_str());
                if (ImGui::IsItemHovered()) highlightCommand(workload.spriteCommands[n]);
                if (commandOpen) textureHashRow(textureCache, workload.spriteCommands[n].commandId, ReplacementShift::Auto);
                ImGui::PopID();
            }
            ImGui::Unindent();
        }
    }

    const DrawData &d = workload.drawData;
    if (!d.fogs.empty() && ImGui::CollapsingHeader("Fog")) {
        ImGui::Indent();
        for (size_t n = 0; n < d.fogs.size(); n++) ImGui::Text("Fog #%zu: Mul %f Offset %f", n, d.fogs[n].mul, d.fogs[n].offset);
        ImGui::Unindent();
    }
    if (!d.lights.empty() && ImGui::CollapsingHeader("Lights")) {
        ImGui::Indent();
        for (size_t n = 0; n < d.lights.size(); n++) {
            const interop::RSPLight &l = d.lights[n];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", n, l.posDir.x, l.posDir.y, l.posDir.z, l.col.x,
                        l.col.y, l.col.z, l.colc.x, l.colc.y, l.colc.z, l.kc, l.kl, l.kq);
        }
        ImGui::Unindent();
    }
    if (!d.lookAts.empty() && ImGui::CollapsingHeader("LookAt")) {
        ImGui::Indent();
        for (size_t n = 0; n < d.lookAts.size(); n++) {
            const interop::RSPLookAt &l = d.lookAts[n];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", n, l.x.x, l.x.y, l.x.z, l.y.x, l.y.y, l.y.z);
        }
        ImGui::Unindent();
    }
    if (!d.modifyPositions.empty() && ImGui::CollapsingHeader("Modify")) {
        ImGui::Indent();
        for (const auto &m : d.modifyPositions) {
            // The key packs two values: the low bit says which part is modified and the rest is
            // the number shown. Key 13 prints "Modify Z" with #6, key 12 "Modify XY" with #6.
            ImGui::Text("%s", (m.first & 1) ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", m.first >> 1, m.second);
        }
        ImGui::Unindent();
    }
    ImGui::NewLine();
    inspectFramebufferTree(workload, framebufferManager, textureCache, drawCallKey, createDrawCallMod);
    // ImGui requires EndChild after each BeginChild, whatever BeginChild returned, so no path may
    // leave this method early.
    ImGui::EndChild();
    // A jump lasts for one frame. If the flag stayed set, the tree would force its headers open or
    // closed on each frame and the user couldn't toggle them.
    jumpToSelection = false;
}

// Walks pairs, projections and calls as nested headers and goes into a level only when its header
// is open. Hovering a header highlights the calls beneath it. During a jump each header reached is
// forced open if it lies on the path to selectedCall and closed otherwise.
void DebuggerInspector::inspectFramebufferTree(Workload &workload, FramebufferManager &framebufferManager, TextureCache &textureCache,
                                               DrawCallKey &drawCallKey, bool &createDrawCallMod) {
    const DrawData &d = workload.drawData;
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, uint32_t(workload.fbPairs.size()));
    for (uint32_t i = 0; i < pairCount; i++) {
        FramebufferPair &pair = workload.fbPairs[i];
        // Labels such as "Call #0" repeat under many parents. The pushed indices of pair,
        // projection and call make each header's ID distinct.
        ImGui::PushID(int(i));
        const bool pairForced = jumpToSelection && i == selectedCall.framebufferPairIndex;
        if (jumpToSelection) ImGui::SetNextItemOpen(pairForced);
        const bool pairOpen = ImGui::CollapsingHeader(framebufferPairName(workload, i).c_str());
        // Saved now because the next item drawn would change the answer; the projections below
        // still need it to pass the highlight on to their calls.
        const bool pairHovered = ImGui::IsItemHovered();
        if (!pairOpen) {
            if (pairHovered) highlightPair(pair);
            // Leaving the loop body early still needs the matching PopID, or the IDs of the pairs
            // that follow would change.
            ImGui::PopID();
            continue;
        }
        ImGui::Indent();
        ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
        ImGui::Text("Display List Counter: %" PRIu64, pair.displayListCount);
        ImGui::Text("Flush Reason:");
        ImGui::SameLine();
        ImGui::Text("%s", flushReasonText(pair.flushReason));
        ImGui::NewLine();
        ImGui::Text("Color:");
        ImGui::Indent();
        ImGui::Text("Address: %u / 0x%X", pair.colorImage.address, pair.colorImage.address);
        labelledName("Color format:", formatName(pair.colorImage.fmt));
        labelledName("Pixel size:", sizeName(pair.colorImage.siz));
        ImGui::Text("Width: %u", unsigned(pair.colorImage.width));
        ImGui::Unindent();
        ImGui::Text("Depth:");
        ImGui::Indent();
        ImGui::Text("Address: %u / 0x%X", pair.depthImageAddress, pair.depthImageAddress);
        ImGui::Text("Read: %d", int(pair.depthRead));
        ImGui::Text("Write: %d", int(pair.depthWrite));
        ImGui::Unindent();
        ImGui::Text("Draw Color Area: %d %d %d %d", pair.drawColorRect.ulx, pair.drawColorRect.uly, pair.drawColorRect.lrx, pair.drawColorRect.lry);
        ImGui::Text("Draw Depth Area: %d %d %d %d", pair.drawDepthRect.ulx, pair.drawDepthRect.uly, pair.drawDepthRect.lrx, pair.drawDepthRect.lry);
        ImGui::NewLine();
        const std::vector<FramebufferOperation> *lists[2] = {&pair.framebufferOperations, &pair.pairOperations};
        for (int n = 0; n < 2; n++) {
            if (lists[n]->empty()) continue;
            ImGui::PushID(n);
            operationNodes(*lists[n], n == 0 ? "(Start)" : "(End)");
            ImGui::PopID();
        }
        ImGui::Indent();
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) {
            Projection &projection = pair.projections[j];
            ImGui::PushID(int(j));
            const bool projectionForced = pairForced && j == selectedCall.projectionIndex;
            if (jumpToSelection) ImGui::SetNextItemOpen(projectionForced);
            const bool projectionOpen = ImGui::CollapsingHeader(projectionName(workload, i, j).c_str());
            // Hovering the pair counts as hovering each of its projections, and the result is
            // passed on in turn to the calls.
            const bool highlightAll = pairHovered || ImGui::IsItemHovered();
            if (!projectionOpen) {
                if (highlightAll) highlightProjection(projection);
                ImGui::PopID();
                continue;
            }
            ImGui::Indent();
            ImGui::Text("Scissor: %d %d %d %d", projection.scissorRect.ulx, projection.scissorRect.uly, projection.scissorRect.lrx,
                        projection.scissorRect.lry);
            ImGui::NewLine();
            // One index serves the viewports, the clip ratios and the matrices. Each list is
            // checked against its own size before use, since a valid index in one doesn't prove it
            // valid in another.
            const uint32_t m = projection.transformsIndex;
            if (projection.usesViewport() && m < d.viewports.size()) {
                const RSPViewport &vp = d.viewports[m];
                // Each viewport owns four consecutive clip ratios, so viewport 2 uses entries 8 to
                // 11. A missing entry stays 0, which puts that edge at the viewport's centre.
                int16_t c[4] = {0, 0, 0, 0};
                for (int q = 0; q < 4; q++) {
                    if (size_t(m) * 4 + q < d.clipRatios.size()) c[q] = d.clipRatios[size_t(m) * 4 + q];
                }
                // Each edge is the centre minus ratio times scale, multiplied by four and rounded.
                // With translate.x 160, scale.x 160 and ratios 1 and -1, x0 is 4 * (160 - 160) = 0
                // and x1 is 4 * (160 + 160) = 1280.
                const long x0 = std::lroundf(4.0f * (vp.translate.x - c[0] * vp.scale.x));
                const long y0 = std::lroundf(4.0f * (vp.translate.y - c[1] * vp.scale.y));
                const long x1 = std::lroundf(4.0f * (vp.translate.x - c[2] * vp.scale.x));
                const long y1 = std::lroundf(4.0f * (vp.translate.y - c[3] * vp.scale.y));
                ImGui::NewLine();
                ImGui::Text("Viewport Scale: %f %f %f", vp.scale.x, vp.scale.y, vp.scale.z);
                ImGui::Text("Viewport Translate: %f %f %f", vp.translate.x, vp.translate.y, vp.translate.z);
                ImGui::Text("Viewport Clip Ratios: %d %d %d %d", c[0], c[1], c[2], c[3]);
                // The signs of the ratios and the scale decide which edge is the smaller, so the
                // corners are sorted here. The casts are needed because lroundf returns long while
                // the format expects int.
                ImGui::Text("Viewport Rect: %d %d %d %d", int(std::min(x0, x1)), int(std::min(y0, y1)), int(std::max(x0, x1)), int(std::max(y0, y1)));
                ImGui::NewLine();
                ImGui::Text("Matrix group:");
                ImGui::Indent();
                // Two lookups in a row: m must be valid in the index list, and the index found
                // there must be valid in transformGroups.
                if (m < d.viewProjTransformGroupIndices.size() && d.viewProjTransformGroupIndices[m] < d.transformGroups.size()) {
                    transformGroupLine(d.transformGroups[d.viewProjTransformGroupIndices[m]]);
                }
                ImGui::Unindent();
                if (m < d.viewTransforms.size()) matrixRows("View (estimate):", d.viewTransforms[m]);
                if (m < d.projTransforms.size()) matrixRows("Projection (estimate):", d.projTransforms[m]);
                if (m < d.viewProjTransforms.size()) matrixRows("Merged projection (RSP):", d.viewProjTransforms[m]);
                ImGui::NewLine();
            }
            const uint32_t callCount = std::min<uint32_t>(projection.gameCallCount, uint32_t(projection.gameCalls.size()));
            for (uint32_t k = 0; k < callCount; k++) {
                ImGui::PushID(int(k));
                // True only when the pair, the projection and the call all match, since each level
                // builds on the flag of its parent. For the selection {2, 0, 5}, call 5 of any
                // other projection stays closed.
                const bool callForced = projectionForced && k == selectedCall.callIndex;
                if (jumpToSelection) ImGui::SetNextItemOpen(callForced);
                const std::string label = "Call #" + std::to_string(k);
                const bool callOpen = ImGui::CollapsingHeader(label.c_str());
                // Comes after the header has been drawn, because ImGui scrolls to the current
                // position; 0.0f aligns it with the top of the view.
                if (jumpToSelection && callForced) ImGui::SetScrollHereY(0.0f);
                // The scroll request above draws no item, so IsItemHovered still refers to the
                // call's header.
                if (highlightAll || ImGui::IsItemHovered()) projection.gameCalls[k].highlightColor = HoverHighlightColor;
                if (callOpen) {
                    ImGui::Indent();
                    inspectDrawCall(workload, i, j, k, framebufferManager, textureCache, drawCallKey, createDrawCallMod);
                    ImGui::Unindent();
                }
                ImGui::PopID();
            }
            ImGui::Unindent();
            ImGui::PopID();
        }
        // Two levels to undo: one from the pair's details and one added before the projections.
        ImGui::Unindent();
        ImGui::Unindent();
        ImGui::PopID();
    }
}

} // namespace Prism
