// RDP model: fill and texture rectangles and raw triangles turned into draw calls.
#include <algorithm>
#include <cmath>

#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

namespace {

// Turns fill rectangles, texture rectangles and raw triangle commands into vertices and draw-call
// state queued in the current workload. fillRect and drawTexRect adjust their edges and steps for
// the cycle type and meet in drawRect, while decodeTriangles rebuilds three vertices from edge and
// slope coefficients and hands them to drawTris. Both paths append to the same three parallel
// arrays of positions, texture coordinates and colours, so these must grow by the same number of
// entries. They also widen the framebuffer pair's drawn areas, which later loads are tested
// against.
const float4 QuadPositions[6] = {{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}};

// The console's 32-bit fixed-point step: the sum wraps and the shift is arithmetic.
float texcoordAt(int64_t pixels4, int32_t step, int32_t start) {
    // Works in units where a step of 1024 is one texel per pixel and start is a 10.5 coordinate
    // times 128. Ten pixels at step 1024 from s = 32 give 40 * 1024 + 4096 = 45056, then 352 after
    // the shift, which is texel 11.
    const int32_t sum = int32_t(uint32_t(uint64_t(pixels4 * step + start)));
    return float(sum >> 7) / 32.0f;
}

} // namespace

// Widens the texel bounds of the current call's tiles to take in one sampled point. Bounds only
// grow here, so the caller passes both ends of a span in either order. If either coordinate has no
// 32-bit value, neither axis is touched.
void RDP::updateCallTexcoords(float s, float t) {
    int32_t s0, t0, s1, t1;
    if (!truncateAndCeilToInt32(s, s0, s1) || !truncateAndCeilToInt32(t, t0, t1)) {
        return;
    }
    DrawData &dd = state->workload().drawData;
    const DrawCall &call = state->drawCall;
    // The second limit matters because the call's tile range may reach past the tiles stored so
    // far.
    for (uint32_t i = call.tileIndex; i < call.tileIndex + call.tileCount && i < dd.callTiles.size(); i++) {
        DrawCallTile &tile = dd.callTiles[i];
        tile.minS = std::min(tile.minS, s0);
        tile.minT = std::min(tile.minT, t0);
        tile.maxS = std::max(tile.maxS, s1);
        tile.maxT = std::max(tile.maxT, t1);
    }
}

// Same widening as updateCallTexcoords, for a caller that already has whole-texel bounds.
void RDP::updateCallTexelBounds(int32_t s0, int32_t t0, int32_t s1, int32_t t1) {
    DrawData &dd = state->workload().drawData;
    const DrawCall &call = state->drawCall;
    const uint32_t end = std::min<uint32_t>(call.tileIndex + call.tileCount, uint32_t(dd.callTiles.size()));
    for (uint32_t i = call.tileIndex; i < end; i++) {
        DrawCallTile &tile = dd.callTiles[i];
        tile.minS = std::min(tile.minS, s0);
        tile.minT = std::min(tile.minT, t0);
        tile.maxS = std::max(tile.maxS, s1);
        tile.maxT = std::max(tile.maxT, t1);
    }
}

void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                   bool flip, const ExtendedAlignment &a) {
    // Bit 21 is set for the copy and fill cycle types, which start on whole pixels, so the
    // quarter-pixel fraction of the upper left corner is dropped below.
    const bool copyOrFill = (otherMode.H >> 21) & 1;
    const int32_t w = colorImage.width;
    // Edges are in quarter pixels and are summed in 64 bits, so large offsets cannot overflow
    // before the clamp further down.
    int64_t x0 = int64_t(copyOrFill ? (ulx & ~3) : ulx) + a.leftOffset;
    int64_t y0 = int64_t(copyOrFill ? (uly & ~3) : uly) + a.topOffset;
    int64_t x1 = int64_t(lrx) + a.rightOffset;
    int64_t y1 = int64_t(lry) + a.bottomOffset;
    const FixedRect &sc = scissor();
    // Snaps a right or bottom edge that lies within one pixel (4 units) of the scissor edge onto
    // it: with a scissor at 1280, an edge at 1276 becomes 1280. This compares the edges before the
    // origins move them.
    if (!sc.isNull() && state->enhancementConfig->rect.fixLRWithScissor) {
        if (x0 < sc.lrx && std::abs(int64_t(sc.lrx) - x1) <= 4) x1 = sc.lrx;
        if (std::abs(int64_t(sc.lry) - y1) <= 4 && y0 < sc.lry) y1 = sc.lry;
    }
    // An origin is a fraction of the image width in 1/1024 steps, and values above 2047 mean no
    // origin. For a width of 320, 1024 adds 1280 quarter pixels, the right border, and 512 adds
    // 640, the centre.
    if (a.rightOrigin <= 2047) x1 += (int32_t(a.rightOrigin) * w) >> 8;
    if (a.leftOrigin <= 2047) x0 += (int32_t(a.leftOrigin) * w) >> 8;
    const auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const FixedRect rect(clamp32(x0), clamp32(y0), clamp32(x1), clamp32(y1));
    // An empty rectangle leaves before the pending call is flushed or any vertex is queued.
    if (rect.isEmpty()) {
        return;
    }

    checkFramebufferPair();
    state->flush();
    state->beginRawProjection(Projection::Type::Rectangle);
    // Looked up after the calls above, so that it is whichever pair they leave current.
    FramebufferPair &pair = state->workload().currentFramebufferPair();
    if (!sc.isNull()) {
        pair.scissorRect.merge(sc);
        // Only the part inside the scissor counts as drawn. The depth area grows along with the
        // colour area only if bit 0x20 of otherMode.L is set, and checkImageOverlap reads both
        // areas to decide whether a load needs pixels from this pair.
        const FixedRect r = sc.intersection(rect);
        if (!r.isNull()) {
            pair.drawColorRect.merge(r);
            if (otherMode.L & 0x20) pair.drawDepthRect.merge(r);
        }
    }

    const bool changed = state->checkDrawState();
    DrawCall &call = state->drawCall;
    call.rect = rect;
    call.rectDsdx = dsdx;
    call.rectDtdy = dtdy;
    call.rectLeftOrigin = a.leftOrigin;
    call.rectRightOrigin = a.rightOrigin;
    call.rectAspect = rectAspect;
    call.minTransformIndex = 0;
    call.maxTransformIndex = 0;
    if (changed) {
        state->loadDrawState();
    }

    DrawData &dd = state->workload().drawData;
    for (const float4 &p : QuadPositions) {
        // Each rectangle queues the same unit quad; its real place travels in call.rect and the
        // two origins.
        dd.rectPositions.push_back(p);
        dd.rectColors.push_back(float4(0.0f));
    }
    const int32_t sStep = int32_t(s) * 128, tStep = int32_t(t) * 128;
    const int32_t wPix = rect.width(true, true), hPix = rect.height(true, true);
    // With flip, s advances down the screen and t across it, so the pixel counts that drive them
    // trade places.
    const int32_t across = flip ? hPix : wPix, down = flip ? wPix : hPix;
    const float s0 = float(s) / 32.0f;
    const float s1 = texcoordAt(int64_t(across) * 4, dsdx, sStep);
    // When the top edge has a fraction, t starts one whole row step later. With uly = 2 and dtdy =
    // 1024, 1024 >> 5 is 32, and 32 / 32 moves both t0 and t1 by one texel.
    const float tOffset = (rect.uly & 3) ? float(int16_t(dtdy) >> 5) / 32.0f : 0.0f;
    const float t0 = float(t) / 32.0f + tOffset;
    const float t1 = texcoordAt(int64_t(down) * 4, dtdy, tStep) + tOffset;
    const float2 unflipped[6] = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}, {s1, t0}, {s0, t1}};
    // Vertex order follows QuadPositions: the second corner, at the right of the top edge, takes
    // t1 here instead of s1.
    const float2 flipped[6] = {{s0, t0}, {s0, t1}, {s1, t0}, {s1, t1}, {s0, t1}, {s1, t0}};
    for (const float2 &tc : flip ? flipped : unflipped) dd.rectTexcoords.push_back(tc);
    call.triangleCount += 2;

    // A clipped rectangle samples just the texels of its visible part, so the bounds are worked
    // out from the intersection. If 8 pixels are cut off at the left with s = 0 and dsdx = 1024,
    // dl is 32 and sMin is 8.
    if (!sc.isNull() && !sc.fullyInside(rect)) {
        const FixedRect r = sc.intersection(rect);
        // Fully clipped: the vertices stay queued, but no texel is reported as sampled.
        if (r.isNull()) {
            return;
        }
        const int64_t dl = int64_t(r.left(true) - rect.left(true)) * 4, dt = int64_t(r.top(true) - rect.top(true)) * 4;
        const int64_t dr = int64_t(r.right(true) - rect.left(true)) * 4, db = int64_t(r.bottom(true) - rect.top(true)) * 4;
        const float sMin = texcoordAt(flip ? dt : dl, dsdx, sStep);
        const float tMin = texcoordAt(flip ? dl : dt, dtdy, tStep) + tOffset;
        const float sMax = texcoordAt(flip ? db : dr, dsdx, sStep);
        const float tMax = texcoordAt(flip ? dr : db, dtdy, tStep) + tOffset;
        // Each end updates minimum and maximum alike, so a negative step, where sMax is below
        // sMin, still gives correct bounds.
        updateCallTexcoords(sMin, tMin);
        updateCallTexcoords(sMax, tMax);
    } else {
        updateCallTexcoords(s0, t0);
        updateCallTexcoords(s1, t1);
    }
}

void RDP::drawTexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                      int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment &alignment) {
    DrawCall &call = state->drawCall;
    // The texture attribute is marked as changed only on a real difference, so a run of rectangles
    // from one tile does not raise it again.
    if (!call.textureOn || call.textureTile != tile || call.textureLevels != 1) {
        call.textureOn = true;
        call.textureTile = tile;
        call.textureLevels = 1;
        state->updateDrawStatusAttribute(DrawAttribute::Texture);
    }
    // Copy mode includes the last pixel, hence the edges filled up to its last quarter, and its
    // dsdx covers four pixels per step: 4096 becomes 1024, one texel per pixel.
    if (((otherMode.H >> 20) & 3) == 2) {
        lrx |= 3;
        lry |= 3;
        dsdx = int16_t(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, alignment);
}

// Draws with zero coordinates and steps and leaves the call's texture settings as they are. Equal
// edges pass the first test: in fill mode ulx = lrx = 36 becomes 36 to 39, one pixel wide.
void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment &alignment) {
    if (lrx < ulx || lry < uly) {
        return;
    }
    if ((otherMode.H >> 21) & 1) {
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, alignment);
}

void RDP::drawTris(uint32_t triangleCount, const float4 *positions, const float2 *texcoords, const float4 *colors,
                   uint8_t tile, uint8_t levels) {
    DrawCall &call = state->drawCall;
    // The level field counts from zero, so level 0 is stored as one level, matching what
    // drawTexRect sets.
    if (!call.textureOn || call.textureTile != tile || call.textureLevels != uint8_t(levels + 1)) {
        call.textureOn = true;
        call.textureTile = tile;
        call.textureLevels = uint8_t(levels + 1);
        state->updateDrawStatusAttribute(DrawAttribute::Texture);
    }
    checkFramebufferPair();
    FramebufferPair &pair = state->workload().currentFramebufferPair();
    // Flushes only when the projection has to change, so consecutive raw triangles can gather in
    // one call.
    if (!pair.inProjection(0, Projection::Type::Triangle)) {
        state->flush();
        pair.changeProjection(0, Projection::Type::Triangle);
    }
    const bool changed = state->checkDrawState();
    call.minTransformIndex = 0;
    call.maxTransformIndex = 0;
    if (changed) {
        state->loadDrawState();
    }
    DrawData &dd = state->workload().drawData;
    // The three input arrays must each hold n entries, three per triangle in the same vertex
    // order.
    const uint32_t n = 3 * triangleCount;
    dd.rectPositions.insert(dd.rectPositions.end(), positions, positions + n);
    dd.rectTexcoords.insert(dd.rectTexcoords.end(), texcoords, texcoords + n);
    dd.rectColors.insert(dd.rectColors.end(), colors, colors + n);
    call.triangleCount += triangleCount;

    const FixedRect &sc = scissor();
    // Without a scissor the triangles are still queued; just the drawn areas stay as they were.
    if (sc.isNull()) {
        return;
    }
    pair.scissorRect.merge(sc);
    FixedRect box;
    for (uint32_t i = 0; i < n; i++) {
        int32_t x0, y0, x1, y1;
        // The minimum is cut to a quarter pixel and the maximum raised to a whole pixel: x = 10.3
        // gives 41 and 44. A position that does not fit in 32 bits ends the tracking, though its
        // triangle is already queued.
        if (!truncateToInt32(positions[i].x * 4.0f, x0) || !truncateToInt32(positions[i].y * 4.0f, y0) ||
            !truncateToInt32(std::ceil(positions[i].x) * 4.0f, x1) ||
            !truncateToInt32(std::ceil(positions[i].y) * 4.0f, y1)) {
            return;
        }
        box.merge(FixedRect(x0, y0, x1, y1));
    }
    const FixedRect r = sc.intersection(box);
    if (!r.isNull()) {
        pair.drawColorRect.merge(r);
        if (otherMode.L & 0x20) pair.drawDepthRect.merge(r);
    }
}

namespace {

// Views the command as a flat array of 32-bit words, two per entry: word 5 is command[2].w1.
uint32_t wordAt(const DisplayList *command, uint32_t k) { return (k & 1) ? command[k >> 1].w1 : command[k >> 1].w0; }

// A s15.16 value whose integer half is in one word and fraction half in another, `high`
// selecting the upper or lower halfword of each.
float fixedPair(const DisplayList *c, uint32_t intWord, uint32_t fracWord, bool high) {
    const uint32_t i = wordAt(c, intWord), f = wordAt(c, fracWord);
    const uint32_t ih = high ? (i >> 16) : (i & 0xFFFF), fh = high ? (f >> 16) : (f & 0xFFFF);
    // The halves are joined before the signed conversion, so the sign comes from the integer half:
    // 0xFFFF with 0x8000 gives -0.5.
    return float(int32_t((ih << 16) | fh)) / 65536.0f;
}

} // namespace

// Finds where a raw triangle ends and notes its start in triPointers, which is emptied first.
// Returning the command pointer unchanged means either that it is no triangle, or, with incomplete
// set, that too few entries are present.
DisplayList *GBI_RDP::getTrianglePointers(State *state, DisplayList *command, uint32_t wordsAvailable, bool &incomplete) {
    incomplete = false;
    state->rdp->triPointers.clear();
    const uint32_t op = (command->w0 >> 24) & 0x3F;
    if (op < 0x08 || op > 0x0F) {
        return command;
    }
    // Counted in 64-bit entries: 4 for the edges, 8 for shade, 8 for texture and 2 for depth.
    // Opcode 0x0F has all of them and takes 22.
    const uint32_t length = 4 + ((op & 1) ? 2 : 0) + ((op & 2) ? 8 : 0) + ((op & 4) ? 8 : 0);
    if (length > wordsAvailable) {
        incomplete = true;
        return command;
    }
    state->rdp->triPointers.push_back(command);
    return command + length;
}

DisplayList *GBI_RDP::decodeTriangles(State *state, DisplayList *command, uint32_t wordsAvailable) {
    bool incomplete = false;
    DisplayList *next = getTrianglePointers(state, command, wordsAvailable, incomplete);
    // Nothing complete to draw: the raw reader only hands over whole commands, so this is a
    // malformed call and draws nothing.
    if (state->rdp->triPointers.empty()) {
        return next;
    }
    const DisplayList *c = state->rdp->triPointers[0];
    const uint32_t op = (c->w0 >> 24) & 0x3F;
    const bool shade = op & 4, textured = op & 2, depth = op & 1;
    const uint32_t w0 = wordAt(c, 0), w1 = wordAt(c, 1);
    // The y values carry two fraction bits. yh and yl are the top and bottom of the major edge,
    // and ym is the height of the middle vertex.
    const float yl = float(int16_t(w0 & 0xFFFF)) / 4.0f;
    const float ym = float(int16_t(w1 >> 16)) / 4.0f;
    const float yh = float(int16_t(w1 & 0xFFFF)) / 4.0f;
    const float xl = float(int32_t(wordAt(c, 2))) / 65536.0f;
    const float xh = float(int32_t(wordAt(c, 4))) / 65536.0f;
    const float dxhdy = float(int32_t(wordAt(c, 5))) / 65536.0f;
    // xh and the attribute start values belong to the top of the scanline holding yh, so edge
    // positions and rows are measured from there. For yh = 10.5, the first vertex lies half a row
    // down the edge.
    const float f = std::floor(yh);
    const auto xH = [&](float y) { return xh + dxhdy * (y - f); };
    // Signed distance from the major edge to the middle vertex on its row, so triangles facing
    // left or right need no separate case.
    const float dx = xl - xH(ym);
    const float rows[3] = {yh - f, yl - f, ym - f};
    const float xs[3] = {xH(yh), xH(yl), xl};
    const float ys[3] = {yh, yl, ym};
    // Attribute at each vertex: start + DaDe * row (+ DaDx * dx for the middle vertex).
    const auto evaluate = [&](float start, float dadx, float dade, int v) {
        return start + dade * rows[v] + (v == 2 ? dadx * dx : 0.0f);
    };

    float4 positions[3];
    float2 texcoords[3];
    float4 colors[3];
    // Coefficient blocks start after the 8 edge words and each optional one moves this on by 16.
    // Depth therefore starts at word 40 with shade and texture, at 24 with one of them and at 8
    // with neither.
    uint32_t block = 8;
    for (int v = 0; v < 3; v++) colors[v] = float4(0.0f);
    if (shade) {
        for (int ch = 0; ch < 4; ch++) {
            // Two channels share each word, the first in the upper half. Integer halves of start
            // and x slope come first, their fractions 4 words later; the edge slope is at 8 and
            // its fraction at 12.
            const uint32_t wi = block + (ch >> 1);
            const bool high = (ch & 1) == 0;
            const float start = fixedPair(c, wi, wi + 4, high);
            const float dadx = fixedPair(c, wi + 2, wi + 6, high);
            const float dade = fixedPair(c, wi + 8, wi + 12, high);
            for (int v = 0; v < 3; v++) colors[v][ch] = evaluate(start, dadx, dade, v) / 255.0f;
        }
        block += 16;
    }
    float ws[3] = {1.0f, 1.0f, 1.0f};
    for (int v = 0; v < 3; v++) texcoords[v] = {0.0f, 0.0f};
    if (textured) {
        float attr[3][3]; // s, t, w per vertex
        for (int a = 0; a < 3; a++) {
            const uint32_t wi = block + (a >> 1);
            const bool high = (a & 1) == 0;
            const float start = fixedPair(c, wi, wi + 4, high);
            const float dadx = fixedPair(c, wi + 2, wi + 6, high);
            const float dade = fixedPair(c, wi + 8, wi + 12, high);
            for (int v = 0; v < 3; v++) attr[v][a] = evaluate(start, dadx, dade, v);
        }
        const bool perspective = (state->rdp->otherMode.H >> 19) & 1;
        for (int v = 0; v < 3; v++) {
            if (perspective) {
                ws[v] = 65536000.0f / attr[v][2];
                texcoords[v] = {attr[v][0] / attr[v][2] * 1024.0f, attr[v][1] / attr[v][2] * 1024.0f};
            } else {
                // Equals the perspective form with w fixed at 16384: s = 160 becomes 10 in either
                // branch. Here ws keeps its 1.0.
                texcoords[v] = {attr[v][0] * 1024.0f / 16384.0f, attr[v][1] * 1024.0f / 16384.0f};
            }
        }
        block += 16;
    }
    float zs[3] = {0.0f, 0.0f, 0.0f};
    if (depth) {
        const float z = float(int32_t(wordAt(c, block)));
        const float dzdx = float(int32_t(wordAt(c, block + 1)));
        const float dzde = float(int32_t(wordAt(c, block + 2)));
        // Depth is a whole 32-bit word, not a split pair, and is scaled so that 0x40000000 becomes
        // 0.5.
        for (int v = 0; v < 3; v++) zs[v] = evaluate(z, dzdx, dzde, v) / 2147483648.0f;
    }
    for (int v = 0; v < 3; v++) positions[v] = {xs[v], ys[v], zs[v], ws[v]};
    const uint8_t tile = uint8_t((w0 >> 16) & 7), level = uint8_t((w0 >> 19) & 7);
    state->rdp->drawTris(1, positions, texcoords, colors, tile, level);
    return next;
}

} // namespace Prism
