// The continuous effects of an actor's figure, once a frame after its commands: spin, fade,
// sway, palette cycle, colour runs, the text sprite and motion by velocity; then its drawing.
#include <string>

#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/residents/text_sprites.h"
#include "game/resources/sprite_animation.h"
#include "game/rules/event_flags.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;

namespace {

constexpr uint32_t kTextClearedColour = 16;  // the text sprite's paper shows through

// Spin and the two palette timers advance by this half step, while velocity, fade and sway use the
// whole frame step. With a frame step of 2 it is 1, so those timers count frames.
double half_step(uint8_t* rdram) { return static_cast<double>(FrameStep(rdram).get()) * 0.5; }

// Speed towards its target by the acceleration, clamped there (the acceleration then ends).
void accelerate(uint8_t* rdram, const Body& b, Field<float> speed, Field<float> target, Field<float> acceleration) {
    const float acc = b[acceleration];
    const float s = b[speed] + acc * FrameStep(rdram);
    b[speed] = s;
    // The sign of the acceleration tells which side of the target is too far; at 0 the speed is
    // left alone. Speed 1, target 2, acceleration 0.4 and step 2 give 1.8, then 2.6, which is cut
    // to 2. Landing exactly on the target ends nothing yet: the next frame overshoots and is
    // pulled back.
    if ((acc < 0.0f && s < b[target]) || (acc > 0.0f && s > b[target])) {
        b[speed] = b[target].get();
        b[acceleration] = 0.0f;
    }
}

// A run of `length` colours from `from` to `to` inside a part's 256-colour block; a run that
// would leave the block is not copied.
bool copy_colour_run(uint8_t* rdram, recomp_context* ctx, GuestAddr block, int64_t to, int64_t from, int64_t length) {
    const int64_t n = kPaletteColours;
    // The sums are taken in 64 bits so they cannot wrap past the check. A run may end exactly at
    // the block's end: from 250, length 6 passes and length 7 is refused.
    if (from < 0 || to < 0 || from + length > n || to + length > n) return false;
    // Offsets and length are doubled because a colour takes two bytes. Source and destination lie
    // in the same block.
    call(SysMem_Copy8, rdram, ctx, {block + static_cast<uint32_t>(2 * to), block + static_cast<uint32_t>(2 * from), static_cast<uint32_t>(2 * length)});
    return true;
}

}  // namespace

namespace game {

// A line as a format with the percentage as its one value: only the first integer conversion
// takes it, "%%" stays a percent sign, and every other conversion prints as written.
std::string event_text_format(const char* line, bool& takes_value) {
    // The result can be up to twice as long as the line, since a lone percent sign becomes two;
    // func_80011040 sizes its guest buffer for that.
    std::string out;
    takes_value = false;
    for (const char* p = line; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += "%%";
            ++p;
            continue;
        }
        // Only flags and a width are skipped. A precision or a length letter stops the scan, so
        // "%.2d" and "%ld" do not count as integer conversions. With a percent sign at the end of
        // the line, q rests on the terminator and the test below fails.
        const char* q = p + 1;
        while (*q == '-' || *q == '+' || *q == ' ' || *q == '0' || *q == '#') ++q;
        while (*q >= '0' && *q <= '9') ++q;
        const bool integer = *q == 'd' || *q == 'i' || *q == 'u' || *q == 'x' || *q == 'X';
        if (integer && !takes_value) {
            out.append(p, static_cast<size_t>(q - p + 1));
            takes_value = true;
            // The loop's own increment then steps past the conversion letter.
            p = q;
        } else {
            // Only the percent sign is consumed here; the characters after it are copied by the
            // next passes. "%d of %d" becomes "%d of %%d", so the second one prints as text
            // instead of asking for a value that is not passed.
            out += "%%";
        }
    }
    return out;
}

// Keeps a part's translucent flag in step with its alpha, but only in view mode 3; in other modes
// the flag is not touched. Only exactly 255 counts as opaque, so 254.5 sets the flag.
void list_by_alpha(uint8_t* rdram, const Part& part, float alpha) {
    if (AreaViewMode(rdram) != 3) return;
    if (alpha == 255.0f) {
        part[GfxObject::flags] &= ~gfx_flag::kTranslucent;
    } else {
        part[GfxObject::flags] |= gfx_flag::kTranslucent;
    }
}

}  // namespace game

extern "C" {

// The part loops skip a figure without a part array (the master actor after its text sprite
// went), whatever effect flags it still has.
void func_8000E7E4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx);
    const Actor a(rdram, actor);
    const Body body = body_of(rdram, a);
    const uint16_t flags = body[EventActorBody::flags];
    set_v0(ctx, 0);
    // An acting figure gets nothing this frame: no effect, no motion and no drawing.
    if ((flags & body_flag::kActing) != 0) return;
    struct Effect {
        uint16_t flag;
        recomp_func_t* fn;
        int32_t arg;
    };
    // The effects run in table order. The last field goes out as the second argument, which
    // func_80010460 reads as the axis to sway.
    static constexpr Effect kEffects[] = {
        {body_flag::kSpinning, func_8000FCD8, 0}, {body_flag::kFading, func_80010150, 0},
        {body_flag::kSwayX, func_80010460, 0},    {body_flag::kSwayY, func_80010460, 1},
        {body_flag::kPaletteCycle, func_80010734, 0}, {body_flag::kColourRuns, func_800108B8, 0},
        {body_flag::kText, func_80011040, 0},
    };
    for (const Effect& e : kEffects) {
        // The flags are read afresh for each entry, not taken from the copy above, so a flag
        // changed by one effect already counts for the later ones and for the shown test below.
        if ((body[EventActorBody::flags] & e.flag) != 0) call(e.fn, rdram, ctx, {actor, e.arg});
    }
    // Motion belongs to the shown branch: a hidden figure still spins, fades and sways, but its
    // velocity neither accelerates nor moves it.
    if ((body[EventActorBody::flags] & body_flag::kShown) != 0) {
        call(func_8000F624, rdram, ctx, {actor});
        const int32_t id = a[EventActor::id];
        if (is_model_actor(id)) {
            // Motion has already run, so the figure is drawn at this frame's position. A layer
            // actor is moved as well but gets no draw call here.
            call(func_80014F38, rdram, ctx, {actor});
        } else if (!is_layer_actor(id)) {
            call(func_80010AC8, rdram, ctx, {actor});
        }
    }
    set_v0(ctx, 0);
}

// Turns every part by the body's spin. The spin is accelerated first, so this frame's turn already
// uses the new speed. Spin 4 with a frame step of 2 adds 4 to the rotation.
void func_8000FCD8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    call(func_8000FE48, rdram, ctx, {self});
    const double step = half_step(rdram);
    for_each_part(rdram, body, [&](const Part& p) {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            p[GfxObject::rot(axis)] = static_cast<float>(static_cast<double>(p[GfxObject::rot(axis)]) +
                                                         static_cast<double>(body[EventActorBody::spin(axis)]) * step);
        }
    });
}

// Moves each axis's spin towards its own target. This takes the whole frame step, although
// func_8000FCD8 applies the resulting spin by the half step.
void func_8000FE48(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    for (uint32_t axis = 0; axis < 3; ++axis) {
        accelerate(rdram, body, EventActorBody::spin(axis), EventActorBody::target_spin(axis), EventActorBody::spin_acceleration(axis));
    }
}

void func_80010150(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    const float speed = body[EventActorBody::alpha_speed];
    float alpha = body[EventActorBody::alpha] + speed * FrameStep(rdram);
    // A rising fade ends above FadeInLimit, not at 255, and then jumps to full alpha. Speed 0
    // falls to the other branch, where the fading flag stays set as long as alpha is not negative.
    if (speed > 0.0f && static_cast<double>(alpha) > FadeInLimit(rdram)) {
        alpha = 255.0f;
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kFading);
    } else if (speed <= 0.0f && alpha < 0.0f) {
        alpha = 0.0f;
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kFading);
    }
    // The body keeps the fraction and the parts get a whole number. At speed -0.25 and step 2, 255
    // becomes 254.5 here and 254 in the parts. Reading alpha back from a part would lose the
    // fraction each frame and distort slow fades.
    body[EventActorBody::alpha] = alpha;
    for_each_part(rdram, body, [&](const Part& p) {
        p[GfxObject::alpha] = static_cast<int16_t>(trunc_w(alpha));
        list_by_alpha(rdram, p, alpha);
    });
}

// Sways the parts along x, or along y when the second argument is not 0. Only the change since the
// last frame is added, so sway and velocity can move the same part together: with a stored offset
// of 6 and a new one of 8, the parts move by 2.
void func_80010460(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    const uint32_t k = a1(ctx) != 0 ? 1u : 0u;
    const SwayConstants& c = kSwayConstants[k];
    float phase = body[EventActorBody::sway_phase(k)] + body[EventActorBody::sway_speed(k)] * FrameStep(rdram);
    // Subtracting the wrap amount, instead of resetting to 0, carries the excess over so the swing
    // does not jump.
    if (static_cast<double>(phase) > c.wrap(rdram)) phase = static_cast<float>(static_cast<double>(phase) - c.wrap_amount(rdram));
    body[EventActorBody::sway_phase(k)] = phase;
    const float angle = static_cast<float>(static_cast<double>(phase) * c.angle(rdram));
    const float offset = body[EventActorBody::sway_amplitude(k)] * call_f(MathUtil_Sinf, rdram, ctx, {angle});
    const float delta = offset - body[EventActorBody::sway_offset(k)];
    // The stored offset must match what the parts have received so far, or the next difference
    // would shift them for good.
    body[EventActorBody::sway_offset(k)] = offset;
    for_each_part(rdram, body, [&](const Part& p) { p[GfxObject::pos(k)] += delta; });
}

// A cycle of period 0 would never leave its loop: it takes one step a frame.
void func_80010734(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    body[EventActorBody::cycle_timer] = static_cast<float>(static_cast<double>(body[EventActorBody::cycle_timer]) - half_step(rdram));
    // A long frame can take several steps here. With period 3 and a half step of 1, the timer goes
    // from 2 through 1 and 0 to -1, then back to 2, so a palette lasts three frames.
    while (body[EventActorBody::cycle_timer] < 0.0f) {
        uint32_t step = body[EventActorBody::cycle_step];
        // Without parts or sprites only the palette call is left out; timer and step still
        // advance.
        if (has_parts(body) && body[EventActorBody::sprites] != 0u) {
            call(func_800B3DBC, rdram, ctx,
                 {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), uint32_t{body[EventActorBody::cycle_palette(step & 3)].get()}});
        }
        const uint16_t period = body[EventActorBody::cycle_period];
        body[EventActorBody::cycle_timer] += static_cast<float>(period);
        step += 1;
        // At most four palettes are cycled, and 0xFFFF ends a shorter list: 5, 6, 0xFFFF
        // alternates between 5 and 6. The bound is tested first so that a fifth entry is not read.
        if (step > 3 || body[EventActorBody::cycle_palette(step)] == 0xFFFF) step = 0;
        body[EventActorBody::cycle_step] = static_cast<uint16_t>(step);
        if (period == 0) break;
    }
}

void func_800108B8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    body[EventActorBody::run_timer] = static_cast<float>(static_cast<double>(body[EventActorBody::run_timer]) - half_step(rdram));
    bool changed = false;
    // This timer steps at exactly 0 too, while the palette cycle waits until it is below 0.
    while (body[EventActorBody::run_timer] <= 0.0f) {
        uint16_t frame = static_cast<uint16_t>(body[EventActorBody::run_frame] + 1);
        if (frame == body[EventActorBody::run_frames]) frame = 0;
        body[EventActorBody::run_frame] = frame;
        const uint16_t period = body[EventActorBody::run_period];
        body[EventActorBody::run_timer] += static_cast<float>(period);
        // Several frames may pass in one call, but only the last one reached is copied, after the
        // loop.
        changed = true;
        if (period == 0) break;
    }
    if (!changed) return;
    // Positions count in colours: source 64, stride 8 and frame 3 start at 88. The run is then
    // read from each part's own block, so parts with different palettes keep their own colours.
    const int64_t from = int64_t{body[EventActorBody::run_source]} + int64_t{body[EventActorBody::run_frame]} * body[EventActorBody::run_stride];
    for_each_part(rdram, body, [&](const Part& p) {
        const GuestAddr block = p[GfxObject::palette];
        if (block != 0) copy_colour_run(rdram, ctx, block, body[EventActorBody::run_destination], from, body[EventActorBody::run_length]);
    });
}

void func_80011040(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    const GuestAddr record = body[EventActorBody::text];
    if (record == 0) return;
    const View<EventTextRecord> text(rdram, record);
    const GuestAddr sprite = text[EventTextRecord::sprite], list = text[EventTextRecord::list], buffer = text[EventTextRecord::buffer];
    if (sprite == 0) return;
    call(func_8001ABEC, rdram, ctx, {sprite});
    call(func_8008EAA8, rdram, ctx, {0, 0});
    if (list != 0 && buffer != 0) {
        // The format must lie in guest memory for the callee to read it. The first 16 bytes are
        // left as the callee's argument area, as the MIPS calling convention asks.
        StackFrame frame(ctx, 16 + 2 * kTextLineBytes + 8);
        const GuestAddr format = frame.addr(16);
        for (uint32_t i = 0; i < kTextLinesMax; ++i) {
            const GuestAddr line = load<uint32_t>(rdram, list + 4 * i);
            if (line == 0) break;
            call(SysMem_DmaCopy, rdram, ctx, {line, buffer, kTextLineBytes});
            // The copy has a fixed size, so a line that fills the buffer would otherwise have no
            // terminator.
            store<uint8_t>(rdram, buffer + kTextLineBytes - 1, uint8_t{0});
            char raw[kTextLineBytes];
            for (uint32_t j = 0; j < kTextLineBytes; ++j) raw[j] = static_cast<char>(load<uint8_t>(rdram, buffer + j));
            bool takes_value = false;
            const std::string f = event_text_format(raw, takes_value);
            // The cap keeps the last byte of the doubled buffer free for the terminator.
            const uint32_t length = static_cast<uint32_t>(std::min<size_t>(f.size(), 2 * kTextLineBytes - 1));
            for (uint32_t j = 0; j < length; ++j) store<uint8_t>(rdram, format + j, static_cast<uint8_t>(f[j]));
            store<uint8_t>(rdram, format + length, uint8_t{0});
            call(func_8008ECE4, rdram, ctx, {format, uint32_t{CompletionPercent(rdram).get()}});
        }
    }
    const GuestAddr palette = Part(rdram, sprite)[GfxObject::palette];
    // Colour 16 is the halfword at byte 32 of the palette. A sprite without a palette is skipped,
    // as the write would otherwise go to a low address.
    if (palette != 0) store<uint16_t>(rdram, palette + 2 * kTextClearedColour, uint16_t{0});
    call(func_8001ACDC, rdram, ctx, {sprite});
    call(func_8001ADBC, rdram, ctx, {sprite});
}

// Accelerates the velocity, then moves the parts. Models move on all three axes; for other actors
// the z velocity changes depth and scale instead of a part's z.
void func_8000F624(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    call(func_8000F9D0, rdram, ctx, {self});
    const float step = FrameStep(rdram);
    float v[3];
    for (uint32_t axis = 0; axis < 3; ++axis) v[axis] = body[EventActorBody::velocity(axis)];
    const int32_t id = a[EventActor::id];
    auto move = [&](const Part& p) {
        for (uint32_t axis = 0; axis < 3; ++axis) p[GfxObject::pos(axis)] += v[axis] * step;
    };
    if (is_model_actor(id)) {
        for_each_part(rdram, body, move);
        // While the view actor carries the pivot, the pivot actor's parts get the same
        // displacement, which keeps the distance between them. The pivot may be absent or have no
        // body, so both are checked.
        if (id == kViewActorId && (a[EventActor::state] & actor_state::kCarriesPivot) != 0) {
            const GuestAddr pivot = static_cast<uint32_t>(call(func_8000D688, rdram, ctx, {uint32_t{kPivotActorId}}));
            if (pivot != 0 && Actor(rdram, pivot)[EventActor::body] != 0u) for_each_part(rdram, body_of(rdram, Actor(rdram, pivot)), move);
        }
        return;
    }
    // Depth adds the plain z velocity once a call, without the frame step. The watched actions
    // compare their target with this sum for actors that are not models.
    body[EventActorBody::depth] += v[2];
    const double sx = DepthScaleX(rdram), sy = DepthScaleY(rdram);
    for_each_part(rdram, body, [&](const Part& p) {
        p[GfxObject::pos(0)] += v[0] * step;
        p[GfxObject::pos(1)] += v[1] * step;
        // Scale grows by a sum, not a product: z velocity 2, a factor of 0.01 and step 2 add 0.04
        // whatever the scale was.
        p[GfxObject::scale(0)] = static_cast<float>(static_cast<double>(p[GfxObject::scale(0)]) + static_cast<double>(v[2]) * sx * static_cast<double>(step));
        p[GfxObject::scale(1)] = static_cast<float>(static_cast<double>(p[GfxObject::scale(1)]) + static_cast<double>(v[2]) * sy * static_cast<double>(step));
    });
}

void func_8000F9D0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    for (uint32_t axis = 0; axis < 3; ++axis) {
        accelerate(rdram, body, EventActorBody::velocity(axis), EventActorBody::target_velocity(axis), EventActorBody::velocity_acceleration(axis));
    }
}

}  // extern "C"
