/*
 * Supplies the tremolo and vibrato oscillators of a sequence player, through three callbacks that
 * AudioDriver_SetupOsc puts in the player's config. Records come from a fixed pool linked into a
 * free list: init takes one and writes the starting value, each update writes the next value and
 * returns the wait until the following one, and stop gives the record back. Tremolo kinds produce
 * a level around or below 127, vibrato kinds a pitch ratio made from cents. Setup has to run
 * first, since it builds the list.
 */
#include "game/audio/osc.h"

#include "game/audio/seqplayer.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/system/mathutil.h"

using namespace game;

namespace {

constexpr int32_t kUpdateInterval = 16000;

// Raises CentsBase to the power depth by repeated squaring. Depth 5 is binary 101, so the result
// takes in x and then x^4, giving x^5; depth 0 gives 1.
float depth_to_cents(uint8_t* rdram, uint32_t depth) {
    float result = 1.0f, x = CentsBase(rdram);
    while (depth != 0) {
        if ((depth & 1u) != 0) result = result * x;
        x = x * x;
        depth >>= 1;
    }
    return result;
}

float sine(uint8_t* rdram, recomp_context* ctx, float t, double factor) {
    return call_f(__sinf_recomp, rdram, ctx, {static_cast<float>(static_cast<double>(t) * factor)});
}

// Position in the cycle after the counter step: sine kinds wrap at the period, saws past it.
float step(const View<OscillatorState>& o, bool saw) {
    // The period cannot be 0 here: init sets it to 256 or 259 less an 8-bit rate, so at least 1 or
    // 4.
    const uint16_t period = o[OscillatorState::period];
    uint16_t counter = static_cast<uint16_t>(o[OscillatorState::counter] + 1);
    // With a period of 4, a sine goes 0.25, 0.5, 0.75, 0, since 1 would repeat the angle of 0. A
    // saw also yields 1, so it reaches the far end of its sweep before it falls back.
    if (saw ? counter > period : counter >= period) counter = 0;
    o[OscillatorState::counter] = counter;
    return static_cast<float>(counter) / static_cast<float>(period);
}

}  // namespace

extern "C" {

void AudioDriver_SetupOsc(uint8_t* rdram, recomp_context* ctx) {
    OscillatorFreeList(rdram) = Oscillators.at(0);
    for (uint32_t i = 0; i < kOscillatorCount; ++i) {
        // The last record links to 0, which marks the end of the list.
        Oscillators(rdram, i)[OscillatorState::next] = i + 1 < kOscillatorCount ? Oscillators.at(i + 1) : 0u;
    }
    const View<SeqPlayerConfig> c(rdram, a0(ctx));
    c[SeqPlayerConfig::oscInit] = kAudioDriverInitOsc;
    c[SeqPlayerConfig::oscUpdate] = kAudioDriverUpdateOsc;
    c[SeqPlayerConfig::oscStop] = kAudioDriverStopOsc;
}

void AudioDriver_InitOsc(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr state_out = a0(ctx), value_out = a1(ctx);
    const uint8_t kind = static_cast<uint8_t>(a2(ctx)), rate = static_cast<uint8_t>(a3(ctx));
    const uint8_t depth = static_cast<uint8_t>(stack_arg(rdram, ctx, 0));
    const uint8_t delay = static_cast<uint8_t>(stack_arg(rdram, ctx, 1));
    const GuestAddr rec = OscillatorFreeList(rdram);
    // With the pool empty, neither output is written and the returned wait is 0.
    if (rec == 0) {
        set_v0(ctx, 0);
        return;
    }
    const View<OscillatorState> o(rdram, rec);
    OscillatorFreeList(rdram) = o[OscillatorState::next].get();
    store<uint32_t>(rdram, state_out, rec);
    o[OscillatorState::kind] = kind;
    // A higher rate means a shorter period: rate 250 gives 6 steps for per256 and 9 for per259.
    const uint16_t per256 = static_cast<uint16_t>(256 - rate), per259 = static_cast<uint16_t>(259 - rate);
    auto value = [&](float v) { store<float>(rdram, value_out, v); };
    auto cents = [&] { return trunc_w(depth_to_cents(rdram, depth)); };
    switch (kind) {
    case TremoloSine: {
        o[OscillatorState::period] = per259;
        o[OscillatorState::counter] = uint16_t{0};
        // The swing is centred so that its top stays at 127: depth 100 gives half 50 and centre
        // 77, for a range of 27 to 127.
        const uint8_t half = depth >> 1;
        o[OscillatorState::byteC] = half;
        o[OscillatorState::byteD] = static_cast<uint8_t>(127 - half);
        value(static_cast<float>(127 - half));
        break;
    }
    case TremoloSquare:
        o[OscillatorState::period] = per256;
        o[OscillatorState::counter] = per256;
        // The start value is the high level, and state 0 makes the first update switch to the low
        // one.
        o[OscillatorState::squareState] = uint8_t{0};
        o[OscillatorState::byteE] = static_cast<uint8_t>(127 - depth);
        o[OscillatorState::byteD] = uint8_t{127};
        o[OscillatorState::byteC] = uint8_t{127};
        value(127.0f);
        break;
    case TremoloSawDown:
    case TremoloSawUp: {
        o[OscillatorState::period] = per256;
        o[OscillatorState::counter] = uint16_t{0};
        const uint8_t base = kind == TremoloSawDown ? uint8_t{127} : static_cast<uint8_t>(127 - depth);
        o[OscillatorState::byteC] = base;
        o[OscillatorState::byteD] = depth;
        value(static_cast<float>(base));
        break;
    }
    case VibratoSine:
        o[OscillatorState::period] = per259;
        o[OscillatorState::counter] = uint16_t{0};
        o[OscillatorState::floatC] = depth_to_cents(rdram, depth);
        value(1.0f);
        break;
    case VibratoSquare: {
        o[OscillatorState::period] = per256;
        o[OscillatorState::counter] = per256;
        o[OscillatorState::squareState] = uint8_t{0};
        // The two levels lie the same number of cents below and above the note, and the note
        // starts on the upper one.
        const int32_t c = cents();
        o[OscillatorState::floatC] = audio::cents_to_ratio(rdram, wrap_sub(0, c));
        o[OscillatorState::float10] = audio::cents_to_ratio(rdram, c);
        value(o[OscillatorState::float10]);
        break;
    }
    case VibratoSawDown:
    case VibratoSawUp: {
        o[OscillatorState::period] = per256;
        // A full counter wraps to 0 at the first update, so the sweep begins there at its start
        // value.
        o[OscillatorState::counter] = per256;
        const int32_t c = cents();
        const int32_t start = kind == VibratoSawDown ? c : wrap_sub(0, c);
        o[OscillatorState::wordC] = start;
        // The sweep covers both sides of the note: downward it runs from c to c - 2c = -c, upward
        // from -c to c.
        o[OscillatorState::word10] = wrap_mul(2, c);
        value(audio::cents_to_ratio(rdram, start));
        break;
    }
    default: break;  // an unknown kind produces nothing
    }
    if (delay == 0) {
        // Nothing will tick it, so nothing would return it: back to the pool at once.
        o[OscillatorState::next] = OscillatorFreeList(rdram).get();
        OscillatorFreeList(rdram) = rec;
    }
    // The delay before the first update, in units of 16384: a delay of 3 returns 49152.
    set_v0(ctx, static_cast<int32_t>(uint32_t{delay} << 14));
}

// Writes the next value through a1 and returns the wait until the next update. Sine and saw kinds
// return the fixed interval; an unknown kind returns it too but writes nothing.
void AudioDriver_UpdateOsc(uint8_t* rdram, recomp_context* ctx) {
    const View<OscillatorState> o(rdram, a0(ctx));
    const GuestAddr out = a1(ctx);
    int32_t next = kUpdateInterval;
    auto square = [&](auto low, auto high) {
        const bool high_next = o[OscillatorState::squareState] != 0;
        o[OscillatorState::squareState] = uint8_t{high_next ? uint8_t{0} : uint8_t{1}};
        // A square has nothing to do between flips, so it waits out a whole half cycle: period 6
        // gives 96000. Its counter is not used.
        next = wrap_mul(kUpdateInterval, o[OscillatorState::period]);
        return high_next ? high : low;
    };
    switch (o[OscillatorState::kind]) {
    case TremoloSine: {
        const float t = step(o, false);
        store<float>(rdram, out, static_cast<float>(o[OscillatorState::byteD]) +
                                     static_cast<float>(o[OscillatorState::byteC]) * sine(rdram, ctx, t, TremoloSineFactor(rdram)));
        break;
    }
    case TremoloSquare:
        store<float>(rdram, out, static_cast<float>(square(o[OscillatorState::byteE].get(), o[OscillatorState::byteD].get())));
        break;
    case TremoloSawDown:
    case TremoloSawUp: {
        const float t = step(o, true);
        // The same two bytes mean different things by kind: here the start level and the depth,
        // for the sine the half swing and the centre.
        const float base = o[OscillatorState::byteC], depth = o[OscillatorState::byteD];
        store<float>(rdram, out, o[OscillatorState::kind] == TremoloSawDown ? base - depth * t : base + depth * t);
        break;
    }
    case VibratoSine: {
        const float t = step(o, false);
        // The sine swings the cents, not the ratio, and the fraction is cut off before the
        // conversion.
        const int32_t c = trunc_w(o[OscillatorState::floatC] * sine(rdram, ctx, t, VibratoSineFactor(rdram)));
        store<float>(rdram, out, audio::cents_to_ratio(rdram, c));
        break;
    }
    case VibratoSquare:
        store<float>(rdram, out, square(o[OscillatorState::floatC].get(), o[OscillatorState::float10].get()));
        break;
    case VibratoSawDown:
    case VibratoSawUp: {
        const float t = step(o, true);
        const float start = static_cast<float>(o[OscillatorState::wordC]);
        const float span = static_cast<float>(o[OscillatorState::word10]);
        const float c = o[OscillatorState::kind] == VibratoSawDown ? start - span * t : start + span * t;
        store<float>(rdram, out, audio::cents_to_ratio(rdram, trunc_w(c)));
        break;
    }
    default: break;
    }
    set_v0(ctx, next);
}

// Puts the record at the head of the list, so it is the next one handed out. It must not be on the
// list already: returning the head again would link it to itself.
void AudioDriver_StopOsc(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr rec = a0(ctx);
    View<OscillatorState>(rdram, rec)[OscillatorState::next] = OscillatorFreeList(rdram).get();
    OscillatorFreeList(rdram) = rec;
}

void AudioDriver_DepthToCents(uint8_t* rdram, recomp_context* ctx) {
    // Only the low 8 bits of a0 count as the depth, matching the byte that init uses.
    set_f0(ctx, depth_to_cents(rdram, a0(ctx) & 0xFFu));
}

}  // extern "C"
