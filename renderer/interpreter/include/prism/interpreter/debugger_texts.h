#pragma once

// Pieces of the debugger's views shared by the window and the draw-call details: the names of
// image formats and addressing modes, the transform-group line, the texture hash row with its
// replacement controls, the overlay colours and the analysis of the RDP blender.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "prism/texture_cache/replacement_database.h"

namespace Prism {

struct TextureCache;
struct TransformGroup;
struct Workload;
struct Projection;
struct GameCall;

std::string formatName(uint32_t fmt);
std::string sizeName(uint32_t siz);
std::string addressingName(uint32_t mode);
// A label and, on the same line, a name.
void labelledName(const char *label, const std::string &name);
void transformGroupLine(const TransformGroup &group);

// The pack-relative name a chosen replacement file gets: nothing for a file outside the pack
// (the path would climb out of it) or an empty one.
std::optional<std::string> replacementRelativePath(const std::filesystem::path &chosen, const std::filesystem::path &packDirectory);
// "Hash:", "Replace", "Copy hash", the refusal popups and the replacement's shift and operation.
void textureHashRow(TextureCache &textureCache, uint64_t hash, ReplacementShift shift);

uint32_t overlayColor(const Workload &w, const Projection &projection, const GameCall &call, bool viewNativeSamplers, bool viewTransformGroups);

struct BlenderAnalysis {
    int cyclesUsed = 0;
    int cyclesComputed = 0;
    bool simpleEmulation = true;
    bool details = false;
    int approximation = 0;
    bool passthrough[2] = {false, false};
    bool overflow[2] = {false, false};
    bool framebuffer[2] = {false, false};
};
BlenderAnalysis analyzeBlender(uint32_t otherModeL, uint32_t otherModeH);
// The blender lines of the other-mode-low node.
void blenderLines(uint32_t otherModeL, uint32_t otherModeH);

} // namespace Prism
