/*
 * Sets up the resampling stage of an audio filter chain, takes its parameter changes and, on a
 * pull, turns source samples into n output samples at another pitch. Parameter calls change fields
 * in the stage's guest record or pass on to its source, and later pulls read those fields. The
 * position fraction and first-resample flag carry over from pull to pull, so pulls must run in
 * output order until a reset clears both.
 */
#include "game/audio/resampler.h"

#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/system/os_imports.h"

using namespace game;
using namespace game::audio;

namespace {

// 1.0 in 1.15 fixed point, so a ratio of 0.5 becomes 16384.
constexpr float kPitchOne = 32768.0f;

// The ratio in the microcode's 1.15 pitch, limited to the game's bound. A ratio that would
// quantise below zero (a large negative one or NaN) would run the loader backwards: it plays
// at the smallest positive pitch instead.
int32_t quantised_pitch(uint8_t* rdram, const View<ResampleFilter>& r) {
    float ratio = r[ResampleFilter::ratio];
    if (static_cast<double>(ratio) > ResamplePitchBound(rdram)) ratio = ResamplePitchClamp(rdram);
    int32_t p = trunc_w(ratio * kPitchOne);
    if (p < 0) p = 1;
    // The rounded ratio goes back into the record so that alResamplePull counts input at the pitch
    // the command carries: 0.7 gives 22937, stored as about 0.69998.
    r[ResampleFilter::ratio] = static_cast<float>(p) / kPitchOne;
    return p;
}

}  // namespace

extern "C" {

void alResampleNew(uint8_t* rdram, recomp_context* ctx) {
    const View<ResampleFilter> r(rdram, a0(ctx));
    filter_new(rdram, r.addr(), kAlResamplePull, kAlResampleParam, kFilterResampler);
    r[ResampleFilter::resampleState] = heap_alloc_checked(rdram, a1(ctx), 1, ResamplerState::kSize, "a resampler state");
    r[ResampleFilter::firstResample] = 1;
    r[ResampleFilter::running] = 0;
    r[ResampleFilter::unity] = 0;
    r[ResampleFilter::unused28] = 0u;
    r[ResampleFilter::unused2C] = 0u;
    r[ResampleFilter::fraction] = 0.0f;
    r[ResampleFilter::ratio] = 1.0f;
}

void alResampleParam(uint8_t* rdram, recomp_context* ctx) {
    const View<ResampleFilter> r(rdram, a0(ctx));
    const int32_t code = static_cast<int32_t>(a1(ctx));
    const uint32_t value = a2(ctx);
    switch (code) {
    case ParamSetInput: r[ResampleFilter::filterHead][AudioFilter::source] = value; break;
    case ParamReset:
        r[ResampleFilter::firstResample] = 1;
        r[ResampleFilter::running] = 0;
        r[ResampleFilter::unity] = 0;
        r[ResampleFilter::fraction] = 0.0f;
        set_source_param(rdram, ctx, r.addr(), ParamReset, 0);
        break;
    case ParamSetPitch: r[ResampleFilter::ratio] = as_float(value); break;
    // Stays set until a reset; a pitch set meanwhile is stored, but pulls take the unity path and
    // ignore it.
    case ParamUnityPitch: r[ResampleFilter::unity] = 1; break;
    case ParamStart:
        r[ResampleFilter::running] = 1;
        set_source_param(rdram, ctx, r.addr(), ParamStart, 0);
        break;
    default: set_source_param(rdram, ctx, r.addr(), code, value); break;
    }
    set_v0(ctx, 0);
}

void alResamplePull(uint8_t* rdram, recomp_context* ctx) {
    const View<ResampleFilter> r(rdram, a0(ctx));
    const GuestAddr outp = a1(ctx);
    const int32_t n = static_cast<int32_t>(a2(ctx));
    const int32_t time = static_cast<int32_t>(a3(ctx));
    GuestAddr cmd = stack_arg(rdram, ctx, 0);
    StackFrame frame(ctx, 8);
    const GuestAddr in = frame.addr(0);
    // The source gets this slot's address and may name another buffer, so the slot is read again
    // after each pull.
    store<int16_t>(rdram, in, kResamplerInput);
    if (n == 0) {
        set_v0_u(ctx, cmd);
        return;
    }
    const GuestAddr source = r[ResampleFilter::filterHead][AudioFilter::source];
    const uint32_t out = static_cast<uint16_t>(load<int16_t>(rdram, outp));
    // Output address in the high half, byte count in the low half: 160 samples of 16 bits give
    // 320.
    const uint32_t out_count = (out << 16) | (static_cast<uint32_t>(2 * n) & 0xFFFFu);
    if (r[ResampleFilter::unity] != 0) {
        cmd = pull(rdram, ctx, source, in, n, time, cmd);
        put_command(rdram, cmd, acmd_word(ACMD_DMEMMOVE, static_cast<uint16_t>(load<int16_t>(rdram, in))), out_count);
        set_v0_u(ctx, cmd);
        return;
    }
    const int32_t p = quantised_pitch(rdram, r);
    // With n = 5, ratio 0.75 and fraction 0.5, x is 4.25: 4 samples are pulled and 0.25 carries
    // over, so rounding doesn't build up.
    const float x = static_cast<float>(n) * r[ResampleFilter::ratio] + r[ResampleFilter::fraction];
    const int32_t in_count = trunc_w(x);
    r[ResampleFilter::fraction] = x - static_cast<float>(in_count);
    cmd = pull(rdram, ctx, source, in, in_count, time, cmd);
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, static_cast<uint16_t>(load<int16_t>(rdram, in))), out_count);
    put_command(rdram, cmd,
                acmd_word(ACMD_RESAMPLE, ((static_cast<uint32_t>(r[ResampleFilter::firstResample].get()) & 0xFFu) << 16) |
                                             (static_cast<uint32_t>(p) & 0xFFFFu)),
                physical(rdram, ctx, r[ResampleFilter::resampleState]));
    // Later commands continue from the saved resampler state.
    r[ResampleFilter::firstResample] = 0;
    set_v0_u(ctx, cmd);
}

}  // extern "C"
