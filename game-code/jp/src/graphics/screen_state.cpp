/*
 * Keeps two pieces of screen state in guest memory, a clip rectangle with its limits and a table
 * of background colours by line, and turns each into display list commands. Two setters clamp the
 * rectangle to limits shifted by the view offset, and func_800AC524 then cuts it to the 320 by 240
 * screen and emits it as a scissor. The colour table is filled in runs of lines, which
 * func_800ABC30 draws as one rectangle for each stretch of equal colour.
 */
#include "game/graphics/screen_state.h"

#include "game/graphics/display_list.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"

using namespace game;

namespace {

uint16_t line_colour(uint8_t* rdram, uint32_t y) { return BgLineColors(rdram, y)[BgLineColor::colour(0)]; }

// All four entries of a line get the same colour, which lets line_colour stand for the whole line
// by reading entry 0 alone.
void set_line(uint8_t* rdram, uint32_t y, uint16_t colour) {
    for (uint32_t i = 0; i < 4; ++i) BgLineColors(rdram, y)[BgLineColor::colour(i)] = colour;
}

// Keeps the rectangle inside its limits, which move with the view offset.
void clamp_to_limits(uint8_t* rdram) {
    // The x limits move with the offset and the y limits against it: with vx = 5 and vy = 5,
    // minimums of 20 and 2 become 25 and -3.
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    if (ClipRect.x0(rdram) < ClipRect.x_min(rdram) + vx) ClipRect.x0(rdram) = ClipRect.x_min(rdram) + vx;
    if (ClipRect.y0(rdram) < ClipRect.y_min(rdram) - vy) ClipRect.y0(rdram) = ClipRect.y_min(rdram) - vy;
    if (ClipRect.x1(rdram) > ClipRect.x_max(rdram) + vx) ClipRect.x1(rdram) = ClipRect.x_max(rdram) + vx;
    if (ClipRect.y1(rdram) > ClipRect.y_max(rdram) - vy) ClipRect.y1(rdram) = ClipRect.y_max(rdram) - vy;
}

// 10.2 fixed point with the fraction of the edge dropped.
uint32_t scissor_edge(float e) { return static_cast<uint32_t>(trunc_w(static_cast<float>(trunc_w(e)) * 4.0f)) & 0xFFFu; }

}  // namespace

extern "C" {

void func_800AC0A4(uint8_t* rdram, recomp_context* ctx) {
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    ClipRect.x0(rdram) = static_cast<float>(static_cast<int32_t>(a0(ctx))) + vx;
    ClipRect.x1(rdram) = static_cast<float>(static_cast<int32_t>(a2(ctx))) + vx;
    ClipRect.y0(rdram) = static_cast<float>(static_cast<int32_t>(a1(ctx))) - vy;
    ClipRect.y1(rdram) = static_cast<float>(static_cast<int32_t>(a3(ctx))) - vy;
    clamp_to_limits(rdram);
}

void func_800ABEDC(uint8_t* rdram, recomp_context* ctx) {
    // The o32 convention passes the first two floats in f12 and f14, the next two as raw bits in
    // a2 and a3.
    const float x0 = f12(ctx), y0 = f14(ctx), x1 = as_float(a2(ctx)), y1 = as_float(a3(ctx));
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    ClipRect.x_min(rdram) = x0;
    ClipRect.y_min(rdram) = y0;
    ClipRect.x_max(rdram) = x1;
    ClipRect.y_max(rdram) = y1;
    ClipRect.x0(rdram) = vx + x0;
    ClipRect.x1(rdram) = x1 + vx;
    ClipRect.y0(rdram) = y0 - vy;
    ClipRect.y1(rdram) = y1 - vy;
    clamp_to_limits(rdram);
}

void func_800AC524(uint8_t* rdram, recomp_context* ctx) {
    if (ClipRect.x0(rdram) < 0.0f) ClipRect.x0(rdram) = 0.0f;
    if (ClipRect.x1(rdram) > 320.0f) ClipRect.x1(rdram) = 320.0f;
    if (ClipRect.y0(rdram) < 0.0f) ClipRect.y0(rdram) = 0.0f;
    if (ClipRect.y1(rdram) > 240.0f) ClipRect.y1(rdram) = 240.0f;
    DisplayList list(rdram, a0(ctx));
    list.add(0xED000000u | scissor_edge(ClipRect.x0(rdram)) << 12 | scissor_edge(ClipRect.y0(rdram)),
             scissor_edge(ClipRect.x1(rdram)) << 12 | scissor_edge(ClipRect.y1(rdram)));
    list.add(0xE7000000u, 0u);
}

void func_800ABAC8(uint8_t* rdram, recomp_context*) {
    for (uint32_t y = 0; y < kScreenLines; ++y) set_line(rdram, y, 0x0001);
}

void func_800ABB58(uint8_t* rdram, recomp_context* ctx) {
    const int32_t first = static_cast<int32_t>(a0(ctx));
    int32_t count = static_cast<int32_t>(a1(ctx));
    const uint16_t colour = static_cast<uint16_t>(a2(ctx));
    // A negative first line is an empty run: nothing is written in front of the table.
    if (first > 240 || count > 240 || first < 0) return;
    if (first + count > 240) count = 240 - first;
    for (int32_t y = first; y < first + count; ++y) set_line(rdram, static_cast<uint32_t>(y), colour);
}

// No clamp here: the left edge 0 lies outside its limit of 20 until a later setter clamps it.
void func_800ABE54(uint8_t* rdram, recomp_context*) {
    ClipRect.x0(rdram) = 0.0f;
    ClipRect.y0(rdram) = 0.0f;
    ClipRect.x1(rdram) = DefaultClipRight(rdram).get();
    ClipRect.y1(rdram) = 239.0f;
    ClipRect.x_min(rdram) = 20.0f;
    ClipRect.y_min(rdram) = 2.0f;
    ClipRect.x_max(rdram) = 300.0f;
    ClipRect.y_max(rdram) = 225.0f;
}

void func_800ABC30(uint8_t* rdram, recomp_context* ctx) {
    DisplayList list(rdram, a0(ctx));
    list.add(0xFF10013Fu, DrawFrameBuffer(rdram) - 0x80000000u);
    list.add(0xBA001402u, 0x00300000u);
    for (uint32_t y = 0; y <= 238;) {
        const uint16_t c = line_colour(rdram, y);
        // The fill register holds two 16-bit pixels, hence the doubled colour.
        list.add(0xF7000000u, static_cast<uint32_t>(c) << 16 | c);
        uint32_t n = 1;
        while (y + n <= 238 && line_colour(rdram, y + n) == c) ++n;
        list.add(0xF6000000u | (1276u << 12) | (((y + n) & 0x3FFu) << 2), (y & 0x3FFu) << 2);
        list.add(0xE7000000u, 0u);
        y += n;
    }
}

}  // extern "C"
