// The audio DMA cache with FakeOs as the ROM: hits and misses, the sorted used list, release
// after seven idle frames, and what happens when the buffers or the I/O records run out.
#include <gtest/gtest.h>

#include "audio/fixture.h"
#include "game/kit/log.h"

namespace {

using namespace game;
using namespace game::testing;

class AudioDma : public AudioTest {
protected:
    AudioDma() {
        RomBuilder rom(0x80000);
        for (uint32_t a = 0; a < 0x80000; a += 4) rom.u32(a, a);
        use_rom(rom);
        os.pi_reads.clear();
    }
    uint32_t request(uint32_t rom, int32_t length) { return static_cast<uint32_t>(run(func_800B9068, {rom, length, 0u})); }
    void next_frame() { run(AudioMgr_ClearAudioDMA); }
    std::vector<int32_t> used_starts() {
        std::vector<int32_t> out;
        for (GuestAddr b = AudioDmaState(rdram)[AudioDmaStateRecord::firstUsed]; b != 0; b = peek<uint32_t>(b))
            out.push_back(peek<int32_t>(b + 8));
        return out;
    }
    uint32_t free_count() {
        uint32_t n = 0;
        for (GuestAddr b = AudioDmaState(rdram)[AudioDmaStateRecord::firstFree]; b != 0; b = peek<uint32_t>(b)) ++n;
        return n;
    }
    // The ROM word the returned physical address holds.
    uint32_t word_at(uint32_t phys) { return peek<uint32_t>(0x80000000u | (phys & ~3u)); }
};

TEST_F(AudioDma, SetUpInitialisesOnceAndHandsOutTheProc) {
    // alSynNew already called it for each voice's loader.
    EXPECT_EQ(AudioDmaState(rdram)[AudioDmaStateRecord::initialised], 1);
    const GuestAddr out = 0x80300E00;
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(run(func_800B937C, {out})), kAudioDmaProc);
        EXPECT_EQ(peek<uint32_t>(out), AudioDmaState.addr);
    }
    EXPECT_EQ(free_count(), kAudioDmaBufferCount);
}

TEST_F(AudioDma, HitsMissesAndTheSortedUsedList) {
    next_frame();
    const uint32_t odd = request(0x1001, 16);
    ASSERT_EQ(os.pi_reads.size(), 1u);
    EXPECT_EQ(os.pi_reads[0].rom, 0x1000u);
    EXPECT_EQ(os.pi_reads[0].size, 2048u);
    EXPECT_EQ(odd, (os.pi_reads[0].dst & 0x1FFFFFFFu) + 1);
    EXPECT_EQ(word_at(odd - 1), 0x1000u);
    struct Case {
        uint32_t rom;
        int32_t length;
        bool hit;
    };
    for (const Case c : {Case{0x17F0, 16, true}, Case{0x17F8, 16, false}, Case{0x0FF0, 16, false},
                         Case{0x1100, 4, true}}) {
        const size_t reads = os.pi_reads.size();
        const uint32_t phys = request(c.rom, c.length);
        EXPECT_EQ(os.pi_reads.size() == reads, c.hit) << std::hex << c.rom;
        EXPECT_EQ(word_at(phys), c.rom & ~3u) << std::hex << c.rom;
    }
    EXPECT_EQ(used_starts(), (std::vector<int32_t>{0x0FF0, 0x1000, 0x17F8}));
    EXPECT_EQ(AudioDmaIssued(rdram), 3);
}

TEST_F(AudioDma, BuffersIdleForSevenFramesAreReleased) {
    next_frame();
    request(0x2000, 64);  // frame F
    for (int f = 1; f <= 7; ++f) {
        next_frame();
        EXPECT_EQ(used_starts().size(), 1u) << "frame F+" << f;
    }
    request(0x2010, 16);  // a hit in F+7 restarts the count
    for (int f = 8; f <= 14; ++f) {
        next_frame();
        EXPECT_EQ(used_starts().size(), 1u) << "frame F+" << f;
    }
    next_frame();
    EXPECT_TRUE(used_starts().empty());
    EXPECT_EQ(free_count(), kAudioDmaBufferCount);
}

TEST_F(AudioDma, AFullCacheReusesOldBuffersThenServesSilence) {
    next_frame();
    for (uint32_t i = 0; i < kAudioDmaBufferCount; ++i) request(0x1000 * i, 16);
    EXPECT_EQ(free_count(), 0u);
    next_frame();
    // Nothing is idle long enough, but nothing was used this frame either: the oldest returns.
    const uint32_t reused = request(0x70000, 16);
    EXPECT_EQ(word_at(reused), 0x70000u);
    EXPECT_EQ(used_starts().size(), kAudioDmaBufferCount);
    EXPECT_EQ(used_starts().back(), 0x70000);  // sorted in
    for (uint32_t i = 1; i < kAudioDmaBufferCount; ++i) request(0x1000 * i + 0x800 + 0x100, 16);
    const unsigned long warned = warning_count();
    const uint32_t silent = request(0x7F000, 16);
    EXPECT_GT(warning_count(), warned);
    EXPECT_EQ(silent, kSilence & 0x1FFFFFFFu);
    EXPECT_EQ(AudioDmaIssued(rdram), static_cast<int32_t>(kAudioDmaBufferCount));
    // Without a silence block an earlier fetch of the frame is replaced: a 97th fetch, whose
    // I/O record stays inside the array; the clean-up empties the queue all the same.
    set_audio_dma_silence_block(0);
    EXPECT_EQ(word_at(request(0x7E000, 16)), 0x7E000u);
    EXPECT_EQ(AudioDmaIssued(rdram), static_cast<int32_t>(kAudioDmaBufferCount) + 1);
    next_frame();
    EXPECT_EQ(os.pending(AudioDmaQueue), 0);
    EXPECT_EQ(AudioDmaIssued(rdram), 0);
}

TEST_F(AudioDma, OverlongRequestsAreCutToOneBuffer) {
    next_frame();
    const unsigned long warned = warning_count();
    const uint32_t phys = request(0x3001, 4000);
    EXPECT_GT(warning_count(), warned);
    EXPECT_EQ(word_at(phys - 1), 0x3000u);
    EXPECT_EQ(os.pi_reads.back().size, 2048u);
}

TEST_F(AudioDma, CopyIsSynchronous) {
    run(AudioDmaCopy, {0x4000u, 0x80300E00u, 32u});
    EXPECT_EQ(peek<uint32_t>(0x80300E00), 0x4000u);
    EXPECT_EQ(peek<uint32_t>(0x80300E1C), 0x401Cu);
    EXPECT_EQ(os.pending(AudioCopyQueue), 0);
}

}  // namespace
