/*
 * Sets up the camera records, turns a chosen one into viewport and scissor commands, and projects
 * an object's position onto the screen. func_800ACE50 gives the records their defaults, which the
 * later calls read and update. When a camera is drawn, func_800AD1E4 has func_800AC254 limit the
 * requested scissor, then emits the stored result. Viewports and matrices are kept twice, one for
 * each frame buffer, so a frame being built does not overwrite the data of the one before.
 */
#include "game/graphics/cameras.h"

#include "game/graphics/display_list.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/graphics/screen_state.h"

using namespace game;

namespace {

using Camera = View<CameraRecord>;

// Scale in the first four values, translation in the last four. x and y are in quarter pixels, so
// 640 is 160 pixels, half of a 320-pixel screen.
constexpr int16_t kViewportDefault[8] = {640, 480, 511, 0, 640, 480, 511, 0};

void write_viewport(uint8_t* rdram, GuestAddr at) {
    for (uint32_t i = 0; i < 8; ++i) store<int16_t>(rdram, at + 2 * i, kViewportDefault[i]);
}

// Camera indices are 0-7; anything else (negative ones included) names no camera.
bool valid_camera(uint32_t index) { return index < kCameraCount; }

// Truncates before doubling, so 100.9 gives 200 and not 201.
int16_t doubled(float v) { return static_cast<int16_t>(wrap_mul(2, trunc_w(v))); }

}  // namespace

extern "C" {

void func_800ACE50(uint8_t* rdram, recomp_context* ctx) {
    if (CameraSetupWord(rdram) == 0) FirstCameraPass(rdram) = 0;
    for (uint32_t i = 0; i < kCameraCount; ++i) {
        const Camera c = Cameras(rdram, i);
        write_viewport(rdram, c.addr() + CameraRecord::viewport(0));
        write_viewport(rdram, c.addr() + CameraRecord::viewport(1));
        c[CameraRecord::vp_center_x] = 320.0f;
        c[CameraRecord::vp_center_y] = 240.0f;
        c[CameraRecord::vp_width] = 320.0f;
        c[CameraRecord::vp_height] = 240.0f;
        c[CameraRecord::screen_w] = 320.0f;
        c[CameraRecord::screen_h] = 240.0f;
        // Camera 3 gets the value 8, the same mapping that func_800AD774 computes.
        c[CameraRecord::camera_bit] = 1u << i;
        c[CameraRecord::flags_forced] = 0u;
        c[CameraRecord::flags_allowed] = 0xFFFFFFFFu;
        c[CameraRecord::alphaFactor] = 255.0f;
        c[CameraRecord::alphaStep] = 255.0f;
        {
            MatrixScope scope(rdram, ctx, MatrixScope::Start::Identity);
            call(func_800C1B64, rdram, ctx, {0u});
            call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {c.addr() + CameraRecord::mtx(0)});
            call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {c.addr() + CameraRecord::mtx(1)});
            call(MtxUtil_CopyCurrent, rdram, ctx, {c.addr_of(CameraRecord::view)});
        }
        c[CameraRecord::word_e0] = 0;
        // The order is left, top, right, bottom. The float copy is the request and the integer
        // copy is the limited result, which func_800AD1E4 works out again from the request.
        const float scissor[4] = {20.0f, 2.0f, 300.0f, 225.0f};
        for (uint32_t k = 0; k < 4; ++k) {
            c[CameraRecord::scissor(k)] = static_cast<int32_t>(scissor[k]);
            c[CameraRecord::scissor_req(k)] = scissor[k];
        }
    }
    write_viewport(rdram, FullScreenViewport);
    call(func_80099E2C, rdram, ctx, {kCameraObjectA});
    call(func_80099E2C, rdram, ctx, {kCameraObjectB});
}

void func_800AD1E4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor_word = a0(ctx);
    const uint32_t index = a1(ctx);
    if (!valid_camera(index)) return set_v0(ctx, -1);
    const Camera c = Cameras(rdram, index);
    // Writes the current buffer's viewport only. The depth values at bytes 4 and 12 are not
    // touched and keep their defaults.
    const GuestAddr vp = c.addr() + CameraRecord::viewport(buffer_slot(rdram));
    store<int16_t>(rdram, vp + 0, doubled(c[CameraRecord::vp_width]));
    store<int16_t>(rdram, vp + 2, doubled(c[CameraRecord::vp_height]));
    store<int16_t>(rdram, vp + 8, doubled(c[CameraRecord::vp_center_x]));
    store<int16_t>(rdram, vp + 10, doubled(c[CameraRecord::vp_center_y]));
    call(MtxUtil_MtxFToMtx, rdram, ctx, {c.addr_of(CameraRecord::view), frame_matrix(rdram, c.addr())});
    auto requested = [&](uint32_t k) { return trunc_w(c[CameraRecord::scissor_req(k)].get()); };
    // The four output addresses fill the argument registers, so the four requested edges go on the
    // stack, where func_800AC254 picks them up.
    call(func_800AC254, rdram, ctx,
         {c.addr_of(CameraRecord::scissor(0)), c.addr_of(CameraRecord::scissor(1)), c.addr_of(CameraRecord::scissor(2)),
          c.addr_of(CameraRecord::scissor(3)), requested(0), requested(1), requested(2), requested(3)});
    // Scissor edges are 12-bit fields with two fraction bits: 300 becomes 1200, or 0x4B0.
    auto edge = [&](uint32_t k) {
        return static_cast<uint32_t>(trunc_w(static_cast<float>(c[CameraRecord::scissor(k)].get()) * 4.0f)) & 0xFFFu;
    };
    DisplayList list(rdram, cursor_word);
    // In order: load the viewport, set the scissor, then a pipe sync.
    list.add(0x03800010u, vp);
    list.add(0xED000000u | edge(0) << 12 | edge(1), edge(2) << 12 | edge(3));
    list.add(0xE7000000u, 0u);
    set_v0(ctx, 0);
}

// Unlike func_800AD680, this runs func_800C1B64 on the matrix before storing it as the camera's
// view.
void func_800AD5EC(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    if (!valid_camera(index)) return set_v0(ctx, -1);
    MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
    call(func_800C1B64, rdram, ctx, {0u});
    call(MtxUtil_CopyCurrent, rdram, ctx, {Cameras(rdram, index).addr_of(CameraRecord::view)});
    set_v0(ctx, 0);
}

// Shifts the requested rectangle by the view offset, then limits it to ClipRect and last to the
// 320 by 240 screen, so a wider ClipRect cannot let an edge past the screen. With an x offset of
// 30, a right edge of 300 moves to 330 and ends at 320 at most.
void func_800AC254(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out[4] = {a0(ctx), a1(ctx), a2(ctx), a3(ctx)};
    float req[4];
    for (uint32_t k = 0; k < 4; ++k) req[k] = static_cast<float>(static_cast<int32_t>(stack_arg(rdram, ctx, k)));
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    // x adds the offset and y subtracts it, since the offset's y points up while screen rows count
    // down.
    int32_t x0 = trunc_w(req[0] + vx), x1 = trunc_w(req[2] + vx);
    int32_t y0 = trunc_w(req[1] - vy), y1 = trunc_w(req[3] - vy);
    if (static_cast<float>(x0) < ClipRect.x0(rdram)) x0 = trunc_w(ClipRect.x0(rdram).get());
    if (static_cast<float>(y0) < ClipRect.y0(rdram)) y0 = trunc_w(ClipRect.y0(rdram).get());
    if (static_cast<float>(x1) > ClipRect.x1(rdram)) x1 = trunc_w(ClipRect.x1(rdram).get());
    if (static_cast<float>(y1) > ClipRect.y1(rdram)) y1 = trunc_w(ClipRect.y1(rdram).get());
    if (x0 < 0) x0 = 0;
    if (x1 > 320) x1 = 320;
    if (y0 < 0) y0 = 0;
    if (y1 > 240) y1 = 240;
    const int32_t result[4] = {x0, y0, x1, y1};
    for (uint32_t k = 0; k < 4; ++k) store<int32_t>(rdram, out[k], result[k]);
}

void func_800AD680(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    if (!valid_camera(index)) return set_v0(ctx, -1);
    MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
    call(MtxUtil_CopyCurrent, rdram, ctx, {Cameras(rdram, index).addr_of(CameraRecord::view)});
    set_v0(ctx, 0);
}

// Returns the lowest set bit among bits 0 to 7: 0x0C gives 2. A mask with none of them set gives
// 3.
void func_800AD70C(uint8_t*, recomp_context* ctx) {
    const uint32_t mask = a0(ctx);
    for (int32_t i = 0; i < 8; ++i) {
        if ((mask >> i) & 1u) return set_v0(ctx, i);
    }
    set_v0(ctx, 3);
}

// The reverse of func_800AD70C. An invalid index gives 8, the bit of camera 3, which matches the
// fallback there.
void func_800AD774(uint8_t*, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    set_v0(ctx, valid_camera(index) ? static_cast<int32_t>(1u << index) : 8);
}

void func_8009A3E8(uint8_t* rdram, recomp_context* ctx) {
    const View<GfxObject> o(rdram, a0(ctx));
    const GuestAddr out_x = a1(ctx), out_y = a2(ctx);
    // Picks the other of the two buffers: index 0 gives 1, and 1 gives 0.
    const int32_t previous = GfxBufferIndex(rdram) - 1 < 0 ? 1 : GfxBufferIndex(rdram) - 1;
    StackFrame frame(ctx, 16 + MtxF::kSize);
    const View<MtxF> m(rdram, frame.addr(16));
    call(MtxUtil_MtxToMtxF, rdram, ctx, {o.addr() + GfxObject::mtx(static_cast<uint32_t>(previous) & 1u), m.addr()});
    const float z = m[MtxF::at(3, 2)];
    // Leaves before the division below, with both outputs unwritten.
    if (static_cast<double>(z) == 0.0) return set_v0(ctx, -1);
    const float k = ViewOffset.z(rdram) / z;
    float x = k * m[MtxF::at(3, 0)] - ViewOffset.x(rdram);
    float y = k * m[MtxF::at(3, 1)] - ViewOffset.y(rdram);
    // Objects without kScreenPlaced have their own offset taken off again, so the result is the
    // position before that offset.
    if ((o[GfxObject::flags] & gfx_flag::kScreenPlaced) == 0) {
        x -= static_cast<float>(o[GfxObject::offset_x].get());
        y -= static_cast<float>(o[GfxObject::offset_y].get());
    }
    // Cuts to two decimals toward zero: 12.349 becomes 12.34 and -1.239 becomes -1.23.
    auto hundredths = [](float v) { return static_cast<float>(trunc_w(static_cast<double>(v) * 100.0) / 100.0); };
    store<float>(rdram, out_x, hundredths(x));
    store<float>(rdram, out_y, hundredths(y));
    set_v0(ctx, 0);
}

}  // extern "C"
