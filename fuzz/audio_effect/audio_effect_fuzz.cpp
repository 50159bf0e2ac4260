// The effect's parameter table from the game's data: line count, buffer length and eight words
// a line, then the chunk sizes of the pulls. A table is refused or builds an effect whose every
// buffer load and store stays inside its delay buffer, whatever the chorus drifts to.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "game/audio/effect.h"
#include "game/audio/synth.h"
#include "game/kit/call.h"
#include "game/testing/guest_memory.h"

namespace {

using namespace game;

constexpr GuestAddr kHeap = 0x80080000, kConfig = 0x80080100, kFx = 0x80080200, kTable = 0x80081000,
                    kList = 0x80090000, kHeapRegion = 0x80100000, kSource = 0x80001000;
constexpr uint32_t kHeapBytes = 0x200000;
// Two header words and at most eight lines of eight words: 2 + 64 = 66.
constexpr uint32_t kMaxTableWords = 2 + 8 * 8;

// Stands in for the filter feeding the effect. The fifth argument, first on the stack, is the
// command list position; returning it unchanged adds no commands, so the list holds just the
// effect's own.
void silent_source(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, stack_arg(rdram, ctx, 0)); }
void no_param(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

// The two host functions are registered at guest addresses, because the filter built later stores
// its handlers as such addresses.
struct Guest {
    testing::GuestMemory memory;
    recomp_context ctx{};
    Guest() {
        ctx.r29 = S32(0x80153CA8u);
        testing::register_function(kSource, silent_source);
        testing::register_function(kSource + 0x40, no_param);
    }
};
Guest& guest() {
    static Guest g;
    return g;
}

// Reads the i-th big-endian word, with zeros for bytes past the end: with 6 bytes, word 1 is
// data[4], data[5], 0, 0.
uint32_t word(const uint8_t* data, size_t size, size_t i) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (4 * i + k < size ? data[4 * i + k] : 0);
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Guest& g = guest();
    uint8_t* rdram = g.memory.rdram();
    recomp_context* ctx = &g.ctx;
    const size_t table_words = std::min<size_t>(kMaxTableWords, size / 4);
    // All 66 words are written even for a short input, so none from an earlier table remains.
    for (size_t i = 0; i < kMaxTableWords; ++i) store<uint32_t>(rdram, kTable + 4 * static_cast<uint32_t>(i), word(data, size, i));
    // Starting the heap afresh gives each input the full region; otherwise the effects of earlier
    // inputs would use it up.
    call(alHeapInit, rdram, ctx, {kHeap, kHeapRegion, kHeapBytes});
    const View<SynthConfig> c(rdram, kConfig);
    c[SynthConfig::sampleRate] = 22050;
    c[SynthConfig::effectKind] = kCustomEffect;
    c[SynthConfig::effectParams] = kTable;
    set_audio_command_list_capacity(kDefaultCommandListBytes);
    if (call(alFxNew, rdram, ctx, {kFx, kConfig, kHeap}) == 0) return 0;
    audio::filter_new(rdram, kSource + 0x80, kSource, kSource + 0x40, kFilterLoader);
    View<EffectFilter> fx(rdram, kFx);
    fx[EffectFilter::filterHead][AudioFilter::source] = kSource + 0x80;
    // The mask turns the guest address into the physical one that commands carry: 0x80100000
    // becomes 0x00100000. The length counts 16-bit samples, hence the factor of 2 for the end.
    const uint32_t lo = fx[EffectFilter::delayBase] & 0x1FFFFFFFu;
    const uint32_t hi = lo + 2 * fx[EffectFilter::delayLength];
    // The bytes after the table: chunk sizes and chorus drifts.
    for (size_t i = 4 * table_words; i + 1 < size && i < 4 * table_words + 64; i += 2) {
        // Chunks are multiples of 16 from 16 to 160: a byte of 37 gives 16 * (1 + 7) = 128.
        const int32_t n = 16 * (1 + data[i] % 10);
        const uint32_t lines = fx[EffectFilter::lineCount];
        if (lines > 0) {
            const GuestAddr line = fx[EffectFilter::lines] + DelayLine::kSize * (data[i + 1] % lines);
            // Overwrites the drift directly, so the pull meets values that the chorus might not
            // reach by itself. Two neighbouring pairs share one word, as i / 4 is the same for
            // both.
            store<int32_t>(rdram, line + DelayLine::modOffset.offset, static_cast<int32_t>(word(data, size, i / 4)));
        }
        const GuestAddr end = static_cast<uint32_t>(call(alFxPull, rdram, ctx, {kFx, 0u, n, 0, kList}));
        uint32_t count = 0;
        // Walks the commands up to the end the pull returned. A load or save carries only an
        // address; its length comes from the latest SETBUFF, so count must persist between
        // commands.
        for (GuestAddr cmd = kList; cmd < end; cmd += 8) {
            const uint32_t w0 = load<uint32_t>(rdram, cmd), w1 = load<uint32_t>(rdram, cmd + 4);
            const uint32_t op = acmd_opcode(w0);
            if (op == ACMD_SETBUFF) count = w1 & 0xFFFF;
            if ((op == ACMD_LOADBUFF || op == ACMD_SAVEBUFF) && (w1 < lo || w1 + count > hi)) std::abort();
        }
    }
    return 0;
}
