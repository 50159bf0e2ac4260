// What opens under a draw call's header in the debugger: the preset button, changed attributes,
// geometry, texture loads and tiles with their replacement controls, the combiner, the decoded
// other modes with the blender analysis, geometry mode, colours and the shader dumps.
#include "prism/interpreter/debugger_inspector.h"

#include <imgui.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "prism/common/color_converter.h"
#include "prism/common/file_dialog.h"
#include "prism/gpu/color_combiner.h"
#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/raster_shader.h"
#include "prism/interpreter/debugger_texts.h"
#include "prism/interpreter/workload.h"
#include "prism/presets/preset_draw_call.h"
#include "prism/texture_cache/replacement_paths.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

namespace {

// ImGui finds a popup by this string and also shows it as the modal's title, so opening and
// drawing must use the same constant.
constexpr const char *ReplaceDirectoryOnlyPopup = "Replace directory only";
constexpr const char *ReplaceOutdatedPopup = "Replace outdated";
constexpr const char *ReplaceErrorPopup = "Replace error";

// Extracts an unsigned field of the given width starting at bit shift. The width must stay below
// 32, because shifting 1u by 32 is undefined. For example, bitsOf(0x00100000, 20, 2) is 1.
uint32_t bitsOf(uint32_t v, uint32_t shift, uint32_t width) { return (v >> shift) & ((1u << width) - 1); }

// Reads an element, or a zero-like default when the index is past the end. The per-vertex and
// per-matrix arrays are separate vectors, so an index valid in one may be out of range in another;
// the panel then shows zeros instead of reading out of bounds.
template <typename V> auto valueAt(const V &v, uint64_t i) -> typename V::value_type {
    return i < v.size() ? v[size_t(i)] : typename V::value_type{};
}

// The value is printed as signed, so the longest result, "Unknown (-2147483648)", still fits the
// buffer.
std::string unknownName(uint32_t v) {
    char text[32];
    std::snprintf(text, sizeof(text), "Unknown (%d)", int(v));
    return text;
}

// Shows a coordinate with two fractional bits both raw and in whole units: a raw 6 prints as 6 and
// 1.50. The format must take an unsigned followed by a floating-point value, in that order.
void fixedCoordinate(const char *format, uint16_t v) { ImGui::Text(format, unsigned(v), v * 0.25f); }

// Prints one line per descriptor field at the current indentation. Load operations and texture
// tiles both use it, so a change here shows up in both lists.
void tileDescriptorLines(const LoadTile &t) {
    labelledName("Addressing S", addressingName(t.cms));
    labelledName("Addressing T", addressingName(t.cmt));
    ImGui::Text("Mask S %u", unsigned(t.masks));
    ImGui::Text("Mask T %u", unsigned(t.maskt));
    ImGui::Text("Shift S %u", unsigned(t.shifts));
    ImGui::Text("Shift T %u", unsigned(t.shiftt));
    fixedCoordinate("Upper left S %u (%0.2f)", t.uls);
    fixedCoordinate("Upper left T %u (%0.2f)", t.ult);
    fixedCoordinate("Lower right S %u (%0.2f)", t.lrs);
    fixedCoordinate("Lower right T %u (%0.2f)", t.lrt);
    labelledName("Color format:", formatName(t.fmt));
    labelledName("Pixel size:", sizeName(t.siz));
    ImGui::Text("Line %u", unsigned(t.line));
    ImGui::Text("TMEM %u", unsigned(t.tmem));
    ImGui::Text("Palette %u", unsigned(t.palette));
}

// P and M choose from the same four colours, so one table serves both. The mask keeps the index
// inside the table for any input.
const char *blenderPMName(uint32_t v) {
    static const char *names[4] = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR", "FOG_COLOR"};
    return names[v & 3];
}
const char *blenderAName(uint32_t v) {
    static const char *names[4] = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
    return names[v & 3];
}
const char *blenderBName(uint32_t v) {
    static const char *names[4] = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};
    return names[v & 3];
}

// The four selectors of one blender cycle, which computes P * A + M * B. They are table indices
// from 0 to 3, not the colours or weights themselves.
struct BlenderCycle {
    uint32_t p, a, m, b;
};

// Unpacks the selectors of one cycle. The two cycles are interleaved: each selector of cycle 0
// sits two bits above its counterpart in cycle 1. For example, 0x00500000 sets bits 22 and 20,
// which gives m = 1 in both cycles and 0 for every other selector.
BlenderCycle blenderCycle(uint32_t otherModeL, int cycle) {
    if (cycle == 0) return {bitsOf(otherModeL, 30, 2), bitsOf(otherModeL, 26, 2), bitsOf(otherModeL, 22, 2), bitsOf(otherModeL, 18, 2)};
    return {bitsOf(otherModeL, 28, 2), bitsOf(otherModeL, 24, 2), bitsOf(otherModeL, 20, 2), bitsOf(otherModeL, 16, 2)};
}

// Writes the bytes in one go, replacing an existing file. A file that can't be opened is skipped
// without any message. The caller picks the mode: raw memory needs binary, or newline bytes would
// be translated on Windows.
void writeFile(const std::filesystem::path &path, const void *bytes, size_t size, std::ios::openmode mode) {
    std::ofstream file(path, mode);
    if (!file.is_open()) return;
    file.write(static_cast<const char *>(bytes), std::streamsize(size));
}

} // namespace

// Codes without a case still yield readable text, so 5 becomes "Unknown (5)".
std::string formatName(uint32_t fmt) {
    switch (fmt) {
    case 0:
        return "G_IM_FMT_RGBA";
    case 2:
        return "G_IM_FMT_CI";
    case 3:
        return "G_IM_FMT_IA";
    case 4:
        return "G_IM_FMT_I";
    default:
        return unknownName(fmt);
    }
}

std::string sizeName(uint32_t siz) {
    static const char *names[4] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};
    // The range check comes before the lookup because the parameter is a full 32-bit value, not a
    // masked field.
    return siz < 4 ? names[siz] : unknownName(siz);
}

std::string addressingName(uint32_t mode) {
    // The index is a pair of flags: bit 0 mirrors and bit 1 clamps, so 3 means both and 0 is plain
    // wrapping.
    static const char *names[4] = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP"};
    return mode < 4 ? names[mode] : unknownName(mode);
}

void labelledName(const char *label, const std::string &name) {
    // Both strings go through "%s", so a percent sign in a name is printed and not read as a
    // format.
    ImGui::Text("%s", label);
    ImGui::SameLine();
    ImGui::Text("%s", name.c_str());
}

void transformGroupLine(const TransformGroup &g) {
    ImGui::Text("0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u EDIT %u)", g.id,
                unsigned(g.positionInterpolation), unsigned(g.rotationInterpolation), unsigned(g.scaleInterpolation), unsigned(g.skewInterpolation),
                unsigned(g.perspectiveInterpolation), unsigned(g.vertexInterpolation), unsigned(g.texcoordInterpolation),
                unsigned(g.tileInterpolation), unsigned(g.lookAtInterpolation), unsigned(g.ordering), unsigned(g.aspect), unsigned(g.editable));
}

// Turns a chosen file into the name the texture pack would store for it. The result is empty when
// no relative path exists, for instance across Windows drives, or when the choice is the pack
// directory itself. Otherwise packRelativePath has the last word. Separators become forward
// slashes first, whatever the platform.
std::optional<std::string> replacementRelativePath(const std::filesystem::path &chosen, const std::filesystem::path &packDirectory) {
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::relative(chosen, packDirectory, error);
    if (error || relative.empty() || relative == ".") return std::nullopt;
    // A file outside the pack comes back as "../..."; the pack cannot name it.
    return packRelativePath(relative.generic_string());
}

// Draws a texture's hash with its replace and copy buttons, then the settings of a replacement
// that already exists. The given shift is used only when a new replacement is added; an existing
// one shows the value from the database. Widget names repeat from row to row, so the caller must
// push a distinct ImGui ID around each call.
void textureHashRow(TextureCache &textureCache, uint64_t hash, ReplacementShift shift) {
    // Sixteen hex digits plus the terminator; the zero padding keeps every hash at the same
    // length.
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016" PRIx64, hash);
    ImGui::Text("Hash: 0x%s", hex);
    ImGui::SameLine();
    if (ImGui::Button("Replace")) {
        const TextureCache::ReplacementState state = textureCache.replacementState();
        // The order of these checks matters: the directory list's front element is read further
        // down only once the pack is known to be a single directory. The file dialog opens only
        // after both checks pass, so the user isn't asked for a file that could not be used.
        if (!state.singleDirectory) {
            ImGui::OpenPopup(ReplaceDirectoryOnlyPopup);
        } else if (state.configuration.hashVersion <= 4) {
            ImGui::OpenPopup(ReplaceOutdatedPopup);
        } else {
            const std::filesystem::path chosen = FileDialog::getOpenFilename({{"Image Files", "dds,png"}});
            // An empty path means no file was chosen, which is not treated as an error.
            if (!chosen.empty()) {
                const std::optional<std::string> relative = replacementRelativePath(chosen, state.directories.front().path);
                if (relative) {
                    textureCache.addReplacement(hash, *relative, shift);
                } else {
                    ImGui::OpenPopup(ReplaceErrorPopup);
                }
            }
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Copy hash")) ImGui::SetClipboardText(hex);
    // Draws one modal if it is open. This has to run every frame and at the same ImGui ID level as
    // the OpenPopup calls above, or the popup would never appear. EndPopup may be called only when
    // BeginPopupModal returned true.
    const auto popup = [](const char *id, const char *text, const char *button) {
        if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_None)) {
            ImGui::Text("%s", text);
            if (ImGui::Button(button)) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    // The text after "##" is hidden from the button's label but still counts towards its ID.
    popup(ReplaceErrorPopup, "The texture must be relative to the current texture pack's directory.", "Close##replaceError");
    popup(ReplaceOutdatedPopup,
          "The texture database must be upgraded before being able to do manual replacements (use the texture hasher tool).",
          "Close##replaceOutdated");
    popup(ReplaceDirectoryOnlyPopup, "Textures can only be replaced when loading a texture pack as a single directory.", "Close##replaceDirectoryOnly");

    ReplacementResolvedPath resolved;
    // The settings appear only when the lookup succeeds and the entry it returns carries a nonzero
    // hash.
    if (textureCache.findResolvedPath(hash, resolved) && resolved.hash != 0) {
        const bool single = textureCache.replacementState().singleDirectory;
        // With several directories the values stay visible but greyed out, and the line after the
        // block says why.
        ImGui::BeginDisabled(!single);
        ImGui::Text("Replacement: %s", resolved.relativePath.c_str());
        int shiftValue = int(resolved.databaseShift);
        // The combo's position is cast straight to the enum, so the items must stay in the order
        // of the enumerators' values. The same holds for the operation list below.
        if (ImGui::Combo("Shift", &shiftValue, "None\0Half\0Auto\0")) textureCache.setReplacementShift(hash, ReplacementShift(shiftValue));
        int operationValue = int(resolved.databaseOperation);
        if (ImGui::Combo("Operation", &operationValue, "Preload\0Stream\0Stall\0Auto\0")) {
            textureCache.setReplacementOperation(hash, ReplacementOperation(operationValue));
        }
        ImGui::EndDisabled();
        if (!single) ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

// Works out from the two mode words how many blender cycles run, what each one does with its
// inputs, and whether the result needs more than simple emulation. Bits 20-21 of the high word
// give the cycle type and bit 14 of the low word forces blending. Fields that a path doesn't set
// keep the defaults of BlenderAnalysis, so the early returns depend on those defaults.
BlenderAnalysis analyzeBlender(uint32_t otherModeL, uint32_t otherModeH) {
    BlenderAnalysis r;
    const uint32_t t = bitsOf(otherModeH, 20, 2);
    const bool force = bitsOf(otherModeL, 14, 1) != 0;
    constexpr uint32_t OneCycle = 0, TwoCycle = 1;
    // Outside two-cycle mode, an unforced blender has nothing to analyse: one cycle is used in
    // one-cycle mode and none in the copy and fill modes.
    if (t != TwoCycle && !force) {
        r.cyclesUsed = t == OneCycle ? 1 : 0;
        return r;
    }
    // Copy and fill modes report the defaults even when blending is forced.
    if (t != OneCycle && t != TwoCycle && force) return r;
    // What remains is one-cycle forced, two-cycle forced, or two-cycle unforced. Only the forced
    // two-cycle case looks at the second cycle; in the others, entry 1 of the flag arrays is left
    // alone.
    const int analysed = (t == TwoCycle && force) ? 2 : 1;
    for (int c = 0; c < analysed; c++) {
        const BlenderCycle b = blenderCycle(otherModeL, c);
        // A cycle passes one colour through when either weight is ZERO, or when P and M are the
        // same colour and the weights are A and 1 - A, which add up to one.
        r.passthrough[c] = b.a == 3 || b.b == 3 || (b.p == b.m && b.b == 0);
        // Any B other than ONE_MINUS_A lets the weights add up to more than one: an A of 0.75 with
        // B set to ONE gives 1.75, so the sum can exceed the colour range.
        r.overflow[c] = !r.passthrough[c] && b.b != 0;
        r.framebuffer[c] = b.p == 1 || b.m == 1;
    }
    r.cyclesUsed = t == TwoCycle ? 2 : 1;
    // An unforced two-cycle draw computes only its first cycle, although it uses both.
    r.cyclesComputed = force ? r.cyclesUsed : (t == TwoCycle ? 1 : 0);
    if (analysed == 1) {
        // With a single cycle, trouble takes both conditions at once: a sum that can overflow and
        // the framebuffer colour as one of its inputs.
        if (r.overflow[0] && r.framebuffer[0]) r.simpleEmulation = false, r.details = true, r.approximation = 0;
        return r;
    }
    // With two cycles the first one matters as soon as it really mixes in the framebuffer colour,
    // since its result feeds the second. The second matters only if it can also overflow.
    if ((r.framebuffer[0] && !r.passthrough[0]) || (r.overflow[1] && r.framebuffer[1])) {
        r.simpleEmulation = false;
        r.details = true;
        const BlenderCycle c0 = blenderCycle(otherModeL, 0), c1 = blenderCycle(otherModeL, 1);
        // The approximation is chosen from the selectors, and the order of the tests decides. The
        // later cases need a first cycle that reads the framebuffer through M and not through P.
        // For example, in forced two-cycle mode a low word of 0x00504000 blends CC_OR_BLENDER over
        // the framebuffer by CC_ALPHA in both cycles and gives 1. Changing only the first cycle's
        // A to FOG_ALPHA, 0x04504000, gives 2.
        if (!(c0.m == 1 && c0.p != 1)) {
            r.approximation = 0;
        } else if (c0.p == 0 && c0.a == 0 && c0.b == 0 && c1.p == 0 && c1.a == 0 && c1.b == 0 && c1.m == 1) {
            r.approximation = 1;
        } else if (c0.b != 0 || c1.p != 0) {
            r.approximation = 0;
        } else if (c1.m == 1 && c1.b == 0) {
            r.approximation = 2;
        } else {
            r.approximation = 0;
        }
    }
    return r;
}

// Prints the analysis followed by the formula of both cycles, whether or not the draw uses them.
// The cycle type is in the high word, so both words are needed.
void blenderLines(uint32_t otherModeL, uint32_t otherModeH) {
    const BlenderAnalysis r = analyzeBlender(otherModeL, otherModeH);
    ImGui::Text("Blender cycles used: %d", r.cyclesUsed);
    ImGui::Text("Blender cycles computed: %d", r.cyclesComputed);
    ImGui::Text("Blender simple emulation: %d", r.simpleEmulation ? 1 : 0);
    if (r.details) ImGui::Text("Blender approximation: %d", r.approximation);
    for (int c = 0; c < 2; c++) {
        const BlenderCycle b = blenderCycle(otherModeL, c);
        ImGui::Text("Cycle #%d:", c);
        ImGui::Indent();
        ImGui::Text("P: %s", blenderPMName(b.p));
        ImGui::Text("M: %s", blenderPMName(b.m));
        ImGui::Text("A: %s", blenderAName(b.a));
        ImGui::Text("B: %s", blenderBName(b.b));
        ImGui::Text("Color = (%s * %s + %s * %s)", blenderPMName(b.p), blenderAName(b.a), blenderPMName(b.m), blenderBName(b.b));
        // Only the last computed cycle is shown divided by the sum of its weights: with two
        // computed cycles that is #1, and with zero the comparison value of -1 matches neither.
        if (c == r.cyclesComputed - 1) {
            ImGui::SameLine();
            ImGui::Text(" / (%s + %s)", blenderAName(b.a), blenderBName(b.b));
        }
        if (r.details) {
            ImGui::Text("Passthrough: %d", int(r.passthrough[c]));
            ImGui::Text("Numerator can overflow: %d", int(r.overflow[c]));
            ImGui::Text("Uses framebuffer color: %d", int(r.framebuffer[c]));
        }
        ImGui::Unindent();
    }
}

// Draws the whole panel for one call inside the current ImGui window, reading the workload's
// arrays directly. The three indices are used unchecked, so the caller must pass ones that exist.
// The key and the flag are outputs written only in the frame where the mod button is pressed; the
// flag is never reset here.
void DebuggerInspector::inspectDrawCall(Workload &workload, uint32_t pairIndex, uint32_t projectionIndex, uint32_t callIndex,
                                        FramebufferManager &framebufferManager, TextureCache &textureCache, DrawCallKey &drawCallKey,
                                        bool &createDrawCallMod) {
    const FramebufferPair &pair = workload.fbPairs[pairIndex];
    const Projection &projection = pair.projections[projectionIndex];
    const GameCall &gameCall = projection.gameCalls[callIndex];
    const DrawCall &call = gameCall.callDesc;
    const DrawData &d = workload.drawData;

    if (ImGui::Button("Create draw call mod")) {
        // The same key the full sync looks the call up by, so the preset matches this call.
        drawCallKey = DrawCallKey::fromDrawCall(call, d, &textureCache);
        createDrawCallMod = true;
    }
    const DrawStatus status(call.drawStatus.bits);
    if (status.isChanged()) {
        ImGui::Text("Draw Attributes Changed");
        ImGui::Indent();
        // The upper bound is a literal, so an attribute numbered above 27 would not be listed
        // until it is raised.
        for (uint32_t a = 0; a <= 27; a++) {
            if (status.isChanged(DrawAttribute(a))) ImGui::Text("%s", DrawCall::attributeName(DrawAttribute(a)));
        }
        ImGui::Unindent();
    }
    if (projection.type == Projection::Type::Rectangle) {
        ImGui::NewLine();
        // Rectangle edges are stored in quarter pixels, so a raw 1280 prints as 320.00.
        ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", call.rect.ulx, call.rect.uly, call.rect.lrx, call.rect.lry, call.rect.ulx * 0.25f,
                    call.rect.uly * 0.25f, call.rect.lrx * 0.25f, call.rect.lry * 0.25f);
        // The steps have ten fractional bits, so 1024 is one texel per pixel. The raw value is
        // printed as unsigned: a step of -1024 shows as 4294966272 next to -1.000000.
        ImGui::Text("Dsdx: %u (%0.6f)", unsigned(int32_t(call.rectDsdx)), call.rectDsdx / 1024.0f);
        ImGui::Text("Dtdy: %u (%0.6f)", unsigned(int32_t(call.rectDtdy)), call.rectDtdy / 1024.0f);
    }
    ImGui::NewLine();
    ImGui::Text("Triangle count: %u", call.triangleCount);
    // Calls that use a viewport reach their vertices through the face index list; the others store
    // three consecutive vertices per triangle in the rect arrays. The two branches must not be
    // mixed, because their start offsets refer to different arrays.
    if (projection.usesViewport()) {
        ImGui::Text("Face Indices Start: %u", gameCall.faceIndexStart);
        if (ImGui::TreeNode("Vertex contents")) {
            ImGui::Indent();
            // Computed in 64 bits so that a large start or count can't wrap. A start of 30 with
            // two triangles covers entries 30 to 35, and the loop also stops at the end of the
            // list.
            const uint64_t end = uint64_t(gameCall.faceIndexStart) + 3ull * call.triangleCount;
            for (uint64_t e = gameCall.faceIndexStart; e < end && e < d.faceIndices.size(); e++) {
                const uint32_t v = d.faceIndices[e];
                const float3 pos = valueAt(d.positions, v);
                const float2 tc = valueAt(d.texcoords, v);
                const uint32_t col = valueAt(d.colors, v);
                const float4 tf = valueAt(d.transformedPositions, v);
                const float3 scr = valueAt(d.screenPositions, v);
                // The same four bytes hold either a normal or a colour, so they are printed once
                // as raw values, lowest byte first.
                ImGui::Text("#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u FOG %u LIGHT %u/%u LOOKAT %u "
                            "POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
                            unsigned(e), v, pos.x, pos.y, pos.z, tc.x, tc.y, col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF, col >> 24,
                            unsigned(valueAt(d.viewProjIndices, v)), unsigned(valueAt(d.worldIndices, v)), unsigned(valueAt(d.fogIndices, v)),
                            unsigned(valueAt(d.lightIndices, v)), unsigned(valueAt(d.lightCounts, v)), unsigned(valueAt(d.lookAtIndices, v)), tf.x, tf.y,
                            tf.z, tf.w, scr.x, scr.y, scr.z);
            }
            ImGui::Unindent();
            ImGui::TreePop();
        }
        // The first argument is a fixed ID, so the node stays open when the numbers in its label
        // change.
        if (ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u", unsigned(call.minTransformIndex), unsigned(call.maxTransformIndex))) {
            ImGui::Indent();
            const auto matrixPart = [&](const char *which, uint32_t index) {
                ImGui::Text("%s matrix segmented address: 0x%08X", which, valueAt(d.worldTransformSegmentedAddresses, index));
                ImGui::Text("%s matrix physical address: 0x%08X", which, valueAt(d.worldTransformPhysicalAddresses, index));
                ImGui::Text("%s matrix group:", which);
                ImGui::Indent();
                const uint32_t group = valueAt(d.worldTransformGroupIndices, index);
                // The index itself is checked as well as the group, because valueAt returns 0 for
                // a missing entry and that would pass for group 0.
                if (index < d.worldTransformGroupIndices.size() && group < d.transformGroups.size()) transformGroupLine(d.transformGroups[group]);
                ImGui::Unindent();
                ImGui::Text("%s matrix:", which);
                ImGui::Indent();
                const float4x4 m = valueAt(d.worldTransforms, index);
                for (int r = 0; r < 4; r++) ImGui::Text("%f %f %f %f", m[r].x, m[r].y, m[r].z, m[r].w);
                ImGui::Unindent();
            };
            matrixPart("Min", call.minTransformIndex);
            matrixPart("Max", call.maxTransformIndex);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::NewLine();
    } else if (ImGui::TreeNode("Triangle contents")) {
        const uint64_t end = uint64_t(gameCall.rectVertexStart) + 3ull * call.triangleCount;
        // No index list here: each step reads the next vertex directly, and the loop is bounded by
        // the positions array.
        for (uint64_t n = gameCall.rectVertexStart; n < end && n < d.rectPositions.size(); n++) {
            const float4 p = d.rectPositions[n];
            const float2 tc = valueAt(d.rectTexcoords, n);
            const float4 c = valueAt(d.rectColors, n);
            ImGui::Text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f", unsigned(n), p.x, p.y, p.z, p.w, tc.x, tc.y, c.x,
                        c.y, c.z, c.w);
        }
        ImGui::TreePop();
    }

    // Lists the loads in this call's range of the shared array, stopping early if the range runs
    // past its end.
    for (uint32_t n = 0; n < call.loadCount; n++) {
        const uint64_t g = uint64_t(call.loadIndex) + n;
        if (g >= d.loadOperations.size()) break;
        const LoadOperation &op = d.loadOperations[g];
        // Every node below uses the same string ID, so the loop index keeps their open states
        // apart.
        ImGui::PushID(int(n));
        // The selection is a position in the whole workload's array, not within this call. The
        // signed comparison lets -1 stand for nothing selected.
        const bool selected = int64_t(g) == selectedLoadOperation;
        // During a jump this opens the selected node and closes the others; in other frames the
        // user's own choice is left alone. It must come before TreeNode, while the scroll request
        // must follow it, since that targets the item just drawn.
        if (jumpToSelection) ImGui::SetNextItemOpen(selected);
        const bool open = ImGui::TreeNode("Load operation", "Load operation #%d:", int(n));
        if (jumpToSelection && selected) ImGui::SetScrollHereY(0.0f);
        if (open) {
            ImGui::Indent();
            ImGui::Text("Texture");
            ImGui::Indent();
            ImGui::Text("Address: 0x%08X", op.texture.address);
            labelledName("Color format:", formatName(op.texture.fmt));
            labelledName("Pixel size:", sizeName(op.texture.siz));
            ImGui::Text("Width: %u", unsigned(op.texture.width));
            ImGui::Unindent();
            ImGui::Text("Tile");
            ImGui::Indent();
            tileDescriptorLines(op.tile);
            ImGui::Unindent();
            ImGui::Text("Operation");
            ImGui::Indent();
            ImGui::Text("Type:");
            ImGui::SameLine();
            if (op.type == LoadOperation::Type::Tile || op.type == LoadOperation::Type::Block || op.type == LoadOperation::Type::TLUT) {
                ImGui::Text("%s", op.type == LoadOperation::Type::Tile ? "Tile" : op.type == LoadOperation::Type::Block ? "Block" : "TLUT");
                ImGui::Text("Tile #%u", unsigned(op.tileIndex));
                fixedCoordinate("Upper left S %u (%0.2f)", op.uls);
                fixedCoordinate("Upper left T %u (%0.2f)", op.ult);
                fixedCoordinate("Lower right S %u (%0.2f)", op.lrs);
                // For a block load the fourth value is the DXT step and not a coordinate, so it is
                // shown without the quarter-unit conversion.
                if (op.type == LoadOperation::Type::Block) {
                    ImGui::Text("DXT %u", unsigned(op.lrt));
                } else {
                    fixedCoordinate("Lower right T %u (%0.2f)", op.lrt);
                }
            } else {
                // Ends the line that SameLine left open when the type has no name to print.
                ImGui::NewLine();
            }
            ImGui::Unindent();
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    // Both fields are read once here because the replacement shift offered for each tile depends
    // on them.
    const uint32_t filter = bitsOf(call.otherModeH, 12, 2);
    const uint32_t cycleType = bitsOf(call.otherModeH, 20, 2);
    for (uint32_t n = 0; n < call.tileCount; n++) {
        const uint64_t g = uint64_t(call.tileIndex) + n;
        if (g >= d.callTiles.size()) break;
        const DrawCallTile &tile = d.callTiles[g];
        ImGui::PushID(int(n));
        // Same scheme as for load operations: a workload-wide position, with -1 for none.
        const bool selected = int64_t(g) == selectedTile;
        if (jumpToSelection) ImGui::SetNextItemOpen(selected);
        const bool open = ImGui::TreeNode("Texture tile", "Texture tile #%d:", int(n));
        if (jumpToSelection && selected) ImGui::SetScrollHereY(0.0f);
        if (open) {
            ImGui::Indent();
            tileDescriptorLines(tile.tile);
            ImGui::Text("Sample Width %u", unsigned(tile.sampleWidth));
            ImGui::Text("Sample Height %u", unsigned(tile.sampleHeight));
            // The bounds are printed only when the tile reports having texture coordinates.
            if (tile.hasTexcoords()) {
                ImGui::Text("Min Texcoord: %d %d", tile.minS, tile.minT);
                ImGui::Text("Max Texcoord: %d %d", tile.maxS, tile.maxT);
            }
            // The same field is a tile copy's key or a texture hash, depending on this flag.
            // Replacement controls are therefore offered only in the other branch, where it really
            // is a hash.
            if (tile.tileCopyUsed) {
                const auto found = framebufferManager.tileCopies.find(tile.tmemHashOrID);
                // The lookup result is tested first because the node's label already reads the
                // entry.
                if (found != framebufferManager.tileCopies.end() && ImGui::TreeNode("Tile Copy", "Tile Copy ID %" PRIu64, found->second.id)) {
                    ImGui::Indent();
                    const FramebufferManager::TileCopy &copy = found->second;
                    ImGui::Text("Address %u / 0x%X", copy.address, copy.address);
                    ImGui::Text("Left %u", copy.left);
                    ImGui::Text("Top %u", copy.top);
                    ImGui::Text("Width %u", copy.width);
                    ImGui::Text("Height %u", copy.height);
                    ImGui::Unindent();
                    ImGui::TreePop();
                }
            } else {
                // New replacements default to an automatic shift when the texture is filtered and
                // the draw isn't in copy mode. Point sampling or copy mode gives no shift.
                const bool autoShift = filter != 0 && cycleType != 2;
                textureHashRow(textureCache, tile.tmemHashOrID, autoShift ? ReplacementShift::Auto : ReplacementShift::None);
            }
            if (ImGui::Button("Dump TMEM")) {
                uint32_t slot = 0;
                // The slot is meaningful only if this call succeeds, and the texture pointer is
                // checked as well before the save dialog appears. An empty path then writes
                // nothing.
                if (textureCache.useTexture(tile.tmemHashOrID, workload.submissionId, slot)) {
                    if (TextureCache::Texture *texture = textureCache.getTexture(slot)) {
                        const std::filesystem::path path = FileDialog::getSaveFilename({{"BIN File", "bin"}});
                        if (!path.empty()) writeFile(path, texture->tmemBytes.data(), texture->tmemBytes.size(), std::ios::binary);
                    }
                }
            }
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    const ::interop::ColorCombiner combiner{call.colorCombiner[0], call.colorCombiner[1]};
    if (ImGui::TreeNode("Combine", "Combine: %u %u", combiner.L, combiner.H)) {
        ImGui::Indent();
        // Both cycles are listed whatever the cycle type, so in one-cycle mode the second is not
        // necessarily in use.
        for (uint8_t c = 0; c < 2; c++) {
            ImGui::Text("Cycle #%u:", unsigned(c));
            ImGui::Indent();
            ImGui::Text("Color: %s", combiner.cycleColorText(c).c_str());
            ImGui::Text("Alpha: %s", combiner.cycleAlphaText(c).c_str());
            ImGui::Unindent();
        }
        ImGui::Unindent();
        ImGui::TreePop();
    }

    const uint32_t l = call.otherModeL;
    if (ImGui::TreeNode("Other mode low", "Other mode low: %u", l)) {
        ImGui::Indent();
        // Each table has an entry for all four values of its two-bit field, so the lookups below
        // need no range check.
        static const char *alphaCompare[4] = {"Alpha compare: G_AC_NONE", "Alpha compare: G_AC_THRESHOLD", "Alpha compare: UNKNOWN",
                                              "Alpha compare: G_AC_DITHER"};
        static const char *coverage[4] = {"Coverage destination: CVG_DST_CLAMP", "Coverage destination: CVG_DST_WRAP",
                                          "Coverage destination: CVG_DST_FULL", "Coverage destination: CVG_DST_SAVE"};
        static const char *zmode[4] = {"Z mode: ZMODE_OPA", "Z mode: ZMODE_INTER", "Z mode: ZMODE_XLU", "Z mode: ZMODE_DEC"};
        ImGui::Text("%s", alphaCompare[bitsOf(l, 0, 2)]);
        ImGui::Text("%s", coverage[bitsOf(l, 8, 2)]);
        ImGui::Text("Coverage multiply alpha: %d", int(bitsOf(l, 12, 1)));
        ImGui::Text("Alpha coverage select: %d", int(bitsOf(l, 13, 1)));
        ImGui::Text("Color on coverage: %d", int(bitsOf(l, 7, 1)));
        ImGui::Text("Anti-aliasing enabled: %d", int(bitsOf(l, 3, 1)));
        ImGui::Text("%s", bitsOf(l, 2, 1) ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL");
        ImGui::Text("Z compare: %d", int(bitsOf(l, 4, 1)));
        ImGui::Text("Z update: %d", int(bitsOf(l, 5, 1)));
        ImGui::Text("%s", zmode[bitsOf(l, 10, 2)]);
        ImGui::Text("Force blender: %d", int(bitsOf(l, 14, 1)));
        // The blender selectors fill the upper half of this word, but reading them also takes the
        // cycle type from the high word.
        blenderLines(l, call.otherModeH);
        ImGui::Unindent();
        ImGui::TreePop();
    }

    const uint32_t h = call.otherModeH;
    if (ImGui::TreeNode("Other mode high", "Other mode high: %u", h)) {
        ImGui::Indent();
        static const char *cycles[4] = {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"};
        static const char *filters[4] = {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"};
        static const char *detail[4] = {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"};
        static const char *lut[4] = {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"};
        static const char *alphaDither[4] = {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"};
        static const char *rgbDither[4] = {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"};
        // The fields are independent, so a word can combine them: 0x00102000 reads as G_CYC_2CYCLE
        // with G_TF_BILERP.
        labelledName("Cycle type:", cycles[bitsOf(h, 20, 2)]);
        labelledName("Texture filtering:", filters[bitsOf(h, 12, 2)]);
        labelledName("Texture detail:", detail[bitsOf(h, 17, 2)]);
        labelledName("Texture LUT:", lut[bitsOf(h, 14, 2)]);
        labelledName("Alpha Dither:", alphaDither[bitsOf(h, 4, 2)]);
        labelledName("RGB Dither:", rgbDither[bitsOf(h, 6, 2)]);
        ImGui::Text("Combiner key: %s", bitsOf(h, 8, 1) ? "G_CK_KEY" : "G_CK_NONE");
        ImGui::Text("Texture LOD: %s", bitsOf(h, 16, 1) ? "G_TL_LOD" : "G_TL_TILE");
        ImGui::Text("Texture perspective: %s", bitsOf(h, 19, 1) ? "G_TP_PERSP" : "G_TP_NONE");
        ImGui::Unindent();
        ImGui::TreePop();
    }

    const uint32_t gm = call.geometryMode;
    if (ImGui::TreeNode("Geometry mode", "Geometry mode: %u", gm)) {
        ImGui::Indent();
        ImGui::Text("Lighting: %d", int(bitsOf(gm, 17, 1)));
        ImGui::Text("Point lighting: %d", int(bitsOf(gm, 22, 1)));
        ImGui::Text("Texture gen: %d", int(bitsOf(gm, 18, 1)));
        ImGui::Text("Texture gen linear: %d", int(bitsOf(gm, 19, 1)));
        ImGui::Text("Fog: %d", int(bitsOf(gm, 16, 1)));
        // The culling and smooth shading bits are found through masks carried by the call, not at
        // fixed positions like the others. The culling value is printed unshifted, so its number
        // depends on where the mask lies.
        ImGui::Text("Cull flags: %u", gm & call.cullBothMask);
        ImGui::Text("Shading: %u", bitsOf(gm, 2, 1));
        ImGui::Text("Shading smooth: %u", (gm & call.shadingSmoothMask) != 0 ? 1u : 0u);
        ImGui::Unindent();
        ImGui::TreePop();
    }

    const RDPParams &p = call.rdpParams;
    ImGui::Text("Prim color: %f %f %f %f", p.primColor.x, p.primColor.y, p.primColor.z, p.primColor.w);
    ImGui::Text("Prim LOD (Frac/Min): %f %f", p.primLOD.x, p.primLOD.y);
    ImGui::Text("Prim depth (Z/DZ): %f %f", p.primDepth.x, p.primDepth.y);
    ImGui::Text("Env color: %f %f %f %f", p.envColor.x, p.envColor.y, p.envColor.z, p.envColor.w);
    ImGui::Text("Fog color: %f %f %f %f", p.fogColor.x, p.fogColor.y, p.fogColor.z, p.fogColor.w);
    // The fill word is read in the format of the pair's colour image: all 32 bits for a 32-bit
    // image, otherwise the low 16 bits as one 16-bit pixel.
    const float4 fill = pair.colorImage.siz == 3 ? ColorConverter::RGBA32::toRGBAF(call.fillColor)
                                                 : ColorConverter::RGBA16::toRGBAF(uint16_t(call.fillColor & 0xFFFF));
    ImGui::Text("Fill color: %f %f %f %f", fill.x, fill.y, fill.z, fill.w);
    ImGui::Text("Blend color: %f %f %f %f", p.blendColor.x, p.blendColor.y, p.blendColor.z, p.blendColor.w);
    ImGui::Text("Convert K: %d %d %d %d %d %d", p.convertK[0], p.convertK[1], p.convertK[2], p.convertK[3], p.convertK[4], p.convertK[5]);
    ImGui::Text("Key center: %f %f %f", p.keyCenter.x, p.keyCenter.y, p.keyCenter.z);
    ImGui::Text("Key scale: %f %f %f", p.keyScale.x, p.keyScale.y, p.keyScale.z);
    ImGui::Text("Scissor: %d %d %d %d", call.scissor.ulx, call.scissor.uly, call.scissor.lrx, call.scissor.lry);
    ImGui::Text("Scissor Mode: %u", unsigned(call.scissorMode));

    // Both results are stored before being tested so that both buttons get drawn; joining the
    // calls with || would skip the second one in the frame where the first is pressed.
    const bool dumpPixel = ImGui::Button("Dump Pixel Shader");
    ImGui::SameLine();
    const bool dumpVertex = ImGui::Button("Dump Vertex Shader");
    if (dumpPixel || dumpVertex) {
        std::string vertexText, pixelText;
        // Both texts are generated whichever button was pressed, and the choice between them is
        // made only when the file is written.
        RasterShader::generateShaderText(gameCall.shaderDesc, true, vertexText, pixelText);
        const std::filesystem::path path = FileDialog::getSaveFilename({{"HLSL", "hlsl"}});
        if (!path.empty()) {
            const std::string &text = dumpPixel ? pixelText : vertexText;
            writeFile(path, text.data(), text.size(), std::ios::out);
        }
    }
}

} // namespace Prism
