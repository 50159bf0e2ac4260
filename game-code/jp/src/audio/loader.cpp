/*
 * Builds the RSP audio commands that bring wave samples from the DMA cache into DMEM, decoding
 * ADPCM or loading raw 16-bit data, with loops and with silence past the wave's end. alLoadNew
 * sets up the filter, alLoadParam assigns or rewinds a wave, and the wave's type selects which
 * pull function is installed. Read address, sample position and loop count persist in the filter,
 * so a pull continues where the last one stopped. It returns the advanced command pointer and may
 * shift the DMEM offset behind outp to its first sample.
 */
#include "game/audio/loader.h"

#include <algorithm>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

// Strips the segment bits from a guest address, as the RSP works with physical ones: 0x80123456
// becomes 0x00123456.
constexpr uint32_t kPhysicalMask = 0x1FFFFFFFu;
constexpr int32_t kLoopFlag = 2;

// The DMA cache's address for `bytes` bytes at the loader's read address.
GuestAddr fetch(uint8_t* rdram, recomp_context* ctx, const View<LoadFilter>& f, int32_t bytes) {
    return static_cast<GuestAddr>(call_address(f[LoadFilter::dmaProc], rdram, ctx,
                                               {f[LoadFilter::readAddr].get(), bytes, f[LoadFilter::dmaState].get()}));
}

// SETBUFF then LOADBUFF of `bytes` bytes at `addr` into DMEM `in`: the load starts on the
// 8-byte boundary below the address and covers 8 bytes more than the rounded-down length.
void load_bytes(uint8_t* rdram, GuestAddr& cmd, uint32_t in, GuestAddr addr, int32_t bytes) {
    const uint32_t align = addr & 7u;
    // For 18 bytes at an address ending in 5, align is 5 and count is (23 & ~7) + 8 = 24, enough
    // for the 5 leading bytes and the 18 wanted. The wanted data then starts at `in` + align,
    // which callers must allow for.
    const uint32_t count = ((static_cast<uint32_t>(bytes) + align) & ~7u) + 8u;
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, in & 0xFFFFu), count & 0xFFFFu);
    put_command(rdram, cmd, acmd_word(ACMD_LOADBUFF, 0), addr - align);
}

// Emits one decode: load the compressed bytes, name the loop state if looping, set the buffers,
// then run ADPCM. With bytes at 0 or below the load is skipped but the ADPCM command is still
// issued, which puts the saved history frame at the output.
GuestAddr decode_step(uint8_t* rdram, recomp_context* ctx, GuestAddr cmd, int32_t bytes, const View<LoadFilter>& f,
                      uint32_t in, int32_t flags, int32_t out, int32_t samples) {
    uint32_t align = 0;
    if (bytes > 0) {
        const GuestAddr addr = fetch(rdram, ctx, f, bytes);
        align = addr & 7u;
        load_bytes(rdram, cmd, in, addr, bytes);
    }
    if (flags & kLoopFlag) put_command(rdram, cmd, acmd_word(ACMD_SETLOOP, 0), f[LoadFilter::loopState] & kPhysicalMask);
    // This second SETBUFF replaces the one load_bytes issued, so it must follow the LOADBUFF. The
    // input skips the alignment bytes, and the length is in bytes, two per sample.
    put_command(rdram, cmd, acmd_word(ACMD_SETBUFF, (in + align) & 0xFFFFu),
                (static_cast<uint32_t>(out) << 16) | (static_cast<uint32_t>(wrap_mul(samples, 2)) & 0xFFFFu));
    put_command(rdram, cmd, acmd_word(ACMD_ADPCM, (static_cast<uint32_t>(flags) & 0xFFu) << 16),
                f[LoadFilter::decodeState] & kPhysicalMask);
    // Later decodes continue from the saved decoder state until a reset sets this again.
    f[LoadFilter::firstDecode] = 0;
    return cmd;
}

int16_t read_outp(uint8_t* rdram, GuestAddr outp) { return load<int16_t>(rdram, outp); }
// Changes the caller's 16-bit DMEM offset in guest memory, which is how the next stage learns
// where the samples begin.
void move_outp(uint8_t* rdram, GuestAddr outp, int32_t by) {
    store<int16_t>(rdram, outp, static_cast<int16_t>(read_outp(rdram, outp) + by));
}

// Where the decoder's output continues: past the history, or at the unplayed part of the
// frame the history holds.
int32_t resume_offset(int32_t frame_offset) { return frame_offset != 0 ? 2 * frame_offset : 32; }

// Frames of 16 samples needed for t samples, rounded up: 17 needs 2 and 0 needs none.
int32_t frames_for(int32_t t) { return (t + 15) >> 4; }

// Copies a wave's loop, or clears it. A loop whose end is not after its start would never
// advance (or would run backwards): such a wave plays without a loop.
void take_loop(uint8_t* rdram, const View<LoadFilter>& f, GuestAddr loop, bool copy_state, bool count_only) {
    const bool usable = loop != 0 && View<AdpcmLoop>(rdram, loop)[AdpcmLoop::end] >
                                         View<AdpcmLoop>(rdram, loop)[AdpcmLoop::start];
    if (!usable) {
        if (loop != 0) {
            warn("audio wave loop at 0x%08X ends at or before its start; the wave plays without a loop", loop);
        }
        f[LoadFilter::loopStart] = 0u;
        f[LoadFilter::loopEnd] = 0u;
        f[LoadFilter::loopCount] = 0;
        return;
    }
    const View<AdpcmLoop> l(rdram, loop);
    f[LoadFilter::loopCount] = l[AdpcmLoop::count].get();
    if (count_only) return;
    f[LoadFilter::loopStart] = l[AdpcmLoop::start].get();
    f[LoadFilter::loopEnd] = l[AdpcmLoop::end].get();
    if (copy_state) {
        for (uint32_t i = 0; i < AdpcmState::kSize; ++i) {
            store_byte(rdram, f[LoadFilter::loopState] + i, load_byte(rdram, loop + AdpcmLoop::state + i));
        }
    }
}

// Points the filter at a wave and installs the matching pull function; an unknown type leaves the
// previous pull in place. The frame offset and firstDecode are not touched here, as reset handles
// those.
void set_wave(uint8_t* rdram, const View<LoadFilter>& f, GuestAddr wave_addr) {
    const View<WaveTable> w(rdram, wave_addr);
    f[LoadFilter::wave] = wave_addr;
    f[LoadFilter::readAddr] = w[WaveTable::base].get();
    f[LoadFilter::samplePos] = 0;
    switch (w[WaveTable::type]) {
    case kWaveAdpcm: {
        f[LoadFilter::filterHead][AudioFilter::pull] = kAlAdpcmPull;
        // Cuts the length to whole frames and writes it back into the wave table itself, so the
        // end test in adpcm_pull works in frames.
        w[WaveTable::len] = div_s32(w[WaveTable::len], kAdpcmFrameBytes) * static_cast<int32_t>(kAdpcmFrameBytes);
        const View<AdpcmBook> book(rdram, w[WaveTable::book]);
        // The codebook takes 16 bytes per order and predictor: order 2 with 4 predictors gives
        // 128.
        f[LoadFilter::bookBytes] = wrap_mul(wrap_mul(book[AdpcmBook::order], 16), book[AdpcmBook::npredictors]);
        take_loop(rdram, f, w[WaveTable::loop], true, false);
        break;
    }
    case kWaveRaw16:
        f[LoadFilter::filterHead][AudioFilter::pull] = kAlRaw16Pull;
        take_loop(rdram, f, w[WaveTable::loop], false, false);
        break;
    default:
        break;
    }
}

// Rewinds to the wave's start. The loop count is reloaded because pulls count it down; a filter
// without a wave gets just its position fields reset.
void reset(uint8_t* rdram, const View<LoadFilter>& f) {
    f[LoadFilter::frameOffset] = 0;
    f[LoadFilter::firstDecode] = 1;
    f[LoadFilter::samplePos] = 0;
    const GuestAddr wave_addr = f[LoadFilter::wave];
    if (wave_addr == 0) return;
    const View<WaveTable> w(rdram, wave_addr);
    f[LoadFilter::readAddr] = w[WaveTable::base].get();
    const uint8_t type = w[WaveTable::type];
    const GuestAddr loop = w[WaveTable::loop];
    if ((type == kWaveAdpcm || type == kWaveRaw16) && loop != 0) take_loop(rdram, f, loop, false, true);
}

// The pull functions' arguments: filter, outp and sample count in registers and the command
// pointer on the stack. The a3 register is not read.
struct PullArgs {
    View<LoadFilter> f;
    GuestAddr outp;
    int32_t n;
    GuestAddr cmd;
};

PullArgs pull_args(uint8_t* rdram, recomp_context* ctx) {
    return {View<LoadFilter>(rdram, a0(ctx)), a1(ctx), static_cast<int32_t>(a2(ctx)), stack_arg(rdram, ctx, 0)};
}

GuestAddr adpcm_pull(uint8_t* rdram, recomp_context* ctx, const View<LoadFilter>& f, GuestAddr outp, int32_t n,
                     GuestAddr cmd) {
    if (n == 0) return cmd;
    const View<WaveTable> w(rdram, f[LoadFilter::wave]);
    put_command(rdram, cmd, acmd_word(ACMD_LOADADPCM, static_cast<uint32_t>(f[LoadFilter::bookBytes].get())),
                (w[WaveTable::book] + AdpcmBook::book) & kPhysicalMask);

    const uint32_t loop_start = f[LoadFilter::loopStart], loop_end = f[LoadFilter::loopEnd];
    // True when this pull would run past the loop end with repeats left; a count of -1 repeats
    // forever.
    const bool looped = static_cast<uint32_t>(wrap_add(n, f[LoadFilter::samplePos])) > loop_end &&
                        f[LoadFilter::loopCount] != 0;
    int32_t nsam = looped ? wrap_sub(static_cast<int32_t>(loop_end), f[LoadFilter::samplePos]) : n;
    const int32_t frame_offset = f[LoadFilter::frameOffset];
    // Samples of the last decoded frame not yet played. For n = 184 with frame_offset 5, left is
    // 11, so t is 173 and 11 new frames are decoded.
    const int32_t left = frame_offset != 0 ? 16 - frame_offset : 0;
    int32_t t = std::max(wrap_sub(nsam, left), 0);
    int32_t frames = frames_for(t);
    int32_t bytes = frames * static_cast<int32_t>(kAdpcmFrameBytes);

    if (looped) {
        cmd = decode_step(rdram, ctx, cmd, bytes, f, 0, f[LoadFilter::firstDecode], read_outp(rdram, outp), t);
        move_outp(rdram, outp, resume_offset(frame_offset));
        int32_t offset = static_cast<int32_t>(loop_start & 15u);
        f[LoadFilter::frameOffset] = offset;
        // The loop state supplies the frame containing the loop start, so reading resumes one
        // frame later. A loop start of 37 gives offset 5 and reads from frame 3.
        f[LoadFilter::readAddr] = w[WaveTable::base] + kAdpcmFrameBytes * ((loop_start >> 4) + 1);
        f[LoadFilter::samplePos] = static_cast<int32_t>(loop_start);
        int32_t dest = read_outp(rdram, outp);
        // One pass per loop repeat. take_loop accepts only loops with end after start, so nsam is
        // at least 1 and n keeps shrinking. readAddr stays at the loop position during the passes,
        // so they all read from the same place.
        while (nsam < n) {
            n -= nsam;
            // A 32-byte aligned spot past the previous decode, allowing for its frames plus one
            // more. The decoder writes here and the samples are then moved down to join the
            // earlier ones at dest.
            const int32_t op = (dest + (frames + 1) * 32) & ~31;
            dest += 2 * nsam;
            const int32_t count = f[LoadFilter::loopCount];
            if (count != -1 && count != 0) f[LoadFilter::loopCount] = count - 1;
            nsam = static_cast<int32_t>(std::min(static_cast<uint32_t>(n), loop_end - loop_start));
            // The loop state's frame already provides 16 - offset samples: for nsam 100 and offset
            // 5, 89 remain to decode.
            t = std::max(nsam - 16 + offset, 0);
            frames = frames_for(t);
            bytes = frames * static_cast<int32_t>(kAdpcmFrameBytes);
            cmd = decode_step(rdram, ctx, cmd, bytes, f, 0, f[LoadFilter::firstDecode] | kLoopFlag, op, t);
            put_command(rdram, cmd, acmd_word(ACMD_DMEMMOVE, static_cast<uint32_t>(op + 2 * offset)),
                        (static_cast<uint32_t>(dest) << 16) | (static_cast<uint32_t>(2 * nsam) & 0xFFFFu));
        }
        f[LoadFilter::frameOffset] = (offset + n) & 15;
        // n is now the length of the last pass, so this is the distance from the loop start;
        // readAddr likewise advances by that pass's bytes alone.
        f[LoadFilter::samplePos] += n;
        f[LoadFilter::readAddr] += static_cast<uint32_t>(bytes);
        return cmd;
    }

    nsam = frames * 16;
    const int32_t end_over = static_cast<int32_t>(f[LoadFilter::readAddr] + static_cast<uint32_t>(bytes) -
                                                  (w[WaveTable::base] + static_cast<uint32_t>(w[WaveTable::len].get())));
    const int32_t over = std::max(end_over, 0);
    // Samples lying past the wave's end, in whole frames. If 2 of 11 frames do, nover is 32 and
    // 144 samples are decoded. The cap matters once readAddr is far beyond the end.
    const int32_t nover = std::min(over / static_cast<int32_t>(kAdpcmFrameBytes) * 16, nsam + left);
    bool decoded = false;
    if ((nover & ~15) < n) {
        cmd = decode_step(rdram, ctx, cmd, bytes - over, f, 0, f[LoadFilter::firstDecode], read_outp(rdram, outp),
                          nsam - nover);
        move_outp(rdram, outp, resume_offset(frame_offset));
        f[LoadFilter::frameOffset] = (frame_offset + n) & 15;
        f[LoadFilter::samplePos] += n;
        decoded = true;
    } else {
        // The whole pull is silence: nothing is decoded, and outp and samplePos stay put.
        f[LoadFilter::frameOffset] = 0;
    }
    // Advances even past the end, which keeps later pulls silent.
    f[LoadFilter::readAddr] += static_cast<uint32_t>(bytes);
    if (nover != 0) {
        f[LoadFilter::frameOffset] = 0;
        // The silence follows the decoded samples, measured from the already moved outp, so this
        // has to come after move_outp. With nothing decoded it starts at outp itself.
        const int32_t start = decoded ? 2 * (left + nsam - nover) : 0;
        put_command(rdram, cmd, acmd_word(ACMD_CLEARBUFF, static_cast<uint32_t>(start + read_outp(rdram, outp))),
                    static_cast<uint32_t>(2 * nover));
    }
    return cmd;
}

GuestAddr raw16_pull(uint8_t* rdram, recomp_context* ctx, const View<LoadFilter>& f, GuestAddr outp, int32_t n,
                     GuestAddr cmd) {
    if (n == 0) return cmd;
    const View<WaveTable> w(rdram, f[LoadFilter::wave]);
    const uint32_t loop_start = f[LoadFilter::loopStart], loop_end = f[LoadFilter::loopEnd];
    if (f[LoadFilter::loopCount] != 0 && static_cast<uint32_t>(wrap_add(f[LoadFilter::samplePos], n)) > loop_end) {
        int32_t nsam = wrap_sub(static_cast<int32_t>(loop_end), f[LoadFilter::samplePos]);
        uint32_t align = 0;
        if (nsam > 0) {
            const GuestAddr addr = fetch(rdram, ctx, f, 2 * nsam);
            align = addr & 7u;
            load_bytes(rdram, cmd, static_cast<uint16_t>(read_outp(rdram, outp)), addr, 2 * nsam);
        }
        // The load began up to 7 bytes early, so the first real sample lies that far into the
        // buffer.
        move_outp(rdram, outp, static_cast<int32_t>(align));
        f[LoadFilter::readAddr] = w[WaveTable::base] + 2 * loop_start;
        f[LoadFilter::samplePos] = static_cast<int32_t>(loop_start);
        int32_t op = read_outp(rdram, outp);
        while (nsam < n) {
            op += 2 * nsam;
            n -= nsam;
            const int32_t count = f[LoadFilter::loopCount];
            if (count != -1 && count != 0) f[LoadFilter::loopCount] = count - 1;
            nsam = static_cast<int32_t>(std::min(static_cast<uint32_t>(n), loop_end - loop_start));
            const GuestAddr addr = fetch(rdram, ctx, f, 2 * nsam);
            const uint32_t a = addr & 7u;
            // The load goes to the next 8-byte boundary in DMEM and is moved back to op
            // afterwards. With op & 7 = 4 and a source misaligned by 2, the samples land at op + 6
            // and move down by 6; when both are aligned no move is needed.
            const uint32_t dmem_align = (op & 7) != 0 ? 8u - static_cast<uint32_t>(op & 7) : 0u;
            load_bytes(rdram, cmd, static_cast<uint32_t>(op) + dmem_align, addr, 2 * nsam);
            if (a != 0 || dmem_align != 0) {
                put_command(rdram, cmd, acmd_word(ACMD_DMEMMOVE, static_cast<uint32_t>(op) + a + dmem_align),
                            (static_cast<uint32_t>(op) << 16) | (static_cast<uint32_t>(2 * nsam) & 0xFFFFu));
            }
        }
        f[LoadFilter::samplePos] += n;
        f[LoadFilter::readAddr] += static_cast<uint32_t>(2 * n);
        return cmd;
    }
    const int32_t bytes = 2 * n;
    const int32_t end_over = static_cast<int32_t>(f[LoadFilter::readAddr] + static_cast<uint32_t>(bytes) -
                                                  (w[WaveTable::base] + static_cast<uint32_t>(w[WaveTable::len].get())));
    // Bytes past the wave's end, limited to this request. For 368 bytes with 100 past the end, 268
    // are loaded and 100 are cleared behind them.
    const int32_t over = std::clamp(end_over, 0, std::max(bytes, 0));
    if (over < bytes) {
        const GuestAddr addr = fetch(rdram, ctx, f, bytes - over);
        load_bytes(rdram, cmd, static_cast<uint16_t>(read_outp(rdram, outp)), addr, bytes - over);
        move_outp(rdram, outp, static_cast<int32_t>(addr & 7u));
        f[LoadFilter::samplePos] += n;
    }
    f[LoadFilter::readAddr] += static_cast<uint32_t>(bytes);
    if (over != 0) {
        put_command(rdram, cmd,
                    acmd_word(ACMD_CLEARBUFF, static_cast<uint32_t>(std::max(bytes - over, 0) + read_outp(rdram, outp))),
                    static_cast<uint32_t>(over));
    }
    return cmd;
}

}  // namespace

extern "C" {

void alLoadNew(uint8_t* rdram, recomp_context* ctx) {
    const View<LoadFilter> f(rdram, a0(ctx));
    const GuestAddr heap = a2(ctx);
    filter_new(rdram, f.addr(), kAlAdpcmPull, kAlLoadParam, kFilterLoader);
    f[LoadFilter::decodeState] = heap_alloc_checked(rdram, heap, 1, AdpcmState::kSize, "a decoder state");
    f[LoadFilter::loopState] = heap_alloc_checked(rdram, heap, 1, AdpcmState::kSize, "a loop state");
    // The callback in a1 receives the address of dmaState, and what it returns becomes the routine
    // that fetch calls for data.
    f[LoadFilter::dmaProc] = static_cast<uint32_t>(call_address(a1(ctx), rdram, ctx, {f.addr_of(LoadFilter::dmaState)}));
    f[LoadFilter::frameOffset] = 0;
    f[LoadFilter::firstDecode] = 1;
    f[LoadFilter::readAddr] = 0u;
}

void alLoadParam(uint8_t* rdram, recomp_context* ctx) {
    const View<LoadFilter> f(rdram, a0(ctx));
    switch (static_cast<int32_t>(a1(ctx))) {
    case ParamReset: reset(rdram, f); break;
    case ParamSetWave: set_wave(rdram, f, a2(ctx)); break;
    default: break;
    }
    // Unknown parameters are ignored and also return 0.
    set_v0(ctx, 0);
}

void alAdpcmPull(uint8_t* rdram, recomp_context* ctx) {
    const PullArgs p = pull_args(rdram, ctx);
    set_v0_u(ctx, adpcm_pull(rdram, ctx, p.f, p.outp, p.n, p.cmd));
}

void alRaw16Pull(uint8_t* rdram, recomp_context* ctx) {
    const PullArgs p = pull_args(rdram, ctx);
    set_v0_u(ctx, raw16_pull(rdram, ctx, p.f, p.outp, p.n, p.cmd));
}

// Exposes decode_step to guest callers: the first four arguments come in registers, and flags,
// output offset and sample count from the stack, in that order.
void func_800D0750(uint8_t* rdram, recomp_context* ctx) {
    const View<LoadFilter> f(rdram, a2(ctx));
    set_v0_u(ctx, decode_step(rdram, ctx, a0(ctx), static_cast<int32_t>(a1(ctx)), f, a3(ctx),
                              static_cast<int32_t>(stack_arg(rdram, ctx, 0)),
                              static_cast<int16_t>(stack_arg(rdram, ctx, 1)),
                              static_cast<int32_t>(stack_arg(rdram, ctx, 2))));
}

}  // extern "C"
