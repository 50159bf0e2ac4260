// Script command 0xC006: one of four screen transitions, each performed by a resident Process.
// The command fills the transition's parameters in, names the resident in the transition type
// and sets the script's wait bit for it.
#include "game/events/script.h"

#include "game/events/actor_slots.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/residents/clip_rect_transition.h"
#include "game/residents/fade_overlay.h"

#include <algorithm>

using namespace game;

namespace {

// The fields of a figure's part objects that place the clip rectangle.
inline constexpr uint32_t kPartStride = 352;
inline constexpr Field<float> kPartX{0xCC}, kPartY{0xD0}, kPartScaleY{0xF8};
inline constexpr Field<int16_t> kPartHeight{0x102};
inline constexpr Field<int32_t> kPartTop{0x108};

// Kept apart from the -1 that a zero duration gives, though func_800B6B18 treats any negative
// result alike.
inline constexpr int32_t kNoActor = -2;

uint16_t word(uint8_t* rdram, GuestAddr w, uint32_t i) { return load<uint16_t>(rdram, w + 2 * i); }
int16_t sword(uint8_t* rdram, GuestAddr w, uint32_t i) { return static_cast<int16_t>(word(rdram, w, i)); }

// ORs the bit in, so waits that are already pending stay set.
void set_status(uint8_t* rdram, uint16_t bit) {
    const View<ScriptContext> c(rdram, EventScriptContext(rdram));
    c[ScriptContext::status] |= bit;
}

// The centre of an actor's figure, or of one of four horizontal bands of it (1 the highest).
// False when the actor, its body or its first part is missing (an actor spawned earlier in the
// same group has no body yet).
bool figure_centre(uint8_t* rdram, recomp_context* ctx, uint16_t id, uint16_t band, double& x, double& y) {
    const GuestAddr actor = static_cast<uint32_t>(call(func_8000D688, rdram, ctx, {uint32_t{id}}));
    if (actor == 0) return false;
    const GuestAddr body = View<EventActor>(rdram, actor)[EventActor::body];
    if (body == 0) return false;
    const View<EventActorBody> b(rdram, body);
    const GuestAddr first = b[EventActorBody::parts];
    if (first == 0) return false;
    // x is that of the first part whatever the band; the band affects y alone.
    x = load<float>(rdram, first + kPartX.offset);
    const float part_y = load<float>(rdram, first + kPartY.offset);
    if (band == 0) {
        y = part_y;
        return true;
    }
    // The limits start inverted, so parts lying within -112 to 112 replace both. y grows upward
    // here, so a part's bottom is its top minus its height.
    float low = 112.0f, high = -112.0f;
    for (int32_t i = 0; i < b[EventActorBody::drawn_parts]; ++i) {
        const GuestAddr part = first + kPartStride * i;
        const float py = load<float>(rdram, part + kPartY.offset);
        const float top = py + static_cast<float>(load<int32_t>(rdram, part + kPartTop.offset));
        low = std::min(low, top - static_cast<float>(load<int16_t>(rdram, part + kPartHeight.offset)));
        high = std::max(high, top);
    }
    // Band 1 is the top quarter. With low = -40, high = 40 and scale 1, q is 20: band 1 spans 20
    // to 40 and gives y = 30, while band 4 spans -40 to -20 and gives -30.
    const float q = (high - low) / 4.0f * load<float>(rdram, first + kPartScaleY.offset);
    const float from = low + static_cast<float>(4 - band) * q, to = low + static_cast<float>(5 - band) * q;
    y = (from + to) / 2.0f;
    return true;
}

}  // namespace

extern "C" {

// Works on a stack copy of the command window and picks the transition by word 1. The routine runs
// before the wait bit is set, so the transition type is already in place when the script begins to
// wait. An unknown kind sets nothing and is stepped over with the usual 8.
void func_800B6B18(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr w = a0(ctx);
    StackFrame copy(ctx, 2 * kCommandWindowWords);
    for (uint32_t i = 0; i < kCommandWindowWords; ++i) store<uint16_t>(rdram, copy.addr(2 * i), word(rdram, w, i));
    switch (word(rdram, w, 1)) {
        case 0xE100:
            call(func_800B6CC8, rdram, ctx, {copy.base()});
            set_status(rdram, script_status::kWaitFade);
            break;
        case 0xE101:
            // A negative result means that no clip transition was set up. Leaving before kWaitClip
            // is set keeps the script from waiting on it.
            if (call(func_800B6E04, rdram, ctx, {copy.base()}) < 0) return set_v0(ctx, 1);
            set_status(rdram, script_status::kWaitClip);
            break;
        case 0xE102:
            call(func_800B73DC, rdram, ctx, {copy.base()});
            set_status(rdram, script_status::kWaitCapture);
            break;
        case 0xE103:
            call(func_800B749C, rdram, ctx, {copy.base()});
            set_status(rdram, script_status::kWaitFrameRect);
            break;
        default:
            break;
    }
    set_v0(ctx, 8);
}

// Fills a fade request in a stack frame and hands its address to func_80016620. Word 2 is the
// signed duration, word 3 the choice of height and word 4 the colour.
void func_800B6CC8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr w = a0(ctx);
    StackFrame frame(ctx, FadeRequest::kSize);
    const View<FadeRequest> f(rdram, frame.base());
    const uint16_t colour = word(rdram, w, 4);
    // A duration of 0 gives an infinite change, as the console's division does.
    f[FadeRequest::change] = static_cast<float>(256.0 / static_cast<double>(sword(rdram, w, 2)) * 0.5);
    // Each 5-bit channel of the 5-5-5-1 colour is moved to the top of a byte, so a full channel
    // gives 0xF8 and not 0xFF. The lowest bit of the colour is ignored.
    f[FadeRequest::colour(0)] = static_cast<int32_t>((colour & 0xF800) >> 8);
    f[FadeRequest::colour(1)] = static_cast<int32_t>((colour & 0x07C0) >> 3);
    f[FadeRequest::colour(2)] = static_cast<int32_t>((colour & 0x003E) << 2);
    f[FadeRequest::width] = 320;
    f[FadeRequest::height] = word(rdram, w, 3) != 0 ? 240 : 168;
    f[FadeRequest::x_offset] = 0.0f;
    f[FadeRequest::y] = 10.0f;
    f[FadeRequest::z] = 0.0f;
    f[FadeRequest::order_key] = 1000;
    call(func_80016620, rdram, ctx, {frame.base()});
    AreaTransitionType(rdram) = kFadeTransition;
    set_v0(ctx, 0);
}

// The sign of the duration chooses opening or closing, and twice its size is the length: -30
// closes over 60. A duration of 0 returns -1 before anything is changed.
void func_800B6E04(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr w = a0(ctx);
    const int16_t duration = sword(rdram, w, 2);
    if (duration == 0) return set_v0(ctx, -1);
    uint32_t flags = duration > 0 ? clip_mode::kOpen : clip_mode::kClose;
    double x = 0.0, y = 0.0;
    // Word 3 decides how words 4 and 5 are read: nonzero makes them signed coordinates, zero makes
    // them an actor id and a band of its figure.
    if (word(rdram, w, 3) != 0) {
        x = sword(rdram, w, 4);
        y = sword(rdram, w, 5);
    } else if (!figure_centre(rdram, ctx, word(rdram, w, 4), word(rdram, w, 5), x, y)) {
        return set_v0(ctx, kNoActor);
    }
    // Values above 2 add neither axis flag.
    switch (word(rdram, w, 6)) {
        case 0: flags |= clip_mode::kX | clip_mode::kY; break;
        case 1: flags |= clip_mode::kX; break;
        case 2: flags |= clip_mode::kY; break;
        default: break;
    }
    const float sx = static_cast<float>(x + 22.0 + load<double>(rdram, kClipCentreOffset));
    // Turns upward y into downward screen y, which comes to 126 - y: 14 gives 112 and 30 gives 96.
    const float sy = static_cast<float>(112.0 - (y - 14.0));
    const float length = static_cast<float>(std::abs(int32_t{duration})) * 2.0f;
    // The length travels as the raw bits of a float, because the arguments are passed as words.
    // The result goes back to the caller, where a negative one makes the script command fail.
    const int32_t result = call(func_80016BF4, rdram, ctx, {sx, sy, flags, float_bits(length)});
    AreaTransitionType(rdram) = 14;
    set_v0(ctx, result);
}

// Stores three signed operands, doubled, as the transition's times, so 15 becomes 30.0. The flag
// is ORed in to keep the other bits.
void func_800B73DC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr w = a0(ctx);
    TransitionCaptureA(rdram) = static_cast<float>(sword(rdram, w, 2) * 2.0);
    TransitionFrameTime(rdram) = static_cast<float>(sword(rdram, w, 3) * 2.0);
    TransitionCaptureB(rdram) = static_cast<float>(sword(rdram, w, 4) * 2.0);
    AreaTransitionType(rdram) = 11;
    AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) | 0x4);
    set_v0(ctx, 0);
}

// Word 2 replaces just the low halfword of the 32-bit argument; the upper half keeps what it held.
// The flag here is 0x2, where the capture transition uses 0x4.
void func_800B749C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr w = a0(ctx);
    // The low half of the frame-rectangle word.
    store<uint16_t>(rdram, FrameRectTransitionArg.addr + 2, word(rdram, w, 2));
    TransitionFrameTime(rdram) = static_cast<float>(sword(rdram, w, 3) * 2.0);
    AreaTransitionType(rdram) = 12;
    AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) | 0x2);
    set_v0(ctx, 0);
}

}  // extern "C"
