// The end of a frame: closing framebuffer pairs, checking the frame's texture tiles, the shader
// description and GPU records of every call, texture synchronisation and the hand-over.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <xxhash.h>

#include "prism/gpu/raster_shader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/texture_cache/texture_cache.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"
#include "prism/interpreter/state.h"

namespace Prism {

namespace {

// Records the GPU's write of `bytes` bytes from the start of a frame buffer. The range is cut to
// guest memory: an extended address may lie far past it.
void recordWrite(FramebufferManager &manager, Framebuffer &fb, uint32_t address, uint64_t bytes, uint64_t timestamp, uint8_t fmt,
                 Framebuffer::Type type, uint32_t memoryBytes) {
    // With 0x400000 bytes of memory, a write of 0x2000 at 0x3FF000 is cut to 0x1000. An address at
    // or past the end records zero bytes, which also keeps the subtraction from wrapping.
    bytes = address < memoryBytes ? std::min<uint64_t>(bytes, memoryBytes - address) : 0;
    // Bytes the GPU has now written no longer count as CPU writes. The difference is taken in
    // signed 64 bits and held at zero, since the GPU may write more than the CPU did.
    fb.cpuWriteBytes = int32_t(std::max<int64_t>(int64_t(fb.cpuWriteBytes) - int64_t(bytes), 0));
    fb.ramBytes = std::max(fb.ramBytes, uint32_t(bytes));
    fb.lastWriteTimestamp = timestamp;
    fb.lastWriteType = type;
    fb.fmt = fmt;
    manager.changeRAM(&fb, address, uint32_t(address + bytes));
}

bool anyChange(const Framebuffer &fb) { return fb.widthChanged || fb.sizChanged || fb.rdramChanged; }

// Width of a pair's image: the colour image's width, or for rectangles of at most one row the
// drawn width.
uint32_t pairWidth(uint32_t imageWidth, const FixedRect &drawn, uint32_t rows) {
    // A one-row rectangle 64 pixels wide in a 320-pixel image counts as 64 wide, so the rest of
    // the row is not recorded as written. A right edge left of zero counts as zero.
    return rows <= 1 ? std::min<uint32_t>(imageWidth, uint32_t(std::max(drawn.right(true), 0))) : imageWidth;
}

// Rows of an image at `address` with rows of `rowBytes` that guest memory holds, at most the
// tallest render target.
uint32_t rowsInGuestMemory(uint32_t address, uint64_t rowBytes, uint64_t memoryBytes) {
    if (address >= memoryBytes) return 0;
    // A partly held last row does not count: with 4096 bytes left and rows of 640 bytes the result
    // is 6. A row size of zero, from an image without width, skips the division and gives the
    // tallest target.
    const uint64_t rows = rowBytes == 0 ? uint64_t(RenderTarget::MaxDimension) : (memoryBytes - address) / rowBytes;
    return uint32_t(std::min<uint64_t>(rows, uint64_t(RenderTarget::MaxDimension)));
}

// Ends the drawn rectangle at row `rows`; true when it lost rows.
bool clipRows(FixedRect &rect, uint32_t rows) {
    // Rectangle edges are in quarter pixels, so 6 rows end at 24. A limit of zero rows resets the
    // rectangle to null instead of leaving one with no height.
    const int32_t lry = int32_t(rows) * 4;
    if (rect.isNull() || rect.lry <= lry) return false;
    rect.lry = lry;
    if (rows == 0) rect.reset();
    return true;
}

// Converting a double outside the int32_t range is undefined behaviour, so the value is clamped
// before the cast.
int32_t toInt32Saturated(double v) { return int32_t(std::clamp<double>(v, double(INT32_MIN), double(INT32_MAX))); }

// Texels of one tile axis the call's coordinates sample, at least one.
int32_t sampledExtent(int32_t minCoord, int32_t maxCoord, uint8_t shift, uint16_t ul, uint16_t lr, uint8_t cm, uint8_t mask) {
    // An inverted range (maximum below minimum) means that no coordinates are known. These
    // defaults then place no bound on the extent, and the tile's own size and mask decide it.
    int32_t low = INT32_MIN, high = INT32_MAX;
    if (maxCoord >= minCoord) {
        const float scale = ShiftScaleMap[shift & 15];
        // The lower bound is truncated and the upper rounded up after the tile's shift is applied.
        // The tile origin is in quarter texels, so it is divided by 4 before being subtracted.
        low = toInt32Saturated(std::trunc(double(float(minCoord) * scale))) - (ul >> 2);
        high = toInt32Saturated(std::ceil(double(float(maxCoord) * scale))) - (ul >> 2);
    }
    const int32_t masked = mask != 0 ? int32_t(1u << std::min<uint8_t>(mask, 15)) : 0;
    int32_t extent;
    if ((cm & 2) || mask == 0) {
        // Clamping, or a zero mask, limits sampling to the tile's rectangle. The quarter-texel
        // span is rounded up, so ul 0 and lr 126 give 129 >> 2 = 32 texels, and a lower coordinate
        // maximum or mask size reduces that.
        extent = std::min((int32_t(lr) - int32_t(ul) + 3) >> 2, high);
        if (mask != 0) extent = std::min(extent, masked);
    } else {
        extent = masked;
        // A wrapping axis can be narrowed only when no coordinate falls below the origin. With
        // mask 5 and an upper bound of 10, the extent is 10 when the lower bound is 0, but the
        // full 32 when it is -1, because negative coordinates wrap to the far end.
        if (low >= 0) extent = std::min(extent, high);
    }
    // Coordinates below the tile's origin would give no texels (or a negative count).
    return std::max(extent, 1);
}

uint32_t tileBytes(const LoadTile &t, uint32_t width, uint32_t height) {
    return uint32_t(t.line) * 8 * (height - 1) + uint32_t(int32_t(width << std::min<uint8_t>(t.siz, 2)) >> 1);
}

struct BlenderCycle {
    uint32_t p, a, m, b;
};

// Where a material's lights are placed: the translation of the first world transform the call's
// vertices use; calls without one stay at the origin.
float3 drawCallTranslation(const DrawCall &call, const DrawData &dd) {
    // A minimum index above the maximum marks a call that used no world transform. The second test
    // keeps the lookup inside the recorded transforms.
    if (call.minTransformIndex > call.maxTransformIndex || call.minTransformIndex >= dd.worldTransforms.size()) return float3(0.0f);
    return dd.worldTransforms[call.minTransformIndex][3].xyz();
}

} // namespace

// Sorts the blender mode by whether one fixed-function blend at the end of the shader can
// reproduce it. The result is 0 when no approximation is applied, or 1 or 2 for two recognised
// pairs of memory blends. `unsupported` is set on the paths where the mode matches none of these,
// and the result is then 0 as well.
uint32_t blenderApproximation(uint32_t otherModeL, uint32_t otherModeH, bool &unsupported) {
    unsupported = false;
    const uint32_t L = otherModeL, cycleType = (otherModeH >> 20) & 3;
    const bool forceBlend = (L >> 14) & 1;
    // Without force blend the last blender cycle is dropped: two-cycle mode keeps one cycle and
    // one-cycle mode none. Cycle types 2 and 3 do not blend at all.
    const uint32_t cycles = cycleType == 1 ? (forceBlend ? 2 : 1) : cycleType == 0 ? (forceBlend ? 1 : 0) : 0;
    if (cycles == 0) {
        return 0;
    }
    const BlenderCycle c0{(L >> 30) & 3, (L >> 26) & 3, (L >> 22) & 3, (L >> 18) & 3};
    const BlenderCycle c1{(L >> 28) & 3, (L >> 24) & 3, (L >> 20) & 3, (L >> 16) & 3};
    // A cycle passes its input on unchanged when a factor is zero, or when both colours are the
    // same and the factors add up to one (b 0 is one minus the first alpha).
    const auto passThrough = [](const BlenderCycle &c) { return c.a == 3 || c.b == 3 || (c.p == c.m && c.b == 0); };
    // With b other than 0 the two factors need not add up to one, so the sum can exceed the colour
    // range.
    const auto overflow = [&](const BlenderCycle &c) { return !passThrough(c) && c.b != 0; };
    const auto readsMemory = [](const BlenderCycle &c) { return c.p == 1 || c.m == 1; };
    if (cycles == 1) {
        unsupported = overflow(c0) && readsMemory(c0);
        return 0;
    }
    // Two cycles need care when the first one really blends with memory, which the shader cannot
    // see, or when the second mixes memory with factors that may overflow. Other modes need no
    // approximation.
    if (!((readsMemory(c0) && !passThrough(c0)) || (overflow(c1) && readsMemory(c1)))) {
        return 0;
    }
    if (c0.p == 1) {
        unsupported = true;
        return 0;
    }
    // Both cycles blend memory by the same alpha selection. For example, otherModeL 0x00504000 in
    // two-cycle mode has p 0, a 0, m 1 and b 0 in both cycles, giving 1.
    if (c0.p == 0 && c0.m == 1 && c0.a == 0 && c0.b == 0 && c1.p == 0 && c1.a == 0 && c1.b == 0 && c1.m == 1) {
        return 1;
    }
    if (c0.m != 1 || c0.b != 0 || c1.p != 0) {
        unsupported = true;
        return 0;
    }
    // The same pair of memory blends with a different alpha choice in either cycle. Setting a to 1
    // in the first cycle of the previous example gives 0x04504000, which fails that test and
    // arrives here with result 2.
    if (c1.m == 1 && c1.b == 0) {
        return 2;
    }
    unsupported = true;
    return 0;
}

// Builds the render flags from the call's modes, the user's settings and the tiles' addressing.
// buildCallRecords adds RawTMEM afterwards, so this result is not yet the complete set.
uint32_t State::descriptionFlags(const Projection &projection, const DrawCall &c, const DrawData &dd) const {
    uint32_t flags = 0;
    const uint32_t H = c.otherModeH, cycleType = (H >> 20) & 3;
    const bool viewport = projection.usesViewport();
    if (projection.type == Projection::Type::Rectangle) flags |= RenderFlag::Rect;
    // Calls without a viewport have no geometry mode to follow: they get NoN and smooth shading
    // unconditionally and are not culled.
    if (!viewport || c.NoN) flags |= RenderFlag::NoN;
    if (viewport && (c.geometryMode & c.cullBothMask) != 0) flags |= RenderFlag::Culling;
    if (!viewport || (c.geometryMode & c.shadingSmoothMask) != 0) flags |= RenderFlag::SmoothShade;

    const uint32_t filter = (c.extendedFlags >> 1) & 3;
    // Filter choice 2 forces linear filtering. Choice 1 follows the call's own filter bits, with
    // 0x2000 meaning bilinear. With three-point filtering turned off, the remaining cases become
    // linear as well.
    if (filter == 2 || (filter == 1 && ((H & 0x3000) == 0x2000 || !userConfig->threePointFiltering)) || (filter != 1 && filter != 2 && !userConfig->threePointFiltering)) {
        flags |= RenderFlag::LinearFiltering;
    }
    bool unsupported = false;
    flags |= blenderApproximation(c.otherModeL, H, unsupported) << RenderFlag::BlenderApproximationShift;

    bool texture0 = false, texture1 = false;
    combinerTextureUse(c.colorCombiner[0], c.colorCombiner[1], cycleType, texture0, texture1);
    if (texture0) flags |= RenderFlag::UsesTexture0;
    if (texture1) flags |= RenderFlag::UsesTexture1;

    // Calls other than rectangles get this flag regardless of the 2D setting. For a rectangle the
    // setting decides, with ScaledOnly leaving out those drawn at identity scale, unless bit 0 of
    // its extended flags asks for it.
    if (projection.type != Projection::Type::Rectangle || userConfig->upscale2D == UserConfiguration::Upscale2D::All || (c.extendedFlags & 1) != 0 ||
        (userConfig->upscale2D == UserConfiguration::Upscale2D::ScaledOnly && !c.identityRectScale())) {
        flags |= RenderFlag::Upscale2D;
    }
    const bool textureLOD = (H >> 16) & 1;
    if (textureLOD && (enhancementConfig->textures.scaleLOD || (c.extendedFlags & 8) != 0)) flags |= RenderFlag::UpscaleLOD;
    if (ext.shaderLibrary != nullptr && ext.shaderLibrary->usesHDR) flags |= RenderFlag::UsesHDR;
    flags |= renderFlagSampleCount << RenderFlag::SampleCountShift;

    // The flags read the tiles directly, so a range that runs past the recorded tiles contributes
    // no addressing flags.
    if (c.tileCount > 0 && c.tileIndex + c.tileCount <= dd.rdpTiles.size()) {
        const RDPTile *tiles = &dd.rdpTiles[c.tileIndex];
        const RDPTile *slot0 = &tiles[0], *slot1 = &tiles[0];
        bool dynamic = false;
        if (textureLOD && c.tileCount > 1) {
            for (uint32_t i = 1; i < c.tileCount; i++) {
                const RDPTile &t = tiles[i];
                // With texture LOD the tile is chosen per pixel, so fixed addressing flags work
                // only if the later tiles agree with the first in format, size and both address
                // modes. One difference makes the call use dynamic tiles.
                dynamic = dynamic || t.fmt != tiles[0].fmt || t.siz != tiles[0].siz || t.cms != tiles[0].cms || t.cmt != tiles[0].cmt;
            }
        } else if (!textureLOD && c.tileCount > 1) {
            // Without LOD the second slot is simply the next tile. With one tile, or with LOD
            // tiles that agree, both slots describe the first.
            slot1 = &tiles[1];
        }
        if (dynamic) {
            flags |= RenderFlag::DynamicTiles;
        } else {
            flags |= (slot0->cms & 3) << RenderFlag::Tile0CmsShift | (slot0->cmt & 3) << RenderFlag::Tile0CmtShift;
            flags |= (slot1->cms & 3) << RenderFlag::Tile1CmsShift | (slot1->cmt & 3) << RenderFlag::Tile1CmtShift;
            flags |= (slot0->nativeSampler & 15) << RenderFlag::Tile0NativeSamplerShift;
            flags |= (slot1->nativeSampler & 15) << RenderFlag::Tile1NativeSamplerShift;
        }
    }
    return flags;
}

void State::flushFramebufferOperations(FramebufferPair &pair) {
    // Pending work is appended behind what the pair already holds, so its order is kept. Clearing
    // the lists afterwards stops the next pair from receiving the same operations again.
    pair.framebufferOperations.insert(pair.framebufferOperations.end(), framebufferOperations.begin(), framebufferOperations.end());
    pair.discards.insert(pair.discards.end(), framebufferDiscards.begin(), framebufferDiscards.end());
    framebufferOperations.clear();
    framebufferDiscards.clear();
}

// Closes the current pair: attaches pending operations, trims the drawn area to guest memory,
// records the GPU writes and finds out whether the images must be synchronised first. Once the
// open pairs are submitted a further call returns at once, so fullSync can call it
// unconditionally.
void State::submitFramebufferPair(FramebufferPair::FlushReason reason) {
    Workload &w = workload();
    if (w.fbPairSubmittedCount >= w.fbPairCount) {
        return;
    }
    const uint32_t index = w.currentFramebufferPairIndex();
    FramebufferPair &pair = w.fbPairs[index];
    pair.flushReason = reason;
    // Attached before the drawn area is examined, so a pair that draws nothing still carries its
    // operations.
    flushFramebufferOperations(pair);
    // Draws before the list set any colour image (its width still 0) have no target.
    if (pair.colorImage.width == 0 && !pair.drawColorRect.isEmpty()) {
        if (!warnedNoColorImage) {
            std::fprintf(stderr, "[Prism] Draws before any colour image is set have no target; not drawn\n");
            warnedNoColorImage = true;
        }
        pair.drawColorRect.reset();
        pair.drawDepthRect.reset();
    }
    // Extended coordinates reach far past any image: the target and its write-back keep to the
    // rows guest memory holds.
    const uint64_t colorRowBytes = (uint64_t(pair.colorImage.width) << pair.colorImage.siz) >> 1;
    const uint32_t colorRows = rowsInGuestMemory(pair.colorImage.address, colorRowBytes, memory.bytes());
    // Taken before clipping, so that the message can report how far the draws really reached.
    const int32_t drawnRows = pair.drawColorRect.bottom(true);
    if (clipRows(pair.drawColorRect, colorRows)) {
        std::fprintf(stderr, "[Prism] Colour image at 0x%08X drawn down to row %d; only %u rows fit in guest memory, drawn up to them\n",
                     pair.colorImage.address, drawnRows, colorRows);
    }
    if (pair.depthRead || pair.depthWrite) {
        // Depth texels are 16 bits wide, hence two bytes per pixel. Depth may not outlast colour
        // either, so the smaller row count applies.
        clipRows(pair.drawDepthRect, std::min(colorRows, rowsInGuestMemory(pair.depthImageAddress, uint64_t(pair.colorImage.width) * 2, memory.bytes())));
    }
    if (!pair.drawColorRect.isEmpty()) {
        const uint32_t rows = uint32_t(std::max(pair.drawColorRect.bottom(true), 0));
        const uint32_t width = pairWidth(pair.colorImage.width, pair.drawColorRect, rows);
        Framebuffer &color = framebufferManager.get(pair.colorImage.address, pair.colorImage.siz, pair.colorImage.width, rows);
        // The change flags must be read before they are cleared on the next line; otherwise a CPU
        // change would go unnoticed and the pair would draw over stale contents. The depth image
        // below follows the same order.
        pair.colorSyncRequired = anyChange(color);
        color.clearChanged();
        color.addDitherPatterns(pair.ditherPatterns);
        Framebuffer *depth = nullptr;
        uint32_t depthWidth = 0;
        if (pair.depthRead || pair.depthWrite) {
            // A null depth rectangle gives width 0, which later suppresses the depth write record
            // even though the depth image is still looked up and checked for changes.
            depthWidth = pair.drawDepthRect.isNull() ? 0 : pairWidth(pair.colorImage.width, pair.drawDepthRect, rows);
            depth = &framebufferManager.get(pair.depthImageAddress, 2, pair.colorImage.width, rows);
            pair.depthSyncRequired = anyChange(*depth);
            depth->clearChanged();
            if (index > 0) {
                FramebufferPair &previous = w.fbPairs[index - 1];
                // Filling a 16-bit colour image at the address now used for depth is how games
                // clear the depth buffer. The earlier pair is flagged once this one reveals that
                // use.
                if (previous.fillRectOnly && previous.colorImage.address == pair.depthImageAddress && previous.colorImage.siz == 2) {
                    previous.pairFlags |= FramebufferPair::ColorUsedAsDepth;
                }
            }
        }
        pair.syncRequired = pair.syncRequired || pair.colorSyncRequired || pair.depthSyncRequired;
        // Colour and depth share one timestamp because the same draws wrote them; neither counts
        // as newer than the other.
        const uint64_t timestamp = framebufferManager.nextWriteTimestamp();
        recordWrite(framebufferManager, color, pair.colorImage.address, uint64_t(color.imageRowBytes(width)) * color.height, timestamp,
                    pair.colorImage.fmt, Framebuffer::Type::Color, memory.bytes());
        // A depth image that was merely tested against keeps its write history, so it is not
        // recorded as rendered.
        if (depth != nullptr && pair.depthWrite && depthWidth != 0) {
            recordWrite(framebufferManager, *depth, pair.depthImageAddress, uint64_t(depth->imageRowBytes(depthWidth)) * depth->height,
                        timestamp, Framebuffer::DepthFmt, Framebuffer::Type::Depth, memory.bytes());
        }
        if (pair.syncRequired) {
            framebufferManager.synchronizeRegionsTMEM();
        }
    }
    pair.displayListAddress = lastDisplayListAddress;
    pair.displayListCount = displayListCount;
    // Set even when the pair drew nothing, so the RDP regards both images as changed when the next
    // pair starts.
    rdp->colorImageChanged = true;
    rdp->depthImageChanged = true;
    w.fbPairSubmittedCount++;
}

// Settles, before any texture is uploaded, how each valid tile will be sampled: from a tile copy,
// from a decoded texture or from raw TMEM. It must run before buildCallRecords, which turns
// exceedsTMEM into a shader flag, and before the upload pass, which branches on the same fields.
void State::checkTextureTiles(Workload &w) {
    DrawData &dd = w.drawData;
    // `text` is used as a format string with the tile index as its argument, so it needs exactly
    // one %u.
    const auto warn = [&](uint32_t tile, const char *text) {
        CommandWarning warning = CommandWarning::format(text, tile);
        warning.indexType = CommandWarning::IndexType::CallTile;
        warning.indices[0] = tile;
        w.commandWarnings.push_back(std::move(warning));
    };
    for (uint32_t j = 0; j < dd.callTiles.size(); j++) {
        DrawCallTile &tile = dd.callTiles[j];
        if (!tile.valid) {
            continue;
        }
        const LoadTile &t = tile.tile;
        if (userConfig->developerMode) {
            if (((t.cms & 2) || t.masks == 0) && t.lrs < t.uls) {
                warn(j, "Texture tile #%u: The tile uses horizontal clamp, but the left coordinate is a higher value than the right "
                        "coordinate. Only one column of pixels can be used.");
            }
            if (((t.cmt & 2) || t.maskt == 0) && t.lrt < t.ult) {
                warn(j, "Texture tile #%u: The tile uses vertical clamp, but the top coordinate is a higher value than the bottom "
                        "coordinate. Only one row of pixels can be used.");
            }
        }
        if (!tile.tileCopyUsed && !tile.exceedsTMEM) {
            continue;
        }
        const bool recorded = tile.hasTexcoords();
        // Without recorded coordinates the range 1 to 0 is passed, which sampledExtent treats as
        // unknown and answers from the tile's size and mask.
        const int32_t extentS = sampledExtent(recorded ? tile.minS : 1, recorded ? tile.maxS : 0, t.shifts, t.uls, t.lrs, t.cms, t.masks);
        const int32_t extentT = sampledExtent(recorded ? tile.minT : 1, recorded ? tile.maxT : 0, t.shiftt, t.ult, t.lrt, t.cmt, t.maskt);
        if (tile.tileCopyUsed) {
            // A copy that covers the sampled area replaces TMEM as the source, so the TMEM size
            // limit no longer matters.
            if (tile.tileCopyWidth >= extentS && tile.tileCopyHeight >= extentT) {
                tile.exceedsTMEM = false;
                continue;
            }
            // Too small to serve the tile: it samples TMEM, so it gets its texture from there.
            tile.tileCopyUsed = false;
            // The field held the copy's id. Left in place, the upload pass would take it for a
            // known texture hash and skip reading TMEM.
            tile.tmemHashOrID = 0;
        }
        if (!tile.exceedsTMEM) {
            continue;
        }
        // Oversized dimensions usually come from a large mask or clamp, so they are replaced by
        // what the coordinates reach and the limit is tested again. Smaller tiles keep their
        // earlier verdict.
        if (tile.sampleWidth > 0x1000 || tile.sampleHeight > 0x1000) {
            tile.sampleWidth = uint16_t(extentS);
            tile.sampleHeight = uint16_t(extentT);
            const bool rgba32 = t.siz == 3 && t.fmt == 0;
            const uint32_t limit = rgba32 ? 0x800 : (tile.tlut == 0 ? 0x1000 : 0x800);
            tile.exceedsTMEM = limit < tileBytes(t, tile.sampleWidth, tile.sampleHeight);
        }
        if (tile.exceedsTMEM && userConfig->developerMode) {
            warn(j, "Texture tile #%u: The tile can sample more bytes than what TMEM can hold due to using a big mask or big clamp "
                    "coordinates. Unable to provide a fast path for texture sampling.");
        }
    }
}

// Gives the calls their positions in the index and vertex data, their shader description and their
// GPU parameters. Calls are visited in pair, projection, call order, and the parameter arrays get
// one entry per call in that order, which buildExtraParams repeats for its own array.
void State::buildCallRecords(Workload &w) {
    DrawData &dd = w.drawData;
    uint32_t faceIndexCounter = uint32_t(w.range(DrawRange::FaceIndices).first);
    // Rectangle positions are stored as four components per vertex, so the range start is divided
    // by 4 to count vertices. Both counters advance by three per triangle: two rectangles of two
    // triangles, starting at 0, begin at 0 and 6.
    uint32_t rectVertexCounter = uint32_t(w.range(DrawRange::RectPositions).first / 4);
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair &pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection &projection = pair.projections[j];
            for (uint32_t g = 0; g < projection.gameCallCount; g++) {
                GameCall &call = projection.gameCalls[g];
                const DrawCall &c = call.callDesc;
                call.highlightColor = 0;
                // Reset here because game call entries are reused; a matching preset material may
                // turn it off later in applyPresets.
                call.interpolationEnabled = true;
                if (projection.usesViewport()) {
                    call.faceIndexStart = faceIndexCounter;
                    faceIndexCounter += 3 * c.triangleCount;
                } else {
                    call.rectVertexStart = rectVertexCounter;
                    rectVertexCounter += 3 * c.triangleCount;
                }
                ShaderDescription &desc = call.shaderDesc;
                desc.ccL = c.colorCombiner[0];
                desc.ccH = c.colorCombiner[1];
                desc.omL = c.otherModeL;
                desc.omH = c.otherModeH;
                desc.flags = descriptionFlags(projection, c, dd);
                bool unsupported = false;
                // Evaluated again just for `unsupported`, which descriptionFlags does not pass on.
                blenderApproximation(c.otherModeL, c.otherModeH, unsupported);
                if (unsupported && userConfig->developerMode) {
                    CommandWarning warning = CommandWarning::format(
                        "Unable to provide a fast rendering path for blender with non-standard behavior. The render mode might not be "
                        "intentional.");
                    warning.indexType = CommandWarning::IndexType::GameCall;
                    warning.indices[0] = p;
                    warning.indices[1] = j;
                    warning.indices[2] = g;
                    w.commandWarnings.push_back(std::move(warning));
                }
                for (uint32_t t = c.tileIndex; t < c.tileIndex + c.tileCount && t < dd.callTiles.size(); t++) {
                    const DrawCallTile &tile = dd.callTiles[t];
                    // A single oversized tile switches the whole call to raw TMEM sampling. The
                    // flag has to be in place before the description is submitted and copied to
                    // the render parameters below.
                    if (tile.exceedsTMEM) desc.flags |= RenderFlag::RawTMEM;
                    if (tile.syncRequired && !tile.tileCopyUsed) pair.syncRequired = true;
                }
                // Cycle type 3 fills without a raster shader, so no pipeline is requested for it.
                if (((c.otherModeH >> 20) & 3) != 3 && ext.rasterShaderCache != nullptr) {
                    ext.rasterShaderCache->submit(desc);
                }
                dd.rdpParams.push_back(c.rdpParams);
                dd.renderParams.push_back({desc.ccL, desc.ccH, desc.omL, desc.omH, desc.flags});
            }
        }
    }
}

// Applies the materials that match this call on top of its default parameters. They are applied in
// the order found, so a later material overrides an earlier one where both set the same attribute,
// and the last match decides interpolation.
void State::applyPresets(Workload &w, GameCall &call) {
    DrawCall &c = call.callDesc;
    const DrawCallKey key = DrawCallKey::fromDrawCall(c, w.drawData, ext.textureCache);
    for (const uint32_t index : presetDrawCalls.findMaterialsInCache(key, presetMaterials)) {
        const PresetMaterial &material = presetDrawCalls.materialCache[index];
        applyEnabledAttributes(material.description, c.extraParams);
        call.interpolationEnabled = material.interpolationEnabled;
        if (material.lightPresetName.empty()) continue;
        // A material may name a light preset that does not exist; its attributes then still apply
        // but no lights are placed. The preset's own enabled flag is not consulted here, while
        // each light's is.
        const auto lights = presetLights.presets.find(material.lightPresetName);
        if (lights == presetLights.presets.end()) continue;
        const float3 translation = drawCallTranslation(c, w.drawData);
        for (const auto &[name, light] : lights->second.lights) {
            if (light.enabled) {
                w.pointLights.push_back(material.placeLight(light.description, translation, c.rdpParams.primColor, c.rdpParams.envColor));
            }
        }
    }
}

void State::buildExtraParams(Workload &w) {
    // Lights of the light presets themselves, not placed at any call.
    for (const auto &[presetName, preset] : presetLights.presets) {
        if (!preset.enabled) continue;
        for (const auto &[lightName, light] : preset.lights) {
            if (light.enabled) w.pointLights.push_back(light.description);
        }
    }
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair &pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection &projection = pair.projections[j];
            for (uint32_t g = 0; g < projection.gameCallCount; g++) {
                DrawCall &c = projection.gameCalls[g].callDesc;
                // The parameters are rebuilt from defaults to drop values left by earlier presets,
                // but the enabled attribute bits belong to the call and are carried across.
                const uint32_t enabled = c.extraParams.enabledAttributes;
                c.extraParams = interop::ExtraParams();
                c.extraParams.enabledAttributes = enabled;
                c.extraParams.rspLightDiffuseMix = overrideLightValue ? lightValueOverride : 0.0f;
                // Depth mode 3 is decal: the surface lies on another one, so small biases separate
                // the two.
                const bool decal = ((c.otherModeL >> 10) & 3) == 3;
                if (decal) {
                    c.extraParams.depthOrderBias = 0.02f;
                    c.extraParams.depthDecalBias = 0.02f;
                } else if ((c.otherModeL & 0x30) == 0) {
                    c.extraParams.selfLight = float3(1.0f, 1.0f, 1.0f);
                    c.extraParams.lightGroupMaskBits = 0;
                }
                applyPresets(w, projection.gameCalls[g]);
                w.drawData.extraParams.push_back(c.extraParams);
            }
            // Comes after the projection's calls and applies to perspective projections alone,
            // since an orthographic or rectangle projection gives no sun to estimate in the scene.
            if (projection.type == Projection::Type::Perspective && estimateSunLight) {
                projection.addPointLight(projection.lightManager.estimatedSunLight(sunLightIntensity, sunLightDistance));
            }
        }
    }
}

// Makes a tile copy readable in another texel format. It queues a conversion on the pair and
// points the tile at the result, or reuses a result already queued this frame for the same key.
// The tile's id must still be that of the source copy on entry.
void State::reinterpretTileCopy(FramebufferPair &pair, const DrawCall &call, DrawCallTile &tile) {
    const uint8_t srcSiz = tile.reinterpretSiz, srcFmt = tile.reinterpretFmt;
    const uint8_t dstSiz = tile.tile.siz, dstFmt = tile.tile.fmt;
    bool ulScaleS = true, ulScaleT = true;
    pmath::uint2 offset(0, 0), mask(0xFFFFFFFFu, 0xFFFFFFFFu);
    // Handles rectangles that step over whole source texels while reading a narrower format. The
    // step has 10 fraction bits, which must be zero, and the left edge must lie on a whole texel.
    if (dstSiz < srcSiz && (call.rectDsdx & 0x3FF) == 0 && call.rectDsdx > 0 && (tile.tile.uls & 3) == 0) {
        const int32_t d = call.rectDsdx >> 10;
        if (d > 1 && (d & (d - 1)) == 0) {
            // Steps that are powers of two allow a bit mask. A step of 2048 gives d = 2; with uls
            // 4 the left edge is texel 1, so the offset is 1 and the mask 0xFFFFFFFE.
            offset.x = uint32_t((tile.tile.uls >> 2) % d);
            mask.x = uint32_t(-d);
            if (enhancementConfig->framebuffer.reinterpretFixULS && (tile.tile.uls >> 2) <= (1u << (srcSiz - dstSiz))) {
                ulScaleS = false;
            }
        }
    }
    uint64_t paletteHash = 0;
    if (tile.tlut != 0) {
        // Palettes sit in the upper half of TMEM. For 4-bit texels each palette takes 128 bytes,
        // so palette 3 starts at 0x800 + 384 = 0x980. The hash reflects TMEM as it stands now, so
        // the loads before this call must already have been replayed.
        const uint16_t start = dstSiz == 0 ? uint16_t(0x800 + 128 * (tile.tile.palette & 15)) : 0x800;
        const uint16_t size = dstSiz == 0 ? 0x100 : 0x800;
        paletteHash = textureManager.uploadTMEM(this, LoadTile(), ext.textureCache, workload().submissionId, start, size, 0, 0, 0);
    }
    struct Key {
        uint64_t sourceId, paletteHash;
        uint8_t siz, fmt, ulScaleS, ulScaleT;
        uint32_t offset[2], mask[2];
    } key{};
    key.sourceId = tile.tmemHashOrID;
    key.paletteHash = paletteHash;
    key.siz = srcSiz;
    key.fmt = srcFmt;
    key.ulScaleS = ulScaleS;
    key.ulScaleT = ulScaleT;
    key.offset[0] = offset.x;
    key.offset[1] = offset.y;
    key.mask[0] = mask.x;
    key.mask[1] = mask.y;
    const uint64_t hash = XXH3_64bits(&key, sizeof(key));
    // This frame's reinterpretations only: copy ids are handed out again every frame, so a key
    // of an earlier frame would name another frame's result.
    if (const std::optional<uint64_t> found = tileCopyIds.findReinterpretation(hash)) {
        tile.tmemHashOrID = *found;
        return;
    }
    const uint64_t id = tileCopyIds.issue(tile.tileCopyWidth, tile.tileCopyHeight);
    // The operation names the source through the tile's current id, so it is recorded before that
    // id is replaced by the new one.
    pair.framebufferOperations.push_back(makeTileReintepretation(tile.tmemHashOrID, srcSiz, srcFmt, id, dstSiz, dstFmt, ulScaleS, ulScaleT,
                                                                 offset, mask, paletteHash, tile.tlut));
    tileCopyIds.addReinterpretation(hash, id);
    tile.tmemHashOrID = id;
}

// Replays the recorded TMEM loads call by call and gives each valid tile its texture from the TMEM
// contents at that moment. The cursors are shared across pairs and only move forward, so a load or
// tile is handled once and the pairs must be visited in order.
void State::fullSyncFramebufferPairTiles(Workload &w, FramebufferPair &pair, uint32_t &loadCursor, uint32_t &tileCursor) {
    DrawData &dd = w.drawData;
    for (uint32_t j = 0; j < pair.projectionCount; j++) {
        Projection &projection = pair.projections[j];
        for (uint32_t g = 0; g < projection.gameCallCount; g++) {
            const DrawCall &c = projection.gameCalls[g].callDesc;
            if (c.loadCount != 0) {
                // The sum is formed in 64 bits so that it cannot wrap, then cut to the recorded
                // operations. The loop starts at the cursor, not at loadIndex: with the cursor at
                // 3, index 4 and count 2, it replays loads 3, 4 and 5.
                const uint64_t end = std::min<uint64_t>(uint64_t(c.loadIndex) + c.loadCount, dd.loadOperations.size());
                for (; loadCursor < end; loadCursor++) {
                    const LoadOperation &op = dd.loadOperations[loadCursor];
                    // Keyed by the tile's TMEM word address; TMEM has 512 words of 8 bytes, hence
                    // the mask.
                    rdp->tmemLoadOperations[op.tile.tmem & 511] = op;
                    switch (op.type) {
                    case LoadOperation::Type::Tile: rdp->loadTileOperation(op.tile, op.texture, false); break;
                    case LoadOperation::Type::Block: rdp->loadBlockOperation(op.tile, op.texture, false); break;
                    case LoadOperation::Type::TLUT: rdp->loadTLUTOperation(op.tile, op.texture, false); break;
                    }
                }
            }
            if (c.tileCount == 0) {
                continue;
            }
            const uint64_t end = std::min<uint64_t>(uint64_t(c.tileIndex) + c.tileCount, dd.callTiles.size());
            for (; tileCursor < end; tileCursor++) {
                DrawCallTile &tile = dd.callTiles[tileCursor];
                if (!tile.valid) {
                    continue;
                }
                if (tile.tileCopyUsed) {
                    if (tile.reinterpretTile) reinterpretTileCopy(pair, c, tile);
                } else if (tile.tmemHashOrID != 0) {
                    textureManager.uploadEmpty(this, ext.textureCache, w.submissionId, tile.sampleWidth, tile.sampleHeight, tile.tmemHashOrID);
                } else if (tile.exceedsTMEM) {
                    // Such a tile gets the full 4096 bytes of TMEM as its texture, matching the
                    // RawTMEM flag its call received in buildCallRecords.
                    tile.tmemHashOrID = textureManager.uploadTMEM(this, tile.tile, ext.textureCache, w.submissionId, 0, 4096, tile.sampleWidth,
                                                                  tile.sampleHeight, tile.tlut);
                } else {
                    tile.tmemHashOrID =
                        textureManager.uploadTexture(this, tile.tile, ext.textureCache, w.submissionId, tile.sampleWidth, tile.sampleHeight, tile.tlut);
                }
            }
        }
    }
}

void State::synchronizeTextures(Workload &w) {
    // Both starting points must be read before nextDrawDataRanges moves the ranges on, or this
    // frame's loads and tiles would be passed over.
    uint32_t loadCursor = uint32_t(w.range(DrawRange::LoadOperations).first);
    uint32_t tileCursor = uint32_t(w.range(DrawRange::RDPTiles).first);
    w.nextDrawDataRanges();
    if (ext.rasterShaderCache != nullptr && ext.rasterShaderCache->getGPUShaderUber() != nullptr) {
        // A failed uber build is reported by the cache; draws then find no pipeline and are skipped.
        ext.rasterShaderCache->getGPUShaderUber()->waitForPipelineCreation();
    }
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        fullSyncFramebufferPairTiles(w, w.fbPairs[p], loadCursor, tileCursor);
    }
    RenderWorker *worker = ext.framebufferGraphicsWorker;
    BufferUploader *first = ext.bufferUploaders[0], *second = ext.bufferUploaders[1];
    if (worker != nullptr && first != nullptr && second != nullptr) {
        // One command list carries the copies of both uploaders, with barriers for both recorded
        // before and after the copies. The uploaders are waited for before execution, and the
        // worker afterwards, so the buffers are filled when this block ends.
        worker->commandList->begin();
        first->commandListBeforeBarriers(worker);
        second->commandListBeforeBarriers(worker);
        first->commandListCopyResources(worker);
        second->commandListCopyResources(worker);
        first->commandListAfterBarriers(worker);
        second->commandListAfterBarriers(worker);
        worker->commandList->end();
        first->wait();
        second->wait();
        worker->execute();
        worker->wait();
    }
    if (ext.textureCache != nullptr) {
        ext.textureCache->waitForGPUUploads();
        // Eviction follows the wait for uploads. The hashes it reports are removed from the
        // texture manager as well, which would otherwise keep treating those textures as present.
        if (ext.textureCache->evict(submissionCounter, evictedTextureHashes)) {
            textureManager.removeHashes(evictedTextureHashes);
        }
    }
}

// Stamps the finished workload with its id and a snapshot of the debugger's settings. fullSync
// calls it before the queue advances, so that the settings travel with the workload.
void State::advanceWorkload(Workload &w, bool paused) {
    w.workloadId = ++workloadId;
    w.presentId = presentId;
    w.debuggerRenderer = debuggerInspector.renderer;
    w.debuggerCamera = debuggerInspector.camera;
    w.debuggerInterpolationWeight = debuggerInspector.interpolationWeight;
    w.paused = paused;
}

// Finishes a frame. It closes the last pair, settles tiles and call records, uploads data and
// textures or renders to guest memory, and hands the workload to the queue. It then starts the
// next workload and resets the per-frame tracking.
void State::fullSync() {
    flush();
    submitFramebufferPair(FramebufferPair::FlushReason::DisplayListsProcessed);
    Workload &w = workload();
    if (hasFramebufferOperationsPending()) {
        // Operations can be pending in a frame without draws. They are stored per pair, so a pair
        // is created from the current images to carry them.
        if (w.fbPairCount == 0) {
            w.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz, rdp->colorImage.width, rdp->depthImageAddress);
        }
        flushFramebufferOperations(w.fbPairs[w.fbPairCount - 1]);
    }
    w.ditherNoiseStrength = extended.ditherNoiseStrength;
    w.texcoordWrap = extended.texcoordWrapPoint;
    const bool toRAM = canRenderToRAM();
    renderToRAM.batches = 0;
    checkTextureTiles(w);
    if (w.fbPairCount > 0) {
        buildCallRecords(w);
    }
    // One GPU tile per call tile, sized before the ranges are updated so that the ranges cover the
    // new entries.
    w.drawData.gpuTiles.resize(w.drawData.callTiles.size());
    w.updateDrawDataRanges();
    RenderWorker *worker = ext.framebufferGraphicsWorker;
    if (worker != nullptr && ext.bufferUploaders[0] != nullptr && ext.bufferUploaders[1] != nullptr) {
        w.uploadDrawData(worker, ext.bufferUploaders[0]);
        w.updateOutputBuffers(worker);
        transformUploads.resize(2);
        const auto &viewProj = w.range(DrawRange::ViewProjTransforms), &world = w.range(DrawRange::WorldTransforms);
        // The transforms go through the second uploader, apart from the rest of the draw data;
        // synchronizeTextures later records the copies of both.
        transformUploads[0] = {w.drawData.viewProjTransforms.data(), size_t(viewProj.first), size_t(viewProj.second), sizeof(float4x4),
                               rhi::RenderBufferFlag::STORAGE, {}, &w.drawBuffers.pairs[DrawBuffers::ViewProjTransforms]};
        transformUploads[1] = {w.drawData.worldTransforms.data(), size_t(world.first), size_t(world.second), sizeof(float4x4),
                               rhi::RenderBufferFlag::STORAGE, {}, &w.drawBuffers.pairs[DrawBuffers::WorldTransforms]};
        ext.bufferUploaders[1]->submit(worker, transformUploads);
    }
    if (toRAM) {
        renderFramebuffersToRAM(w);
    } else {
        synchronizeTextures(w);
    }

    const VI &top = viHistory.top().vi;
    // 0xFFFF means that no refresh rate was requested, so the rate is derived from the VI history.
    w.viRate = extended.refreshRate != 0xFFFF ? extended.refreshRate : viHistory.logicalRateFromFactors();
    if (top.visible()) {
        const VI::Size size = top.fbSize();
        w.viSize[0] = size.width;
        w.viSize[1] = size.height;
    }
    displayListTimer.end();
    displayListTimer.log();
    frameTimer.log();
    frameTimer.reset();
    WorkloadQueue &queue = workloadQueue();
    // Remembers the slot of this workload; it has to be read before the queue advances its write
    // cursor.
    lastFullSyncCursor = queue.cursors.write;
    buildExtraParams(w);
    // The finished workload is still this thread's: the interface may tint its calls, and its
    // settings are copied into the workload right after.
    if (userConfig->developerMode) {
        inspectedWorkloadSlot = queue.cursors.write;
        inspect();
    }
    advanceWorkload(w, false);
    queue.advanceToNextWorkload();
    displayListTimer.reset();
    displayListTimer.start();

    if (enhancementConfig->presentation.mode == PresentationMode::PresentEarly && w.fbPairCount > 0) {
        earlyPresentAddresses.clear();
        bool presented = false;
        // Pairs are searched from newest to oldest, and at most one screen update is made.
        for (uint32_t p = w.fbPairCount; p-- > 0 && !presented;) {
            const FramebufferPair &pair = w.fbPairs[p];
            // The address is inserted before the pair is judged, so just the newest pair of each
            // colour address is considered. If that one is no candidate, older pairs at the same
            // address are skipped too, because their contents have since been drawn over.
            if (!earlyPresentAddresses.insert(pair.colorImage.address).second || !pair.earlyPresentCandidate()) {
                continue;
            }
            for (const VIHistory::Entry &entry : viHistory.entries) {
                const VI &vi = entry.vi;
                // The image must match a recent VI in address, width and texel size; a match on
                // address alone could show a buffer that is laid out differently.
                if (vi.visible() && vi.fbAddress() == pair.colorImage.address && entry.width == pair.colorImage.width && vi.fbSiz() == pair.colorImage.siz) {
                    updateScreen(vi, true);
                    presented = true;
                    break;
                }
            }
        }
    }

    // From here the queue's current workload is the next one, while `w` still names the finished
    // one. The post-increment gives the new workload the present count.
    queue.current().begin(submissionCounter++);
    // What the GPU left in the frame buffers used this frame; any later change comes from the CPU.
    if (!toRAM) framebufferManager.hashTracking(rdramView());
    checkRDRAMPending = true;
    // Starts a new set of copy ids and drops the reinterpretations remembered for the old ones.
    tileCopyIds.nextFrame();
    framebufferManager.recycle();
    framebufferManager.resetTracking();
    framebufferManager.resetOperations();
    // Nothing recorded in the last workload may be referenced again: the next call reloads every
    // attribute and the RSP records its matrices, lights and fog anew.
    resetDrawCall();
    rsp->modelViewProjChanged = true;
    rsp->projectionChanged = true;
    // No projection exists yet in the new workload, so -1 keeps the RSP from reusing an index of
    // the old one.
    rsp->currentProjectionIndex = -1;
    rsp->fogChanged = true;
    rsp->lightsChanged = true;
    rsp->lookAtChanged = true;
    rsp->worldGroupChanged = true;
    rsp->projGroupChanged = true;
    disableExtendedGBI();
    clearExtended();
}

} // namespace Prism
