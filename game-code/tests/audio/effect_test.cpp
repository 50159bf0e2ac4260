/*
 * Builds a delay-line effect in simulated guest memory, pulls audio chunks through it, and checks
 * the records and command words that come out. Each test writes a parameter table, runs alFxNew on
 * the config that points at it, and goes on to alFxPull only after a successful build. Pulls carry
 * state: the write position left by one is where the next starts, so repeated pulls depend on
 * their order. Command lists are compared word for word or scanned for addresses outside the delay
 * buffer.
 */
#include <string_view>
#include <vector>

#include "audio/fixture.h"
#include "game/audio/effect.h"

using namespace game;
using namespace game::testing;

void PrintTo(const AudioCommand& c, std::ostream* os) { *os << std::hex << "{0x" << c.w0 << ", 0x" << c.w1 << "}"; }

namespace {

constexpr GuestAddr kFx = 0x80330000, kFxConfig = 0x80330100, kTable = 0x80330200;

// One line's table entry, with the fields in the order build() writes them. in and out are
// distances in samples behind the write position. A rate of 0 gives no chorus and a cutoff of 0 no
// low-pass.
struct LineDesc {
    int32_t in, out, feedback, forward, gain, rate, depth, cutoff;
};

class EffectTest : public AudioTest {
protected:
    EffectTest() {
        const View<SynthConfig> c(rdram, kFxConfig);
        c[SynthConfig::sampleRate] = 22050;
        c[SynthConfig::effectKind] = kCustomEffect;
        c[SynthConfig::effectParams] = kTable;
    }
    // Builds the effect from a table; true when it was built.
    bool build(int32_t length, const std::vector<LineDesc>& lines, int32_t count = -1) {
        // The table opens with the line count, then the buffer length in samples. A negative count
        // means the real number of lines; an explicit one can disagree with the list, as the
        // refusal test needs.
        std::vector<int32_t> words = {count < 0 ? static_cast<int32_t>(lines.size()) : count, length};
        for (const LineDesc& l : lines) {
            for (int32_t w : {l.in, l.out, l.feedback, l.forward, l.gain, l.rate, l.depth, l.cutoff}) words.push_back(w);
        }
        // Words sit 4 bytes apart, so line i starts at kTable + 8 + 32 * i.
        for (size_t i = 0; i < words.size(); ++i) poke<int32_t>(kTable + 4 * static_cast<uint32_t>(i), words[i]);
        // Must be read before alFxNew runs, because the constructor allocates from this heap.
        heap_before = View<AudioHeap>(rdram, kHeap)[AudioHeap::heapNext];
        const bool built = run(alFxNew, {kFx, kFxConfig, kHeap}) == 1;
        // The source is linked only after a successful build, so pull() needs build() to have
        // returned true.
        if (built) fx()[EffectFilter::filterHead][AudioFilter::source] = kTestSource;
        return built;
    }
    View<EffectFilter> fx() { return View<EffectFilter>(rdram, kFx); }
    View<DelayLine> line(uint32_t i) { return View<DelayLine>(rdram, fx()[EffectFilter::lines] + DelayLine::kSize * i); }
    GuestAddr base() { return fx()[EffectFilter::delayBase]; }
    // One past the last sample: the length counts 16-bit samples, hence the doubling.
    GuestAddr end() { return base() + 2 * fx()[EffectFilter::delayLength]; }
    // One pull of n samples; the commands it wrote.
    std::vector<AudioCommand> pull(int32_t n) {
        // alFxPull returns the address just after its last command. A command is two 32-bit words,
        // so the byte distance divided by 8 is the count.
        const GuestAddr end_of_list = static_cast<uint32_t>(run(alFxPull, {kFx, 0u, n, 0, kCommandList}));
        return commands(static_cast<int32_t>((end_of_list - kCommandList) / 8));
    }
    // Commands carry physical addresses, so the top three bits are dropped: 0x80330000 becomes
    // 0x00330000.
    static uint32_t phys(GuestAddr a) { return a & 0x1FFFFFFFu; }

    GuestAddr heap_before = 0;
};

// The input offset goes in the first word; the second holds the output offset in its high half and
// the byte count in its low half.
AudioCommand setbuff(uint32_t in, uint32_t out_and_count) { return {acmd_word(ACMD_SETBUFF, in), out_and_count}; }
AudioCommand save(uint32_t addr) { return {acmd_word(ACMD_SAVEBUFF, 0), addr}; }
AudioCommand load(uint32_t addr) { return {acmd_word(ACMD_LOADBUFF, 0), addr}; }
AudioCommand mix(uint32_t gain, uint32_t from, uint32_t to) { return {acmd_word(ACMD_MIXER, gain), (from << 16) | to}; }


TEST_F(EffectTest, CreationLaysOutLinesChorusAndLowPass) {
    const GuestAddr next = View<AudioHeap>(rdram, kHeap)[AudioHeap::heapNext];
    // The two line records take 80 bytes first. Dirtying the memory after them makes the later
    // zero check prove that the constructor clears it.
    for (uint32_t i = 0; i < 480; ++i) poke<int16_t>(next + 80 + 2 * i, 0x5555);  // where the buffer lands
    ASSERT_TRUE(build(480, {{0, 160, 0x1000, 0x2000, 0x3000, 0, 99, 0}, {160, 320, 0, 0, 0x800, 500, 20, 0x2000}}));
    EXPECT_EQ(fx()[EffectFilter::filterHead][AudioFilter::pull], kAlFxPull);
    EXPECT_EQ(fx()[EffectFilter::filterHead][AudioFilter::filterKind], kFilterEffect);
    EXPECT_EQ(fx()[EffectFilter::lineParamHandler], kAlFxParamHdl);
    EXPECT_EQ(fx()[EffectFilter::lineCount], 2);
    EXPECT_EQ(fx()[EffectFilter::delayLength], 480u);
    // Allocation order: lines, buffer, then the second line's chorus, its state, low-pass, state.
    const GuestAddr lines = fx()[EffectFilter::lines];
    EXPECT_EQ(lines, heap_before);
    EXPECT_EQ(base(), lines + 80);
    EXPECT_EQ(fx()[EffectFilter::delayInput], base());
    uint32_t nonzero = 0;
    for (uint32_t i = 0; i < 480; ++i) nonzero += peek<int16_t>(base() + 2 * i) != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(line(0)[DelayLine::chorus], 0u);  // rate 0: the depth is ignored
    EXPECT_EQ(line(0)[DelayLine::lowPass], 0u);
    EXPECT_EQ(line(0)[DelayLine::feedBack], 0x1000);
    EXPECT_EQ(line(0)[DelayLine::feedForward], 0x2000);
    EXPECT_EQ(line(0)[DelayLine::outGain], 0x3000);
    const GuestAddr chorus = line(1)[DelayLine::chorus];
    EXPECT_EQ(chorus, base() + 960);
    EXPECT_EQ(peek<uint32_t>(chorus + 0x14), chorus + 64);
    EXPECT_EQ(peek<int32_t>(chorus + 0x24), 1);
    // Rate 500 enters as 0.5, giving a step of about 0.0000454 per sample. The comparison is
    // exact, so the arithmetic stays in double until the final narrowing.
    EXPECT_EQ(line(1)[DelayLine::modStep], static_cast<float>(static_cast<double>(0.5f) * 2 / 22050.0));
    // The 160 is the distance between this line's taps, 320 - 160, so the same depth swings
    // further on a longer line.
    EXPECT_EQ(line(1)[DelayLine::modDepth], static_cast<float>(20 / kChorusDepthUnit * 160));
    EXPECT_EQ(line(1)[DelayLine::modPhase], 1.0f);
    const GuestAddr lp = line(1)[DelayLine::lowPass];
    EXPECT_EQ(lp, chorus + 96);
    EXPECT_EQ(peek<uint32_t>(lp + 0x28), lp + 48);
    // Cutoff 0x2000 scales to 4096 (f = 1/4): gain 12288, coefficients 16384 f^(i+1).
    EXPECT_EQ(peek<int16_t>(lp + 2), 12288);
    EXPECT_EQ(peek<int32_t>(lp + 0x2C), 1);
    // With f = 1/4 the second half runs 4096, 1024 and so on down to 1 at i = 6; at i = 7 the
    // value is 0.25, which is stored as 0.
    const std::vector<int16_t> want = {0, 0, 0, 0, 0, 0, 0, 0, 4096, 1024, 256, 64, 16, 4, 1, 0};
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(peek<int16_t>(lp + 8 + 2 * k), want[k]) << k;
}

TEST_F(EffectTest, OneChunkOfAPlainLine) {
    ASSERT_TRUE(build(480, {{0, 160, 0x1000, 0x2000, 0x3000, 0, 0, 0}}));
    // The write position starts at the base, so 160 samples behind it wraps to sample 480 - 160 =
    // 320, which is byte 640.
    const uint32_t b = phys(base()), out = phys(base() + 640);
    // Order matters here. The buffer at 0x800 is folded into 0x6C0 before it is cleared to collect
    // the line's output. Feed-forward changes the output before feedback reads it, so the feedback
    // includes that change. Counts are in bytes: 160 samples are 320.
    const std::vector<AudioCommand> want = {
        setbuff(0, 320), mix(0xDA83, 0x6C0, 0x6C0), mix(0x5A82, 0x800, 0x6C0),
        setbuff(0, (0x6C0 << 16) | 320), save(b),                                  // the mono input
        {acmd_word(ACMD_CLEARBUFF, 0x800), 320},
        setbuff(0x000, 320), load(b), setbuff(0, 320),                              // the line's input
        setbuff(0x140, 320), load(out), setbuff(0, 320),                            // its output, 160 behind
        mix(0x2000, 0x000, 0x140), setbuff(0, (0x140 << 16) | 320), save(out),      // feed-forward
        mix(0x1000, 0x140, 0x000), setbuff(0, 320), save(b),                        // feedback
        setbuff(0, (0x140 << 16) | 320), save(out),                                 // the output again
        mix(0x3000, 0x140, 0x800),
        {acmd_word(ACMD_DMEMMOVE, 0x800), (0x6C0u << 16) | 320},
    };
    EXPECT_EQ(pull(160), want);
    EXPECT_EQ(fx()[EffectFilter::delayInput], base() + 320);
}

TEST_F(EffectTest, TheWritePositionRestsAtTheEndAndTheNextStoreSplits) {
    ASSERT_TRUE(build(480, {}, 0));
    for (int i = 0; i < 3; ++i) {
        const std::vector<AudioCommand> c = pull(160);
        // Three commands fold, two store, one clears and one moves.
        ASSERT_EQ(c.size(), 7u);  // fold, store, clear, move: even with no line and no voice
    }
    // Three chunks of 160 fill the 480 samples exactly, and the position is not wrapped until the
    // next store.
    EXPECT_EQ(fx()[EffectFilter::delayInput], end());
    const std::vector<AudioCommand> c = pull(160);
    // Skips the three fold commands. The split store has a zero-byte part at the end, the whole
    // chunk at the base, and a setbuff that restores the plain layout.
    const std::vector<AudioCommand> store(c.begin() + 3, c.begin() + 8);
    EXPECT_EQ(store, (std::vector<AudioCommand>{setbuff(0, (0x6C0 << 16) | 0), save(phys(end())),
                                           setbuff(0, (0x6C0 << 16) | 320), save(phys(base())), setbuff(0, 320)}));
    EXPECT_EQ(fx()[EffectFilter::delayInput], base() + 320);
}

TEST_F(EffectTest, TablesThatLeaveTheirBufferAreRefused) {
    struct Row {
        const char* name;
        int32_t length;
        std::vector<LineDesc> lines;
        bool built;
    };
    // The limits are inclusive: a tap of 480 in a 480-sample buffer builds, 481 does not. The
    // chorus row fails because its input tap, 320, lies further back than its output tap, 160.
    const std::vector<Row> rows = {
        {"taps at the length", 480, {{480, 480, 0, 0, 1, 0, 0, 0}}, true},
        {"an output tap past the length", 480, {{0, 481, 0, 0, 1, 0, 0, 0}}, false},
        {"a negative input tap", 480, {{-8, 160, 0, 0, 1, 0, 0, 0}}, false},
        {"a chorus reading behind its input", 480, {{320, 160, 0, 0, 1, 500, 20, 0}}, false},
        {"a buffer shorter than a chunk", 159, {}, false},
        {"more lines than a chunk has room for", 480, std::vector<LineDesc>(5, {0, 160, 0, 0, 1, 0, 0, 0}), false},
        {"a line-count word past a byte", 480, {}, false},
        {"four lines", 480, std::vector<LineDesc>(4, {0, 160, 0, 0, 1, 0, 0, 0}), true},
    };
    for (const Row& r : rows) {
        // The low byte of 0x10000 is zero, so a count cut to a byte would look like an empty,
        // valid table. The row is found by its name, so both strings must change together.
        const bool past_a_byte = std::string_view(r.name) == "a line-count word past a byte";
        EXPECT_EQ(build(r.length, r.lines, past_a_byte ? 0x10000 : -1), r.built) << r.name;
    }
    // With no lines, only the length can cause the refusal.
    EXPECT_FALSE(build(kMaxEffectDelaySamples + 1, {}, 0));
    // A kind whose table is not in guest memory.
    View<SynthConfig>(rdram, kFxConfig)[SynthConfig::effectParams] = 0u;
    EXPECT_EQ(run(alFxNew, {kFx, kFxConfig, kHeap}), 0);
}

TEST_F(EffectTest, ABufferOf65536SamplesOrMoreIsClearedWhole) {
    const GuestAddr buffer = View<AudioHeap>(rdram, kHeap)[AudioHeap::heapNext];  // no lines
    // The markers sit in the last word and at sample 65536. A sample count cut to 16 bits would
    // clear just 70000 - 65536 = 4464 samples and miss both.
    poke<uint32_t>(buffer + 2 * 70000 - 4, 0x55555555);
    poke<uint32_t>(buffer + 2 * 65536, 0x55555555);
    ASSERT_TRUE(build(70000, {}, 0));
    // Confirms that the markers were placed inside the buffer; without this the zero checks below
    // would prove nothing.
    EXPECT_EQ(base(), buffer);
    EXPECT_EQ(peek<uint32_t>(buffer + 2 * 70000 - 4), 0u);
    EXPECT_EQ(peek<uint32_t>(buffer + 2 * 65536), 0u);
}

TEST_F(EffectTest, EveryLoadAndStoreStaysInTheBuffer) {
    // Chorus lines at the buffer's ends, a drift pushed far out, and chunks of every size.
    ASSERT_TRUE(build(800, {{0, 800, 0x1000, 0x1000, 0x1000, 9000, 900, 0x3000},
                            {8, 16, 0, 0x1000, 0x1000, 7000, 1000, 0},
                            {800, 800, 0x1000, 0, 0x1000, 0, 0, 0x1000}}));
    const uint32_t lo = phys(base()), hi = phys(end());
    const int32_t drifts[] = {0, 100000, -100000, 795, -3, 0x7FFFFFFF};
    int32_t chunk = 0;
    for (int32_t round = 0; round < 60; ++round) {
        line(round % 2)[DelayLine::modOffset] = drifts[round % 6];
        // Uneven sizes take the write position off multiples of 160, so stores meet the buffer's
        // end at varying points.
        const int32_t n = round % 5 == 4 ? 96 : round % 7 == 3 ? 16 : 160;
        const std::vector<AudioCommand> c = pull(n);
        uint32_t count = 0;
        for (const AudioCommand& cmd : c) {
            const uint32_t op = acmd_opcode(cmd.w0);
            // Loads and saves carry no length of their own; they use the byte count of the latest
            // setbuff, so it is remembered across commands.
            if (op == ACMD_SETBUFF) count = cmd.w1 & 0xFFFF;
            if (op != ACMD_SAVEBUFF && op != ACMD_LOADBUFF) continue;
            EXPECT_GE(cmd.w1, lo) << "chunk " << chunk;
            // Equality is allowed: a transfer may finish exactly at the end, or be a zero-byte one
            // placed there.
            EXPECT_LE(cmd.w1 + count, hi) << "chunk " << chunk;
        }
        ++chunk;
        EXPECT_GE(fx()[EffectFilter::delayInput], base());
        EXPECT_LE(fx()[EffectFilter::delayInput], end());
    }
}

}  // namespace
