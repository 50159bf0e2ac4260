// RDP model: construction, images, tiles, colours, modes, scissor and the push/pop stacks.
#include "prism/interpreter/rdp.h"

#include <algorithm>
#include <cstring>

namespace Prism {

namespace {

// Red is in the top byte and alpha in the lowest. 0xFF8000FF becomes about (1.0, 0.502, 0.0, 1.0).
float4 colorFromRGBA(uint32_t c) {
    return {float(c >> 24) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
            float(c & 0xFF) / 255.0f};
}

} // namespace

RDP::RDP(State *state) : state(state) {
    std::memset(tmem, 0, sizeof(tmem));
    std::memset(tileReplacementHashes, 0, sizeof(tileReplacementHashes));
    std::memset(scissorLeftOriginStack, 0, sizeof(scissorLeftOriginStack));
    std::memset(scissorRightOriginStack, 0, sizeof(scissorRightOriginStack));
    std::memset(combineStack, 0, sizeof(combineStack));
    std::memset(fillColorStack, 0, sizeof(fillColorStack));
    std::memset(scissorModeStack, 0, sizeof(scissorModeStack));
    std::memset(convertK, 0, sizeof(convertK));
    std::memset(partialCommand, 0, sizeof(partialCommand));
    // Builds the command length table in 64-bit words. Opcodes without a special case take one
    // word, and the two texture rectangles take two.
    for (uint32_t op = 0; op < 256; op++) {
        uint8_t words = 1;
        if (op == 0x24 || op == 0x25) {
            words = 2;
        } else if (op >= 0x08 && op <= 0x0F) {
            // Triangles start at 4 words. Bit 0 adds 2 for depth, bit 1 adds 8 for texture and bit
            // 2 adds 8 for shading, so 0x08 takes 4 words, 0x0C takes 12 and 0x0F takes 22.
            words = uint8_t(4 + ((op & 1) ? 2 : 0) + ((op & 2) ? 8 : 0) + ((op & 4) ? 8 : 0));
        }
        commandWordLengths[op] = words;
    }
    triPointers.reserve(1);
}

// Puts the bottom entry of the stacks back to its default and shrinks them to that one entry.
// Older entries above it need no clearing, because a push overwrites them before they are read.
// Texture memory, tiles and the image addresses are left alone.
void RDP::reset() {
    otherMode = {};
    combineStack[0] = 0;
    envColorStack[0] = float4();
    primColorStack[0] = float4();
    primLODStack[0] = float2();
    primDepthStack[0] = float2();
    fogColorStack[0] = float4();
    blendColorStack[0] = float4();
    keyCenter = float3();
    keyScale = float3();
    fillColorStack[0] = 0;
    std::memset(convertK, 0, sizeof(convertK));
    combineStackSize = envColorStackSize = primColorStackSize = primDepthStackSize = blendColorStackSize =
        fogColorStackSize = fillColorStackSize = scissorStackSize = 1;
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModeStack[0] = 0;
    // An origin of 2048 or more means that no origin is applied, as movedFromOrigin and setScissor
    // test it.
    scissorLeftOriginStack[0] = 2048;
    scissorRightOriginStack[0] = 2048;
    partialCommandBytes = 0;
    partialCommandRemaining = 0;
    extendedFlags = 0;
    rectAspect = 0;
    rectAlign = ExtendedAlignment();
    scissorAlign = ExtendedAlignment();
}

// Undoes the extended settings but keeps the scissor rectangle and the stack depth. The scissor
// origins are reset in the bottom entry only.
void RDP::clearExtended() {
    scissorLeftOriginStack[0] = 2048;
    scissorRightOriginStack[0] = 2048;
    extendedFlags = 0;
    rectAlign = ExtendedAlignment();
    scissorAlign = ExtendedAlignment();
    rectAspect = 0;
}

// With extended memory on, the top bit selects the larger range and is removed: 0x81000000 becomes
// 0x01000000. Otherwise the low 24 bits are kept and the same address becomes 0.
uint32_t RDP::maskAddress(uint32_t address) const {
    if (state->extended.extendedRDRAM && (address & 0x80000000u)) {
        return address - 0x80000000u;
    }
    return address & 0xFFFFFF;
}

// Shifts value by the colour image's width times origin / 256. With a width of 320, an origin of
// 512 adds 640. The result depends on the colour image set at the time of the call.
int32_t RDP::movedFromOrigin(int32_t value, uint16_t origin) const {
    if (origin >= 2048) {
        return value;
    }
    return value + ((int32_t(colorImage.width) * int32_t(origin)) >> 8);
}

// Raises the change flag only for a real difference, so a repeated command does not split the
// frame buffer pair. The address is masked before the comparison, so two spellings of one location
// count as equal. checkFramebufferPair acts on the flag later.
void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    address = maskAddress(address);
    if (fmt != colorImage.fmt || siz != colorImage.siz || width != colorImage.width || address != colorImage.address) {
        colorImage = {address, fmt, siz, width};
        colorImageChanged = true;
    }
}

void RDP::setDepthImage(uint32_t address) {
    address = maskAddress(address);
    if (address != depthImageAddress) {
        depthImageAddress = address;
        depthImageChanged = true;
    }
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    texture = {maskAddress(address), fmt, siz, width};
    state->updateDrawStatusAttribute(DrawAttribute::Texture);
}

// An unchanged value returns early, which avoids marking the draw state as changed for nothing.
void RDP::setCombine(uint64_t value) {
    if (combineStack[combineStackSize - 1] == value) {
        return;
    }
    combineStack[combineStackSize - 1] = value;
    state->updateDrawStatusAttribute(DrawAttribute::Combine);
}

// The index wraps to the eight descriptors. The tile's size coordinates are not touched here; they
// belong to setTileSize.
void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemAddress, uint8_t palette,
                  uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts) {
    LoadTile &t = tiles[tile & 7];
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmemAddress;
    t.palette = palette;
    t.cmt = cmt;
    t.cms = cms;
    t.maskt = maskt;
    t.masks = masks;
    t.shiftt = shiftt;
    t.shifts = shifts;
    state->updateDrawStatusAttribute(DrawAttribute::Texture);
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadTile &t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    state->updateDrawStatusAttribute(DrawAttribute::Texture);
}

// A hash of 0 stands for no replacement, which is how clearTileReplacementHash uses it.
void RDP::setTileReplacementHash(uint8_t tile, uint64_t hash) {
    tileReplacementHashes[tile & 7] = hash;
    state->updateDrawStatusAttribute(DrawAttribute::Texture);
}

void RDP::clearTileReplacementHash(uint8_t tile) { setTileReplacementHash(tile, 0); }

void RDP::setEnvColor(uint32_t color) {
    envColorStack[envColorStackSize - 1] = colorFromRGBA(color);
    state->updateDrawStatusAttribute(DrawAttribute::EnvColor);
}

// The LOD values have no stack size of their own and are indexed by the colour's, so the two
// stacks must move together. A lodFrac of 128 gives 0.5, and 255 gives about 0.996, not 1.
void RDP::setPrimColor(uint8_t lodFrac, uint8_t minLevel, uint32_t color) {
    primLODStack[primColorStackSize - 1] = {float(lodFrac) / 256.0f, float(minLevel) / 32.0f};
    primColorStack[primColorStackSize - 1] = colorFromRGBA(color);
    state->updateDrawStatusAttribute(DrawAttribute::PrimColor);
}

void RDP::setBlendColor(uint32_t color) {
    blendColorStack[blendColorStackSize - 1] = colorFromRGBA(color);
    state->updateDrawStatusAttribute(DrawAttribute::BlendColor);
}

void RDP::setFogColor(uint32_t color) {
    fogColorStack[fogColorStackSize - 1] = colorFromRGBA(color);
    state->updateDrawStatusAttribute(DrawAttribute::FogColor);
}

// Kept as the raw 32 bits, unlike the other colours, which are converted to floats.
void RDP::setFillColor(uint32_t color) {
    fillColorStack[fillColorStackSize - 1] = color;
    state->updateDrawStatusAttribute(DrawAttribute::FillColor);
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    if (otherMode.H == high && otherMode.L == low) {
        return;
    }
    // The low word comes first in this initialiser, the reverse of the parameter order.
    otherMode = {low, high};
    state->updateDrawStatusAttribute(DrawAttribute::OtherMode);
}

// Bit 15 of z is dropped, so 0x7FFF maps to 1.0 and 0x8000 to 0. dz uses its full 16 bits.
void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    primDepthStack[primDepthStackSize - 1] = {float(z & 0x7FFF) * (1.0f / 32767.0f), float(dz) * (1.0f / 65535.0f)};
    state->updateDrawStatusAttribute(DrawAttribute::PrimDepth);
}

void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    setScissor(mode, ulx, uly, lrx, lry, scissorAlign);
}

// Moves the rectangle by offset and origin, clamps it to the alignment's bounds and replaces the
// top scissor entry. The sums are 64-bit, so adding an offset to an extreme coordinate does not
// overflow before the clamp. If the bounds cross, the right or bottom one wins, since it is
// applied last.
void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment &a) {
    const int32_t w = colorImage.width;
    const auto clampX = [&](int64_t v) { return int32_t(std::min<int64_t>(a.rightBound, std::max<int64_t>(a.leftBound, v))); };
    const auto clampY = [&](int64_t v) { return int32_t(std::min<int64_t>(a.bottomBound, std::max<int64_t>(a.topBound, v))); };
    int64_t x0 = int64_t(ulx) + a.leftOffset;
    // The origin counts in 1/256 of the colour image's width: a width of 320 and an origin of 256
    // move the edge by 320.
    if (a.leftOrigin < 2048) x0 += (w * int32_t(a.leftOrigin)) >> 8;
    int64_t x1 = int64_t(lrx) + a.rightOffset;
    if (a.rightOrigin < 2048) x1 += (w * int32_t(a.rightOrigin)) >> 8;
    const int t = scissorStackSize - 1;
    scissorStack[t] = FixedRect(clampX(x0), clampY(int64_t(uly) + a.topOffset), clampX(x1),
                                clampY(int64_t(lry) + a.bottomOffset));
    scissorModeStack[t] = mode;
    scissorLeftOriginStack[t] = a.leftOrigin;
    scissorRightOriginStack[t] = a.rightOrigin;
    state->updateDrawStatusAttribute(DrawAttribute::Scissor);
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    const int32_t k[6] = {k0, k1, k2, k3, k4, k5};
    std::memcpy(convertK, k, sizeof(k));
    state->updateDrawStatusAttribute(DrawAttribute::Convert);
}

// The third argument is accepted but not used. Red fills the x component, while setKeyGB fills y
// and z.
void RDP::setKeyR(uint32_t centerR, uint32_t scaleR, uint32_t) {
    keyCenter.x = float(centerR) / 255.0f;
    keyScale.x = float(scaleR) / 255.0f;
    state->updateDrawStatusAttribute(DrawAttribute::Key);
}

void RDP::setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t, uint32_t centerB, uint32_t scaleB, uint32_t) {
    keyCenter.y = float(centerG) / 255.0f;
    keyScale.y = float(scaleG) / 255.0f;
    keyCenter.z = float(centerB) / 255.0f;
    keyScale.z = float(scaleB) / 255.0f;
    state->updateDrawStatusAttribute(DrawAttribute::Key);
}

// extendedFlags is shared by three setters: bit 0 is set here, bits 1 and 2 by forceTrueBilerp and
// bit 3 by forceScaleLOD. Each one clears its own bits first and keeps the others.
void RDP::forceUpscale2D(bool force) {
    extendedFlags = (extendedFlags & ~1u) | (force ? 1u : 0u);
    state->updateDrawStatusAttribute(DrawAttribute::ExtendedFlags);
}

// Two bits of mode are kept and stored one place up: mode 2 is stored as 4.
void RDP::forceTrueBilerp(uint8_t mode) {
    extendedFlags = (extendedFlags & ~6u) | (uint32_t(mode & 3) << 1);
    state->updateDrawStatusAttribute(DrawAttribute::ExtendedFlags);
}

void RDP::forceScaleLOD(bool force) {
    extendedFlags = (extendedFlags & ~8u) | (force ? 8u : 0u);
    state->updateDrawStatusAttribute(DrawAttribute::ExtendedFlags);
}

namespace {

// Copies the top entry, so the current value stays the same after a push. It reads stack[size - 1]
// and so needs a size of at least 1. When StackSize entries are in use, the push is ignored.
template <typename T> void pushStack(T *stack, int32_t &size) {
    if (size <= int32_t(RDP::StackSize - 1)) {
        stack[size] = stack[size - 1];
        size++;
    }
}

// Keeps the last entry, so indexing with size - 1 stays valid in the setters. False tells the
// caller that nothing changed and no attribute has to be marked.
bool popStack(int32_t &size) {
    if (size > 1) {
        size--;
        return true;
    }
    return false;
}

} // namespace

// A push leaves the top value as it was, so unlike the pop it marks no attribute as changed.
void RDP::pushCombine() { pushStack(combineStack, combineStackSize); }
void RDP::popCombine() {
    if (popStack(combineStackSize)) state->updateDrawStatusAttribute(DrawAttribute::Combine);
}
void RDP::pushEnvColor() { pushStack(envColorStack, envColorStackSize); }
void RDP::popEnvColor() {
    if (popStack(envColorStackSize)) state->updateDrawStatusAttribute(DrawAttribute::EnvColor);
}
// The LOD stack is pushed through a copy of the size, because both stacks share one counter.
// Passing the real one twice would advance it by two and leave the colour in the wrong slot.
void RDP::pushPrimColor() {
    int32_t size = primColorStackSize;
    pushStack(primLODStack, size);
    pushStack(primColorStack, primColorStackSize);
}
void RDP::popPrimColor() {
    if (popStack(primColorStackSize)) state->updateDrawStatusAttribute(DrawAttribute::PrimColor);
}
void RDP::pushBlendColor() { pushStack(blendColorStack, blendColorStackSize); }
void RDP::popBlendColor() {
    if (popStack(blendColorStackSize)) state->updateDrawStatusAttribute(DrawAttribute::BlendColor);
}
void RDP::pushFogColor() { pushStack(fogColorStack, fogColorStackSize); }
void RDP::popFogColor() {
    if (popStack(fogColorStackSize)) state->updateDrawStatusAttribute(DrawAttribute::FogColor);
}
void RDP::pushFillColor() { pushStack(fillColorStack, fillColorStackSize); }
void RDP::popFillColor() {
    if (popStack(fillColorStackSize)) state->updateDrawStatusAttribute(DrawAttribute::FillColor);
}
// Four arrays share one counter. The copy is refreshed before each push because pushStack has just
// raised it, and the real counter moves once, with the last array.
void RDP::pushScissor() {
    int32_t size = scissorStackSize;
    pushStack(scissorModeStack, size);
    size = scissorStackSize;
    pushStack(scissorLeftOriginStack, size);
    size = scissorStackSize;
    pushStack(scissorRightOriginStack, size);
    pushStack(scissorStack, scissorStackSize);
}
void RDP::popScissor() {
    if (popStack(scissorStackSize)) state->updateDrawStatusAttribute(DrawAttribute::Scissor);
}

// Starts a new frame buffer pair if an image has changed since the last call. Several changes
// between two calls lead to a single new pair built from the latest values.
void RDP::checkFramebufferPair() {
    if (!colorImageChanged && !depthImageChanged) {
        return;
    }
    // Pending work belongs to the old images, so it is flushed and the old pair submitted before
    // the new pair is added.
    state->flush();
    // If both images changed, the colour image is given as the reason.
    state->submitFramebufferPair(colorImageChanged ? FramebufferPair::FlushReason::ColorImageChanged
                                                   : FramebufferPair::FlushReason::DepthImageChanged);
    state->workload().addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                         depthImageAddress);
    // Cleared so that the next call returns at once unless an image is set to something different.
    colorImageChanged = false;
    depthImageChanged = false;
    state->updateDrawStatusAttribute(DrawAttribute::FramebufferPair);
}

} // namespace Prism
