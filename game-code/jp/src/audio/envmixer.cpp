/*
 * Mixes one voice into the dry main and wet aux buses with volume ramps, pan and effect level,
 * applying queued changes at their exact sample. alEnvmixerParam appends updates to a linked
 * queue, and alEnvmixerPull walks it, cutting the chunk into sub-frames at each update's time.
 * sub_frame pulls the voice's source and writes the mixer commands; firstMix tells it to send new
 * ramp settings rather than continue from mixState. The audio processor runs the ramps, so
 * ramp_rate gives it a growth factor and ramp_estimate works out where a ramp had got to when a
 * change interrupts it.
 */
#include "game/audio/envmixer.h"

#include <algorithm>
#include <cmath>

#include "game/audio/buses.h"
#include "game/audio/voice.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/system/os_imports.h"

using namespace game;
using namespace game::audio;

namespace {

constexpr int32_t kMaxGainIndex = 127;
// Selectors placed above the 16-bit value in SETVOL's first word; they say which gain or ramp
// setting the command carries.
constexpr uint32_t kSetVolLeftStart = 0x06, kSetVolRightStart = 0x04, kSetVolLeftTarget = 0x02,
                   kSetVolRightTarget = 0x00, kSetVolDryWet = 0x08;
constexpr uint32_t kEnvInit = 0x01, kEnvAux = 0x08;
constexpr uint32_t kSetBuffAux = 0x08;

int16_t gain(uint8_t* rdram, int32_t index) { return PanGainTable(rdram, static_cast<uint32_t>(index)); }
// Volume scaled by a pan table entry as a fraction of 32768: an entry of 16384 and a volume of
// 20000 give 10000. The right side uses entry 127 - pan, so the two sides mirror each other.
int16_t target(uint8_t* rdram, int32_t index, int16_t volume) {
    return static_cast<int16_t>((int32_t{gain(rdram, index)} * volume) >> 15);
}

// Effect mixes reach the mixer as bytes (up to 255); the gain table has 128 entries.
int32_t fx_index(uint32_t mix) { return static_cast<int32_t>(std::min<uint32_t>(mix, kMaxGainIndex)); }

// Squares the setting so that half scale gives a quarter of the gain: 16384 becomes 8192 and 32767
// becomes 32766. Settings up to 181 come out as 0.
int16_t squared_volume(int32_t v) { return static_cast<int16_t>(wrap_mul(v, v) >> 15); }

// Dry and wet read the same table from opposite ends, so raising one lowers the other. A mix of
// 200 is held to 127 and uses entry 127 for dry and entry 0 for wet.
void set_dry_wet(uint8_t* rdram, const View<EnvMixerFilter>& e, uint32_t mix) {
    const int32_t m = fx_index(mix);
    e[EnvMixerFilter::dryGain] = gain(rdram, m);
    e[EnvMixerFilter::wetGain] = gain(rdram, kMaxGainIndex - m);
}

// Goes through the mixer's own parameter entry point, so codes such as ParamStart and ParamReset
// change this filter's state as well as reaching the source.
void own_param(uint8_t* rdram, recomp_context* ctx, const View<EnvMixerFilter>& e, int32_t code, uint32_t value) {
    call(alEnvmixerParam, rdram, ctx, {e.addr(), code, value});
}

// Splits x into a mantissa with a size from 0.5 up to but not including 1 and a power of two: 12
// gives 0.75 and e = 4, and 0.1 gives 0.8 and e = -3. Zero gives 0 and e = 0.
float frexp_f32(float x, int32_t& e) {
    e = 0;
    if (x == 0.0f) return 0.0f;
    float m = std::fabs(x);
    // Bounded: an infinite input would otherwise halve for ever.
    for (int i = 0; m >= 1.0f && i < 512; ++i) {
        m *= 0.5f;
        ++e;
    }
    for (int i = 0; m < 0.5f && i < 512; ++i) {
        m *= 2.0f;
        --e;
    }
    return x < 0 ? -m : m;
}

// Renders c samples with the current settings and returns the advanced command pointer. in_addr
// and out_addr point to 16-bit offsets in guest memory: this function moves the input offset,
// while the pull moves the output offset.
GuestAddr sub_frame(uint8_t* rdram, recomp_context* ctx, const View<EnvMixerFilter>& e, int32_t c, GuestAddr in_addr,
                    GuestAddr out_addr, int32_t time, GuestAddr cmd) {
    // A stopped voice or an empty stretch, as between two updates at the same sample, writes no
    // commands and leaves firstMix pending.
    if (e[EnvMixerFilter::running] != 1 || c == 0) return cmd;
    cmd = pull(rdram, ctx, e[EnvMixerFilter::filterHead][AudioFilter::source], in_addr, c, time, cmd);
    // Read after the pull, because the source is given this address and can set where its samples
    // lie.
    const uint32_t in = static_cast<uint16_t>(load<int16_t>(rdram, in_addr));
    const uint32_t out = static_cast<uint16_t>(load<int16_t>(rdram, out_addr));
    // Two SETBUFFs are needed for one input and four outputs: the first names the input, main left
    // and the byte count, the second main right and both aux channels. The same out offset applies
    // to all four, which keeps them in step.
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, in),
                (((out + kDmemMainLeft) & 0xFFFFu) << 16) | (static_cast<uint32_t>(2 * c) & 0xFFFFu));
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, (kSetBuffAux << 16) | ((out + kDmemMainRight) & 0xFFFFu)),
                (((out + kDmemAuxLeft) & 0xFFFFu) << 16) | ((out + kDmemAuxRight) & 0xFFFFu));
    uint32_t flags = kEnvAux;
    // New settings are sent once, at the first sub-frame after a change. Later sub-frames omit
    // kEnvInit, so the mixer goes on from the ramp state saved in mixState.
    if (e[EnvMixerFilter::firstMix] == 1) {
        e[EnvMixerFilter::firstMix] = 0;
        const int16_t pan = e[EnvMixerFilter::pan], volume = e[EnvMixerFilter::volume];
        const int32_t length = e[EnvMixerFilter::rampLength];
        // Targets are worked out here and not when the update arrives, so a pan and a volume
        // change at the same sample both count.
        const int16_t lt = target(rdram, pan, volume), rt = target(rdram, kMaxGainIndex - pan, volume);
        e[EnvMixerFilter::leftTarget] = lt;
        e[EnvMixerFilter::rightTarget] = rt;
        uint16_t lf = 0, rf = 0;
        const int16_t li = ramp_rate(rdram, e[EnvMixerFilter::curLeft], lt, length, lf);
        const int16_t ri = ramp_rate(rdram, e[EnvMixerFilter::curRight], rt, length, rf);
        e[EnvMixerFilter::leftRateInt] = li;
        e[EnvMixerFilter::leftRateFrac] = lf;
        e[EnvMixerFilter::rightRateInt] = ri;
        e[EnvMixerFilter::rightRateFrac] = rf;
        auto u16 = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFFFFu; };
        put_command(rdram, cmd, acmd_word(ACMD_SETVOL, (kSetVolLeftStart << 16) | u16(e[EnvMixerFilter::curLeft])), 0);
        put_command(rdram, cmd, acmd_word(ACMD_SETVOL, (kSetVolRightStart << 16) | u16(e[EnvMixerFilter::curRight])), 0);
        put_command(rdram, cmd, acmd_word(ACMD_SETVOL, (kSetVolLeftTarget << 16) | u16(lt)), (u16(li) << 16) | lf);
        put_command(rdram, cmd, acmd_word(ACMD_SETVOL, (kSetVolRightTarget << 16) | u16(rt)), (u16(ri) << 16) | rf);
        put_command(rdram, cmd, acmd_word(ACMD_SETVOL, (kSetVolDryWet << 16) | u16(e[EnvMixerFilter::dryGain])),
                    u16(e[EnvMixerFilter::wetGain]));
        flags |= kEnvInit;
    }
    put_command(rdram, cmd, acmd_word(ACMD_ENVMIXER, flags << 16),
                static_cast<uint32_t>(call(osVirtualToPhysical_recomp, rdram, ctx, {e[EnvMixerFilter::mixState].get()})));
    // The next sub-frame of this chunk continues reading where this one stopped.
    store<int16_t>(rdram, in_addr, static_cast<int16_t>(in + 2u * static_cast<uint32_t>(c)));
    e[EnvMixerFilter::rampPos] += c;
    return cmd;
}

// After a volume, pan or effect-mix sub-frame: the current gains are where the old ramp got
// to, or its targets when it has ended.
void ramp_step(uint8_t* rdram, const View<EnvMixerFilter>& e) {
    // Must run after the sub-frame and before the update changes pan, volume or length, since it
    // describes the old ramp. The mixer's own gains are not read back, so an unfinished ramp is
    // recomputed from its start gain, position and rate.
    if (e[EnvMixerFilter::rampPos] < e[EnvMixerFilter::rampLength]) {
        const int32_t pos = e[EnvMixerFilter::rampPos];
        e[EnvMixerFilter::curLeft] = static_cast<int16_t>(trunc_w(ramp_estimate(
            e[EnvMixerFilter::curLeft], pos, e[EnvMixerFilter::leftRateInt], e[EnvMixerFilter::leftRateFrac])));
        e[EnvMixerFilter::curRight] = static_cast<int16_t>(trunc_w(ramp_estimate(
            e[EnvMixerFilter::curRight], pos, e[EnvMixerFilter::rightRateInt], e[EnvMixerFilter::rightRateFrac])));
    } else {
        const int16_t pan = e[EnvMixerFilter::pan], volume = e[EnvMixerFilter::volume];
        const int16_t lt = target(rdram, pan, volume), rt = target(rdram, kMaxGainIndex - pan, volume);
        e[EnvMixerFilter::leftTarget] = lt;
        e[EnvMixerFilter::rightTarget] = rt;
        e[EnvMixerFilter::rampPos] = e[EnvMixerFilter::rampLength].get();
        e[EnvMixerFilter::curLeft] = lt;
        e[EnvMixerFilter::curRight] = rt;
    }
    // A gain of 0 could not rise again, because the ramp multiplies; 1 is the smallest usable
    // start.
    if (e[EnvMixerFilter::curLeft] == 0) e[EnvMixerFilter::curLeft] = int16_t{1};
    if (e[EnvMixerFilter::curRight] == 0) e[EnvMixerFilter::curRight] = int16_t{1};
}

// Starts a voice from a single update holding wave, volume, pan, effect mix, pitch and ramp. The
// wave is set before ParamStart, so the source has its data when it is told to run.
void start_full(uint8_t* rdram, recomp_context* ctx, const View<EnvMixerFilter>& e, const View<ParamUpdate>& u) {
    if (u[ParamUpdate::updateUnity] != 0) own_param(rdram, ctx, e, ParamUnityPitch, 0);
    own_param(rdram, ctx, e, ParamSetWave, u[ParamUpdate::startWave]);
    own_param(rdram, ctx, e, ParamStart, 0);
    e[EnvMixerFilter::firstMix] = 1;
    e[EnvMixerFilter::rampPos] = 0;
    const int32_t ramp = u[ParamUpdate::startRamp];
    e[EnvMixerFilter::rampLength] = ramp;
    const int16_t volume = squared_volume(u[ParamUpdate::startVolume]);
    const int16_t pan = u[ParamUpdate::startPan];
    e[EnvMixerFilter::volume] = volume;
    e[EnvMixerFilter::pan] = pan;
    set_dry_wet(rdram, e, u[ParamUpdate::startFxMix]);
    // With a ramp the sound fades in from 1, the lowest gain a multiplying ramp can start from.
    // Without one it begins directly at its targets.
    if (ramp != 0) {
        e[EnvMixerFilter::curLeft] = int16_t{1};
        e[EnvMixerFilter::curRight] = int16_t{1};
    } else {
        e[EnvMixerFilter::curLeft] = target(rdram, pan, volume);
        e[EnvMixerFilter::curRight] = target(rdram, kMaxGainIndex - pan, volume);
    }
    // Parameters travel as 32-bit integers, so the pitch is passed as the bits of its float rather
    // than converted.
    set_source_param(rdram, ctx, e.addr(), ParamSetPitch, float_bits(u[ParamUpdate::startPitch]));
}

}  // namespace

namespace game::audio {

// Returns the factor by which a gain is multiplied every 8 samples to go from vol to tgt in count
// samples, about (tgt / vol) ^ (8 / count), with the whole part returned and the remainder in
// frac. Example: 1000 to 4000 over 160 samples needs about 1.0718, and twenty such steps multiply
// by 4.
int16_t ramp_rate(uint8_t* rdram, double vol, double tgt, int32_t count, uint16_t& frac) {
    // A negative length (a negative ramp time) is an immediate change, as 0 is.
    if (count <= 0) {
        // With no time to ramp, the largest factor goes up past any target and a factor of 0 drops
        // below it, so the target is met at the first step.
        if (tgt >= vol) {
            frac = 0xFFFF;
            return 0x7FFF;
        }
        frac = 0;
        return 0;
    }
    // Both ends are kept above zero, because the ratio and its logarithm have no meaning
    // otherwise.
    if (tgt < 1.0) tgt = 1.0;
    if (vol <= 0.0) vol = 1.0;
    const int32_t steps = trunc_w((1.0 / count) * 1073741824.0);
    int32_t e = 0;
    const float m = frexp_f32(static_cast<float>(tgt / vol), e);
    // The mantissa is at least 0.5 and below 1, so k runs from 8 to 15 and the table index from 0
    // to 7. A ratio of 3 splits into 0.75 and e = 2, giving k = 12 and index 4.
    const int32_t k = trunc_w(16.0 * m);
    double x = (static_cast<double>(e) + RateLogTable(rdram, static_cast<uint32_t>(k - 8))) * RateLogScale(rdram) /
                   1073741824.0 +
               1.0;
    double a = 1.0;
    // Raises x to the power steps by repeated squaring, about 30 rounds at most instead of
    // millions of multiplications.
    for (uint32_t bits = static_cast<uint32_t>(steps); bits != 0; bits >>= 1) {
        if (bits & 1u) a *= x;
        x *= x;
    }
    // Three squarings raise the per-sample factor to the 8th power, since the mixer applies the
    // rate once per 8 samples.
    a *= a;
    a *= a;
    a *= a;
    const int32_t result = trunc_w(a);
    frac = static_cast<uint16_t>(trunc_w((a - static_cast<double>(static_cast<float>(result))) * RateFractionScale(rdram)));
    return static_cast<int16_t>(result);
}

// Repeats the mixer's ramp on the CPU: the rate is applied once per 8 samples, so fewer than 8
// samples leave v as it was. For 160 samples s is 20, binary 10100, and the loop multiplies r^4 by
// r^16.
float ramp_estimate(float v, int32_t samples, int16_t rate_int, uint16_t rate_frac) {
    int32_t s = samples >> 3;
    if (s == 0) return v;
    float r = (static_cast<float>(shl32(rate_int, 16)) + static_cast<float>(rate_frac)) / 65536.0f;
    float a = 1.0f;
    // The limit matters for a negative s, which never reaches 0 by shifting right.
    for (int i = 0; i < 32; ++i) {
        if (s & 1) a *= r;
        s >>= 1;
        if (s == 0) break;
        r *= r;
    }
    return v * a;
}

}  // namespace game::audio

extern "C" {

// Sets up a silent mixer with its state record from the heap in a1. Gains start at 1 because ramps
// multiply, and running stays 0 so that nothing is mixed before a ParamStart. Both queue ends at 0
// mean an empty queue.
void alEnvmixerNew(uint8_t* rdram, recomp_context* ctx) {
    const View<EnvMixerFilter> e(rdram, a0(ctx));
    filter_new(rdram, e.addr(), kAlEnvmixerPull, kAlEnvmixerParam, kFilterEnvMixer);
    e[EnvMixerFilter::mixState] = heap_alloc_checked(rdram, a1(ctx), 1, EnvMixerState::kSize, "a mixer state");
    e[EnvMixerFilter::firstMix] = 1;
    e[EnvMixerFilter::running] = 0;
    e[EnvMixerFilter::volume] = int16_t{1};
    e[EnvMixerFilter::curLeft] = int16_t{1};
    e[EnvMixerFilter::curRight] = int16_t{1};
    e[EnvMixerFilter::leftTarget] = int16_t{1};
    e[EnvMixerFilter::rightTarget] = int16_t{1};
    e[EnvMixerFilter::dryGain] = int16_t{0};
    e[EnvMixerFilter::wetGain] = int16_t{0};
    e[EnvMixerFilter::leftRateInt] = int16_t{1};
    e[EnvMixerFilter::leftRateFrac] = uint16_t{0};
    e[EnvMixerFilter::rampPos] = 0;
    e[EnvMixerFilter::rampLength] = 0;
    e[EnvMixerFilter::pan] = int16_t{0};
    e[EnvMixerFilter::queueHead] = 0u;
    e[EnvMixerFilter::queueTail] = 0u;
    e[EnvMixerFilter::unused44] = 0u;
}

// Queueing, start and reset change this filter; start, reset and every code without a case of its
// own are passed to the source. The answer is 0.
void alEnvmixerParam(uint8_t* rdram, recomp_context* ctx) {
    const View<EnvMixerFilter> e(rdram, a0(ctx));
    const int32_t code = static_cast<int32_t>(a1(ctx));
    const uint32_t value = a2(ctx);
    switch (code) {
    case ParamSetInput: e[EnvMixerFilter::filterHead][AudioFilter::source] = value; break;
    // Appends the update at address value. Its nextUpdate field is not touched here and must
    // already be 0, because the pull follows it to find the end. Updates are not sorted, so they
    // should be queued in time order.
    case ParamQueueUpdate: {
        const GuestAddr tail = e[EnvMixerFilter::queueTail];
        if (tail != 0) View<ParamUpdate>(rdram, tail)[ParamUpdate::nextUpdate] = value;
        else e[EnvMixerFilter::queueHead] = value;
        e[EnvMixerFilter::queueTail] = value;
        break;
    }
    case ParamReset:
        e[EnvMixerFilter::firstMix] = 1;
        e[EnvMixerFilter::running] = 0;
        e[EnvMixerFilter::volume] = int16_t{1};
        set_source_param(rdram, ctx, e.addr(), ParamReset, value);
        break;
    case ParamStart:
        e[EnvMixerFilter::running] = 1;
        set_source_param(rdram, ctx, e.addr(), ParamStart, value);
        break;
    default: set_source_param(rdram, ctx, e.addr(), code, value); break;
    }
    set_v0(ctx, 0);
}

// Renders n samples from time a3. With time 1000, n = 160 and updates at 1040, 1100 and 1200, it
// renders 40 samples, applies the first, renders 60, applies the second, then renders the last 60
// and leaves the third queued.
void alEnvmixerPull(uint8_t* rdram, recomp_context* ctx) {
    const View<EnvMixerFilter> e(rdram, a0(ctx));
    int32_t n = static_cast<int32_t>(a2(ctx));
    const int32_t time = static_cast<int32_t>(a3(ctx));
    GuestAddr cmd = stack_arg(rdram, ctx, 0);
    // The offsets live on the guest stack because the source's pull takes a guest address, not a
    // host pointer.
    StackFrame frame(ctx, 8);
    const GuestAddr in = frame.addr(0), out = frame.addr(2);
    store<int16_t>(rdram, in, 0);
    store<int16_t>(rdram, out, 0);
    int32_t last = time;
    for (GuestAddr head = e[EnvMixerFilter::queueHead]; head != 0; head = e[EnvMixerFilter::queueHead]) {
        const View<ParamUpdate> u(rdram, head);
        // An update whose time has already passed applies at once (it must not move the
        // mixer's position back).
        const int32_t when = u[ParamUpdate::updateSample];
        // The wrapping subtraction keeps the distance right when the sample counter overflows.
        const int32_t samples = std::max(wrap_sub(when, last), 0);
        if (samples > 0) last = when;
        // The update lies beyond this chunk, so it stays at the head of the queue. One exactly at
        // the chunk's end is still applied now.
        if (n < samples) break;
        const uint16_t type = static_cast<uint16_t>(u[ParamUpdate::updateType].get());
        switch (type) {
        case ParamFreeVoice: {
            const GuestAddr pv = u[ParamUpdate::updateValue];
            View<PhysicalVoice>(rdram, pv)[PhysicalVoice::stealDelay] = 0;
            call(_freePVoice, rdram, ctx, {ActiveSynthesizer(rdram).get(), pv});
            break;
        }
        case ParamSetVolume:
        case ParamSetPan:
        case ParamSetFxMix:
            // The samples before the change are rendered with the old settings; then ramp_step
            // fixes the gains reached, and after that the new values may be stored.
            cmd = sub_frame(rdram, ctx, e, samples, in, out, time, cmd);
            ramp_step(rdram, e);
            if (type == ParamSetPan) e[EnvMixerFilter::pan] = static_cast<int16_t>(u[ParamUpdate::updateValue].get());
            if (type == ParamSetVolume) {
                // A volume change begins a new ramp of updateValue2 samples. Pan and effect mix
                // leave the ramp's position and length alone.
                e[EnvMixerFilter::rampPos] = 0;
                e[EnvMixerFilter::volume] = squared_volume(static_cast<int32_t>(u[ParamUpdate::updateValue].get()));
                e[EnvMixerFilter::rampLength] = static_cast<int32_t>(u[ParamUpdate::updateValue2].get());
            }
            if (type == ParamSetFxMix) set_dry_wet(rdram, e, u[ParamUpdate::updateValue]);
            // Makes the next sub_frame compute new targets and rates and send them to the mixer.
            e[EnvMixerFilter::firstMix] = 1;
            break;
        case ParamStartFull: start_full(rdram, ctx, e, u); break;
        case ParamStartWave:
            if (u[ParamUpdate::updateUnity] != 0) own_param(rdram, ctx, e, ParamUnityPitch, 0);
            own_param(rdram, ctx, e, ParamSetWave, u[ParamUpdate::updateValue]);
            own_param(rdram, ctx, e, ParamStart, 0);
            break;
        case ParamStopVoice:
            // The sub-frame has to come before the reset, which clears running and would silence
            // the samples leading up to the stop.
            cmd = sub_frame(rdram, ctx, e, samples, in, out, time, cmd);
            own_param(rdram, ctx, e, ParamReset, 0);
            break;
        default:
            // Codes meant for the source, such as a pitch change, take effect at their exact
            // sample because the earlier ones are rendered first.
            cmd = sub_frame(rdram, ctx, e, samples, in, out, time, cmd);
            own_param(rdram, ctx, e, static_cast<int16_t>(type), u[ParamUpdate::updateValue]);
            break;
        }
        // Moves on even when sub_frame wrote nothing, so a voice that starts in mid-chunk lands at
        // its right place in the buses.
        store<int16_t>(rdram, out, static_cast<int16_t>(load<int16_t>(rdram, out) + 2 * samples));
        n -= samples;
        // The link is read and the queue moved on before the update is given back, as its contents
        // are no longer ours after __freeParam.
        const GuestAddr next = u[ParamUpdate::nextUpdate];
        e[EnvMixerFilter::queueHead] = next;
        if (next == 0) e[EnvMixerFilter::queueTail] = 0u;
        call(__freeParam, rdram, ctx, {head});
    }
    cmd = sub_frame(rdram, ctx, e, n, in, out, time, cmd);
    // Holds the position at the ramp's end, so it does not keep growing through a long note;
    // ramp_step still sees a finished ramp.
    if (e[EnvMixerFilter::rampLength] < e[EnvMixerFilter::rampPos]) {
        e[EnvMixerFilter::rampPos] = e[EnvMixerFilter::rampLength].get();
    }
    set_v0_u(ctx, cmd);
}

// Guest-callable form of sub_frame: the first four arguments are in registers, the time and the
// command pointer on the stack.
void static_5_800D13E4(uint8_t* rdram, recomp_context* ctx) {
    const View<EnvMixerFilter> e(rdram, a0(ctx));
    set_v0_u(ctx, sub_frame(rdram, ctx, e, static_cast<int32_t>(a1(ctx)), a2(ctx), a3(ctx),
                            static_cast<int32_t>(stack_arg(rdram, ctx, 0)), stack_arg(rdram, ctx, 1)));
}

void static_5_800D167C(uint8_t*, recomp_context* ctx) {
    set_f0(ctx, ramp_estimate(f12(ctx), static_cast<int32_t>(a0(ctx)), static_cast<int16_t>(a1(ctx)),
                              static_cast<uint16_t>(a2(ctx))));
}

void func_800D1214(uint8_t* rdram, recomp_context* ctx) {
    // (f64 current gain, f64 target gain, count, fraction address): the doubles arrive in
    // f12 and f14, the count and the address in a2 and a3.
    uint16_t frac = 0;
    const int16_t result = ramp_rate(rdram, ctx->f12.d, ctx->f14.d, static_cast<int32_t>(a2(ctx)), frac);
    store<uint16_t>(rdram, a3(ctx), frac);
    set_v0(ctx, result);
}

// The mantissa is returned in f0 and the exponent is stored at the address in a2.
void _frexpf(uint8_t* rdram, recomp_context* ctx) {
    int32_t e = 0;
    set_f0(ctx, frexp_f32(f12(ctx), e));
    store<int32_t>(rdram, a2(ctx), e);
}

// Multiplies x by 2^n, the inverse of _frexpf: 0.75 with n = 4 gives 12. An n of 0 returns x
// untouched.
void _ldexpf(uint8_t*, recomp_context* ctx) {
    const int32_t n = static_cast<int32_t>(a2(ctx));
    const float x = f12(ctx);
    set_f0(ctx, n != 0 ? static_cast<float>(static_cast<double>(x) * static_cast<double>(shl32(1, static_cast<unsigned>(n))))
                       : x);
}

}  // extern "C"
