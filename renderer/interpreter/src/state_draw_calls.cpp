// Draw-call assembly: loading changed RSP/RDP state into the draw call, its tiles, and the flush
// that turns it into a game call of the current framebuffer pair.

#include <algorithm>

#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"
#include "prism/interpreter/state.h"

namespace Prism {

namespace {

// Which texels the combiner inputs of one cycle read.
struct CycleTexels {
    bool texel0 = false;
    bool texel1 = false;
};

struct CombinerInputs {
    uint32_t a, b, c, d, alphaA, alphaB, alphaC, alphaD;
};

// Unpacks one cycle's eight selectors from the two combine words, where the fields of both cycles
// are interleaved. With w0 = 0x00118000, cycle 0 reads a = 1 from bits 20 to 23 and c = 3 from
// bits 15 to 19.
CombinerInputs combinerCycle(uint32_t w0, uint32_t w1, int cycle) {
    if (cycle == 0) {
        return {(w0 >> 20) & 0xF, (w1 >> 28) & 0xF, (w0 >> 15) & 0x1F, (w1 >> 15) & 7,
                (w0 >> 12) & 7,   (w1 >> 12) & 7,   (w0 >> 9) & 7,     (w1 >> 9) & 7};
    }
    return {(w0 >> 5) & 0xF, (w1 >> 24) & 0xF, w0 & 0x1F, (w1 >> 6) & 7, (w1 >> 21) & 7, (w1 >> 3) & 7, (w1 >> 18) & 7, w1 & 7};
}

CycleTexels cycleTexels(const CombinerInputs &in) {
    CycleTexels t;
    // Input c is kept out of this test because its wider selector can also name a texel's alpha: 8
    // and 9 there stand for the alpha of texel 0 and texel 1.
    const auto colorIs = [&](uint32_t v) { return in.a == v || in.b == v || in.d == v; };
    const auto alphaIs = [&](uint32_t v) { return in.alphaA == v || in.alphaB == v || in.alphaC == v || in.alphaD == v; };
    t.texel0 = colorIs(1) || in.c == 1 || in.c == 8 || alphaIs(1);
    t.texel1 = colorIs(2) || in.c == 2 || in.c == 9 || alphaIs(2);
    return t;
}

// Sampled texels along one axis of a tile.
uint32_t sampledSize(uint8_t mask, uint8_t cm, uint16_t ul, uint16_t lr) {
    // Tile corners are in quarter texels and inclusive: ul = 0 and lr = 124 give 31 + 1 = 32
    // texels. A reversed pair counts as one texel, so the result is at least 1.
    const uint32_t rect = lr < ul ? 1 : uint32_t((lr - ul) >> 2) + 1;
    if (mask == 0) return rect;
    const uint32_t masked = 1u << std::min<uint8_t>(mask, 15);
    // A clamped axis stops at the smaller of mask and rectangle, while a wrapping one can reach
    // the full masked size. With mask 6 and a 32-texel rectangle that is 32 clamped and 64
    // unclamped.
    return (cm & 2) ? std::min(masked, rect) : masked;
}

uint32_t sampledBytes(const LoadTile &t, uint32_t width, uint32_t height) {
    return (height - 1) * uint32_t(t.line) * 8 + ((width << std::min<uint8_t>(t.siz, 2)) >> 1);
}

// 0 wrap, 1 mirror, 2 clamp.
uint32_t samplerMode(uint8_t cm, uint8_t mask) {
    if ((cm & 2) || mask == 0) return 2;
    return (cm & 1) ? 1 : 0;
}

// A clamped axis with a mask fits a single address mode when the rectangle spans exactly the
// masked size. A 32-texel rectangle passes with mask 5 but not with mask 4, where the texture
// would repeat once before the clamp takes hold.
bool qualifiesForNativeSampler(uint8_t mask, uint8_t cm, uint16_t ul, uint16_t lr) {
    return mask == 0 || !(cm & 2) || int32_t(lr / 4) - int32_t(ul / 4) + 1 == int32_t(1u << std::min<uint8_t>(mask, 15));
}

} // namespace

uint32_t drawCallTileCount(const DrawCall &c) {
    // With texture LOD enabled the number of levels decides, whatever the combiner reads.
    if (c.otherModeH & (1u << 16)) return c.textureLevels;
    const uint32_t cycleType = (c.otherModeH >> 20) & 3;
    if (cycleType == 2) return 1;
    if (cycleType == 3) return 0;
    const CycleTexels c0 = cycleTexels(combinerCycle(c.colorCombiner[0], c.colorCombiner[1], 0));
    const CycleTexels c1 = cycleTexels(combinerCycle(c.colorCombiner[0], c.colorCombiner[1], 1));
    // One-cycle mode runs on the combiner settings of the second cycle, hence c1 and not c0.
    if (cycleType == 0) return (c1.texel0 || c1.texel1) ? 1 : 0;
    // The texel names swap in the second cycle: texel 0 there is the second tile and texel 1 the
    // first. So c0.texel1 or c1.texel0 means that the second tile is needed, and with it a count
    // of 2.
    if (c0.texel1 || c1.texel0) return 2;
    return (c0.texel0 || c1.texel1) ? 1 : 0;
}

// Answers per texture what drawCallTileCount answers as a count, with the same swap of names in
// the second cycle of two-cycle mode. It does not look at the LOD bit.
void combinerTextureUse(uint32_t w0, uint32_t w1, uint32_t cycleType, bool &texture0, bool &texture1) {
    const CycleTexels c0 = cycleTexels(combinerCycle(w0, w1, 0));
    const CycleTexels c1 = cycleTexels(combinerCycle(w0, w1, 1));
    switch (cycleType) {
    case 0: texture0 = c1.texel0; texture1 = c1.texel1; break;
    case 1: texture0 = c0.texel0 || c1.texel1; texture1 = c0.texel1 || c1.texel0; break;
    case 2: texture0 = true; texture1 = false; break;
    default: texture0 = false; texture1 = false; break;
    }
}

// Triangles already gathered belong to the old state, so they are flushed before any of the new
// state is loaded. True tells the caller that there are changes for loadDrawState to pick up.
bool State::checkDrawState() {
    if (!drawStatus.isChanged()) {
        return false;
    }
    if (drawCall.triangleCount != 0) {
        flush();
    }
    return true;
}

// Copies just the attributes marked as changed; the others keep their value from earlier calls.
// Values with a stack are read from its top, so each stack must hold at least one entry here.
void State::loadDrawState() {
    DrawCall &c = drawCall;
    const RDP &r = *rdp;
    const auto changed = [this](DrawAttribute a) { return drawStatus.isChanged(a); };
    if (changed(DrawAttribute::Combine)) {
        const uint64_t combine = r.combine();
        c.colorCombiner[0] = uint32_t(combine);
        c.colorCombiner[1] = uint32_t(combine >> 32);
    }
    if (changed(DrawAttribute::OtherMode)) {
        c.otherModeL = r.otherMode.L;
        c.otherModeH = r.otherMode.H;
    }
    if (changed(DrawAttribute::GeometryMode)) c.geometryMode = rsp->geometryMode();
    if (changed(DrawAttribute::PrimColor)) {
        c.rdpParams.primColor = r.primColorStack[r.primColorStackSize - 1];
        // The LOD values share the depth counter of the primitive colour stack.
        c.rdpParams.primLOD = r.primLODStack[r.primColorStackSize - 1];
    }
    if (changed(DrawAttribute::PrimDepth)) c.rdpParams.primDepth = r.primDepthStack[r.primDepthStackSize - 1];
    if (changed(DrawAttribute::EnvColor)) c.rdpParams.envColor = r.envColorStack[r.envColorStackSize - 1];
    if (changed(DrawAttribute::FogColor)) c.rdpParams.fogColor = r.fogColorStack[r.fogColorStackSize - 1];
    if (changed(DrawAttribute::FillColor)) c.fillColor = r.fillColorStack[r.fillColorStackSize - 1];
    if (changed(DrawAttribute::BlendColor)) c.rdpParams.blendColor = r.blendColorStack[r.blendColorStackSize - 1];
    if (changed(DrawAttribute::Convert)) std::copy(std::begin(r.convertK), std::end(r.convertK), c.rdpParams.convertK);
    if (changed(DrawAttribute::Key)) {
        c.rdpParams.keyCenter = r.keyCenter;
        c.rdpParams.keyScale = r.keyScale;
    }
    if (changed(DrawAttribute::Scissor)) {
        const int32_t top = r.scissorStackSize - 1;
        c.scissor = r.scissorStack[top];
        c.scissorMode = r.scissorModeStack[top];
        c.scissorLeftOrigin = r.scissorLeftOriginStack[top];
        c.scissorRightOrigin = r.scissorRightOriginStack[top];
    }
    // Must come after the combiner and other mode are copied, since the tile count is worked out
    // from the draw call's own copies of them.
    if (changed(DrawAttribute::Combine) || changed(DrawAttribute::OtherMode) || changed(DrawAttribute::Texture)) {
        loadTiles();
    }
    // The lights are not copied here. The flag makes flush() hand them to the light manager of the
    // projection the call ends up in.
    if (changed(DrawAttribute::Lights)) lightsPending = rsp->lightCount > 0;
    if (changed(DrawAttribute::ObjRenderMode)) c.objRenderMode = rsp->objRenderMode;
    if (changed(DrawAttribute::Extended)) {
        c.vertexTestZ = rsp->vertexTestZMode;
        c.vertexTestZIndex = rsp->vertexTestZIndex;
    }
    if (changed(DrawAttribute::ExtendedFlags)) c.extendedFlags = r.extendedFlags;

    // The call's loads run from the end of the last call's range to the loads recorded so far.
    Workload &w = workload();
    auto &loads = w.range(DrawRange::LoadOperations);
    const uint64_t loadCount = w.drawData.loadOperations.size();
    // Subtracting the count held so far keeps the start fixed when state is loaded twice before a
    // flush. From an end of 5 with 8 loads recorded, the call gets index 5 and count 3; at 10
    // loads it becomes index 8 - 3 = 5 and count 5.
    c.loadIndex = uint32_t(loads.second) - c.loadCount;
    c.loadCount = c.loadCount + uint32_t(loadCount - loads.second);
    loads.second = loadCount;
    drawStatus.clearChanges();
}

void State::loadTiles() {
    DrawCall &c = drawCall;
    c.tileCount = drawCallTileCount(c);
    if (c.tileCount == 0) {
        return;
    }
    DrawData &dd = workload().drawData;
    // Both arrays grow together, so one index addresses the renderer's tile and its description.
    // Entries are appended rather than overwritten, because earlier game calls still refer to
    // theirs.
    c.tileIndex = uint32_t(dd.rdpTiles.size());
    dd.rdpTiles.resize(c.tileIndex + c.tileCount);
    dd.callTiles.resize(c.tileIndex + c.tileCount);
    const uint32_t tlut = c.otherModeH & 0xC000;
    for (uint32_t i = 0; i < c.tileCount; i++) {
        // Tile numbers wrap after the eighth: starting at tile 7, the second one is tile 0.
        const uint32_t index = (c.textureTile + i) & 7;
        const LoadTile &t = rdp->tiles[index];
        DrawCallTile &callTile = dd.callTiles[c.tileIndex + i];
        RDPTile &rdpTile = dd.rdpTiles[c.tileIndex + i];
        callTile = DrawCallTile();
        rdpTile = RDPTile();
        // A tile without a line length stays at its defaults but keeps its slot, so the positions
        // of the following tiles do not shift.
        if (t.line == 0) {
            continue;
        }
        const bool rgba32 = t.siz == 3 && t.fmt == 0;
        callTile.valid = true;
        callTile.tile = t;
        callTile.tlut = tlut;
        callTile.lineWidth = uint32_t(t.line) << (4 - std::min<uint8_t>(t.siz, 3) + (rgba32 ? 1 : 0));
        const uint32_t width = sampledSize(t.masks, t.cms, t.uls, t.lrs);
        const uint32_t height = sampledSize(t.maskt, t.cmt, t.ult, t.lrt);
        callTile.sampleWidth = uint16_t(std::min<uint32_t>(width, 0xFFFF));
        callTile.sampleHeight = uint16_t(std::min<uint32_t>(height, 0xFFFF));
        const uint32_t bytes = sampledBytes(t, width, height);
        // A palette or the second half of RGBA32 texels occupies the upper 2048 bytes, which
        // leaves half of TMEM for the texels addressed here.
        callTile.exceedsTMEM = ((tlut != 0 || rgba32) ? 2048u : 4096u) < bytes;

        rdpTile.fmt = t.fmt;
        rdpTile.siz = t.siz;
        rdpTile.stride = uint32_t(t.line) * 8;
        rdpTile.address = uint32_t(t.tmem) * 8;
        rdpTile.palette = t.palette;
        rdpTile.masks = t.masks != 0 ? 1u << std::min<uint8_t>(t.masks, 15) : 0;
        rdpTile.maskt = t.maskt != 0 ? 1u << std::min<uint8_t>(t.maskt, 15) : 0;
        rdpTile.shifts = ShiftScaleMap[t.shifts & 15];
        rdpTile.shiftt = ShiftScaleMap[t.shiftt & 15];
        rdpTile.uls = float(t.uls);
        rdpTile.ult = float(t.ult);
        rdpTile.lrs = float(t.lrs);
        rdpTile.lrt = float(t.lrt);
        // The clamp bit is ORed in: adding it would carry into the next bit for a clamped axis.
        rdpTile.cms = t.cms | (t.masks == 0 ? 2u : 0u);
        rdpTile.cmt = t.cmt | (t.maskt == 0 ? 2u : 0u);
        // With texturing off the tile shrinks to one corner and is clamped on both axes, so any
        // coordinate ends on the same texel.
        if (c.textureOn == 0) {
            rdpTile.lrs = rdpTile.uls;
            rdpTile.lrt = rdpTile.ult;
            rdpTile.cms |= 2;
            rdpTile.cmt |= 2;
        }

        // Does the tile sample a region of TMEM that a frame buffer was loaded into?
        uint32_t tmemAddress = t.tmem;
        if (rgba32 || tlut != 0) tmemAddress %= 0x100;
        const uint32_t limit = rgba32 ? 0x100 : 0x200;
        uint32_t tmemStart = tmemAddress, tmemEnd = tmemAddress + bytes / 8;
        // A range running over the end wraps around, so the whole area is checked instead. Word
        // 448 with 1024 bytes ends at 448 + 128 = 576, past 512, and becomes 0 to 512.
        if (tmemEnd > limit) {
            tmemStart = 0;
            tmemEnd = limit;
        }
        const FramebufferManager::CheckResult check =
            framebufferManager.checkRegionsTMEM(tmemStart, tmemEnd, callTile.lineWidth, t.siz, t.fmt, t.uls, tlut != 0, t.palette);
        callTile.syncRequired = check.pending;
        // The texture comes from a GPU copy of the framebuffer instead of uploaded TMEM. The id
        // takes the place of the hash, and the rest of the loop body, which sets up a hashed
        // texture, is skipped.
        if (check.tileCopyId != 0 && emulatorConfig->framebuffer.copyWithGPU) {
            callTile.tileCopyUsed = true;
            callTile.tmemHashOrID = check.tileCopyId;
            callTile.tileCopyWidth = uint16_t(std::min<uint32_t>(check.width, 0xFFFF));
            callTile.tileCopyHeight = uint16_t(std::min<uint32_t>(check.height, 0xFFFF));
            callTile.reinterpretTile = check.reinterpret || tlut != 0;
            callTile.reinterpretTlut = uint16_t(tlut);
            callTile.reinterpretSiz = check.siz;
            callTile.reinterpretFmt = check.fmt;
            rdpTile.nativeSampler = 0;
            continue;
        }
        callTile.tmemHashOrID = rdp->tileReplacementHashes[index];
        if (check.pending) {
            workload().currentFramebufferPair().syncRequired = true;
        }
        if (qualifiesForNativeSampler(t.masks, t.cms, t.uls, t.lrs) && qualifiesForNativeSampler(t.maskt, t.cmt, t.ult, t.lrt)) {
            // Packs both address modes into 1 to 9, leaving 0 for tiles that need their addressing
            // done otherwise. Wrap on s and clamp on t give 1 + 0 + 2 = 3; clamp on both gives 9.
            rdpTile.nativeSampler = 1 + 3 * samplerMode(t.cms, t.masks) + samplerMode(t.cmt, t.maskt);
        }
    }
}

// Closes the gathered triangles into one game call of the current pair and readies the draw call
// for the next batch. Without triangles it does nothing, so callers may flush freely.
void State::flush() {
    DrawCall &c = drawCall;
    if (c.triangleCount == 0) {
        return;
    }
    resetCallTexcoordBounds();
    Workload &w = workload();
    FramebufferPair &pair = w.currentFramebufferPair();
    c.cullBothMask = rsp->cullBothMask;
    c.shadingSmoothMask = rsp->shadingSmoothMask;
    c.NoN = rsp->noN ? 1 : 0;
    c.drawStatus = drawStatus;
    c.callIndex = w.gameCallCount++;
    if (pair.projectionCount == 0) {
        // Geometry is always drawn inside a projection; a call without one gets the neutral one.
        pair.changeProjection(0, Projection::Type::Triangle);
    }
    GameCall call;
    call.callDesc = c;
    pair.addGameCall(call);

    if (spriteCommandId != 0) {
        // The first call of a sprite command records where it starts. All three indices are taken
        // after addGameCall, so they point at the call just added.
        if (spriteCallCount == 0) {
            spriteCallPairIndex = int32_t(w.fbPairCount) - 1;
            spriteCallProjectionIndex = int32_t(pair.projectionCount) - 1;
            spriteCallIndex = int32_t(pair.projections[pair.projectionCount - 1].gameCallCount) - 1;
        }
        spriteCallCount++;
    }
    if (lightsPending) {
        const Interpreter *interpreter = ext.interpreter;
        const bool pointLighting = interpreter != nullptr && interpreter->currentGBI != nullptr &&
                                   interpreter->currentGBI->flags.pointLighting && (c.geometryMode & RSP::G_POINT_LIGHTING);
        LightManager &lights = pair.projections[pair.projectionCount - 1].lightManager;
        for (uint32_t i = 0; i < rsp->lightCount; i++) lights.processLight(this, uint8_t(i), pointLighting);
        // The ambient light sits in the slot right after the lightCount others.
        lights.processAmbientLight(this, uint8_t(rsp->lightCount));
    }
    if (c.vertexTestZ == 1) {
        extended.vertexTestZActive = true;
    } else if (c.vertexTestZ == 2) {
        extended.vertexTestZActive = false;
    } else if (extended.vertexTestZActive) {
        // Three indices for each triangle drawn between the start and end markers.
        // Workload::updateOutputBuffers sizes the test index buffer from this sum, so a missed
        // call would leave it too small.
        w.testZIndexCount += 3 * c.triangleCount;
    }
    // Just the values belonging to a single call are cleared; colours, modes and tiles carry over
    // until their attribute changes. Minimum 0xFFFF with maximum 0 is an empty range that the
    // first vertex replaces.
    c.triangleCount = 0;
    c.rectDsdx = 0;
    c.rectDtdy = 0;
    c.loadIndex = 0;
    c.loadCount = 0;
    c.minTransformIndex = 0xFFFF;
    c.maxTransformIndex = 0;
}

void State::resetDrawCall() {
    // Marking every attribute as changed makes the next loadDrawState copy everything, so the
    // cleared values below do not reach a call that loads its state first.
    drawStatus = DrawStatus(AllDrawAttributes);
    resetCallTexcoordBounds();
    DrawCall &c = drawCall;
    c.minTransformIndex = 0xFFFF;
    c.maxTransformIndex = 0;
    c.triangleCount = 0;
    c.rect.reset();
    c.scissor.reset();
    c.rectDsdx = c.rectDtdy = 0;
    c.rectLeftOrigin = c.rectRightOrigin = c.scissorLeftOrigin = c.scissorRightOrigin = 0x800;
    c.colorCombiner[0] = c.colorCombiner[1] = 0;
    c.otherModeL = c.otherModeH = 0;
    c.rdpParams.primColor = float4();
    c.rdpParams.primLOD = float2();
    c.rdpParams.primDepth = float2();
    c.rdpParams.envColor = float4();
    c.rdpParams.fogColor = float4();
    c.rdpParams.blendColor = float4();
    c.fillColor = 0;
    c.tileIndex = c.tileCount = c.loadIndex = c.loadCount = 0;
    c.rectAspect = c.scissorMode = c.textureOn = c.textureTile = c.textureLevels = c.NoN = 0;
    c.geometryMode = c.objRenderMode = c.cullBothMask = c.shadingSmoothMask = 0;
    c.vertexTestZ = 0;
    c.extendedFlags = 0;
    c.drawStatus.reset();
}

} // namespace Prism
