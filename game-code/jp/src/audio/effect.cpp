/*
 * Builds and runs a mono delay-network effect for an aux bus: its delay lines share one circular
 * buffer of 16-bit samples in guest memory, and a line can add feed-forward, feedback, a chorus
 * and a low-pass. alSynAllocFX wires the effect between an aux bus and the main bus, while alFxNew
 * checks the parameter table and takes memory from the audio heap. For a chunk, alFxPull writes
 * audio commands and does no sample arithmetic itself; the next free command address passes
 * through the helpers by reference and goes back to the caller. Lines run in table order and can
 * read what earlier lines saved, so their order is part of the sound.
 */
#include "game/audio/effect.h"

#include <algorithm>
#include <cmath>

#include "game/audio/buses.h"
#include "game/audio/resampler.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

using Fx = View<EffectFilter>;
using Line = View<DelayLine>;

// The mixer reads these as signed fractions of 32768 and adds into its destination: 0xDA83 is
// -9597, about -0.293, and 0x5A82 is 23170, about 0.707. Left mixed onto itself drops to 0.707 of
// left, then 0.707 of right is added, so the fold gives 0.707 * (left + right).
constexpr uint32_t kFoldLeftGain = 0xDA83, kFoldRightGain = 0x5A82;
// Per line at most: input load (split 5), output load (5, chorus 2 more), two mixes with their
// saves (1 + 5 each), the low-pass (3), the last save (5), the output mix (1).
constexpr uint32_t kLineCommands = 5 + 7 + 6 + 6 + 3 + 5 + 1;
// The fold (3), the input save (5), the clear and the final move.
constexpr uint32_t kFixedCommands = 3 + 5 + 1 + 1;

// Shared by all effects, so that a chorus that keeps leaving the buffer does not log on each
// chunk. alFxNew clears it again.
bool chorus_clamp_warned = false;

// Packs the second SETBUFF word: DMEM output address in the high half, byte count in the low half.
// The mask keeps a large count from spilling into the address.
uint32_t setbuff_out(uint32_t buf, uint32_t bytes) { return (buf << 16) | (bytes & 0xFFFFu); }

// One past the last sample. delayLength counts 16-bit samples, hence the factor of 2 wherever it
// meets an address.
GuestAddr buffer_end(const Fx& fx) { return fx[EffectFilter::delayBase] + 2u * fx[EffectFilter::delayLength]; }

// A position one wrap behind the buffer is brought into it.
GuestAddr wrap_position(const Fx& fx, GuestAddr p) {
    // One addition is enough because taps are held to at most delayLength, so a position is never
    // more than one buffer behind the base.
    return p < fx[EffectFilter::delayBase] ? p + 2u * fx[EffectFilter::delayLength] : p;
}

// Writes n samples from DMEM at buf to the delay buffer at p, in two pieces when the run crosses
// the buffer's end. Example: with 100 bytes left before the end and n = 160 (320 bytes), before is
// 50, so 100 bytes go to p and the other 220 go to the base, read from buf + 100.
void save_buffer(uint8_t* rdram, recomp_context* ctx, const Fx& fx, GuestAddr p, uint32_t buf, int32_t n, GuestAddr& cmd) {
    p = wrap_position(fx, p);
    const GuestAddr end = buffer_end(fx);
    const uint32_t bytes = 2u * static_cast<uint32_t>(n);
    if (p + bytes <= end) {
        put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, 0), setbuff_out(buf, bytes));
        put_command(rdram, cmd, acmd_word(ACMD_SAVEBUFF, 0), physical(rdram, ctx, p));
        return;
    }
    const uint32_t before = (end - p) >> 1;
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, 0), setbuff_out(buf, 2 * before));
    put_command(rdram, cmd, acmd_word(ACMD_SAVEBUFF, 0), physical(rdram, ctx, p));
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, 0), ((buf + 2 * before) << 16) | ((p + bytes - end) & 0xFFFEu));
    put_command(rdram, cmd, acmd_word(ACMD_SAVEBUFF, 0), physical(rdram, ctx, fx[EffectFilter::delayBase]));
    // Puts the count back to the whole chunk, since the second piece left a shorter one and mix
    // issues no SETBUFF of its own. The unsplit path has the full count set already.
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, 0), bytes);
}

// The reverse of save_buffer: fills DMEM at buf from the delay buffer with the same split at the
// end. Here the DMEM address goes into the first SETBUFF word, as the destination of a load,
// rather than the high half of the second.
void load_buffer(uint8_t* rdram, recomp_context* ctx, const Fx& fx, GuestAddr p, uint32_t buf, int32_t n, GuestAddr& cmd) {
    p = wrap_position(fx, p);
    const GuestAddr end = buffer_end(fx);
    const uint32_t bytes = 2u * static_cast<uint32_t>(n);
    if (p + bytes <= end) {
        put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, buf & 0xFFFFu), bytes & 0xFFFFu);
        put_command(rdram, cmd, acmd_word(ACMD_LOADBUFF, 0), physical(rdram, ctx, p));
    } else {
        const uint32_t before = (end - p) >> 1, after = (p + bytes - end) >> 1;
        put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, buf & 0xFFFFu), (2 * before) & 0xFFFFu);
        put_command(rdram, cmd, acmd_word(ACMD_LOADBUFF, 0), physical(rdram, ctx, p));
        put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, (buf + 2 * before) & 0xFFFFu), (2 * after) & 0xFFFFu);
        put_command(rdram, cmd, acmd_word(ACMD_LOADBUFF, 0), physical(rdram, ctx, fx[EffectFilter::delayBase]));
    }
    // Leaves the full byte count in force for the mixes that follow, whichever branch ran.
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, 0), bytes);
}

// Advances the line's triangle wave by n samples and returns the offset in samples, between
// -modDepth and +modDepth. The phase runs from -2 to 2, and its absolute value minus 1 is the
// triangle. Example: phase 1.0 and a step of 0.01 over 160 samples give 2.6, which wraps to -1.4,
// so the result is 0.4 * modDepth.
float mod_func(const Line& d, int32_t n) {
    float phase = d[DelayLine::modStep] * static_cast<float>(n) + d[DelayLine::modPhase];
    // A single subtraction wraps the phase, so modStep * n has to stay below 4 for the phase to
    // come back into range.
    if (static_cast<double>(phase) > 2.0) phase = static_cast<float>(static_cast<double>(phase) - 4.0);
    d[DelayLine::modPhase] = phase;
    const float v = std::fabs(phase);
    return static_cast<float>(static_cast<double>(v) - 1.0) * d[DelayLine::modDepth];
}

// Keeps a chorus read inside one wrap of the buffer: it starts no more than the buffer's
// length behind the write position and not ahead of it, and it is no longer than the buffer.
void clamp_chorus_read(const Fx& fx, const Line& d, int32_t& count) {
    const int64_t length = fx[EffectFilter::delayLength];
    const int64_t out_tap = d[DelayLine::outputTap];
    // The read starts at modOffset - outputTap samples from the write position. With a length of
    // 1000 and an output tap of 400, the offset may run from -597 to 400, which is 997 samples
    // behind up to 0. The 3 spare samples are those the caller may step back to reach an 8-byte
    // boundary. Signed 64-bit values are used because the lower bound can be negative.
    const int64_t lowest = out_tap - length + 3, highest = out_tap;  // 3: the largest alignment
    const int64_t offset = d[DelayLine::modOffset];
    const int64_t clamped = std::clamp(offset, lowest, highest);
    const int32_t longest = static_cast<int32_t>(length - 3);
    if (clamped != offset || count > longest || count < 0) {
        if (!chorus_clamp_warned) {
            warn("audio effect: a chorus read left the delay buffer (offset %lld, %d samples); held inside it",
                 static_cast<long long>(offset), count);
            chorus_clamp_warned = true;
        }
        // The held offset is stored, not just used, so the drift added after this chunk starts
        // from a position inside the buffer.
        d[DelayLine::modOffset] = static_cast<int32_t>(clamped);
        count = std::clamp(count, 0, longest);
    }
}

// Loads a line's delayed output into buf. Without a chorus this is a plain load at the output tap.
// With one, the wave from mod_func bends the read speed, a varying number of samples is fetched,
// and the resampler turns them into exactly n.
void load_output_buffer(uint8_t* rdram, recomp_context* ctx, const Fx& fx, const Line& d, uint32_t buf, int32_t n,
                        GuestAddr& cmd) {
    const GuestAddr delay_input = fx[EffectFilter::delayInput];
    if (d[DelayLine::chorus] == 0) {
        load_buffer(rdram, ctx, fx, delay_input - 2u * d[DelayLine::outputTap], buf, n, cmd);
        return;
    }
    const View<ResampleFilter> chorus(rdram, d[DelayLine::chorus]);
    const int32_t len = static_cast<int32_t>(d[DelayLine::outputTap] - d[DelayLine::inputTap]);
    const float delta = mod_func(d, n);
    // The ratio is first rounded down to steps of 1/32768, the resolution the RESAMPLE command
    // carries, so the sample count worked out here agrees with the pitch sent. Example: delta 4
    // over a len of 400 gives q = 327 and a ratio of about 0.99002.
    const int32_t q = trunc_w((delta / static_cast<float>(len)) * 32768.0f);
    const float ratio = static_cast<float>(1.0 - static_cast<double>(static_cast<float>(q) / 32768.0f));
    const float x = static_cast<float>(n) * ratio + chorus[ResampleFilter::fraction];
    int32_t count = trunc_w(x);
    // The part of a sample not consumed is carried into the next chunk; without it the read
    // position would slip a little each time. At ratio 0.99002, 160 samples need 158.40, so count
    // is 158 and 0.40 is kept.
    chorus[ResampleFilter::fraction] = x - static_cast<float>(count);
    clamp_chorus_read(fx, d, count);
    const GuestAddr p =
        delay_input + 2u * static_cast<uint32_t>(d[DelayLine::modOffset] - static_cast<int32_t>(d[DelayLine::outputTap]));
    // Samples by which p lies past an 8-byte boundary, as memory transfers need aligned addresses.
    // If p ends in 6, align is 3: the load starts 6 bytes earlier, takes 3 more samples, and the
    // resampler's input then skips those 6 bytes.
    const uint32_t align = (p & 7u) >> 1;
    load_buffer(rdram, ctx, fx, p - 2 * align, kDmemChorusRead, count + static_cast<int32_t>(align), cmd);
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, (kDmemChorusRead + 2 * align) & 0xFFFFu),
                setbuff_out(buf, 2u * static_cast<uint32_t>(n)));
    put_command(rdram, cmd,
                acmd_word(ACMD_RESAMPLE, ((static_cast<uint32_t>(chorus[ResampleFilter::firstResample].get()) & 0xFFu) << 16) |
                                             (static_cast<uint32_t>(trunc_w(ratio * 32768.0f)) & 0xFFFFu)),
                physical(rdram, ctx, chorus[ResampleFilter::resampleState]));
    // The first command tells the resampler to start fresh; later ones must continue from
    // resampleState, or the joins between chunks would be audible.
    chorus[ResampleFilter::firstResample] = 0;
    // The write position advances n samples while the read consumed count, so the difference moves
    // the chorus tap. With count 158 and n 160, the tap falls 2 samples further behind.
    d[DelayLine::modOffset] += count - n;
}

// Runs the line's one-pole low-pass over buf in place, with input and output at the same DMEM
// address. The 32 bytes loaded are the 16 coefficients from init_low_pass, and they must be loaded
// before POLEF uses them.
void filter_buffer(uint8_t* rdram, recomp_context* ctx, GuestAddr low_pass, uint32_t buf, int32_t n, GuestAddr& cmd) {
    const View<LowPassFilter> lp(rdram, low_pass);
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, buf & 0xFFFFu), setbuff_out(buf, 2u * static_cast<uint32_t>(n)));
    put_command(rdram, cmd, acmd_word(ACMD_LOADADPCM, 32), physical(rdram, ctx, low_pass + LowPassFilter::lpCoeffs));
    put_command(rdram, cmd,
                acmd_word(ACMD_POLEF, ((static_cast<uint32_t>(lp[LowPassFilter::lpFirst].get()) & 0xFFu) << 16) |
                                          (static_cast<uint16_t>(lp[LowPassFilter::lpGain].get()))),
                physical(rdram, ctx, lp[LowPassFilter::lpState]));
    // From the next chunk on the filter continues from lpState. init_low_pass sets the flag again
    // whenever the coefficients change.
    lp[LowPassFilter::lpFirst] = 0;
}

// Adds from, scaled by gain / 32768, into to. The length is whatever the last SETBUFF set, so
// callers must leave the chunk's byte count in force.
void mix(uint8_t* rdram, GuestAddr& cmd, int16_t gain, uint32_t from, uint32_t to) {
    put_command(rdram, cmd, acmd_word(ACMD_MIXER, static_cast<uint16_t>(gain)), (from << 16) | to);
}

// Derives the filter's gain and coefficient table from cutoff. Gain and first coefficient add up
// to 16384, which keeps a steady signal at its level. Example: a cutoff of 16384 gives c = 8192,
// gain 8192 and f = 0.5, so entries 8 to 15 hold 8192, 4096, 2048 and so on down to 64.
void init_low_pass(uint8_t* rdram, GuestAddr low_pass) {
    const View<LowPassFilter> lp(rdram, low_pass);
    const int16_t c = static_cast<int16_t>((int32_t{lp[LowPassFilter::cutoff]} * 16384) >> 15);
    lp[LowPassFilter::lpGain] = static_cast<int16_t>(16384 - c);
    lp[LowPassFilter::lpFirst] = 1;
    const GuestAddr coeffs = low_pass + LowPassFilter::lpCoeffs;
    for (uint32_t k = 0; k < 8; ++k) store<int16_t>(rdram, coeffs + 2 * k, 0);
    store<int16_t>(rdram, coeffs + 16, c);
    const double f = c / 16384.0;
    double p = f;
    // Each entry is the next power of f, because the filter works on eight samples at once and
    // needs the pole's effect on each of them. The product stays in double, so truncation does not
    // build up from entry to entry.
    for (uint32_t k = 9; k < 16; ++k) {
        p *= f;
        store<int16_t>(rdram, coeffs + 2 * k, static_cast<int16_t>(trunc_w(p * 16384.0)));
    }
}

// Phase advance per sample for mod_func, whose full cycle is 4 units. A rate of 1000 at 32000 Hz
// gives 2 / 32000 = 0.0000625, so one cycle lasts 64000 samples.
float chorus_step(int32_t rate, int32_t sample_rate) {
    return static_cast<float>(static_cast<double>(static_cast<float>(rate) / 1000.0f) * 2 / static_cast<double>(sample_rate));
}

// Turns a relative depth into samples by scaling with the distance between the line's taps. Both
// taps must therefore be set before this is called.
float chorus_depth(double depth, double divisor, const Line& d) {
    return static_cast<float>((depth / divisor) *
                              static_cast<double>(d[DelayLine::outputTap] - d[DelayLine::inputTap]));
}

// The table of an effect kind; 0 when it does not lie in guest memory whole.
GuestAddr effect_table(uint8_t* rdram, const View<SynthConfig>& c) {
    const uint8_t kind = c[SynthConfig::effectKind];
    const GuestAddr table = kind == kCustomEffect ? c[SynthConfig::effectParams].get()
                            : kind < kCustomEffect ? kEffectTables[kind]
                                                   : kEffectTables[0];
    // The header is checked by itself first, because the line count that decides the table's full
    // size is read from it.
    if (!in_console_ram(table) || !in_console_ram(table + 4 * kEffectTableHeaderWords)) return 0;
    const int32_t lines = load<int32_t>(rdram, table) & 0xFF;
    const GuestAddr last = table + 4 * (kEffectTableHeaderWords + kEffectLineWords * static_cast<uint32_t>(lines));
    return in_console_ram(last) ? table : 0;
}

// The table's network must stay inside its buffer: every tap within the length (a tap equal to
// it reads the oldest sample), a chorus line's input tap before its output tap, a buffer that
// holds a chunk (and no more than a minute), and no more lines than a chunk has room for.
bool table_is_sound(uint8_t* rdram, GuestAddr table) {
    // The count is checked whole here, although effect_table used just its low byte: a count of
    // 257 would otherwise pass as 1 line.
    const int32_t count = load<int32_t>(rdram, table);
    const int32_t length = load<int32_t>(rdram, table + 4);
    const uint32_t lines = static_cast<uint32_t>(count) & 0xFF;
    if (count < 0 || count > 0xFF || length < kChunkSamples || length > kMaxEffectDelaySamples ||
        effect_chunk_commands(lines) > kEffectChunkCommands) {
        warn("audio effect table 0x%08X refused: %d lines over a %d-sample buffer", table, count, length);
        return false;
    }
    for (uint32_t i = 0; i < lines; ++i) {
        const GuestAddr w = table + 4 * (kEffectTableHeaderWords + kEffectLineWords * i);
        // Taps are read unsigned, so a negative word becomes a huge value and fails the length
        // test. The chorus test also keeps outputTap - inputTap above zero, which
        // load_output_buffer divides by.
        const uint32_t in = load<uint32_t>(rdram, w), out = load<uint32_t>(rdram, w + 4);
        const bool chorus = load<int32_t>(rdram, w + 20) != 0;
        if (in > static_cast<uint32_t>(length) || out > static_cast<uint32_t>(length) || (chorus && in >= out)) {
            warn("audio effect table 0x%08X refused: line %u taps %u and %u do not fit its %d-sample buffer%s", table, i,
                 in, out, length, chorus ? " before the chorus's output" : "");
            return false;
        }
    }
    return true;
}

// Builds the effect; false (with a warning) when the table is not sound or the heap is short.
bool effect_new(uint8_t* rdram, GuestAddr effect, const View<SynthConfig>& c, GuestAddr heap) {
    const Fx fx(rdram, effect);
    filter_new(rdram, effect, kAlFxPull, kAlFxParam, kFilterEffect);
    fx[EffectFilter::lineParamHandler] = kAlFxParamHdl;
    const GuestAddr table = effect_table(rdram, c);
    if (table == 0) {
        warn("audio effect kind %u: its parameter table is not in guest memory", c[SynthConfig::effectKind].get());
        return false;
    }
    if (!table_is_sound(rdram, table)) return false;
    const int32_t count = load<int32_t>(rdram, table);
    const int32_t length = load<int32_t>(rdram, table + 4);
    fx[EffectFilter::lineCount] = static_cast<uint8_t>(count);
    fx[EffectFilter::delayLength] = static_cast<uint32_t>(length);
    const GuestAddr lines = heap_alloc(rdram, heap, count, DelayLine::kSize);
    // Chained allocations: when the first fails the second is not tried and stays 0, so one test
    // covers both. The chorus and low-pass records below use the same pattern.
    const GuestAddr buffer = lines != 0 ? heap_alloc(rdram, heap, length, 2) : 0;
    if (buffer == 0) {
        warn("audio effect: the audio heap has no room for %d delay lines over %d samples", count, length);
        return false;
    }
    fx[EffectFilter::lines] = lines;
    fx[EffectFilter::delayBase] = buffer;
    fx[EffectFilter::delayInput] = buffer;
    // Taps reach behind the write position from the first chunk on, before anything was stored
    // there, so the buffer has to start as silence.
    for (int32_t i = 0; i < length; ++i) store<int16_t>(rdram, buffer + 2u * static_cast<uint32_t>(i), 0);

    const uint32_t line_count = static_cast<uint32_t>(count) & 0xFF;
    const int32_t sample_rate = c[SynthConfig::sampleRate];
    for (uint32_t i = 0; i < line_count; ++i) {
        const GuestAddr w = table + 4 * (kEffectTableHeaderWords + kEffectLineWords * i);
        const auto word = [&](uint32_t k) { return load<int32_t>(rdram, w + 4 * k); };
        const Line d(rdram, lines + DelayLine::kSize * i);
        // Taps come first, since chorus_depth below reads them back from the line.
        d[DelayLine::inputTap] = static_cast<uint32_t>(word(0));
        d[DelayLine::outputTap] = static_cast<uint32_t>(word(1));
        d[DelayLine::feedBack] = static_cast<int16_t>(word(2));
        d[DelayLine::feedForward] = static_cast<int16_t>(word(3));
        d[DelayLine::outGain] = static_cast<int16_t>(word(4));
        // Zero in chorus or lowPass is how the pull and the parameter handler know that the line
        // has no such stage, so both are cleared before the optional parts.
        d[DelayLine::chorus] = 0u;
        d[DelayLine::lowPass] = 0u;
        if (word(5) != 0) {
            d[DelayLine::modStep] = chorus_step(word(5), sample_rate);
            d[DelayLine::modDepth] = chorus_depth(static_cast<double>(word(6)), ChorusDepthDivisor(rdram), d);
            // A phase of 1 makes mod_func's triangle exactly 0, so the chorus begins at its plain
            // output tap and glides away from it.
            d[DelayLine::modPhase] = 1.0f;
            d[DelayLine::modOffset] = 0;
            const GuestAddr chorus = heap_alloc(rdram, heap, 1, kChorusRecordBytes);
            const GuestAddr state = chorus != 0 ? heap_alloc(rdram, heap, 1, ResamplerState::kSize) : 0;
            if (state == 0) {
                warn("audio effect: the audio heap has no room for line %u's chorus", i);
                return false;
            }
            const View<ResampleFilter> r(rdram, chorus);
            r[ResampleFilter::resampleState] = state;
            r[ResampleFilter::fraction] = 0.0f;
            r[ResampleFilter::firstResample] = 1;
            d[DelayLine::chorus] = chorus;
        }
        if (word(7) != 0) {
            const GuestAddr lp = heap_alloc(rdram, heap, 1, LowPassFilter::kSize);
            const GuestAddr state = lp != 0 ? heap_alloc(rdram, heap, 1, PoleFilterState::kSize) : 0;
            if (state == 0) {
                warn("audio effect: the audio heap has no room for line %u's low-pass", i);
                return false;
            }
            const View<LowPassFilter> l(rdram, lp);
            l[LowPassFilter::lpState] = state;
            // The cutoff has to be in place before init_low_pass, which computes everything else
            // from it.
            l[LowPassFilter::cutoff] = static_cast<int16_t>(word(7));
            init_low_pass(rdram, lp);
            d[DelayLine::lowPass] = lp;
        }
    }
    return true;
}

}  // namespace

namespace game::audio {

// The worst-case number of commands for one chunk, 10 fixed plus 33 a line: 8 lines need at most
// 10 + 264 = 274. table_is_sound compares it with the room a chunk has.
uint32_t effect_chunk_commands(uint32_t lines) { return kFixedCommands + kLineCommands * lines; }

}  // namespace game::audio

extern "C" {

// Attaches an effect to aux bus a1 with the configuration in a2 and the heap in a3. On success the
// chain is aux bus, effect, main bus, and the effect's address is returned; on refusal the answer
// is 0.
void alSynAllocFX(uint8_t* rdram, recomp_context* ctx) {
    const View<Synthesizer> s(rdram, a0(ctx));
    const uint32_t bus = static_cast<uint16_t>(a1(ctx));
    const GuestAddr aux = s[Synthesizer::auxBuses] + AuxBusFilter::kSize * bus;
    const GuestAddr fx = aux + AuxBusFilter::effect;
    if (call(alFxNew, rdram, ctx, {fx, a2(ctx), a3(ctx)}) == 0) {
        // No effect: the aux bus feeds the main bus directly.
        set_param(rdram, ctx, s[Synthesizer::mainBus], ParamAddInput, aux);
        return set_v0(ctx, 0);
    }
    set_param(rdram, ctx, fx, ParamSetInput, aux);
    set_param(rdram, ctx, s[Synthesizer::mainBus], ParamAddInput, fx);
    set_v0_u(ctx, fx);
}

// Answers 1 when the effect was built, 0 when it was refused.
void alFxNew(uint8_t* rdram, recomp_context* ctx) {
    const bool built = effect_new(rdram, a0(ctx), View<SynthConfig>(rdram, a1(ctx)), a2(ctx));
    // Gives a newly built effect its own chance to warn about a chorus read.
    chorus_clamp_warned = false;
    set_v0(ctx, built ? 1 : 0);
}

// Handles the change of source; other codes are accepted and ignored, and the answer is 0 for
// each.
void alFxParam(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) == ParamSetInput) {
        Fx(rdram, a0(ctx))[EffectFilter::filterHead][AudioFilter::source] = a2(ctx);
    }
    set_v0(ctx, 0);
}

void alFxParamHdl(uint8_t* rdram, recomp_context* ctx) {
    const Fx fx(rdram, a0(ctx));
    const int32_t num = static_cast<int32_t>(a1(ctx)) - 2;
    const int32_t v = load<int32_t>(rdram, a2(ctx));
    const uint32_t field = static_cast<uint32_t>(num) & 7;
    const int32_t line = num / 8;
    set_v0(ctx, 0);
    if (line < 0 || line >= fx[EffectFilter::lineCount]) {
        warn("audio effect: parameter %d names line %d of %u", num + 2, line, fx[EffectFilter::lineCount].get());
        return;
    }
    const Line d(rdram, fx[EffectFilter::lines] + DelayLine::kSize * static_cast<uint32_t>(line));
    switch (field) {
    case 0:
    case 1: {
        // Rounded down to a multiple of 8 samples (323 becomes 320), so moving a tap shifts the
        // address by whole 16-byte units and keeps its alignment. A negative value turns into a
        // very large tap and is refused by the next test.
        const uint32_t tap = static_cast<uint32_t>(v) & ~7u;
        if (tap > fx[EffectFilter::delayLength]) {
            warn("audio effect: tap %u is beyond the %u-sample buffer; ignored", tap, fx[EffectFilter::delayLength].get());
            return;
        }
        d[field == 0 ? DelayLine::inputTap : DelayLine::outputTap] = tap;
        break;
    }
    case 2: d[DelayLine::feedBack] = static_cast<int16_t>(v); break;
    case 3: d[DelayLine::feedForward] = static_cast<int16_t>(v); break;
    case 4: d[DelayLine::outGain] = static_cast<int16_t>(v); break;
    case 5:
        // The configuration used at build time is not passed here, so the sample rate comes from
        // the active synthesizer.
        d[DelayLine::modStep] =
            chorus_step(v, View<Synthesizer>(rdram, ActiveSynthesizer(rdram))[Synthesizer::sampleRate]);
        break;
    case 6:
        // The depth is stored in samples, worked out from the taps as they are now. When taps and
        // depth both change, set the taps first.
        d[DelayLine::modDepth] =
            chorus_depth(static_cast<double>(static_cast<float>(v)), ChorusDepthParamDivisor(rdram), d);
        break;
    default:
        if (d[DelayLine::lowPass] != 0) {
            View<LowPassFilter>(rdram, d[DelayLine::lowPass])[LowPassFilter::cutoff] = static_cast<int16_t>(v);
            // Recomputes the gain and coefficients for the new cutoff and restarts the filter from
            // a cleared state. A line built without a low-pass ignores this field.
            init_low_pass(rdram, d[DelayLine::lowPass]);
        }
        break;
    }
}

// Produces one chunk: pulls the aux bus, folds it to mono, stores it at the write position, runs
// the lines and leaves their sum on both aux channels. The command pointer arrives as the fifth
// argument, on the stack, and the advanced one is returned.
void alFxPull(uint8_t* rdram, recomp_context* ctx) {
    const Fx fx(rdram, a0(ctx));
    const GuestAddr outp = a1(ctx);
    const int32_t n = static_cast<int32_t>(a2(ctx)), time = static_cast<int32_t>(a3(ctx));
    GuestAddr cmd = stack_arg(rdram, ctx, 0);
    const uint32_t b = 2u * static_cast<uint32_t>(n);
    uint32_t b1 = kDmemEffectA, b2 = kDmemEffectB;
    GuestAddr prev = 0;

    cmd = pull(rdram, ctx, fx[EffectFilter::filterHead][AudioFilter::source], outp, n, time, cmd);
    // Sets the byte count for the two fold mixes, which carry their own DMEM addresses.
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, 0), b & 0xFFFFu);
    put_command(rdram, cmd, acmd_word(ACMD_MIXER, kFoldLeftGain), (kDmemAuxLeft << 16) | kDmemAuxLeft);
    put_command(rdram, cmd, acmd_word(ACMD_MIXER, kFoldRightGain), (kDmemAuxRight << 16) | kDmemAuxLeft);
    const GuestAddr input = fx[EffectFilter::delayInput];
    // The input is stored before any line runs, so a line with an input tap of 0 reads this
    // chunk's own samples.
    save_buffer(rdram, ctx, fx, input, kDmemAuxLeft, n, cmd);
    // With right folded into left, the right channel's space is free and becomes the accumulator
    // for the lines' outputs.
    put_command(rdram, cmd, acmd_word(ACMD_CLEARBUFF, kDmemAuxRight), b);

    const uint32_t lines = fx[EffectFilter::lineCount];
    for (uint32_t i = 0; i < lines; ++i) {
        const Line d(rdram, fx[EffectFilter::lines] + DelayLine::kSize * i);
        const GuestAddr in_ptr = input - 2u * d[DelayLine::inputTap];
        const GuestAddr out_ptr = input - 2u * d[DelayLine::outputTap];
        const bool chorus = d[DelayLine::chorus] != 0, low_pass = d[DelayLine::lowPass] != 0;
        if (in_ptr == prev) {
            std::swap(b1, b2);
        } else {
            load_buffer(rdram, ctx, fx, in_ptr, b1, n, cmd);
        }
        load_output_buffer(rdram, ctx, fx, d, b2, n, cmd);
        // Feed-forward goes first, because the feedback mix below must read the output with the
        // input already added; together they form an all-pass section. Swapping them changes the
        // network's response.
        if (d[DelayLine::feedForward] != 0) {
            mix(rdram, cmd, d[DelayLine::feedForward], b1, b2);
            if (!chorus && !low_pass) save_buffer(rdram, ctx, fx, out_ptr, b2, n, cmd);
        }
        if (d[DelayLine::feedBack] != 0) {
            mix(rdram, cmd, d[DelayLine::feedBack], b2, b1);
            // The input side is written back to the delay buffer, so the feedback returns when the
            // line's output tap reaches these samples.
            save_buffer(rdram, ctx, fx, in_ptr, b1, n, cmd);
        }
        // Filtering comes before the save, so the darkened signal is what stays in the delay
        // buffer and later reads get it too.
        if (low_pass) filter_buffer(rdram, ctx, d[DelayLine::lowPass], b2, n, cmd);
        // A chorus line is not written back: its samples were resampled and no longer match the
        // buffer positions they came from.
        if (!chorus) save_buffer(rdram, ctx, fx, out_ptr, b2, n, cmd);
        // A line with no output gain still shapes the delay buffer for other lines but is not
        // heard directly.
        if (d[DelayLine::outGain] != 0) mix(rdram, cmd, d[DelayLine::outGain], b2, kDmemAuxRight);
        prev = input + 2u * d[DelayLine::outputTap];
    }

    GuestAddr next = input + b;
    // A position equal to the end is kept. The next save then splits with 0 samples before the end
    // and puts the whole chunk at the base.
    if (next > buffer_end(fx)) next -= 2u * fx[EffectFilter::delayLength];
    fx[EffectFilter::delayInput] = next;
    // Copies the accumulated mono result to the left channel. The right one already holds it, so
    // both sides carry the same signal.
    put_command(rdram, cmd, acmd_word(ACMD_DMEMMOVE, kDmemAuxRight), (kDmemAuxLeft << 16) | (b & 0xFFFFu));
    set_v0_u(ctx, cmd);
}

// Guest-callable forms of the helpers follow. The command pointer is the fifth argument, on the
// stack, and each returns it advanced past what was written.
void _saveBuffer(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr cmd = stack_arg(rdram, ctx, 0);
    save_buffer(rdram, ctx, Fx(rdram, a0(ctx)), a1(ctx), a2(ctx), static_cast<int32_t>(a3(ctx)), cmd);
    set_v0_u(ctx, cmd);
}

void _loadBuffer(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr cmd = stack_arg(rdram, ctx, 0);
    load_buffer(rdram, ctx, Fx(rdram, a0(ctx)), a1(ctx), a2(ctx), static_cast<int32_t>(a3(ctx)), cmd);
    set_v0_u(ctx, cmd);
}

void _loadOutputBuffer(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr cmd = stack_arg(rdram, ctx, 0);
    load_output_buffer(rdram, ctx, Fx(rdram, a0(ctx)), Line(rdram, a1(ctx)), a2(ctx), static_cast<int32_t>(a3(ctx)), cmd);
    set_v0_u(ctx, cmd);
}

// With just three arguments ahead of it, the command pointer arrives in a3 here and not on the
// stack.
void _filterBuffer(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr cmd = a3(ctx);
    filter_buffer(rdram, ctx, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)), cmd);
    set_v0_u(ctx, cmd);
}

// Besides returning the offset in f0 this advances the line's phase, so an extra call moves the
// modulation on.
void _doModFunc(uint8_t* rdram, recomp_context* ctx) { set_f0(ctx, mod_func(Line(rdram, a0(ctx)), static_cast<int32_t>(a1(ctx)))); }

void _init_lpfilter(uint8_t* rdram, recomp_context* ctx) { init_low_pass(rdram, a0(ctx)); }

}  // extern "C"
