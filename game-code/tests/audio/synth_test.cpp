// The synthesizer on guest memory: heap and lists, frame scheduling, voices and stealing, the
// command words of the loader, resampler, envelope mixer and buses, and the command list's
// bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "audio/fixture.h"
#include "game/system/functions.h"
#include "game/kit/log.h"
#include "game/system/section_table.h"

namespace {

using namespace game;
using namespace game::testing;

// The filter tests build their commands here. The halfword at kList - 8 is the output position in
// DMEM, which a pull reads and may move on.
constexpr GuestAddr kList = 0x80330000;

// ---- heap, lists, conversions -----------------------------------------------------------------

TEST_F(AudioTest, HeapAllocatesRoundedBlocksAndRefusesWhatDoesNotFit) {
    const GuestAddr heap = 0x80100000;
    run(alHeapInit, {heap, 0x80100104u, 100});
    EXPECT_EQ(peek<uint32_t>(heap), 0x80100110u);
    EXPECT_EQ(peek<int32_t>(heap + 8), 100);  // as given, not reduced by the rounding
    // alHeapDBAlloc takes five arguments. The MIPS calling convention passes four in registers and
    // the fifth at 16 bytes above the stack pointer, so the size goes into a frame made for the
    // call. The first two, a file name and a line, are left 0.
    auto alloc = [&](int32_t count, int32_t size) {
        StackFrame frame(ctx, 24);
        poke<int32_t>(frame.addr(16), size);
        ctx->r4 = ctx->r5 = 0;
        ctx->r6 = S32(heap);
        ctx->r7 = count;
        alHeapDBAlloc(rdram, ctx);
        return static_cast<uint32_t>(ctx->r2);
    };
    EXPECT_EQ(alloc(3, 5), 0x80100110u);
    EXPECT_EQ(peek<uint32_t>(heap + 4), 0x80100120u);  // 15 bytes take 16
    // 16 bytes are used, and 16 + 96 = 112 is more than 100. A refused request must leave the
    // current pointer alone, so that the 80 bytes asked for next, 96 in all, still fit.
    EXPECT_EQ(alloc(1, 96), 0u);                        // 96 more would pass base + length
    EXPECT_EQ(peek<uint32_t>(heap + 4), 0x80100120u);
    EXPECT_EQ(alloc(1, 80), 0x80100120u);
}

TEST_F(AudioTest, CopyLinkAndTimeConversion) {
    struct Case {
        int32_t count;
        int copied;
    };
    // A count of zero or less copies nothing, and 7 shows that an odd count isn't rounded up to
    // whole words; the 0xEE filling reveals a byte too many.
    for (const Case c : {Case{0, 0}, Case{-3, 0}, Case{7, 7}, Case{8, 8}}) {
        poke_bytes(0x80100000, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        poke_bytes(0x80100100, std::vector<uint8_t>(9, 0xEE));
        run(alCopy, {0x80100000u, 0x80100100u, c.count});
        for (int i = 0; i < 9; ++i) EXPECT_EQ(peek<uint8_t>(0x80100100 + i), i < c.copied ? i + 1 : 0xEE) << c.count;
    }
    // a <-> b <-> c, then b out: a <-> c, b's own words kept.
    const GuestAddr head = 0x80100200, a = 0x80100210, b = 0x80100220;
    // alLink puts its first node behind the second and hands it that node's old next, so the head
    // has to start with none. The first word of a node is next, the second is the previous node.
    poke<uint32_t>(head, 0);
    run(alLink, {a, head});
    run(alLink, {b, a});
    EXPECT_EQ(peek<uint32_t>(head), a);
    EXPECT_EQ(peek<uint32_t>(a), b);
    EXPECT_EQ(peek<uint32_t>(b + 4), a);
    run(alUnlink, {b});
    EXPECT_EQ(peek<uint32_t>(a), 0u);
    EXPECT_EQ(peek<uint32_t>(b + 4), a);
    // 1025 us is 22.6 samples: the ramp conversion clears the low 4 bits.
    EXPECT_EQ(run(_timeToSamples, {kSynth, 1025}), 16);
    // 200000 us at 22050 Hz are 4410 samples, and clearing the low 4 bits leaves 4400.
    EXPECT_EQ(run(_timeToSamples, {kSynth, 200000}), 4400);
    EXPECT_EQ(run(_timeToSamples, {kSynth, 0}), 0);
}

// ---- the frame ----------------------------------------------------------------------------------

TEST_F(AudioTest, FrameWithoutPlayersWritesNothing) {
    poke<int32_t>(kCommandList - 8, 99);
    EXPECT_EQ(frame(), 0);
    // The frame returns the end of the list it wrote, which is its start when there are no
    // commands.
    EXPECT_EQ(static_cast<GuestAddr>(ctx->r2), kCommandList);
}

TEST_F(AudioTest, PlayersRunInDueOrderWithRoundedResults) {
    const GuestAddr p1 = 0x80300340, p2 = 0x80300360;
    add_player(p1);
    add_player(p2);  // later registered: first in the list
    // Results go out in order of calls: p2, called first, gets 1025 and p1 gets 1016. After these
    // two, each call returns a second, 22050 samples, which is beyond the frame and ends the
    // calls.
    std::vector<int32_t> results = {1025, 1016};
    size_t next = 0;
    script = [&] { return next < results.size() ? results[next++] : 1000000; };
    frame(736);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], p2);  // equal due times: the front of the list first
    EXPECT_EQ(calls[1], p1);
    EXPECT_EQ(calls[2], p1);  // 22.4 samples: due at 22, before p2's 22.6 -> 23
    EXPECT_EQ(calls[3], p2);
    EXPECT_EQ(peek<int32_t>(p2 + 0x10), 23 + 22050);
    EXPECT_EQ(peek<int32_t>(p1 + 0x10), 22 + 22050);
    EXPECT_EQ(synth()[Synthesizer::sampleClock], 736);
}

TEST_F(AudioTest, APlayerDueAtTheFrameEndWaitsForTheNextFrame) {
    add_player();
    // 33379 us x 22050 / 1000000 is 736.007, rounded to 736. The frame covers samples 0 to 735, so
    // this due time already belongs to the next one.
    script = [] { return 33379; };  // 736 samples
    frame(736);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(peek<int32_t>(kPlayer + 0x10), 736);
    frame(736);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AudioTest, HandlersThatNeverMoveOnDoNotHangTheFrame) {
    add_player();
    for (int32_t result : {0, -5000}) {
        calls.clear();
        script = [=] { return result; };
        const unsigned long warned = warning_count();
        // The second round starts where the first left the player, so progress is measured from
        // here and not from 0.
        const int32_t before = peek<int32_t>(kPlayer + 0x10);
        frame(736);
        EXPECT_GT(warning_count(), warned) << result;
        // The handler gets at least 1000 calls at one time before the frame gives up on it, warns
        // and moves its due time on; a player with many real events at one tick is thus not cut
        // off early.
        EXPECT_GE(calls.size(), 1000u) << result;
        EXPECT_GE(peek<int32_t>(kPlayer + 0x10), before + 736) << result;  // never backwards
    }
}

TEST_F(AudioTest, AFrameIsFourChunksOf160AndOneOf96) {
    add_player();
    const int32_t count = frame(736);
    std::vector<uint32_t> saves, segments;
    for (const AudioCommand& c : commands(count)) {
        if (acmd_opcode(c.w0) == ACMD_SAVEBUFF) saves.push_back(c.w1);
        if (acmd_opcode(c.w0) == ACMD_SEGMENT) segments.push_back(c.w0);
    }
    EXPECT_EQ(segments.size(), 5u);
    ASSERT_EQ(saves.size(), 5u);
    // 160 stereo samples of 16 bits take 640 bytes. The save command carries a physical address,
    // hence the mask over the segment bits.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(saves[i], (kOutput & 0x1FFFFFFFu) + 640 * i);
    // The last chunk of 96 samples: silence still cleared, mixed, interleaved and saved.
    const std::vector<AudioCommand> all = commands(count);
    // The closing commands of a chunk are compared word for word. 96 samples are 192 bytes a
    // channel and 384 once interleaved, and the save lands at 2560, behind four full chunks of
    // 640.
    const std::vector<AudioCommand> tail(all.end() - 12, all.end());
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {acmd_word(ACMD_SEGMENT, 0), 0},
        {acmd_word(ACMD_CLEARBUFF, 0x440), 192}, {acmd_word(ACMD_CLEARBUFF, 0x580), 192},
        {acmd_word(ACMD_CLEARBUFF, 0x6C0), 192}, {acmd_word(ACMD_CLEARBUFF, 0x800), 192},
        {acmd_word(ACMD_SETBUFF, 0), 192},       {acmd_word(ACMD_MIXER, 0x7FFF), 0x06C00440},
        {acmd_word(ACMD_MIXER, 0x7FFF), 0x08000580}, {acmd_word(ACMD_SETBUFF, 0), 192},
        {acmd_word(ACMD_INTERLEAVE, 0), 0x04400580}, {acmd_word(ACMD_SETBUFF, 0), 384},
        {acmd_word(ACMD_SAVEBUFF, 0), (kOutput & 0x1FFFFFFFu) + 2560}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(tail[i].w0, want[i].first) << i;
        EXPECT_EQ(tail[i].w1, want[i].second) << i;
    }
}

// ---- voices ---------------------------------------------------------------------------------------

class FourVoices : public AudioTest {
protected:
    // The priority is the first halfword of the voice config, rewritten for each call; the other
    // settings stay as the fixture left them.
    void alloc(uint32_t i, int16_t priority, int32_t expect = 1) {
        poke<int16_t>(kVoiceConfig, priority);
        EXPECT_EQ(run(alSynAllocVoice, {kSynth, voice(i), kVoiceConfig}), expect) << i;
    }
    // A voice points to its physical voice at +8, and 0 there means it has none.
    GuestAddr pv_of(uint32_t i) { return peek<uint32_t>(voice(i) + 8); }
    // The updates queued on a physical voice's mixer, as (type, sample).
    std::vector<std::pair<int16_t, int32_t>> queued(GuestAddr pv) {
        std::vector<std::pair<int16_t, int32_t>> out;
        // The mixer keeps the queue's head at +0x3C and its tail at +0x40. A record holds the next
        // pointer at +0, its sample time at +4, its type at +8 and, for a volume, the ramp length
        // at +0x10.
        for (GuestAddr u = peek<uint32_t>(pv + PhysicalVoice::envMixer + 0x3C); u != 0; u = peek<uint32_t>(u))
            out.push_back({peek<int16_t>(u + 8), peek<int32_t>(u + 4)});
        return out;
    }
};

struct StealCase {
    std::vector<int16_t> owners;
    int16_t request;
    int stolen;  // index of the voice whose physical voice is taken, -1 none
};

class Stealing : public FourVoices, public ::testing::WithParamInterface<StealCase> {};

TEST_P(Stealing, TakesTheLowestPriorityLongestBusy) {
    const StealCase& c = GetParam();
    for (uint32_t i = 0; i < 4; ++i) alloc(i, c.owners[i]);
    std::vector<GuestAddr> before;
    // Noted before the steal, because the steal clears the old owner's pointer.
    for (uint32_t i = 0; i < 4; ++i) before.push_back(pv_of(i));
    alloc(4, c.request, c.stolen >= 0 ? 1 : 0);
    if (c.stolen < 0) {
        EXPECT_EQ(pv_of(4), 0u);
        return;
    }
    EXPECT_EQ(pv_of(4), before[static_cast<size_t>(c.stolen)]);
    EXPECT_EQ(pv_of(static_cast<uint32_t>(c.stolen)), 0u);
    // The voice in its hand-over is never chosen again.
    alloc(5, 9);
    // Priority 9 is high enough to take any of the four. The stolen one may well have the lowest
    // priority now, 5, but it is passed over while its hand-over runs.
    EXPECT_NE(pv_of(5), pv_of(4));
}

// Voices enter the busy list at the front: voice 0 has been busy longest.
INSTANTIATE_TEST_SUITE_P(Priorities, Stealing,
                         ::testing::Values(StealCase{{3, 5, 5, 7}, 5, 0}, StealCase{{5, 6, 5, 6}, 5, 0},
                                           StealCase{{6, 5, 6, 5}, 5, 1}, StealCase{{6, 6, 7, 9}, 5, -1}));

TEST_F(FourVoices, AStealQueuesFadeStopAndTheNewStartBehindThem) {
    for (uint32_t i = 0; i < 4; ++i) alloc(i, 5);
    // The queue's times are counted from this value: the fade begins at 1600 and the stop follows
    // 512 samples later, at 2112. The new owner's updates are put off by the same 512, so they
    // never act on the old sound.
    synth()[Synthesizer::updateTime] = 1600;
    alloc(4, 5);
    const GuestAddr pv = pv_of(4);
    run(alSynStartVoice, {kSynth, voice(4), kWaves});
    run(alSynSetVol, {kSynth, voice(4), 0x4000, 0});
    const auto q = queued(pv);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0], (std::pair<int16_t, int32_t>{ParamSetVolume, 1600}));
    EXPECT_EQ(q[1], (std::pair<int16_t, int32_t>{ParamStopVoice, 2112}));
    EXPECT_EQ(q[2], (std::pair<int16_t, int32_t>{ParamStartWave, 2112}));
    EXPECT_EQ(q[3], (std::pair<int16_t, int32_t>{ParamSetVolume, 2112}));
    const GuestAddr fade = peek<uint32_t>(pv + PhysicalVoice::envMixer + 0x3C);
    // The fade takes 448 samples and so is over 64 before the stop.
    EXPECT_EQ(peek<uint32_t>(fade + 0x10), 448u);
    EXPECT_EQ(peek<uint32_t>(peek<uint32_t>(pv + PhysicalVoice::envMixer + 0x40) + 0x10), 0u);  // ramp 0
}

TEST_F(FourVoices, AVoiceFreedInThisFrameIsHandedOutFirst) {
    // One physical voice stays unused on purpose: the next request could get that one or the freed
    // one, and must get the freed one.
    for (uint32_t i = 0; i < 3; ++i) alloc(i, 5);
    const GuestAddr freed = pv_of(1);
    run(alSynFreeVoice, {kSynth, voice(1)});
    EXPECT_EQ(pv_of(1), 0u);
    alloc(3, 5);
    EXPECT_EQ(pv_of(3), freed);
}

class HandOver : public AudioTest {
protected:
    // One physical voice, so a second owner has to steal it, and three update records, so the
    // start and the steal use up all of them.
    HandOver() : AudioTest(1, 3) {}
};

// A voice freed in its hand-over when no record is free is released all the same, at or after
// the hand-over, and its old owner reaches it no more.
TEST_F(HandOver, AFreeWithoutARecordWaitsForOne) {
    const GuestAddr wave = adpcm_wave(0, 0x1000, std::vector<uint8_t>(900, 0), std::vector<int16_t>(32, 0));
    poke<int16_t>(kVoiceConfig, 5);
    ASSERT_EQ(run(alSynAllocVoice, {kSynth, voice(0), kVoiceConfig}), 1);
    const GuestAddr pv = peek<uint32_t>(voice(0) + 8);
    run(alSynStartVoice, {kSynth, voice(0), wave});                        // record 1
    ASSERT_EQ(run(alSynAllocVoice, {kSynth, voice(1), kVoiceConfig}), 1);  // steal: records 2 and 3
    EXPECT_EQ(synth()[Synthesizer::freeUpdates], 0u);
    run(alSynFreeVoice, {kSynth, voice(1)});
    EXPECT_EQ(peek<uint32_t>(voice(1) + 8), 0u);
    // Releasing the voice needs an update record too. With none left, the release is kept aside,
    // though the owner's pointer is cleared at once.
    EXPECT_EQ(audio::pending_free_count(), 1u);
    run(alSynSetVol, {kSynth, voice(1), 0x7FFF, 0});  // the old owner no longer reaches it
    add_player();
    // Mixing this frame consumes the queued updates and gives their records back, so the waiting
    // release can be carried out.
    frame(736);
    EXPECT_EQ(audio::pending_free_count(), 0u);
    EXPECT_EQ(peek<int32_t>(pv + PhysicalVoice::stealDelay.offset), 0);
    EXPECT_EQ(synth()[Synthesizer::freeVoices][ListLink::next], pv);
    ASSERT_EQ(run(alSynAllocVoice, {kSynth, voice(2), kVoiceConfig}), 1);
    EXPECT_EQ(peek<uint32_t>(voice(2) + 8), pv);
    // A voice taken from the free list starts at once. A delay left over from the earlier steal
    // would hold back the new owner's updates.
    EXPECT_EQ(peek<int32_t>(pv + PhysicalVoice::stealDelay.offset), 0);
}

// ---- sample loader ------------------------------------------------------------------------------

class Loader : public AudioTest {
protected:
    GuestAddr loader() { return physical_voice(0) + PhysicalVoice::loader; }
    View<LoadFilter> f() { return View<LoadFilter>(rdram, loader()); }
    // One pull of n samples straight from the filter. The handler returns the end of the list,
    // from which the number of 8-byte commands follows.
    std::vector<AudioCommand> pull(int32_t n, int16_t outp_value = 0x140, GuestAddr pull_fn = kAlAdpcmPull) {
        poke<int16_t>(kList - 8, outp_value);
        const GuestAddr end = static_cast<GuestAddr>(call_address(pull_fn, rdram, ctx, {loader(), kList - 8, n, 0, kList}));
        return commands(static_cast<int32_t>((end - kList) / 8), kList);
    }
    std::vector<uint32_t> opcodes(const std::vector<AudioCommand>& list) {
        std::vector<uint32_t> out;
        for (const AudioCommand& c : list) out.push_back(acmd_opcode(c.w0));
        return out;
    }
};

TEST_F(Loader, PullsOfNothingResumesAndWaveLength) {
    // An ADPCM frame is 9 bytes for 16 samples, so the 5 odd bytes can't be decoded. The codebook
    // has 32 coefficients of 2 bytes, the 64 checked below.
    const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(9 * 40 + 5, 0), std::vector<int16_t>(32, 0));
    run(alLoadParam, {loader(), ParamSetWave, w});
    EXPECT_EQ(peek<int32_t>(w + 4), 9 * 40);  // shortened in the bank record
    EXPECT_EQ(f()[LoadFilter::bookBytes], 64);
    EXPECT_TRUE(pull(0).empty());
    struct Case {
        int32_t frame_offset, moved;
    };
    // The decoder puts the last frame of the previous pull, 16 samples, ahead of the new ones.
    // With 5 of them used, output starts 10 bytes in; at a frame boundary all 32 bytes are
    // skipped.
    for (const Case c : {Case{5, 10}, Case{0, 32}}) {
        f()[LoadFilter::frameOffset] = c.frame_offset;
        f()[LoadFilter::readAddr] = 0x1000u;
        pull(16);
        EXPECT_EQ(peek<int16_t>(kList - 8), 0x140 + c.moved) << c.frame_offset;
    }
}

TEST_F(Loader, RequestWhollyPastTheEndIsOneClear) {
    const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(9 * 4, 0), std::vector<int16_t>(32, 0));
    run(alLoadParam, {loader(), ParamSetWave, w});
    // The read address is set to the end of the four frames, so nothing is left to decode. 100
    // samples need 7 frames, which is 112 samples or 224 bytes of silence.
    f()[LoadFilter::readAddr] = 0x1000u + 9 * 4;
    const std::vector<AudioCommand> list = pull(100);
    ASSERT_EQ(opcodes(list), (std::vector<uint32_t>{ACMD_LOADADPCM, ACMD_CLEARBUFF}));
    EXPECT_EQ(list[1].w0, acmd_word(ACMD_CLEARBUFF, 0x140));
    EXPECT_EQ(list[1].w1, 224u);  // 112 samples: the request in whole frames
    EXPECT_EQ(f()[LoadFilter::samplePos], 0);
}

TEST_F(Loader, ShortLoopsRepeatWithinOnePullAndCountDown) {
    const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(9 * 20, 0), std::vector<int16_t>(32, 0), 32, 64, 5);
    run(alLoadParam, {loader(), ParamSetWave, w});
    const std::vector<AudioCommand> list = pull(160);  // 64 samples, then the 32-sample loop 3 times
    size_t decodes = 0, moves = 0, loops = 0;
    for (uint32_t op : opcodes(list)) {
        decodes += op == ACMD_ADPCM;
        moves += op == ACMD_DMEMMOVE;
        loops += op == ACMD_SETLOOP;
    }
    // One decode covers the first 64 samples and one each of the three passes of 32. Each pass
    // restores the loop's decoder state and is moved up against the samples before it. Three of
    // the five repeats are spent, leaving 2.
    EXPECT_EQ(decodes, 4u);
    EXPECT_EQ(moves, 3u);
    EXPECT_EQ(loops, 3u);
    EXPECT_EQ(f()[LoadFilter::loopCount], 2);
    EXPECT_EQ(f()[LoadFilter::samplePos], 64);  // the loop start plus the last section
}

TEST_F(Loader, LoopsThatDoNotAdvancePlayWithoutALoop) {
    // A loop without length adds no samples, so a pull that followed it could never be filled.
    // Count and end are therefore stored as 0 even though the wave asks for -1.
    for (uint32_t end : {32u, 16u}) {  // end equal to start, end before start
        const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(9 * 20, 0), std::vector<int16_t>(32, 0), 32, end, -1);
        run(alLoadParam, {loader(), ParamSetWave, w});
        EXPECT_EQ(f()[LoadFilter::loopCount], 0) << end;
        EXPECT_EQ(f()[LoadFilter::loopEnd], 0u) << end;
        // The 7 is planted to show that a reset sets the count again, to 0 and not to the wave's
        // -1.
        f()[LoadFilter::loopCount] = 7;
        run(alLoadParam, {loader(), ParamReset, 0});
        EXPECT_EQ(f()[LoadFilter::loopCount], 0) << end;
        const std::vector<AudioCommand> list = pull(160);
        EXPECT_LE(list.size(), 8u) << end;  // plays straight on: one decode
    }
}

TEST_F(Loader, RawWavesLoadStraightToTheOutput) {
    const GuestAddr w = raw_wave(1, 0x2001, 100, 10, 30, -1);
    // Setting the wave also chooses the filter's pull handler by the wave's type, so a voice can
    // change from ADPCM to raw.
    run(alLoadParam, {loader(), ParamSetWave, w});
    EXPECT_EQ(f()[LoadFilter::filterHead][AudioFilter::pull], kAlRaw16Pull);
    const std::vector<AudioCommand> list = pull(40, 0x140, kAlRaw16Pull);
    // 30 samples, then the 20-sample loop once more in part (10 samples).
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(opcodes(list)[0], ACMD_SETBUFF);
    EXPECT_EQ(opcodes(list)[1], ACMD_LOADBUFF);
    // 40 samples are the 30 up to the loop's end plus 10 from its start at 10, which leaves the
    // position at 20.
    EXPECT_EQ(f()[LoadFilter::samplePos], 20);
}

// ---- resampler ------------------------------------------------------------------------------------

class Resampler : public AudioTest {
protected:
    GuestAddr r() { return physical_voice(0) + PhysicalVoice::resampler; }
    // One pull of n samples at `ratio`: (the pitch word, the input count).
    std::pair<uint32_t, int32_t> pull(float ratio, int32_t n) {
        // The ratio is a float but travels as its bit pattern in an integer argument.
        run(alResampleParam, {r(), ParamSetPitch, float_bits(ratio)});
        source_pulls.clear();
        poke<int16_t>(kList - 8, 0);
        const GuestAddr end = static_cast<GuestAddr>(run(alResamplePull, {r(), kList - 8, n, 0, kList}));
        const std::vector<AudioCommand> list = commands(static_cast<int32_t>((end - kList) / 8), kList);
        EXPECT_EQ(list.size(), 2u);
        // The pitch is the low half of the last command. An input count of -1 means that the
        // source wasn't asked at all.
        return {list.empty() ? 0u : list.back().w0 & 0xFFFFu, source_pulls.empty() ? -1 : source_pulls[0]};
    }
};

TEST_F(Resampler, PitchQuantisesClampsAndCarriesTheFraction) {
    run(alResampleParam, {r(), ParamSetInput, kTestSource});
    struct Case {
        float ratio;
        uint32_t pitch;
        int32_t in;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pitch is a fraction of 0x8000. 3.0 is held at 0xFFFE, just under 2, so 160 outputs need
    // 319 inputs. NaN and negative ratios become the smallest step, 1, which over 160 samples
    // doesn't add up to one input.
    for (const Case c : {Case{1.0f, 0x8000, 160}, Case{0.5f, 0x4000, 80}, Case{1.00001f, 0x8000, 160},
                         Case{1.5f, 0xC000, 240}, Case{3.0f, 0xFFFE, 319}, Case{nan, 1, 0}, Case{-1.0f, 1, 0},
                         Case{-1e30f, 1, 0}}) {
        // The fraction carried between pulls is cleared, or one case would change the input count
        // of the next.
        poke<float>(r() + 0x20, 0.0f);
        const auto [pitch, in] = pull(c.ratio, 160);
        EXPECT_EQ(pitch, c.pitch) << c.ratio;
        EXPECT_EQ(in, c.in) << c.ratio;
    }
    poke<float>(r() + 0x20, 0.0f);
    // Ten outputs at 0.75 need 7.5 inputs: 7 are read and 0.5 is kept, then 8.0 gives 8 and keeps
    // nothing, and so on. Dropping the fraction would make the voice drift.
    for (int32_t want : {7, 8, 7, 8}) EXPECT_EQ(pull(0.75f, 10).second, want);
    source_pulls.clear();
    EXPECT_EQ(static_cast<GuestAddr>(run(alResamplePull, {r(), kList - 8, 0, 0, kList})), kList);
    EXPECT_TRUE(source_pulls.empty());
    // A unity voice moves its input through: no resampling command.
    run(alResampleParam, {r(), ParamUnityPitch, 0});
    const GuestAddr end = static_cast<GuestAddr>(run(alResamplePull, {r(), kList - 8, 50, 0, kList}));
    const std::vector<AudioCommand> list = commands(static_cast<int32_t>((end - kList) / 8), kList);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(acmd_opcode(list[0].w0), ACMD_DMEMMOVE);
    EXPECT_EQ(source_pulls.back(), 50);
}

// ---- envelope mixer -------------------------------------------------------------------------------

TEST_F(AudioTest, RampRatesAndEstimates) {
    uint16_t frac = 0;
    struct Case {
        double vol, tgt;
        int32_t count;
        int16_t result;
        uint16_t frac;
    };
    // With no samples to ramp over, the rate is an extreme one that reaches the target in a single
    // step: the largest value when the target is not below the volume, 0 when it is. A negative
    // count is treated the same way.
    for (const Case c : {Case{100, 200, 0, 0x7FFF, 0xFFFF}, Case{200, 200, 0, 0x7FFF, 0xFFFF},
                         Case{200, 100, 0, 0, 0}, Case{200, 100, -16, 0, 0}, Case{100, 200, -16, 0x7FFF, 0xFFFF}}) {
        EXPECT_EQ(audio::ramp_rate(rdram, c.vol, c.tgt, c.count, frac), c.result) << c.count;
        EXPECT_EQ(frac, c.frac);
    }
    // Halving over 800 samples: 100 steps of 8, each the 100th root of 1/2.
    const int16_t ri = audio::ramp_rate(rdram, 32000.0, 16000.0, 800, frac);
    const double step = ri + frac / 65536.0;
    EXPECT_NEAR(std::pow(step, 100), 0.5, 0.002);
    EXPECT_NEAR(audio::ramp_estimate(32000.0f, 400, ri, frac), 32000.0 * std::sqrt(0.5), 40.0);
    // The volume moves once every 8 samples, so 7 samples leave it unchanged.
    EXPECT_EQ(audio::ramp_estimate(1234.0f, 7, ri, frac), 1234.0f);
    EXPECT_TRUE(std::isfinite(audio::ramp_estimate(1234.0f, -64, ri, frac)));  // bounded, whatever it gives
}

TEST_F(FourVoices, EffectMixesAboveTheTableAreClamped) {
    const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(900, 0), std::vector<int16_t>(32, 0));
    alloc(0, 5);
    // The start asks for an effect mix of 255 and the next call for 200, both past the table's
    // last index, 127. At 127 the dry gain comes from entry 127 and the wet gain from entry 0, the
    // mirrored index.
    run(alSynStartVoiceParams, {kSynth, voice(0), w, float_bits(1.0f), 0x7FFF, 64, 255, 0});
    run(alSynSetFXMix, {kSynth, voice(0), 200});
    add_player();
    frame(736);
    const GuestAddr e = pv_of(0) + PhysicalVoice::envMixer;
    EXPECT_EQ(peek<int16_t>(e + 0x20), PanGainTable(rdram, 127).get());
    EXPECT_EQ(peek<int16_t>(e + 0x22), PanGainTable(rdram, 0).get());
}

TEST_F(FourVoices, UpdatesOfAStoppedVoiceAreConsumedWithoutCommands) {
    alloc(0, 5);
    run(alSynSetPan, {kSynth, voice(0), 10});
    run(alSynSetVol, {kSynth, voice(0), 0x1000, -500000});  // a negative ramp time: taken as none
    add_player();
    const int32_t count = frame(736);
    // 12 commands for each of the 5 chunks, the same as in a frame without voices. The pan is
    // still stored, although no sound was made.
    EXPECT_EQ(count, 5 * 12);  // the bus and save commands only
    EXPECT_TRUE(queued(pv_of(0)).empty());
    EXPECT_EQ(peek<int16_t>(pv_of(0) + PhysicalVoice::envMixer + 0x18), 10);
}

// An update queued behind a later one (its time already passed when the mixer reaches it)
// applies at once: no sub-frame runs past the chunk's work buffers.
TEST_F(FourVoices, UpdatesOutOfTimeOrderStayInsideTheChunk) {
    const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(9000, 0), std::vector<int16_t>(32, 0));
    alloc(0, 5);
    script = [&] {
        // Done on the first call only. The pan is queued for sample 480 and the volume behind it
        // for 96; the queue isn't sorted, so the mixer meets the volume when 96 is long past.
        if (calls.size() == 1) {
            run(alSynStartVoiceParams, {kSynth, voice(0), w, float_bits(1.0f), 0x7FFF, 64, 0, 0});
            synth()[Synthesizer::updateTime] = 480;
            run(alSynSetPan, {kSynth, voice(0), 10});
            synth()[Synthesizer::updateTime] = 96;
            run(alSynSetVol, {kSynth, voice(0), 0x4000, 0});
        }
        return 1000000;
    };
    add_player();
    const int32_t count = frame(736);
    size_t mixes = 0;
    for (const AudioCommand& c : commands(count)) {
        const uint32_t out = c.w1 >> 16, bytes = c.w1 & 0xFFFF;
        // Picks the SETBUFF commands whose output lies in the main buses, as the envelope mixer's
        // do; those of the bus mixing have 0 there. The left output must end before the right
        // buffer begins.
        if (c.w0 == acmd_word(ACMD_SETBUFF, c.w0 & 0xFFFF) && out >= kDmemMainLeft && out < kDmemAuxLeft) {
            ++mixes;
            EXPECT_LE(out + bytes, kDmemMainRight) << std::hex << c.w0 << " " << c.w1;
        }
    }
    // 480 is the start of the fourth chunk, so neither update splits one.
    EXPECT_EQ(mixes, 5u);  // one sub-frame a chunk: the two updates at 480 apply with 0 samples
    EXPECT_EQ(run_task(count), 1);
}

// ---- buses and the command list's bounds ---------------------------------------------------------

TEST_F(AudioTest, BusesRefuseInputsPastTheirCapacity) {
    const GuestAddr main = synth()[Synthesizer::mainBus];
    const unsigned long warned = warning_count();
    // The bus already has one input, so three of these four are added and the last is refused. The
    // count at +0x14 must stop at the capacity.
    for (int i = 0; i < 4; ++i) run(alMainBusParam, {main, ParamAddInput, 0x80300F00u});
    EXPECT_EQ(peek<int32_t>(main + 0x14), 4);  // 1 + 3 more, the capacity (one per voice)
    run(alMainBusParam, {main, ParamAddInput, 0x80300F00u});
    EXPECT_EQ(peek<int32_t>(main + 0x14), 4);
    EXPECT_GT(warning_count(), warned);
}

TEST_F(FourVoices, AFullCommandListDropsVoicesNotTheOutput) {
    const GuestAddr w = adpcm_wave(0, 0x1000, std::vector<uint8_t>(9000, 0), std::vector<int16_t>(32, 0));
    for (uint32_t i = 0; i < 4; ++i) {
        alloc(i, 5);
        run(alSynStartVoiceParams, {kSynth, voice(i), w, float_bits(1.0f), 0x7FFF, 64, 0, 0});
    }
    add_player();
    // 410 commands: 12 a chunk for buses and saving, 64 more a chunk and 30 over, too few for all
    // four voices. The word just past the end is marked to show any write beyond it.
    const uint32_t capacity = 8 * (5 * (12 + 64) + 30);
    set_audio_command_list_capacity(capacity);
    poke<uint32_t>(kCommandList + capacity, 0xDEADBEEF);
    const unsigned long warned = warning_count();
    const int32_t count = frame(736);
    EXPECT_LE(static_cast<uint32_t>(count) * 8, capacity);
    EXPECT_EQ(peek<uint32_t>(kCommandList + capacity), 0xDEADBEEFu);
    EXPECT_GT(warning_count(), warned);
    size_t saves = 0;
    for (const AudioCommand& c : commands(count)) saves += acmd_opcode(c.w0) == ACMD_SAVEBUFF;
    EXPECT_EQ(saves, 5u);
    // Voices are left out whole, so the shortened list must still run to its end in the microcode.
    EXPECT_EQ(run_task(count), 1);
}

using AudioHeapDeathTest = GameTest;

TEST_F(AudioHeapDeathTest, AHeapTooSmallForTheSynthesizerIsFatalAndNamed) {
    const GuestAddr heap = 0x80300200, config = 0x80300100, synth = 0x80300000;
    // 4000 bytes can't hold 24 physical voices and 128 update records. EXPECT_EXIT runs the call
    // in a child process, so the exit doesn't end the test program, and the message has to name
    // the block that didn't fit.
    run(alHeapInit, {heap, 0x80340000u, 4000u});
    poke<int32_t>(config + 4, 24);
    poke<int32_t>(config + 8, 128);
    poke<uint32_t>(config + 0x10, kAudioDmaSetup);
    poke<uint32_t>(config + 0x14, heap);
    poke<int32_t>(config + 0x18, 22050);
    EXPECT_EXIT(run(alInit, {synth, config}), ::testing::ExitedWithCode(1), "audio heap too small.*the voices");
}

// ---- handler addresses ---------------------------------------------------------------------------

TEST(AudioHandlers, EveryHandlerHasOneAddressInTheMainSection) {
    struct Handler {
        GuestAddr addr;
        recomp_func_t* func;
    };
    const Handler handlers[] = {{kAlAdpcmPull, alAdpcmPull},       {kAlRaw16Pull, alRaw16Pull},
                                {kAlLoadParam, alLoadParam},       {kAlResamplePull, alResamplePull},
                                {kAlResampleParam, alResampleParam}, {kAlEnvmixerPull, alEnvmixerPull},
                                {kAlEnvmixerParam, alEnvmixerParam}, {kAlAuxBusPull, alAuxBusPull},
                                {kAlAuxBusParam, alAuxBusParam},   {kAlMainBusPull, alMainBusPull},
                                {kAlMainBusParam, alMainBusParam}, {kAlSavePull, alSavePull},
                                {kAlSaveParam, alSaveParam},       {kAudioDmaProc, func_800B9068},
                                {kAudioDmaSetup, func_800B937C}};
    std::set<uint32_t> seen;
    // insert reports false for an address already present, so two functions sharing one are caught
    // here.
    for (const GameFunction& f : jp_functions()) EXPECT_TRUE(seen.insert(f.vram).second) << std::hex << f.vram;
    for (const Handler& h : handlers) {
        EXPECT_GE(h.addr, 0x80000450u);
        EXPECT_LT(h.addr, 0x800F18E0u);
        bool found = false;
        // Address and function must match in the same entry; finding them in two different entries
        // doesn't count.
        for (const GameFunction& f : jp_functions()) found |= f.vram == h.addr && f.func == h.func;
        EXPECT_TRUE(found) << std::hex << h.addr;
    }
}

}  // namespace
