/*
 * Shows models in four arrangements that the pad turns, scales and cycles through. func_800451C0
 * loads eight models and sets the starting values, and it has to run before func_800392F8, which
 * draws from the stored results. Each frame queues its setup commands and the current arrangement
 * first, and only then reads the pad and advances the animation, so input and motion show up one
 * frame later. The scene globals carry this state between frames, with SceneSpeed used as the
 * model scale and SceneState as the arrangement number.
 */
#include "game/scenes/model_viewer.h"

#include "game/graphics/display_list.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace {

constexpr GuestAddr kCursor = MainDisplayListCursor.addr;

void draw_model(uint8_t* rdram, recomp_context* ctx, uint32_t model) {
    call(func_800B18C4, rdram, ctx, {kCursor, ViewerModels(rdram, model).get(), 0u});
}

void rotate_xyz(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    call(MtxUtil_RotateX, rdram, ctx, {x});
    call(MtxUtil_RotateY, rdram, ctx, {y});
    call(MtxUtil_RotateZ, rdram, ctx, {z});
}

void scale(uint8_t* rdram, recomp_context* ctx, float s) { call(MtxUtil_ScaleAxes, rdram, ctx, {s, s, float_bits(s)}); }

void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, float_bits(z)});
}

void start_at_position(uint8_t* rdram, recomp_context* ctx) {
    // Drops whatever the previous drawing left in the current matrix, so positions do not build up
    // from frame to frame.
    call(MtxUtil_Identity, rdram, ctx, {0u});
    translate(rdram, ctx, ScenePosX(rdram), ScenePosY(rdram), ScenePosZ(rdram));
}

void draw_arrangement(uint8_t* rdram, recomp_context* ctx, int16_t arrangement) {
    const float s = SceneSpeed(rdram);
    const float tx = SceneTurnX(rdram), ty = SceneTurnY(rdram), tz = SceneTurnZ(rdram);
    switch (arrangement) {
    case 0:
        start_at_position(rdram, ctx);
        // The frame counter added to the X turn keeps this model spinning while the stick is at
        // rest.
        rotate_xyz(rdram, ctx, u32_to_f32(FrameCounter(rdram)) + tx, ty, tz);
        scale(rdram, ctx, s);
        draw_model(rdram, ctx, 7);
        break;
    case 1:
    case 2:
        start_at_position(rdram, ctx);
        rotate_xyz(rdram, ctx, tx, ty, tz);
        scale(rdram, ctx, s);
        draw_model(rdram, ctx, arrangement == 1 ? 6 : 5);
        break;
    case 3: {
        start_at_position(rdram, ctx);
        rotate_xyz(rdram, ctx, tx, ty, tz);
        StackFrame frame(ctx, MtxF::kSize);
        const GuestAddr m = frame.addr(0);
        // Copied before any scaling, so the parts share position and rotation only. Each part
        // starts again from this copy; without that, the offsets would add up from part to part.
        call(MtxUtil_CopyCurrent, rdram, ctx, {m});
        const float nod = ViewerNod(rdram), swing = ViewerSwing(rdram);
        struct Part {
            float x, y, z, yaw, pitch;
            bool offset;
        };
        // The row number is also the model number passed to draw_model, so rows cannot be
        // reordered on their own. Rows 1 and 2 nod, 3 and 4 swing.
        const Part parts[5] = {{0, 0, 0, 0, 0, false},
                               {123, 23, 34, -10.0f, nod, true},
                               {-123, 23, 33, 10.0f, nod, true},
                               {90, -19, 63, swing, 0, true},
                               {-90, -19, 63, swing, 0, true}};
        for (uint32_t i = 0; i < 5; ++i) {
            call(MtxUtil_SetCurrent, rdram, ctx, {m});
            if (parts[i].offset) {
                // The scale is applied after this move and does not affect it, so the offset is
                // multiplied by s here: at s = 0.5, 123 becomes 61.5 and the parts keep their fit
                // at any size.
                translate(rdram, ctx, parts[i].x * s, parts[i].y * s, parts[i].z * s);
                call(MtxUtil_RotateY, rdram, ctx, {parts[i].yaw});
                if (i == 1 || i == 2) call(MtxUtil_RotateX, rdram, ctx, {parts[i].pitch});
            }
            scale(rdram, ctx, s);
            draw_model(rdram, ctx, i);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

extern "C" {

void func_800392F8(uint8_t* rdram, recomp_context* ctx) {
    {
        StackFrame frame(ctx, 48);
        const GuestAddr look = frame.addr(0);
        const float words[12] = {0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 0, 1.0f, 0};
        for (uint32_t i = 0; i < 12; ++i) store<float>(rdram, look + 4 * i, words[i]);
        call(func_800B1250, rdram, ctx, {kCursor, look, 0u});
    }
    {
        // The block ends this object's life before draw_arrangement hands the same cursor to other
        // calls.
        DisplayList dl(rdram, kCursor);
        dl.add(0x06000000u, kViewerSetupList & kPhysicalMask);
        dl.add(0xBC000002u, 0x80000060u);
        dl.add(0x03860010u, kViewerLights + 0x8);
        dl.add(0x03880010u, kViewerLights + 0x18);
        dl.add(0x038A0010u, kViewerLights);
    }
    draw_arrangement(rdram, ctx, SceneState(rdram));

    const View<ControllerRecord> pad = LatchedPads(rdram, 0);
    // The stick sets the angle instead of adding to it: a reading of 40 gives 80, and a centred
    // stick gives 0. This replaces the starting 90 after the first frame, while SceneTurnZ is left
    // alone.
    SceneTurnY(rdram) = 2.0f * pad[ControllerRecord::stick_x];
    SceneTurnX(rdram) = 2.0f * pad[ControllerRecord::stick_y];
    float swing = ViewerSwing(rdram) + 20.0f;
    // 340 + 20 gives 360, which is kept; the next step to 380 is the one that wraps.
    if (swing > 360.0f) swing = static_cast<float>(swing - ViewerSwingWrap(rdram));
    ViewerSwing(rdram) = swing;
    // Worked out from the frame counter each time instead of being accumulated, so the nod picks
    // up no rounding error from earlier frames.
    const double nod_arg = 2.0 * static_cast<double>(FrameCounter(rdram).get()) * ViewerNodRate(rdram);
    ViewerNod(rdram) = static_cast<float>(call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(nod_arg)}) *
                                          ViewerNodAmplitude(rdram));
    {
        DisplayList dl(rdram, kCursor);
        dl.add(0xB6000000u, 0x001F3204u);
    }
    const uint16_t pressed = pad[ControllerRecord::pressed];
    if ((pressed & ButtonMask_DUp(rdram)) != 0) SceneSpeed(rdram) = static_cast<float>(SceneSpeed(rdram) + ViewerScaleUp(rdram));
    if ((pressed & ButtonMask_DDown(rdram)) != 0) SceneSpeed(rdram) = static_cast<float>(SceneSpeed(rdram) - ViewerScaleDown(rdram));
    // The mask keeps the number within 0 to 3, the cases draw_arrangement handles: 3 + 1 = 4
    // becomes 0.
    if ((pressed & ButtonMask_L(rdram)) != 0) SceneState(rdram) = static_cast<int16_t>((SceneState(rdram) + 1) & 3);
}

void func_800451C0(uint8_t* rdram, recomp_context* ctx) {
    call(func_800AF060, rdram, ctx, {64u});
    for (uint32_t i = 0; i < 8; ++i) {
        // Arrangement 3 uses entries 0 to 4, and the other three use 7, 6 and 5, so all eight have
        // to be loaded.
        ViewerModels(rdram, i) = static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {uint32_t{kViewerModelIds[i]}, 1u, 1u}));
    }
    SceneState(rdram) = 0;
    SceneTurnX(rdram) = 0.0f;
    SceneTurnY(rdram) = 90.0f;
    SceneTurnZ(rdram) = -20.0f;
    ScenePosX(rdram) = 0.0f;
    ScenePosY(rdram) = 15.0f;
    ScenePosZ(rdram) = -40.0f;
    SceneSpeed(rdram) = ViewerStartScale(rdram);
}
}
