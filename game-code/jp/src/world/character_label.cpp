/*
 * Draws two things that go with the character: a wobbling balloon with a name in it, and a turning
 * preview model of the object kind chosen on the bar. The name is rendered into a texture only
 * when the requested id changes, and later calls just move and draw the balloon and text until
 * their show count runs out. The preview shares its carry mode and model with the carried object,
 * so it loads only when both are free and is given up as soon as the character or the bar moves.
 * Both entry points are meant to be called once per frame, as they advance their own animation.
 */
#include "game/world/character_label.h"

#include <cmath>

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/area_entry.h"
#include "game/loops/event_scene.h"
#include "game/resources/model_resources.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "game/loops/game_state.h"
#include "game/world/carried_object.h"
#include "game/world/character.h"
#include "game/world/character_moves.h"
#include "game/world/hud.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using O = GfxObject;

inline constexpr uint16_t kLabelTextClear = 0xA8, kLabelTextSet = 0x410;
inline constexpr int32_t kLabelInk = 16, kLabelPaper = 0;
inline constexpr float kLabelW = 80.0f, kLabelH = 10.0f;
// Has to stay equal to the slot-walking state in character_bar_state.
inline constexpr int16_t kOnBarState = 63;
inline constexpr uint16_t kLabelDrawn = 0x2;
// These are not the bits func_80023CA0 sets for its arrows (0x04 and 0x20), so that call hides the
// preview only through BarScroll.
inline constexpr uint16_t kPreviewArrowBits = 0x01 | 0x08;

float sinf_game(uint8_t* rdram, recomp_context* ctx, double radians) {
    return call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(radians)});
}

void render_name(uint8_t* rdram, recomp_context* ctx, int16_t id, GuestAddr balloon, GuestAddr text) {
    call(func_80096474, rdram, ctx);
    call(func_80090754, rdram, ctx, {uint32_t{kLabelTextClear}});
    call(func_80090728, rdram, ctx, {uint32_t{kLabelTextSet}});
    call(func_8008EAA8, rdram, ctx, {0u, 0u});
    // The two buffers take turns, so the previous name's pixels stay intact while the new name is
    // written.
    const GuestAddr image = LabelTextBuffers(rdram) + kLabelTextBytes * static_cast<uint32_t>(LabelBufferIndex(rdram) & 1);
    store<uint32_t>(rdram, text + O::texture.offset, image);
    LabelBufferIndex(rdram) = static_cast<int16_t>((LabelBufferIndex(rdram) + 1) & 1);
    call(Sys_SwapFrameBuffer, rdram, ctx, {image});
    // Clears the leftovers of the name that used this buffer two changes ago.
    for (uint32_t i = 0; i < kLabelTextBytes; ++i) store<uint8_t>(rdram, image + i, 0);
    TextColorIndex(rdram) = kLabelInk;
    TextAltColorIndex(rdram) = kLabelPaper;
    call(func_8008ECAC, rdram, ctx, {kLabelW, kLabelH});
    call(func_8008EC8C, rdram, ctx, {kLabelW, kLabelH});
    GuestAddr name = 0;
    if (id < 0) {
        name = SceneHudSprite(rdram);
    } else if (valid_object_kind(id)) {
        name = load<uint32_t>(rdram, KindNameTable + 4u * static_cast<uint32_t>(id));
    } else {
        warn("character: no name for kind %d, its label is empty", id);
    }
    // n is the length in characters used for the layout. An id without a name gives 0, which also
    // scales the balloon to zero width.
    const int32_t n = name == 0 ? 0 : call(func_8008ECE4, rdram, ctx, {LabelFormat, name});
    // Centres the name at 5 units per missing character: 8 characters start at 4, 5 characters at
    // (8 - 5) * 5 + 4 = 19.
    LabelTextOffset(rdram) = static_cast<float>(8 - n) * 5.0f + 4.0f;
    store<float>(rdram, balloon + O::scale(0).offset, static_cast<float>(static_cast<double>(n) * BalloonScalePerChar(rdram)));
    // A new name restarts the show count, and storing the id stops the next call from rendering
    // again. An id without a name is stored too, so its warning is not repeated each frame.
    LabelShowFrames(rdram) = 0;
    LabelId(rdram) = id;
    call(func_800967D8, rdram, ctx);
}

void place_and_draw(uint8_t* rdram, recomp_context* ctx, GuestAddr object) {
    // Starts from a fresh matrix, so the text does not inherit the balloon's transform.
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(func_8009A14C, rdram, ctx, {object});
    call(func_800997D8, rdram, ctx, {object});
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_80022EE4(uint8_t* rdram, recomp_context* ctx) {
    const int16_t id = static_cast<int16_t>(a0(ctx));
    const float x = as_float(a1(ctx)), y = as_float(a2(ctx));
    // A character set up without room for its label shows none.
    const GuestAddr balloon = LabelObjects(rdram);
    if (balloon == 0 || LabelTextBuffers(rdram) == 0) return;
    // The label is a pair of adjacent graphics objects, balloon first and text second.
    const GuestAddr text = balloon + O::kSize;
    // The wobble clock runs on even when the label has expired, so a new label joins the motion
    // mid-swing.
    LabelWobbleTime(rdram) = LabelWobbleTime(rdram) + FrameStep(rdram);
    if (LabelId(rdram) != id) render_name(rdram, ctx, id, balloon, text);
    // The count goes up by one per drawn call, not by the frame step. Once it is used up, the same
    // id stays hidden until another one is rendered.
    if (LabelShowFrames(rdram) >= kLabelShowFrames) return;

    const double t = LabelWobbleTime(rdram);
    float dx = 4.0f * sinf_game(rdram, ctx, t * LabelWobbleX(rdram));
    float dy = 4.0f * sinf_game(rdram, ctx, 2.0 * t * LabelWobbleY(rdram));
    float base_x = x, flip_shift = 0.0f;
    const View<O> b(rdram, balloon), tx(rdram, text);
    // Mirroring is decided anew each frame, as only the right-edge case below sets it.
    b[O::flags] = b[O::flags].get() & ~gfx_flag::kMirror;
    if (CharacterState(rdram) == kOnBarState) {
        dx += 16.0f;
        dy += 64.0f;
    } else {
        // Half the balloon's reach, from the width render_name stored: a scale of 1.5 gives 30,
        // and near the left edge base_x then becomes 30 - 130 = -100.
        const float w = b[O::scale(0)].get() * 20.0f;
        if (static_cast<double>(x - w) < LabelLeftEdge(rdram)) {
            base_x = w - 130.0f;
        } else if (static_cast<double>(x + w) > LabelRightEdge(rdram)) {
            b[O::flags] = b[O::flags].get() | gfx_flag::kMirror;
            base_x = static_cast<float>(LabelMirroredX(rdram) - static_cast<double>(w));
            // Cancels the balloon's usual offset of 6, so the mirrored balloon sits exactly at
            // base_x plus the wobble.
            flip_shift = -6.0f;
        }
    }
    // Text and balloon share base_x, dx and dy, which keeps the name in place inside the moving
    // balloon.
    tx[O::pos(0)] = base_x + LabelTextOffset(rdram) + dx;
    tx[O::pos(1)] = y + 31.0f + dy;
    b[O::pos(0)] = base_x + 6.0f + dx + flip_shift;
    b[O::pos(1)] = y + 28.0f + dy;
    b[O::scale(2)] =
        static_cast<float>(1.0 + static_cast<double>(sinf_game(rdram, ctx, 2.0 * t * BalloonPulseRate(rdram))) * BalloonPulseDepth(rdram));
    place_and_draw(rdram, ctx, balloon);
    place_and_draw(rdram, ctx, text);
    LabelShowFrames(rdram) = static_cast<int16_t>(LabelShowFrames(rdram) + 1);
    CharacterBusyFlags(rdram) |= static_cast<uint8_t>(kLabelDrawn);
}

void func_80022918(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), remaining = as_float(a2(ctx));
    const int16_t kind = static_cast<int16_t>(a3(ctx));
    if (CarryMode(rdram) == carried::kCarryDropping) return;
    const float stick_x = LatchedPads(rdram, 0)[ControllerRecord::stick_x];
    // The stick comes straight from the pad, so a step made with a C button shows up here only
    // through the remaining distance on a later call.
    const bool still = BarScroll(rdram) == 0.0f && remaining == 0.0f && std::fabs(stick_x) < 50.0f &&
                       (BarArrowFlags(rdram) & kPreviewArrowBits) == 0;
    if (!still) return (void)call(func_800228A8, rdram, ctx);
    if (CarryMode(rdram) == carried::kCarryNone) {
        // Another user of the model (a flying object) keeps it: no preview meanwhile.
        if (CarriedObjectModel(rdram) != 0) return;
        // The kind is taken only at loading. While the mode stays held, a different kind argument
        // changes nothing, so the model must be released before another can appear.
        CarryMode(rdram) = carried::kCarryHeld;
        CarriedObjectKind(rdram) = kind;
        const uint32_t model_id = valid_object_kind(kind) ? load<uint16_t>(rdram, ObjectKindModelId + 2u * static_cast<uint32_t>(kind)) : 0u;
        CarriedObjectModel(rdram) = static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {model_id, 1u, 1u}));
        CarriedObjectScale(rdram) = call_f(func_8002BB50, rdram, ctx, {int32_t{kind}});
        CarriedObjectSpinZ(rdram) = 0.0f;
        CarriedObjectSpinY(rdram) = 0.0f;
    }
    project_carried_view(rdram, ctx);
    CarriedObjectX(rdram) = x - 64.0f;
    const double bob = 6.0 * static_cast<double>(FrameCounter(rdram).get()) * PreviewBobRate(rdram);
    // Hovers 95 above the given y and swings 6 either way: on the bar at -68 the middle is 27,
    // which the quarter scale below turns into 6.75.
    CarriedObjectY(rdram) = y + 95.0f + 6.0f * sinf_game(rdram, ctx, bob);
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(MtxUtil_TranslateLocal, rdram, ctx,
         {static_cast<float>(static_cast<double>(CarriedObjectX(rdram)) * PreviewScreenXFactor(rdram)), CarriedObjectY(rdram) * 0.25f,
          -60.0f});
    const float step = FrameStep(rdram);
    float spin_z = static_cast<float>(static_cast<double>(CarriedObjectSpinZ(rdram)) - static_cast<double>(step) * PreviewSpinZRate(rdram));
    // The angle runs downwards and one wrap is added below zero, so a single step must stay
    // smaller than the wrap value. Starting from 0, the first call wraps straight away.
    if (spin_z < 0.0f) spin_z = static_cast<float>(static_cast<double>(spin_z) + PreviewSpinZWrap(rdram));
    CarriedObjectSpinZ(rdram) = spin_z;
    float spin_y = CarriedObjectSpinY(rdram) - step;
    if (spin_y < 0.0f) spin_y = static_cast<float>(static_cast<double>(spin_y) + PreviewSpinYWrap(rdram));
    CarriedObjectSpinY(rdram) = spin_y;
    call(MtxUtil_RotateY, rdram, ctx, {spin_y});
    // spin_z is a phase and not an angle: its sine rocks the model up to 40 either way while
    // spin_y turns it steadily.
    call(MtxUtil_RotateZ, rdram, ctx, {40.0f * sinf_game(rdram, ctx, static_cast<double>(spin_z) * PreviewTiltRate(rdram))});
    const float s = CarriedObjectScale(rdram);
    call(MtxUtil_ScaleAxes, rdram, ctx, {s, s, s});
    call(func_8002D200, rdram, ctx);
}

}  // extern "C"
