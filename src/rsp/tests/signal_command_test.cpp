// ADPCM, resampler, envelope mixer, mixer, interleave and pole filter against element-level
// references, and the vectorised build against the plain one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "audio_test_kit.h"

namespace {

using namespace rsp::test;
using rsp::AudioPath;
// Return value expected of each task whose outcome is fixed. The wrap and random-list tests
// compare the builds' return values with each other instead.
constexpr int32_t kBreak = 1;
// Scalar is the plain build, which the Builds tests take as the yardstick for the other two.
constexpr AudioPath kPaths[] = {AudioPath::Auto, AudioPath::Baseline, AudioPath::Scalar};

// Keeps the low 32 bits and sign-extends them, as a 32-bit accumulator would: 0x80000000 becomes
// -2147483648. The detour through unsigned types makes the truncation plain modular arithmetic.
int64_t wrap32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); }

// Uniform values in [-range, range - 1]. The default covers all of int16_t, and a larger range
// would no longer survive the cast. Each call advances rng, so adding, removing or reordering
// calls changes the data of everything drawn after it.
std::vector<int16_t> random_samples(std::mt19937& rng, size_t n, int range = 32768) {
    std::vector<int16_t> v(n);
    std::uniform_int_distribution<int> d(-range, range - 1);
    for (auto& s : v) s = static_cast<int16_t>(d(rng));
    return v;
}

// Lays samples out high byte first, the order they have in DMEM: 0x1234 becomes 0x12, 0x34. Needed
// where an odd address or a byte model rules out read_s16.
std::vector<uint8_t> s16_bytes(const std::vector<int16_t>& v) {
    std::vector<uint8_t> b;
    for (int16_t s : v) {
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        b.push_back(static_cast<uint8_t>(s));
    }
    return b;
}

// ---- ADPCM ------------------------------------------------------------------------------------

constexpr uint32_t kBookAddr = 0x10000, kFramesAddr = 0x20000, kStateAddr = 0x30000, kLoopAddr = 0x30100;

// Codebook of eight predictors with 16 coefficients each, and frames of 9 bytes: one header byte
// followed by 8 data bytes.
struct AdpcmSetup {
    std::vector<int16_t> book;
    std::vector<uint8_t> frames;
};

// Builds 16 * 8 = 128 frames, one for each pair of scale and predictor, with random data bytes.
// Tests that need fewer frames take them from the front of the shuffled sequence.
AdpcmSetup every_scale_and_predictor(std::mt19937& rng) {
    AdpcmSetup s;
    // 128 coefficients are 256 bytes, the size that the loadadpcm commands ask for.
    s.book = random_samples(rng, 8 * 16);
    for (unsigned scale = 0; scale < 16; ++scale)
        for (unsigned p = 0; p < 8; ++p) {
            // The high nibble is the scale and the low nibble the predictor, so 0x35 is scale 3
            // with predictor 5.
            s.frames.push_back(static_cast<uint8_t>((scale << 4) | p));
            for (int i = 0; i < 8; ++i) s.frames.push_back(static_cast<uint8_t>(rng()));
        }
    // Shuffle the frame order so scales and predictors meet varied histories.
    for (size_t i = s.frames.size() / 9 - 1; i > 0; --i) {
        // Fisher-Yates step over whole frames. All 9 bytes move together, so a header stays with
        // its data.
        const size_t j = rng() % (i + 1);
        for (int b = 0; b < 9; ++b) std::swap(s.frames[9 * i + b], s.frames[9 * j + b]);
    }
    return s;
}

// One ADPCM command over `nframes` frames starting at frame `first`, as its own task.
std::vector<AudioCommand> adpcm_task(uint32_t first, uint32_t nframes, uint32_t flags, int32_t count_bytes,
                                uint32_t in_off = 0x000, uint32_t out_off = 0x100) {
    // Buffer offsets count from DMEM 0x5C0, so the default out_off 0x100 puts the output at 0x6C0.
    // The first setbuff describes the load and the second one the decode, so their order matters.
    // The count is output bytes, 32 per frame, cut to 16 bits: -8 is sent as 0xFFF8.
    return {cmd::loadadpcm(256, kBookAddr),
            cmd::setbuff(0, in_off, 0, 9 * nframes + 8),
            cmd::loadbuff(kFramesAddr + 9 * first),
            cmd::setloop(kLoopAddr),
            cmd::setbuff(0, in_off, out_off, static_cast<uint32_t>(count_bytes) & 0xFFFF),
            cmd::adpcm(flags, kStateAddr)};
}

// Decodes the 128 frames as eight tasks of 16 and compares them with one uninterrupted reference
// run. This also proves the state handover, because pieces 1 to 7 have no history other than what
// the previous task saved to RDRAM.
TEST(Adpcm, EveryScaleAndPredictorInPiecesEqualsTheReference) {
    std::mt19937 rng(7);
    const AdpcmSetup s = every_scale_and_predictor(rng);
    AdpcmRefInput ref{s.frames, s.book, {}, 128};
    // The result starts with the 16 history samples, so frame n is at want[16 + 16 * n] and the
    // whole vector has 16 + 128 * 16 = 2064 entries.
    const std::vector<int16_t> want = adpcm_reference(ref);
    for (AudioPath path : kPaths) {
        TaskRunner r;
        r.ram.write_s16(kBookAddr, s.book);
        // Frames must start 8-aligned in RDRAM for each piece: place each piece separately.
        for (uint32_t piece = 0; piece < 8; ++piece) {
            const uint32_t first = 16 * piece;
            std::vector<uint8_t> bytes(s.frames.begin() + 9 * first, s.frames.begin() + 9 * (first + 16));
            r.ram.write_bytes(kFramesAddr + 0x1000 * piece, bytes);
            // Only piece 0 uses INIT (flag 1); the others continue from kStateAddr. The count 16 *
            // 32 is 16 frames of 16 two-byte samples.
            auto list = adpcm_task(0, 16, piece == 0 ? 1 : 0, 16 * 32);
            // Index 2 is the loadbuff in the list that adpcm_task returns, so a change to the
            // order there has to be followed here.
            list[2] = cmd::loadbuff(kFramesAddr + 0x1000 * piece);
            ASSERT_EQ(r.run(list, path), kBreak);
            // 272 samples: the history that the command writes in front of its output, then 256
            // decoded ones. For piece 1 they match want[256] onwards, whose first 16 entries are
            // the last frame of piece 0.
            const auto got = r.dmem.read_s16(0x6C0, 16 + 16 * 16);
            // History, then the 16 frames of this piece.
            for (uint32_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[16 * first + i]) << "piece " << piece << " sample " << i;
            // The saved state is the last decoded frame. After piece 0 that is frame 15, at
            // want[256] to want[271].
            EXPECT_EQ(r.ram.read_s16(kStateAddr, 16),
                      std::vector<int16_t>(want.begin() + 16 * (first + 16), want.begin() + 16 * (first + 17)));
        }
    }
}

TEST(Adpcm, InitLoopAndCountEdges) {
    std::mt19937 rng(8);
    const AdpcmSetup s = every_scale_and_predictor(rng);
    // The loop and saved-state histories are drawn separately, so a command that reads the wrong
    // one gives a different output.
    const auto loop_hist = random_samples(rng, 16, 4000);
    const auto state_hist = random_samples(rng, 16, 4000);
    // The field `frames` is the number of frames expected for `count`: bytes divided by 32 and
    // rounded up, or zero when the 16-bit count is negative or zero.
    struct Case {
        uint32_t flags;
        int32_t count;
        int frames;
        const std::vector<int16_t>* history;  // null: zeros
    };
    const Case cases[] = {
        {1, 40, 2, nullptr},           // count 40: two frames
        {3, 64, 2, nullptr},           // INIT wins over LOOP
        {2, 32, 1, &loop_hist},        // LOOP: history from the loop state
        {0, 96, 3, &state_hist},       // continue from the saved state
        {0, 0, 0, &state_hist},        // count 0: state written back as read
        {2, -8, 0, &loop_hist},        // negative count (0xFFF8): nothing decoded
        {0, -32768, 0, &state_hist},   // 0x8000
    };
    for (const Case& c : cases) {
        TaskRunner r;
        r.ram.write_s16(kBookAddr, s.book);
        r.ram.write_bytes(kFramesAddr, s.frames);
        r.ram.write_s16(kLoopAddr, loop_hist);
        r.ram.write_s16(kStateAddr, state_hist);
        // Four frames are loaded although no case decodes more than three, so the input does not
        // run out.
        ASSERT_EQ(r.run(adpcm_task(0, 4, c.flags, c.count)), kBreak);
        AdpcmRefInput ref{s.frames, s.book, {}, c.frames};
        for (int i = 0; i < 16; ++i) ref.history[i] = c.history ? (*c.history)[i] : 0;
        const auto want = adpcm_reference(ref);
        // With no frames the reference is just the 16 history samples, so the count 0 and negative
        // cases still check that the history is copied to the output.
        EXPECT_EQ(r.dmem.read_s16(0x6C0, static_cast<uint32_t>(want.size())), want) << c.flags << " " << c.count;
        EXPECT_EQ(r.ram.read_s16(kStateAddr, 16), std::vector<int16_t>(want.end() - 16, want.end())) << c.count;
        // LOOP only reads the loop state; the new history goes to kStateAddr.
        EXPECT_EQ(r.ram.read_s16(kLoopAddr, 16), loop_hist);
        // Nothing past the decoded frames is written: no wrap over DMEM for a negative count.
        EXPECT_EQ(r.dmem.view().u32(0x6C0 + 2 * static_cast<uint32_t>(want.size())), 0xA5A5A5A5u) << c.count;
        // The start of DMEM and the first two coefficients at 0x4C0 are places that a decode
        // running round the 4 KiB memory would overwrite.
        EXPECT_EQ(r.dmem.view().u32(0x000), 0x00000000u);
        EXPECT_EQ(r.dmem.view().u32(0x4C0), static_cast<uint32_t>((uint16_t(s.book[0]) << 16) | uint16_t(s.book[1])));
    }
}

TEST(Adpcm, UnalignedInputAndBuildsAgree) {
    std::mt19937 rng(9);
    const AdpcmSetup s = every_scale_and_predictor(rng);
    TaskRunner a, b;
    // Three leading bytes put the first frame header at buffer offset 3, the in_off passed below.
    std::vector<uint8_t> shifted = {0x11, 0x22, 0x33};
    shifted.insert(shifted.end(), s.frames.begin(), s.frames.end());
    for (TaskRunner* r : {&a, &b}) {
        r->ram.write_s16(kBookAddr, s.book);
        r->ram.write_bytes(kFramesAddr, shifted);
    }
    // Frames start 3 bytes into a line: the decoder reads them at any alignment.
    auto list = adpcm_task(0, 20, 1, 20 * 32, 0x003, 0x100);
    // The load itself stays on a line at offset 0 and has to cover the 3 extra bytes too: 3 + 9 *
    // 20 = 183 of the 196 bytes requested.
    list[1] = cmd::setbuff(0, 0x000, 0, 9 * 20 + 16);
    ASSERT_EQ(a.run(list, AudioPath::Auto), kBreak);
    ASSERT_EQ(b.run(list, AudioPath::Scalar), kBreak);
    // Comparing all 4 KiB catches differences in scratch areas as well as in the samples. The
    // reference check afterwards rules out both builds being wrong in the same way.
    EXPECT_EQ(a.dmem.read_bytes(0, 0x1000), b.dmem.read_bytes(0, 0x1000));
    AdpcmRefInput ref{s.frames, s.book, {}, 20};
    EXPECT_EQ(a.dmem.read_s16(0x6C0, 16 + 320), adpcm_reference(ref));
}

// An output address off a 16-byte line: INIT zeroes only up to the line ends, and the history
// vector takes only the bytes of output + 16's line, so a loop state's last samples do not reach
// the prediction.
TEST(Adpcm, UnalignedOutputTakesHistoryFromItsLineOnly) {
    std::mt19937 rng(12);
    const AdpcmSetup s = every_scale_and_predictor(rng);
    const auto loop_hist = random_samples(rng, 16, 4000);
    // 8 bytes into a 16-byte line. The second half of the history starts at 0x6D8, also 8 bytes
    // before its line end, so only four samples of it reach the history vector.
    const uint32_t out = 0x6C8;
    AdpcmRefInput ref{s.frames, s.book, {}, 3};  // zero history: lanes 6 and 7 of H are zero
    const auto want = adpcm_reference(ref);
    for (AudioPath path : kPaths) {
        // 1 is INIT and 2 is LOOP. Both expect the same decoded samples, since the loop history's
        // last samples do not take part here.
        for (uint32_t flags : {1u, 2u}) {
            TaskRunner r;
            r.ram.write_s16(kBookAddr, s.book);
            r.ram.write_bytes(kFramesAddr, s.frames);
            r.ram.write_s16(kLoopAddr, loop_hist);
            ASSERT_EQ(r.run(adpcm_task(0, 3, flags, 96, 0x000, out - 0x5C0), path), kBreak);
            if (flags == 1) {
                // Zeroed: out .. end of its line and out + 16 .. end of that line; between them
                // the old bytes stay.
                EXPECT_EQ(r.dmem.read_bytes(out, 8), std::vector<uint8_t>(8, 0));
                EXPECT_EQ(r.dmem.read_bytes(out + 8, 8), std::vector<uint8_t>(8, 0xA5));
                EXPECT_EQ(r.dmem.read_bytes(out + 16, 8), std::vector<uint8_t>(8, 0));
            } else {
                // All 16 loop samples are still stored in the output, including those that the
                // prediction does not see.
                EXPECT_EQ(r.dmem.read_s16(out, 16), loop_hist);
            }
            // Skips the reference's own 16 history samples and compares the 48 samples of the
            // three frames.
            EXPECT_EQ(r.dmem.read_s16(out + 32, 48), std::vector<int16_t>(want.begin() + 16, want.end()))
                << static_cast<int>(path) << " " << flags;
            EXPECT_EQ(r.ram.read_s16(kStateAddr, 16), std::vector<int16_t>(want.end() - 16, want.end()));
        }
    }
}

// Input frame n starts at out + 40 + 9n, while output frame n fills out + 32 + 32n onwards.
// Storing frame 0 covers input bytes 0 to 23: frame 1, which is already read, and the first 6
// bytes of frame 2, whose header is then decoded output. The result therefore depends on exactly
// how far ahead the decoder reads.
TEST(Adpcm, OverlappingInputIsReadOneFrameAhead) {
    std::mt19937 rng(10);
    const AdpcmSetup s = every_scale_and_predictor(rng);
    const uint32_t out = 0x6C0, in = out + 40, frames = 6;
    // Reference on a byte model of the buffer: frame n + 1 is read before frame n is stored.
    std::vector<uint8_t> mem(0x1000, 0);
    // One frame more than is decoded, because the model also fetches a frame during the last pass.
    std::copy(s.frames.begin(), s.frames.begin() + 9 * (frames + 1), mem.begin() + in);
    // INIT stores 32 bytes of zero history in front of the first frame.
    std::fill(mem.begin() + out, mem.begin() + out + 32, 0);
    int16_t hist[16] = {};
    // Corrupted headers may name predictors 8-15: those read the filler at 0x5C0-0x6BF.
    std::vector<int16_t> book16 = s.book;
    // 16 predictors of 16 coefficients are 256 entries. The upper 128 stand for the 256 bytes
    // after the codebook, which still hold the 0xA5 fill because the input is loaded further up.
    book16.resize(256, static_cast<int16_t>(0xA5A5));
    std::vector<uint8_t> cur(mem.begin() + in, mem.begin() + in + 9);
    for (uint32_t n = 0; n < frames; ++n) {
        AdpcmRefInput one{cur, book16, {}, 1};
        std::copy(hist, hist + 16, one.history);
        const auto y = adpcm_reference(one);
        // Must come before the copy into mem below. Fetching after the store would model a decoder
        // that does not read ahead and would give other bytes from frame 1 on.
        cur.assign(mem.begin() + in + 9 * (n + 1), mem.begin() + in + 9 * (n + 2));
        const auto bytes = s16_bytes(std::vector<int16_t>(y.begin() + 16, y.end()));
        std::copy(bytes.begin(), bytes.end(), mem.begin() + out + 32 + 32 * n);
        // The reference is called for one frame at a time, so its 16 outputs have to be handed on
        // as the next history.
        std::copy(y.begin() + 16, y.end(), hist);
    }
    for (AudioPath path : kPaths) {
        TaskRunner r;
        r.ram.write_s16(kBookAddr, s.book);
        r.ram.write_bytes(kFramesAddr, s.frames);
        ASSERT_EQ(r.run({cmd::loadadpcm(256, kBookAddr), cmd::setbuff(0, in - 0x5C0, 0, 9 * (frames + 1)),
                         cmd::loadbuff(kFramesAddr), cmd::setbuff(0, in - 0x5C0, out - 0x5C0, 32 * frames),
                         cmd::adpcm(1, kStateAddr)},
                        path),
                  kBreak);
        EXPECT_EQ(r.dmem.read_bytes(out, 32 + 32 * frames),
                  std::vector<uint8_t>(mem.begin() + out, mem.begin() + out + 32 + 32 * frames));
        EXPECT_EQ(r.ram.read_s16(kStateAddr, 16), std::vector<int16_t>(hist, hist + 16));
    }
}

// ---- resampler --------------------------------------------------------------------------------

int16_t resample_ref_output(const std::vector<int16_t>& stream, uint64_t gpos) {
    // gpos is 16.16: the upper part selects the first of four neighbouring samples and the top 6
    // bits of the fraction select one of 64 filter rows. For 0x18000 this gives sample 1 and row
    // 32. The stream must hold samples up to i + 3.
    const uint64_t i = gpos >> 16;
    const unsigned row = static_cast<unsigned>((gpos & 0xFFFF) >> 10);
    int16_t c[4];
    resample_row(row, c);
    int32_t p[4];
    // Each product is rounded and saturated on its own before any sum.
    for (unsigned k = 0; k < 4; ++k) p[k] = sat16((2 * int64_t{stream[i + k]} * c[k] + 0x8000) >> 16);
    // The pairs saturate before they are added, so the grouping matters. For 30000, 10000, -20000
    // and 0 the first pair is cut to 32767 and the result is 12767, not 20000.
    return sat16(int64_t{sat16(p[0] + p[1])} + sat16(p[2] + p[3]));
}

constexpr uint32_t kSignalAddr = 0x40000, kResampleState = 0x31000;

struct ResampleRun {
    std::vector<int16_t> out;
};

// Runs consecutive RESAMPLE tasks with the given output counts (samples); `resume` uses the
// resume mode from the second command on.
std::vector<int16_t> run_resampler(const std::vector<int16_t>& signal, uint16_t pitch, const std::vector<uint32_t>& counts,
                                   bool resume, AudioPath path) {
    // One runner serves all the tasks, because the taps and position that link them live in its
    // RDRAM at kResampleState.
    TaskRunner r;
    r.ram.write_s16(kSignalAddr, signal);
    uint64_t gpos = 0;      // position of the next output, 16.16 in the global stream
    uint64_t consumed = 0;  // input samples behind the saved taps
    std::vector<int16_t> out;
    for (size_t n = 0; n < counts.size(); ++n) {
        uint64_t start = consumed;
        if (resume && n > 0) {
            // In resume mode the input address is given ahead of the saved taps by the byte count
            // the previous command left at state + 0x0A. A value of 8 moves the start on by 4
            // samples.
            const int16_t ro = r.ram.read_s16(kResampleState + 0x0A, 1)[0];
            start += static_cast<uint64_t>(ro) / 2;
        }
        // The load address is kept on an 8-byte boundary, which is 4 samples. For start 322, lead
        // is 2: the load begins at sample 320 and the resampler's input offset becomes 0x224.
        const uint32_t lead = static_cast<uint32_t>(start & 3);
        const uint32_t in_off = 0x220 + 2 * lead;
        const uint32_t out_off = 0x800;
        const uint32_t count = counts[n];
        // The load takes 2 * count + 16 samples. The highest pitch steps just under two inputs per
        // output, so this covers the demand plus the taps and the lead.
        std::vector<AudioCommand> list = {
            cmd::setbuff(0, 0x220, 0, 2 * (2 * count + 16)),
            cmd::loadbuff(kSignalAddr + 2 * static_cast<uint32_t>(start - lead)),
            cmd::setbuff(0, in_off, out_off, 2 * count),
            cmd::resample(n == 0 ? 1 : (resume ? 2 : 0), pitch, kResampleState),
        };
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_EQ(r.run(list, path), kBreak);
        const auto got = r.dmem.read_s16(0x5C0 + out_off, count);
        out.insert(out.end(), got.begin(), got.end());
        // Each output advances by 2 * pitch in 16.16, so pitch 0x8000 is a ratio of 1.0. At 0xC000
        // a task of 160 outputs uses 240 inputs. The fraction stays in gpos and carries into the
        // next task.
        gpos += uint64_t{2} * pitch * count;
        consumed = gpos >> 16;
    }
    return out;
}

TEST(Resample, SeamlessAcrossTasksAtEveryPitch) {
    std::mt19937 rng(21);
    const auto signal = random_samples(rng, 4096);
    // Four zeros stand for the taps that INIT clears, so output 0 is computed from silence and the
    // signal enters as the position moves on.
    std::vector<int16_t> stream(4, 0);
    stream.insert(stream.end(), signal.begin(), signal.end());
    // All are multiples of 8 samples, the size of one pass. Any other count would be rounded up by
    // the command and its position would run ahead of gpos.
    const std::vector<uint32_t> counts = {160, 32, 8, 96, 160, 48};
    // Ratios just below 2.0, exactly 1.0 and 1.5, about 0.14, and just above 0.75, where the low
    // bit builds up a drift in the fraction.
    for (uint16_t pitch : {uint16_t{0xFFFF}, uint16_t{0x8000}, uint16_t{0xC000}, uint16_t{0x1234}, uint16_t{0x6001}}) {
        for (bool resume : {false, true}) {
            for (AudioPath path : kPaths) {
                const auto got = run_resampler(signal, pitch, counts, resume, path);
                // The expected position comes from the overall output index j, not from a task, so
                // a slip at any task border shows up from there on.
                for (size_t j = 0; j < got.size(); ++j)
                    ASSERT_EQ(got[j], resample_ref_output(stream, uint64_t{2} * pitch * j))
                        << "pitch " << pitch << " resume " << resume << " output " << j;
            }
        }
    }
}

TEST(Resample, PassCountsAndPartialStores) {
    // `written` is the distance from the output address to the end of the last store, gaps
    // included. At least one 16-byte pass runs even for a zero or negative count, and 17 bytes
    // need two.
    struct Case {
        int32_t count;
        uint32_t out_off;
        uint32_t written;
    };
    for (Case c : {Case{0, 0x800, 16}, Case{-16, 0x800, 16}, Case{1, 0x800, 16}, Case{16, 0x800, 16}, Case{17, 0x800, 32},
                   Case{32, 0x800, 32}, Case{32, 0x806, 10 + 16}}) {
        TaskRunner r;
        ASSERT_EQ(r.run({cmd::setbuff(0, 0x220, c.out_off, static_cast<uint32_t>(c.count) & 0xFFFF),
                         cmd::resample(1, 0x8000, kResampleState)}),
                  kBreak);
        const auto bytes = r.dmem.read_bytes(0x5C0 + 0x800, 64);
        // One past the last byte that differs from the 0xA5 fill.
        uint32_t changed_end = 0;
        for (uint32_t i = 0; i < 64; ++i)
            if (bytes[i] != 0xA5) changed_end = i + 1;
        // With the filler input the outputs are not 0xA5A5, so the extent shows what was stored.
        const uint32_t head = c.out_off & 15;
        // For 0x806, head is 6: the two stores cover bytes 6 to 15 and 22 to 31, so the extent
        // ends at 6 + 26 = 32.
        EXPECT_LE(changed_end, head + c.written) << c.count;
        // The margin allows for final stored bytes that happen to equal the fill.
        EXPECT_GT(changed_end, head + c.written - 4) << c.count;
        if (head) {
            // Only to the end of each line: bytes head.. of the second line are skipped.
            EXPECT_EQ(bytes[16 + head + 10], 0xA5);
        }
    }
}

// ---- envelope mixer ---------------------------------------------------------------------------

struct EnvRefSide {
    // The volume of one channel for the eight samples of a pass, as 16.16 numbers: vi is the
    // signed integer part and vf the unsigned fraction.
    int16_t vi[8];
    uint16_t vf[8];
};

uint16_t low_readout(int64_t a) {
    const int64_t h = a >> 16;
    if (h < -32768) return 0;
    if (h > 32767) return 0xFFFF;
    return static_cast<uint16_t>(a & 0xFFFF);
}
// Sign-extends from bit 47, the width of the vector unit's accumulator; anything carried above
// that is lost.
int64_t wrap48(int64_t x) { return static_cast<int64_t>(static_cast<uint64_t>(x) << 16) >> 16; }

// Multiplies each 16.16 volume by the 16.16 rate, built from four partial products as 16-bit
// hardware does it. Volume 0x0100 at rate 1.25 (ri 1, rf 0x4000) becomes 0x0140. Only the lowest
// product loses bits, by its shift.
void env_ref_ramp(EnvRefSide& s, int16_t ri, uint16_t rf) {
    for (int k = 0; k < 8; ++k) {
        int64_t a = (int64_t{s.vf[k]} * rf) >> 16;
        a += int64_t{s.vi[k]} * rf;
        a += int64_t{s.vf[k]} * ri;
        a = wrap48(a + int64_t{s.vi[k]} * ri * 65536);
        s.vi[k] = sat16(a >> 16);
        s.vf[k] = low_readout(a);
    }
}
// The sign of the rate's integer part picks the direction: above zero the target is a ceiling,
// otherwise a floor. The ceiling test is unsigned, so a negative volume such as 0xC000 also counts
// as past a target of 0x7000 and is set to it. The fraction vf is left alone and takes part in the
// next ramp.
void env_ref_clamp(EnvRefSide& s, int16_t ri, int16_t target) {
    for (int k = 0; k < 8; ++k) {
        if (ri > 0) {
            if (static_cast<uint16_t>(s.vi[k]) >= static_cast<uint16_t>(target)) s.vi[k] = target;
        } else if (s.vi[k] < target) {
            s.vi[k] = target;
        }
    }
}
// Fills the first pass with a straight line from v towards v * rate, lane k being k/8 of the way.
// With v 0x0100 and rate 1.25 the end is 0x0140 and lane 4 gets 0x0120. Lane 0 is v itself.
void env_ref_initial(EnvRefSide& s, int16_t v, int16_t ri, uint16_t rf) {
    int64_t a = int64_t{v} * rf + int64_t{v} * ri * 65536;
    const int16_t h = sat16(a >> 16);
    const uint16_t l = low_readout(a);
    // The difference saturates to 16 bits, which shows for large steps between opposite signs.
    const int16_t dhi = sat16(int32_t{h} - v);
    for (int k = 0; k < 8; ++k) {
        // k/8 as a 16-bit fraction: 0x2000 for lane 1, up to 0xE000 for lane 7.
        const int64_t kb0 = 0x2000 * k;
        a = (kb0 * l) >> 16;
        a += kb0 * dhi;
        a = wrap48(a + int64_t{v} * 65536);
        s.vi[k] = sat16(a >> 16);
        s.vf[k] = low_readout(a);
    }
}
// Fractional product with rounding: 0x4000 * 0x4000 gives 0x2000. Only -32768 * -32768 overflows,
// and it saturates to 0x7FFF.
int16_t vmulf(int16_t a, int16_t b) { return sat16((2 * int64_t{a} * b + 0x8000) >> 16); }
// Both products share one accumulator, with a single rounding and a single saturation at the end.
// Adding two vmulf results instead could differ in the last bit or clip too early.
int16_t mix(int16_t dst, int16_t in, int16_t gain) {
    return sat16((2 * int64_t{dst} * kImageK6 + 0x8000 + 2 * int64_t{in} * gain) >> 16);
}

// One input and four destinations. dl and dr are mixed in every pass, wl and wr only with aux.
struct EnvBuffers {
    std::vector<int16_t> in, dl, dr, wl, wr;
};

// What one command hands to the next. p[0] to p[2] are the left target and rate (integer,
// fraction), p[3] to p[5] the same for the right, p[6] the gain for dl and dr, and p[7] the gain
// for wl and wr.
struct EnvRefState {
    EnvRefSide l, r;
    int16_t p[8];
};

// Reference of one ENVMIXER command (no buffer overlap).
void env_ref_command(EnvRefState& st, bool init, bool aux, int16_t vol_l, int16_t vol_r, int32_t count, EnvBuffers& b) {
    // A pass covers 16 bytes, so 48 gives 3. Zero or negative counts still run one pass, and INIT
    // at least two, so the buffers must have room for 16 samples then.
    int passes = count > 0 ? (count + 15) / 16 : 0;
    passes = std::max(passes, init ? 2 : 1);
    for (int pass = 0; pass < passes; ++pass) {
        // With INIT the straight line replaces the ramp in pass 0 only. Every pass clamps before
        // mixing, so the next ramp starts from the clamped volume.
        if (init && pass == 0) {
            env_ref_initial(st.l, vol_l, st.p[1], static_cast<uint16_t>(st.p[2]));
            env_ref_clamp(st.l, st.p[1], st.p[0]);
            env_ref_initial(st.r, vol_r, st.p[4], static_cast<uint16_t>(st.p[5]));
            env_ref_clamp(st.r, st.p[4], st.p[3]);
        } else {
            env_ref_ramp(st.l, st.p[1], static_cast<uint16_t>(st.p[2]));
            env_ref_clamp(st.l, st.p[1], st.p[0]);
            env_ref_ramp(st.r, st.p[4], static_cast<uint16_t>(st.p[5]));
            env_ref_clamp(st.r, st.p[4], st.p[3]);
        }
        for (int k = 0; k < 8; ++k) {
            const size_t i = 8 * pass + k;
            // The volume is first scaled by the gain and rounded, then applied to the input.
            // Multiplying the input by each in turn would round differently.
            b.dl[i] = mix(b.dl[i], b.in[i], vmulf(st.l.vi[k], st.p[6]));
            b.dr[i] = mix(b.dr[i], b.in[i], vmulf(st.r.vi[k], st.p[6]));
            if (aux) {
                b.wl[i] = mix(b.wl[i], b.in[i], vmulf(st.l.vi[k], st.p[7]));
                b.wr[i] = mix(b.wr[i], b.in[i], vmulf(st.r.vi[k], st.p[7]));
            }
        }
    }
}

constexpr uint32_t kEnvState = 0x32000;

TEST(EnvMixer, RampsClampsAndMixingOverSeveralTasks) {
    struct Params {
        int16_t vol_l, vol_r;
        int16_t p[8];
    };
    const Params cases[] = {
        // rising left to 0x7000 (rate 1.25), falling right to 0x0100 (rate 0.75)
        {0x0100, 0x6000, {0x7000, 1, 0x4000, 0x0100, 0, static_cast<int16_t>(0xC000), 0x7FFF, 0x4000}},
        // rate exactly 1.0 counts as rising; flat right at its target
        {0x2000, 0x3000, {0x1000, 1, 0, 0x3000, 0, static_cast<int16_t>(0xFFFF), 0x5000, 0x7FFF}},
        // falling with a negative integer part, loud gains: saturating sums
        {0x7FFF, -0x4000, {0x0000, -1, static_cast<int16_t>(0x8000), -0x7000, 2, 0x0000, 0x7FFF, 0x7FFF}},
    };
    std::mt19937 rng(31);
    for (const Params& pc : cases) {
        for (bool aux : {true, false}) {
            for (AudioPath path : kPaths) {
                // The reference state runs through all five tasks, as the record at kEnvState does
                // in RDRAM.
                EnvRefState st{};
                std::copy(pc.p, pc.p + 8, st.p);
                TaskRunner r;
                for (int task = 0; task < 5; ++task) {
                    // Task 3 is shorter, so the state is also saved and resumed after a different
                    // number of passes.
                    const int32_t count = task == 3 ? 48 : 128;
                    const size_t n = 8 * static_cast<size_t>(std::max(count / 16, task == 0 ? 2 : 1));
                    // Braced initialisers are evaluated left to right, which fixes which random
                    // data goes to which buffer.
                    EnvBuffers b{random_samples(rng, n), random_samples(rng, n), random_samples(rng, n),
                                 random_samples(rng, n), random_samples(rng, n)};
                    // The task is installed before the buffers are filled, and run_keep_dmem then
                    // leaves them as written. 0x7C0, 0x8C0, 0x9C0 and 0xAC0 are the offsets 0x200
                    // to 0x500 in the list, counted from 0x5C0.
                    r.dmem.install_task(0, 0);
                    r.dmem.write_s16(0x5C0, b.in);
                    r.dmem.write_s16(0x7C0, b.dl);
                    r.dmem.write_s16(0x8C0, b.dr);
                    r.dmem.write_s16(0x9C0, b.wl);
                    r.dmem.write_s16(0xAC0, b.wr);
                    // SETVOL values after the first task must not reach the output.
                    const int16_t junk = task == 0 ? 0 : 0x1357;
                    std::vector<AudioCommand> list = {
                        cmd::setbuff(0, 0x000, 0x200, static_cast<uint32_t>(count)),
                        cmd::setbuff(8, 0x300, 0x400, 0x500),
                        cmd::setvol(6, static_cast<uint16_t>(pc.vol_l), 0),
                        cmd::setvol(4, static_cast<uint16_t>(pc.vol_r), 0),
                        cmd::setvol(2, static_cast<uint16_t>(pc.p[0] + junk), (uint32_t(uint16_t(pc.p[1])) << 16) | uint16_t(pc.p[2])),
                        cmd::setvol(0, static_cast<uint16_t>(pc.p[3]), (uint32_t(uint16_t(pc.p[4] + junk)) << 16) | uint16_t(pc.p[5])),
                        cmd::setvol(8, static_cast<uint16_t>(pc.p[6]), static_cast<uint16_t>(pc.p[7] - junk)),
                        cmd::envmixer((task == 0 ? 1 : 0) | (aux ? 8 : 0), kEnvState),
                    };
                    ASSERT_EQ(r.run_keep_dmem(list, path), kBreak);
                    // Mixes into b in place, so b holds the expected buffers from here on. Without
                    // aux, wl and wr keep their initial data, and the comparisons prove that the
                    // command left them alone.
                    env_ref_command(st, task == 0, aux, pc.vol_l, pc.vol_r, count, b);
                    ASSERT_EQ(r.dmem.read_s16(0x7C0, static_cast<uint32_t>(n)), b.dl) << "task " << task << " aux " << aux;
                    ASSERT_EQ(r.dmem.read_s16(0x8C0, static_cast<uint32_t>(n)), b.dr) << "task " << task;
                    ASSERT_EQ(r.dmem.read_s16(0x9C0, static_cast<uint32_t>(n)), b.wl) << "task " << task;
                    ASSERT_EQ(r.dmem.read_s16(0xAC0, static_cast<uint32_t>(n)), b.wr) << "task " << task;
                    // The record is five groups of eight halfwords: left integer and fraction,
                    // right integer and fraction, then the parameters.
                    const auto rec = r.ram.read_s16(kEnvState, 40);
                    for (int k = 0; k < 8; ++k) {
                        ASSERT_EQ(rec[k], st.l.vi[k]);
                        ASSERT_EQ(static_cast<uint16_t>(rec[8 + k]), st.l.vf[k]);
                        ASSERT_EQ(rec[16 + k], st.r.vi[k]);
                        ASSERT_EQ(static_cast<uint16_t>(rec[24 + k]), st.r.vf[k]);
                        ASSERT_EQ(rec[32 + k], st.p[k]);
                    }
                }
            }
        }
    }
}

TEST(EnvMixer, PassCountsAndTheWetScratch) {
    struct Case {
        uint32_t flags;
        uint32_t count;
        uint32_t passes;
    };
    // 0x8000 is negative as a 16-bit count, so it gets the same minimum as 0: one pass, or two
    // with INIT (flag 1).
    for (Case c : {Case{9, 16, 2}, Case{8, 0, 1}, Case{8, 0x8000, 1}, Case{9, 0x8000, 2}, Case{1, 48, 3}}) {
        TaskRunner r;
        // For the cases without INIT this all-zero record supplies volumes and gains of zero. The
        // dry buffers then change only through the factor that mix applies to the destination.
        r.ram.write_bytes(kEnvState, std::vector<uint8_t>(80, 0));
        r.dmem.install_task(0, 0);
        r.dmem.write_bytes(0xFE0, std::vector<uint8_t>(16, 0xA5));
        ASSERT_EQ(r.run_keep_dmem({cmd::setbuff(0, 0x000, 0x200, c.count), cmd::setbuff(8, 0x300, 0x400, 0x500),
                         cmd::setvol(6, 0x4000, 0), cmd::setvol(4, 0x4000, 0), cmd::setvol(2, 0x4000, 0x00010000),
                         cmd::setvol(0, 0x4000, 0x00010000), cmd::setvol(8, 0x7FFF, 0x7FFF), cmd::envmixer(c.flags, kEnvState)}),
                  kBreak);
        // Each pass rewrites 16 filler bytes of the dry buffers (0xA5A5 mixed with itself changes).
        for (uint32_t base : {0x7C0u, 0x8C0u}) {
            const auto bytes = r.dmem.read_bytes(base, 64);
            // Tests the first sample of every 16-byte group, which must have changed exactly when
            // its pass ran.
            for (uint32_t i = 0; i < 64; i += 16)
                EXPECT_EQ(bytes[i] != 0xA5 || bytes[i + 1] != 0xA5, i < 16 * c.passes) << c.flags << " " << c.count << " " << i;
        }
        // Without flag 8 the wet results go to the scratch line at 0xFE0 and the wet buffer stays
        // untouched; with it the roles are reversed. Both are checked in both directions.
        const bool aux = c.flags & 8;
        EXPECT_EQ(r.dmem.read_bytes(0x9C0, 2) != std::vector<uint8_t>(2, 0xA5), aux);
        EXPECT_EQ(r.dmem.read_bytes(0xFE0, 2) != std::vector<uint8_t>(2, 0xA5), !aux);
    }
}

TEST(EnvMixer, FullVolumeAndGainGiveSevenFffe) {
    // 2 * 0x7FFF * 0x7FFF + 0x8000 is 0x7FFE8002, whose upper half is 0x7FFE. Full volume at full
    // gain is therefore one step short of full scale.
    EXPECT_EQ(vmulf(0x7FFF, 0x7FFF), 0x7FFE);
    TaskRunner r;
    r.dmem.install_task(0, 0);
    r.dmem.write_s16(0x5C0, std::vector<int16_t>(16, 0x4000));
    r.dmem.write_s16(0x7C0, std::vector<int16_t>(16, 0x7000));
    r.dmem.write_s16(0x8C0, std::vector<int16_t>(16, 0));
    ASSERT_EQ(r.run_keep_dmem({cmd::setbuff(0, 0x000, 0x200, 32), cmd::setbuff(8, 0x300, 0x400, 0x500),
                               cmd::setvol(6, 0x7FFF, 0), cmd::setvol(4, 0x7FFF, 0), cmd::setvol(2, 0x7FFF, 0x00010000),
                               cmd::setvol(0, 0x7FFF, 0x00010000), cmd::setvol(8, 0x7FFF, 0), cmd::envmixer(1, kEnvState)}),
              kBreak);
    // Left saturates at 0x7FFF; right is 0x4000 * 0x7FFE.
    EXPECT_EQ(r.dmem.read_s16(0x7C0, 16), std::vector<int16_t>(16, 0x7FFF));
    // The right buffer starts at zero, so the destination term of mix vanishes and a plain vmulf
    // gives the expected value, 0x3FFF.
    EXPECT_EQ(r.dmem.read_s16(0x8C0, 16), std::vector<int16_t>(16, vmulf(0x4000, 0x7FFE)));
}

// ---- mixer, interleave ------------------------------------------------------------------------

TEST(Mixer, ScaledAddWithSaturationInBlocksOfSixteen) {
    std::mt19937 rng(41);
    // `count` and `mixed` are bytes. The count is rounded up to 32 bytes, or 16 samples: 2 gives
    // 32, 33 gives 64, and 0 mixes nothing.
    struct Case {
        int16_t gain;
        uint32_t count;
        uint32_t mixed;
    };
    for (Case c : {Case{0x7FFF, 64, 64}, Case{-0x8000, 64, 64}, Case{0, 32, 32}, Case{0x1234, 2, 32}, Case{0x4000, 33, 64},
                   Case{0x7FFF, 0, 0}}) {
        for (AudioPath path : kPaths) {
            TaskRunner r;
            r.dmem.install_task(0, 0);
            const auto in = random_samples(rng, 48), out = random_samples(rng, 48);
            r.dmem.write_s16(0x5C0, in);
            r.dmem.write_s16(0x8C0, out);
            ASSERT_EQ(r.run_keep_dmem({cmd::setbuff(0, 0, 0, c.count), cmd::mixer(c.gain, 0x000, 0x300)}, path), kBreak);
            // Reads 96 bytes while no case mixes more than 64, so the tail shows any store past
            // the rounded count.
            const auto got = r.dmem.read_s16(0x8C0, 48);
            for (uint32_t i = 0; i < 48; ++i) {
                const int16_t want = i < c.mixed / 2 ? mix(out[i], in[i], c.gain) : out[i];
                ASSERT_EQ(got[i], want) << c.gain << " " << c.count << " " << i;
            }
        }
    }
}

TEST(Interleave, PairsSampleBySampleAtAnyOutputAddress) {
    std::mt19937 rng(43);
    // `count` is the bytes taken from one input, rounded up to 16, which is 8 pairs: 1 gives 8
    // pairs and 48 gives 24. `out` is the absolute DMEM address.
    struct Case {
        uint32_t count, out, pairs;
    };
    for (Case c : {Case{0, 0xA00, 0}, Case{1, 0xA00, 8}, Case{16, 0xA00, 8}, Case{48, 0xA00, 24}, Case{32, 0xA03, 16}}) {
        TaskRunner r;
        r.dmem.install_task(0, 0);
        const auto l = random_samples(rng, 32), rr = random_samples(rng, 32);
        r.dmem.write_s16(0x5C0, l);
        r.dmem.write_s16(0x6C0, rr);
        ASSERT_EQ(r.run_keep_dmem({cmd::setbuff(0, 0, c.out - 0x5C0, c.count), cmd::interleave(0x000, 0x100)}), kBreak);
        std::vector<int16_t> want;
        for (uint32_t k = 0; k < c.pairs; ++k) {
            want.push_back(l[k]);
            want.push_back(rr[k]);
        }
        // A pair takes 4 bytes. Four more are read to see that the fill after the last pair is
        // intact. Reading bytes also works for the odd address 0xA03.
        auto bytes = r.dmem.read_bytes(c.out, 4 * c.pairs + 4);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4 * c.pairs), s16_bytes(want)) << c.count;
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 0xA5)) << c.count;
    }
}

// ---- pole filter ------------------------------------------------------------------------------

constexpr uint32_t kPoleCoefAddr = 0x11000, kPoleState = 0x33000;

// One POLEF command; returns outputs, updates history (h6, h7) and the row (B <- C).
std::vector<int16_t> polef_ref(const std::vector<int16_t>& x, int16_t g, const int16_t a[8], int16_t b[8], int16_t& h6,
                               int16_t& h7) {
    // Four times the gain, modulo 65536, used as an unsigned fraction. Gain 0x2000 gives 0x8000
    // and halves the row; 0x5000 wraps to 0x4000 and quarters it; 0x4000 wraps to 0 and clears it.
    const uint16_t gg = static_cast<uint16_t>(4u * static_cast<uint16_t>(g));
    int16_t c[8];
    for (int m = 0; m < 8; ++m) c[m] = static_cast<int16_t>((int32_t{b[m]} * gg) >> 16);
    std::vector<int16_t> y(x.size());
    // Works in blocks of eight, so x must hold a multiple of 8 samples.
    for (size_t base = 0; base < x.size(); base += 8) {
        for (int i = 0; i < 8; ++i) {
            // All eight outputs of a block use the two last outputs of the block before; the
            // samples within the block come in through the scaled row c and the inputs. The
            // unscaled b is still needed here for h7.
            int64_t acc = int64_t{a[i]} * h6 + int64_t{b[i]} * h7 + int64_t{x[base + i]} * g;
            for (int j = 0; j < i; ++j) acc += int64_t{c[i - 1 - j]} * x[base + j];
            // The sum wraps at 32 bits before the shift, and only the shifted result saturates.
            // The gain has 14 fraction bits, so 0x4000 is 1.0.
            y[base + i] = sat16(wrap32(acc) >> 14);
        }
        h6 = y[base + 6];
        h7 = y[base + 7];
    }
    // Stored only after all blocks are done. A second command without a fresh table load then
    // starts from the row already scaled.
    std::copy(c, c + 8, b);
    return y;
}

TEST(PoleFilter, ResponseAndStateAcrossTasks) {
    std::mt19937 rng(51);
    struct Case {
        int16_t g;
        bool zero_coefficients;
    };
    for (Case c : {Case{0x4000, true}, Case{0x2000, false}, Case{0x3A00, false}, Case{0x5000, false}, Case{-0x2000, false}}) {
        for (AudioPath path : kPaths) {
            int16_t a[8], b[8];
            auto coef = random_samples(rng, 16, c.zero_coefficients ? 1 : 12000);
            if (c.zero_coefficients) coef.assign(16, 0);
            std::copy(coef.begin(), coef.begin() + 8, a);
            TaskRunner r;
            r.ram.write_s16(kPoleCoefAddr, coef);
            r.ram.write_s16(kPoleState, random_samples(rng, 4));  // ignored under INIT
            int16_t h6 = 0, h7 = 0;
            for (int task = 0; task < 3; ++task) {
                // Each task loads the table again, so the row returns to its unscaled values while
                // h6 and h7 carry on.
                std::copy(coef.begin() + 8, coef.end(), b);
                const auto x = random_samples(rng, 40, 16000);
                r.dmem.install_task(0, 0);
                r.dmem.write_s16(0x5C0, x);
                ASSERT_EQ(r.run_keep_dmem({cmd::loadadpcm(32, kPoleCoefAddr), cmd::setbuff(0, 0, 0x100, 80),
                                           cmd::polef(task == 0 ? 1 : 0, c.g, kPoleState)},
                                          path),
                          kBreak);
                const auto want = polef_ref(x, c.g, a, b, h6, h7);
                ASSERT_EQ(r.dmem.read_s16(0x6C0, 40), want) << c.g << " task " << task;
                // The state is the last four outputs, of which the reference uses the final two as
                // h6 and h7.
                EXPECT_EQ(r.ram.read_s16(kPoleState, 4), std::vector<int16_t>(want.end() - 4, want.end()));
                // 0x4D0 is the second row of the table at 0x4C0. The command leaves it scaled by
                // the gain.
                EXPECT_EQ(r.dmem.read_s16(0x4D0, 8), std::vector<int16_t>(b, b + 8));
                if (c.zero_coefficients) {
                    EXPECT_EQ(want, x);  // gain 0x4000 passes the input through
                }
            }
        }
    }
}

TEST(PoleFilter, CountZeroAndARowScaledTwice) {
    std::mt19937 rng(52);
    const auto coef = random_samples(rng, 16, 12000);
    TaskRunner r;
    r.ram.write_s16(kPoleCoefAddr, coef);
    r.ram.write_s16(kPoleState, {1, 2, 3, 4});
    ASSERT_EQ(r.run({cmd::loadadpcm(32, kPoleCoefAddr), cmd::setbuff(0, 0, 0x100, 0), cmd::polef(0, 0x2000, kPoleState)}), kBreak);
    // With a count of zero the row must not be scaled and the saved history must come out as it
    // went in.
    EXPECT_EQ(r.dmem.read_s16(0x4C0, 16), coef);
    EXPECT_EQ(r.ram.read_s16(kPoleState, 4), (std::vector<int16_t>{1, 2, 3, 4}));

    r.dmem.install_task(0, 0);
    const auto x = random_samples(rng, 16, 8000);
    r.dmem.write_s16(0x5C0, x);
    // Two commands on one table load: both read the same input and write the same output, so only
    // the second result remains, computed with the row scaled twice.
    ASSERT_EQ(r.run_keep_dmem({cmd::loadadpcm(32, kPoleCoefAddr), cmd::setbuff(0, 0, 0x100, 32),
                               cmd::polef(1, 0x3000, kPoleState), cmd::polef(1, 0x3000, kPoleState)}),
              kBreak);
    int16_t a[8], b[8], h6 = 0, h7 = 0;
    std::copy(coef.begin(), coef.begin() + 8, a);
    std::copy(coef.begin() + 8, coef.end(), b);
    // Called only to scale b once; its output is dropped.
    polef_ref(x, 0x3000, a, b, h6, h7);
    // The second command also has INIT, so it starts from zero history again.
    h6 = h7 = 0;
    const auto second = polef_ref(x, 0x3000, a, b, h6, h7);
    EXPECT_EQ(r.dmem.read_s16(0x6C0, 16), second);
}

// ---- both builds on a whole voice chain, with the synthetic image and a harsher one ------------

TEST(Builds, AgreeOnWholeTasksWithDifferentDataImages) {
    std::vector<uint8_t> harsh = synthetic_image();
    // K not a power of two, another own-code weight, and -32768 as the buffer factor.
    harsh[0x08] = 0x00;
    harsh[0x09] = 0x31;
    harsh[0x0A] = 0x07;
    harsh[0x0B] = 0x33;
    harsh[0x0C] = 0x80;
    harsh[0x0D] = 0x00;
    // The cast makes both pointers point to const, since a braced list in a range-for needs a
    // single element type.
    for (const std::vector<uint8_t>* image : {&synthetic_image(), &static_cast<const std::vector<uint8_t>&>(harsh)}) {
        // Seeded anew for each image, so both images are run on the same input data.
        std::mt19937 rng(77);
        TaskRunner fast, baseline, plain;
        const auto book = random_samples(rng, 128);
        std::vector<uint8_t> frames(9 * 200);
        for (auto& b : frames) b = static_cast<uint8_t>(rng());
        const auto bus = random_samples(rng, 1024);
        const auto pole = random_samples(rng, 16, 8000);
        for (TaskRunner* r : {&fast, &baseline, &plain}) {
            r->image = *image;
            r->ram.write_s16(kBookAddr, book);
            r->ram.write_bytes(kFramesAddr, frames);
            r->ram.write_s16(0x50000, bus);
            r->ram.write_s16(kPoleCoefAddr, pole);
        }
        // Only task 0 initialises. The later tasks depend on state that each runner has written
        // itself, so an early difference would spread.
        for (uint32_t task = 0; task < 4; ++task) {
            const uint32_t init = task == 0 ? 1 : 0;
            // A whole voice: ADPCM from an odd input address, resampling that starts 6 bytes after
            // the 32 history bytes (0x880 + 0x26), envelope, effect buses mixed back, one pole
            // filter per side, interleave and save. The filters keep separate 8-byte states, and
            // the second one works in place.
            std::vector<AudioCommand> list = {
                cmd::setbuff(0, 0x000, 0x300, 2048), cmd::loadbuff(0x50000),  // buses with content
                cmd::loadadpcm(256, kBookAddr),
                cmd::setbuff(0, 0x800, 0, 9 * 12 + 8), cmd::loadbuff(kFramesAddr + 0x70 * task),
                cmd::setbuff(0, 0x803, 0x880, 12 * 32), cmd::adpcm(init, kStateAddr),
                cmd::setbuff(0, 0x8A6, 0x100, 160), cmd::resample(init, 0xA123, kResampleState),
                cmd::setbuff(0, 0x100, 0x200, 160), cmd::setbuff(8, 0x300, 0x400, 0x500),
                cmd::setvol(6, 0x3000, 0), cmd::setvol(4, 0x7000, 0), cmd::setvol(2, 0x7FFF, 0x00011000),
                cmd::setvol(0, 0x0800, 0x0000E000), cmd::setvol(8, 0x7FFF, 0x9000), cmd::envmixer(init | 8, kEnvState),
                cmd::setbuff(0, 0, 0, 160), cmd::mixer(-0x8000, 0x400, 0x200), cmd::mixer(0x6123, 0x500, 0x300),
                cmd::loadadpcm(32, kPoleCoefAddr), cmd::setbuff(0, 0x200, 0x600, 160), cmd::polef(init, 0x3456, kPoleState),
                cmd::setbuff(0, 0x300, 0x300, 160), cmd::polef(init, -0x1234, kPoleState + 8),
                cmd::setbuff(0, 0, 0x700, 160), cmd::interleave(0x600, 0x300),
                cmd::setbuff(0, 0, 0x700, 320), cmd::savebuff(0x60000 + 320 * task),
            };
            ASSERT_EQ(fast.run(list, AudioPath::Auto), kBreak);
            ASSERT_EQ(plain.run(list, AudioPath::Scalar), kBreak);
            ASSERT_EQ(baseline.run(list, AudioPath::Baseline), kBreak);
            ASSERT_EQ(fast.dmem.read_bytes(0, 0x1000), plain.dmem.read_bytes(0, 0x1000)) << "task " << task;
            ASSERT_EQ(baseline.dmem.read_bytes(0, 0x1000), plain.dmem.read_bytes(0, 0x1000)) << "task " << task;
            // This range covers the ADPCM, resampler, envelope and pole filter states.
            ASSERT_EQ(fast.ram.read_bytes(0x30000, 0x4000), plain.ram.read_bytes(0x30000, 0x4000));
            ASSERT_EQ(fast.ram.read_bytes(0x60000, 320 * 4), plain.ram.read_bytes(0x60000, 320 * 4));
        }
    }
}

// Buffer addresses that sign-extend (0xF940 + the buffer base reads as -256) or run past the
// end of DMEM: the kernels must see them as the vector unit does, or step aside.
TEST(Builds, AgreeWhereABufferAddressWrapsDmem) {
    std::mt19937 rng(5);
    std::vector<uint8_t> dmem_start(0x1000), frames(9 * 40);
    for (auto& b : dmem_start) b = static_cast<uint8_t>(rng());
    for (auto& b : frames) b = static_cast<uint8_t>(rng());
    // Puts the constants back over the random bytes at the start of DMEM, so the commands work
    // with a regular data image.
    std::copy(synthetic_image().begin(), synthetic_image().begin() + 0x2C0, dmem_start.begin());
    const auto book = random_samples(rng, 128);
    struct Case {
        const char* what;
        std::vector<AudioCommand> list;
    } cases[] = {
        {"resampler output", {cmd::setbuff(0, 0x100, 0xF940, 320), cmd::resample(1, 0xA123, kResampleState)}},
        {"resampler input", {cmd::setbuff(0, 0xF950, 0x400, 160), cmd::resample(1, 0x8000, kResampleState)}},
        {"adpcm output",
         {cmd::loadadpcm(256, kBookAddr), cmd::setbuff(0, 0x800, 0xF940, 320), cmd::adpcm(1, kStateAddr)}},
        {"mixer output", {cmd::setbuff(0, 0, 0, 320), cmd::mixer(0x6123, 0x300, 0xFF00)}},
        {"interleave output", {cmd::setbuff(0, 0, 0xF940, 320), cmd::interleave(0x300, 0x400)}},
    };
    for (const Case& c : cases) {
        // Index 2 is the scalar yardstick. All three start from identical DMEM and RDRAM.
        TaskRunner runners[3];
        for (TaskRunner& r : runners) {
            r.dmem.write_bytes(0, dmem_start);
            r.ram.write_s16(kBookAddr, book);
            r.ram.write_bytes(kFramesAddr, frames);
        }
        const int32_t want = runners[2].run_keep_dmem(c.list, AudioPath::Scalar);
        EXPECT_EQ(runners[0].run_keep_dmem(c.list, AudioPath::Auto), want) << c.what;
        EXPECT_EQ(runners[1].run_keep_dmem(c.list, AudioPath::Baseline), want) << c.what;
        for (int b = 0; b < 2; ++b)
            EXPECT_EQ(runners[b].dmem.read_bytes(0, 0x1000), runners[2].dmem.read_bytes(0, 0x1000))
                << c.what << ", build " << b;
    }
}

// Random command lists over the whole of DMEM: any offset, alignment, overlap, wrap past 0xFFF
// and count, random data images and stale state. Wherever a fast kernel cannot be exact it must
// leave the command to the vector-unit sequence, so all three builds leave the same bytes.
TEST(Builds, AgreeOnRandomCommandLists) {
    // One random 128 KiB region serves as source for loads and as state memory, so states may
    // overlap each other and hold arbitrary values.
    constexpr uint32_t kStateArea = 0x40000, kStateAreaSize = 0x20000;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        // Value from 0 to n - 1; n must not be zero.
        auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
        std::vector<uint8_t> dmem_start(0x1000), ram_start(kStateAreaSize);
        for (auto& b : dmem_start) b = static_cast<uint8_t>(rng());
        for (auto& b : ram_start) b = static_cast<uint8_t>(rng());
        // Mostly the synthetic constants (the kernels' linear resampler layout), sometimes not.
        if (below(4) != 0) std::copy(synthetic_image().begin(), synthetic_image().begin() + 0x2C0, dmem_start.begin());
        TaskRunner runners[3];
        for (TaskRunner& r : runners) {
            r.dmem.write_bytes(0, dmem_start);
            r.ram.write_bytes(kStateArea, ram_start);
        }
        // Offsets anywhere, on 16-byte lines, or close to the previous one (overlapping buffers).
        uint32_t last = 0;
        // Neighbouring offsets are 0, 16 or 32 bytes away, or up to 4 bytes for odd overlaps. The
        // mask wraps a step below zero: 0 - 32 becomes 0xFFE0. 0xA40 is the distance from 0x5C0 to
        // the end of DMEM.
        auto offset = [&]() -> uint32_t {
            switch (below(8)) {
            case 0: last = below(0x10000); break;
            case 1: last = below(0xA40) & ~15u; break;
            case 2: case 3: case 4: last = (last + 16 * below(5) - 32) & 0xFFFF; break;
            case 5: last = (last + below(9) - 4) & 0xFFFF; break;
            default: last = below(0xA40); break;
            }
            return last;
        };
        // One count in three is any 16-bit value, so it can be negative or far longer than DMEM.
        auto count = [&]() -> uint32_t { return below(3) == 0 ? below(0x10000) : below(0x300); };
        // Stays 0x100 bytes clear of the end, so the 80-byte envelope record, the largest here,
        // fits inside the compared area. The address may have any alignment.
        auto state = [&]() { return kStateArea + below(kStateAreaSize - 0x100); };
        // DMEM and RDRAM carry over between the tasks, so later lists run on whatever the earlier
        // ones left behind.
        for (int task = 0; task < 3; ++task) {
            std::vector<AudioCommand> list;
            // 5 to 34 processing commands, each with a chance of new buffer settings in front.
            // Without them a command reuses the previous ones. The list is built once and shared
            // by the three runners.
            for (uint32_t k = 0, n = 5 + below(30); k < n; ++k) {
                if (below(2)) list.push_back(cmd::setbuff(0, offset(), offset(), count()));
                if (below(3) == 0) list.push_back(cmd::setbuff(8, offset(), offset(), offset()));
                switch (below(12)) {
                case 0: list.push_back(cmd::adpcm(below(4), state())); break;
                case 1: list.push_back(cmd::resample(below(4), rng(), state())); break;
                case 2: list.push_back(cmd::envmixer(below(16), state())); break;
                case 3: list.push_back(cmd::mixer(static_cast<int16_t>(rng()), offset(), offset())); break;
                case 4: list.push_back(cmd::interleave(offset(), offset())); break;
                case 5: list.push_back(cmd::polef(below(2), static_cast<int16_t>(rng()), state())); break;
                case 6: list.push_back(cmd::loadadpcm(below(300), state())); break;
                case 7: list.push_back(cmd::setvol(below(16), rng(), rng())); break;
                case 8: list.push_back(cmd::loadbuff(state())); break;
                case 9: list.push_back(cmd::dmemmove(offset(), offset(), count())); break;
                case 10: list.push_back(cmd::clearbuff(offset(), count())); break;
                case 11: list.push_back(cmd::setloop(state())); break;
                }
            }
            // A load that wraps DMEM can overwrite the command buffer: the task may then end with
            // the failure report, in every build alike.
            testing::internal::CaptureStdout();
            const int32_t want = runners[2].run_keep_dmem(list, AudioPath::Scalar);
            const int32_t fast = runners[0].run_keep_dmem(list, AudioPath::Auto);
            const int32_t baseline = runners[1].run_keep_dmem(list, AudioPath::Baseline);
            // Ends the capture before the assertions. A failing ASSERT returns at once and would
            // otherwise leave stdout redirected, with its own message lost.
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(fast, want) << "seed " << seed << " task " << task;
            ASSERT_EQ(baseline, want) << "seed " << seed << " task " << task;
            for (int b = 0; b < 2; ++b) {
                ASSERT_EQ(runners[b].dmem.read_bytes(0, 0x1000), runners[2].dmem.read_bytes(0, 0x1000))
                    << "build " << b << " seed " << seed << " task " << task;
                // Also compares RDRAM, where the saved states end up, as DMEM alone would not show
                // a wrong state write.
                ASSERT_EQ(runners[b].ram.read_bytes(kStateArea, kStateAreaSize),
                          runners[2].ram.read_bytes(kStateArea, kStateAreaSize))
                    << "build " << b << " seed " << seed << " task " << task;
            }
        }
    }
}

}  // namespace
