/*
 * Runs one frame of a race between four racers, each held as an angle around the circuit in
 * degrees and a speed. func_80042D9C loads these from the race record, sets the camera, draws,
 * advances the race phase, moves the racers and stores the values back. The scene step goes from
 * waiting through racing and the finishing lap to finished, while the scene state selects one of
 * three camera modes. The set-up must have run first, as it fills the race record, display lists
 * and markers read here.
 */
#include "game/scenes/circuit_race.h"

#include "game/audio/interface.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/rules/event_flags.h"
#include "game/scenes/circuit_race_setup.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"

using namespace game;
using namespace game::race;

namespace {

constexpr GuestAddr kCursor = MainDisplayListCursor.addr;
constexpr float kTrackHeight = 1400.0f;

double d(uint8_t* rdram, GuestAddr k) { return load<double>(rdram, k); }
float f(uint8_t* rdram, GuestAddr k) { return load<float>(rdram, k); }
// The phase follows the frame counter, with the product taken in double before it is narrowed.
float wave(uint8_t* rdram, GuestAddr k) { return static_cast<float>(static_cast<double>(FrameCounter(rdram).get()) * d(rdram, k)); }
float sine(uint8_t* rdram, recomp_context* ctx, float x) { return call_f(MathUtil_Sinf, rdram, ctx, {x}); }
float cosine(uint8_t* rdram, recomp_context* ctx, float x) { return call_f(MathUtil_Cosf, rdram, ctx, {x}); }

void identity(uint8_t* rdram, recomp_context* ctx) { call(MtxUtil_Identity, rdram, ctx, {0u}); }
void rotate_y(uint8_t* rdram, recomp_context* ctx, float a) { call(MtxUtil_RotateY, rdram, ctx, {a}); }
void translate(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) { call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, z}); }
void scale(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) { call(MtxUtil_ScaleAxes, rdram, ctx, {x, y, z}); }

// Queues entry n of the scene's display lists with the current matrix; no lists, no models.
void queue(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    const GuestAddr lists = SceneDisplayLists(rdram);
    if (lists == 0) return;
    call(func_800A42C8, rdram, ctx, {load<uint32_t>(rdram, lists + 4 * n), kListCamera});
}

void read_translation(uint8_t* rdram, recomp_context* ctx, GuestAddr out) { call(func_800B1844, rdram, ctx, {out}); }

// p0 is the angle of racer 0. Mode 0 builds the view straight into the current matrix, while modes
// 1 and 2 fill the look-at record and pass it to func_800B1250.
void camera(uint8_t* rdram, recomp_context* ctx, float p0) {
    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    switch (SceneState(rdram)) {
    case 0: {
        // The first 16 bytes are left for the argument area that a called function may use under
        // the MIPS calling convention, so the result goes at offset 16.
        StackFrame frame(ctx, 16 + 16);
        const GuestAddr e = frame.addr(16);
        identity(rdram, ctx);
        // Turning first and then moving out along the local x axis puts the point on the ring; its
        // translation is the eye position.
        rotate_y(rdram, ctx, -p0);
        translate(rdram, ctx, f(rdram, 0x800EED90), kTrackHeight + 20.0f * cosine(rdram, ctx, wave(rdram, 0x800EED88)), 0.0f);
        read_translation(rdram, ctx, e);
        identity(rdram, ctx);
        rotate_y(rdram, ctx, p0 + 192.0f);
        // The eye is subtracted because a view matrix moves the world the opposite way. This local
        // translation applies before the turn above it.
        translate(rdram, ctx, -load<float>(rdram, e), -load<float>(rdram, e + 4), -load<float>(rdram, e + 8));
        break;
    }
    case 1:
    case 2: {
        float h = 0.0f;
        // While the race waits to start the camera height holds still. Afterwards the phase grows
        // by a fixed amount per call, whatever the frame step.
        if (SceneStep(rdram) != kWaiting) {
            SceneAuxB(rdram) = static_cast<float>(static_cast<double>(SceneAuxB(rdram)) + d(rdram, 0x800EED98));
            h = 100.0f * sine(rdram, ctx, SceneAuxB(rdram));
        }
        identity(rdram, ctx);
        rotate_y(rdram, ctx, -p0);
        translate(rdram, ctx, f(rdram, SceneState(rdram) == 1 ? 0x800EEDA0 : 0x800EEDA8), kTrackHeight, 0.0f);
        read_translation(rdram, ctx, look.addr_of(SceneLookAtRecord::at(0)));
        if (SceneState(rdram) == 1) {
            identity(rdram, ctx);
            // The eye sits 5 degrees ahead of racer 0 and looks back at it. SceneAuxA shifts it
            // along the local z axis and shrinks to 0, so the camera glides into place.
            rotate_y(rdram, ctx, -(p0 + 5.0f));
            translate(rdram, ctx, f(rdram, 0x800EEDA4), h + kTrackHeight, SceneAuxA(rdram));
            read_translation(rdram, ctx, look.addr_of(SceneLookAtRecord::eye(0)));
        } else {
            // In mode 2 the eye stands still and just the target follows racer 0.
            look[SceneLookAtRecord::eye(0)] = 3200.0f;
            look[SceneLookAtRecord::eye(1)] = kTrackHeight;
            look[SceneLookAtRecord::eye(2)] = -500.0f;
        }
        call(func_800B1250, rdram, ctx, {kCursor, look.addr(), 0u});
        break;
    }
    default:
        break;
    }
}

// Describes how one racer is drawn: which wave makes it bob, how fast and how far, and which
// display list it uses. rate, x, sx and sy are guest addresses of constants and not the values
// themselves; x is the distance from the centre.
struct RacerLook {
    bool sine;
    GuestAddr rate;
    float amplitude;
    GuestAddr x, sx, sy;
    uint32_t list;
};
constexpr RacerLook kRacers[4] = {
    {false, 0x800EEDC0, 20.0f, 0x800EEDC8, 0x800EEDCC, 0x800EEDD0, 2},
    {true, 0x800EEDD8, 15.0f, 0x800EEDE0, 0x800EEDE4, 0x800EEDE8, 3},
    {true, 0x800EEDF0, 22.0f, 0x800EEDF8, 0x800EEDFC, 0x800EEE00, 4},
    {true, 0x800EEE08, 18.0f, 0x800EEE10, 0x800EEE14, 0x800EEE18, 5},
};

// p holds the angles from before this frame's move, the same ones the camera used.
void draw(uint8_t* rdram, recomp_context* ctx, const float p[4]) {
    {
        DisplayList dl(rdram, kCursor);
        // The z value lies one unit beyond the near distance: with 4 from the set-up it is -1 - 4
        // = -5.
        translate(rdram, ctx, 0.0f, f(rdram, 0x800EEDAC), static_cast<float>(-1 - ProjectionNear(rdram)));
        dl.add(0x06000000u, 0x01000158u);
    }
    call(func_800B18C4, rdram, ctx, {kCursor, 0x010002D8u, 3u});
    if (const GuestAddr markers = SceneMarkers(rdram); markers != 0) {
        // Markers 0 to 4 form a row at one fixed angle, so their float is a distance. The row is
        // dropped once racer 0 has gone a quarter of the way round.
        if (p[0] < 90.0f) {
            for (uint32_t i = 0; i < 5; ++i) {
                identity(rdram, ctx);
                rotate_y(rdram, ctx, -2.0f);
                translate(rdram, ctx, load<float>(rdram, markers + kMarkerSize * i), kTrackHeight, 0.0f);
                scale(rdram, ctx, 0.5f, 0.5f, 0.5f);
                queue(rdram, ctx, 6);
            }
        }
        // From marker 5 on, the same float is an angle and the distance is fixed.
        for (uint32_t i = 5; i < 22; ++i) {
            identity(rdram, ctx);
            rotate_y(rdram, ctx, load<float>(rdram, markers + kMarkerSize * i));
            translate(rdram, ctx, f(rdram, 0x800EEDB0), f(rdram, 0x800EEDB4), 0.0f);
            scale(rdram, ctx, 1.0f, 0.5f, 1.0f);
            queue(rdram, ctx, 6);
        }
    }
    identity(rdram, ctx);
    translate(rdram, ctx, 0.0f, -700.0f, 0.0f);
    scale(rdram, ctx, f(rdram, 0x800EEDB8), 3.0f, 2.8f);
    queue(rdram, ctx, 0);
    for (uint32_t r = 0; r < 4; ++r) {
        if (r == 0 && SceneState(rdram) == 0) continue;  // the first-person camera rides the player's racer
        const RacerLook& l = kRacers[r];
        const float w = l.sine ? sine(rdram, ctx, wave(rdram, l.rate)) : cosine(rdram, ctx, wave(rdram, l.rate));
        identity(rdram, ctx);
        // Angles grow as racers advance but are drawn negated, so a racer at 60 degrees is level
        // with the marker stored as -60.
        rotate_y(rdram, ctx, -p[r]);
        translate(rdram, ctx, f(rdram, l.x), kTrackHeight + l.amplitude * w, 0.0f);
        scale(rdram, ctx, f(rdram, l.sx), f(rdram, l.sy), 0.7f);
        queue(rdram, ctx, l.list);
    }
    if (static_cast<double>(p[0]) > d(rdram, 0x800EEE20)) {
        identity(rdram, ctx);
        translate(rdram, ctx, f(rdram, 0x800EEE30), 10.0f * sine(rdram, ctx, wave(rdram, 0x800EEE28)) + f(rdram, 0x800EEE34), 0.0f);
        rotate_y(rdram, ctx, 180.0f);
        queue(rdram, ctx, 1);
    }
}

// Moves the race on by at most one step per call. The kFinished step falls to the default case, so
// the area change and the fade are requested once.
void race_step(uint8_t* rdram, recomp_context* ctx, const float p[4]) {
    switch (SceneStep(rdram)) {
    case kWaiting:
        SceneTimer(rdram) = SceneTimer(rdram) + FrameStep(rdram);
        if (static_cast<double>(SceneTimer(rdram)) > d(rdram, 0x800EEE38)) {
            SceneStep(rdram) = kRacing;
            call(func_800B9000, rdram, ctx, {kStartSound});
        }
        break;
    case kRacing:
        if (static_cast<double>(p[0]) > d(rdram, 0x800EEE40)) {
            SceneStep(rdram) = kFinishLap;
            SceneState(rdram) = 2;
            // The timer is cleared here because the finishing lap uses it again for the pause
            // after the line.
            SceneTimer(rdram) = 0.0f;
        }
        break;
    case kFinishLap:
        // The pause begins once racer 0 has passed 360 degrees, a full lap.
        if (!(p[0] > 360.0f)) break;
        SceneTimer(rdram) = SceneTimer(rdram) + FrameStep(rdram);
        if (static_cast<double>(SceneTimer(rdram)) > d(rdram, 0x800EEE48)) {
            SceneStep(rdram) = kFinished;
            AreaTransitionType(rdram) = 15;
            // The OR is done on uint16_t because bit 15 is the sign bit of the stored int16_t.
            NextAreaId.a(rdram) = static_cast<int16_t>(static_cast<uint16_t>(NextAreaId.a(rdram)) | 0x8000u);
            call(AudioGeneral_BGMFadeOut, rdram, ctx, {120u});
            EventNumber(rdram) = kFinishEvent;
            // The flag needs racer 0 strictly ahead of all three others; a tie does not count.
            if (p[0] > p[1] && p[0] > p[2] && p[0] > p[3]) call(func_8005F0DC, rdram, ctx, {kLeadFlag});
        }
        break;
    default:
        break;
    }
}

float speed_step(uint8_t* rdram, recomp_context* ctx, float s, float cap) {
    return call_f(func_80042C60, rdram, ctx, {s, cap});
}

}  // namespace

extern "C" {

// Changes a speed at random: r from 0 to 5 speeds it up and 6 to 9 slows it down, by k steps. Both
// numbers are drawn before the branch, so each call uses two from the generator.
void func_80042C60(uint8_t* rdram, recomp_context* ctx) {
    const float s = f12(ctx), cap = f14(ctx);
    const int32_t r = static_cast<int32_t>(call(guRandom, rdram, ctx)) % 10;
    const int32_t k = static_cast<int32_t>(call(guRandom, rdram, ctx)) % 10;
    float next;
    if (r <= 5) {
        next = static_cast<float>(static_cast<double>(s) + k * d(rdram, kSpeedUpStep));
        // The cap applies on this branch alone, so a speed above it can last until a later
        // speed-up draw brings it back.
        if (cap < next) next = cap;
    } else {
        next = static_cast<float>(static_cast<double>(s) - k * d(rdram, kSpeedDownStep));
        if (static_cast<double>(next) < d(rdram, kSlowLimit)) next = f(rdram, kSlowSpeed);
    }
    set_f0(ctx, next);
}

void func_80042D9C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr state = SceneRecord(rdram);
    if (state == 0) return;  // the set-up had no room for the race
    const View<RaceState> rs(rdram, state);
    // Working copies, stored back at the end; the camera, the drawing and race_step all see the
    // values from the start of the frame.
    float p[4], v[4];
    for (uint32_t i = 0; i < 4; ++i) {
        p[i] = rs[RaceState::angle(i)];
        v[i] = rs[RaceState::speed(i)];
    }
    const uint16_t pressed = LatchedPads(rdram, 0)[ControllerRecord::pressed];
    camera(rdram, ctx, p[0]);
    // A failed push leaves before the write-back, so the racers stay where they were for this
    // frame. From here on, an early return would need its own pop.
    if (call(MtxUtil_PushCopy, rdram, ctx) == -1) return;
    call(func_800AD680, rdram, ctx, {5u});
    call(func_800AF184, rdram, ctx, {-40.0f, static_cast<float>(ProjectionFar(rdram) + 100), float_bits(45.0f)});
    identity(rdram, ctx);
    call(func_800AD1E4, rdram, ctx, {kCursor, 5u});
    draw(rdram, ctx, p);

    // This takes off 2 per unit of frame step, so the 500 from the set-up reaches 0 after 250
    // units.
    float aux = static_cast<float>(static_cast<double>(SceneAuxA(rdram)) - 2.0 * static_cast<double>(FrameStep(rdram)));
    if (aux < 0.0f) aux = 0.0f;
    SceneAuxA(rdram) = aux;
    race_step(rdram, ctx, p);

    // Tested after race_step, so the racers already move in the frame that starts the race.
    if (SceneStep(rdram) != kWaiting) {
        const float boost = (pressed & ButtonMask_A(rdram)) != 0 ? f(rdram, 0x800EEE50) : 0.0f;
        // Moving comes before the speed change, so a speed drawn in this frame first counts in the
        // next one.
        for (uint32_t i = 0; i < 4; ++i) p[i] += v[i] * FrameStep(rdram);
        const float cap0 = static_cast<float>(rs[RaceState::parameter] * d(rdram, 0x800EEE58) + d(rdram, 0x800EEE60));
        // The boost lasts for the frame in which A is newly pressed and is added after the cap, so
        // it can lift the speed above cap0.
        v[0] = boost + speed_step(rdram, ctx, v[0], cap0);
        v[1] = speed_step(rdram, ctx, v[1], f(rdram, 0x800EEE68));
        v[2] = speed_step(rdram, ctx, v[2], f(rdram, 0x800EEE6C));
        v[3] = speed_step(rdram, ctx, v[3], f(rdram, 0x800EEE70));
    }
    if ((pressed & ButtonMask_Z(rdram)) != 0 && SceneStep(rdram) == kRacing) {
        const int16_t mode = static_cast<int16_t>(SceneState(rdram) + 1);
        // Z switches between modes 0 and 1: from 1 the sum is 2, which goes back to 0. Mode 2 is
        // left to the finishing lap.
        SceneState(rdram) = mode >= 2 ? int16_t{0} : mode;
    }

    const GuestAddr layer = LayerGroups(rdram, 0)[LayerGroup::first];
    // The first object of layer group 0 and the heading sprite belong to the first-person view;
    // the other modes hide the layer and skip the sprite.
    if (SceneState(rdram) == 0) {
        if (layer != 0) View<GfxObject>(rdram, layer)[GfxObject::flags] = View<GfxObject>(rdram, layer)[GfxObject::flags] & ~gfx_flag::kHidden;
        if (const GuestAddr indicator = HeadingSprite(rdram); indicator != 0) {
            identity(rdram, ctx);
            call(func_8009A14C, rdram, ctx, {indicator});
            call(MtxUtil_RotateZ, rdram, ctx, {-p[0]});
            call(func_800997D8, rdram, ctx, {indicator});
        }
    } else if (layer != 0) {
        View<GfxObject>(rdram, layer)[GfxObject::flags] = View<GfxObject>(rdram, layer)[GfxObject::flags] | gfx_flag::kHidden;
    }

    for (uint32_t i = 0; i < 4; ++i) {
        rs[RaceState::angle(i)] = p[i];
        rs[RaceState::speed(i)] = v[i];
    }
    call(MtxUtil_Pop, rdram, ctx);
}
}
