// The texture cache on the software device with validation on: uploads over many frames,
// decoded on the upload thread and read back against the CPU statement of the decoder;
// eviction, deferred deletion under the lock count, and shutdown with work queued.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "cpu_reference.h"
#include "program_harness.h"
#include "prism/texture_cache/texture_cache.h"
#include "texture_cache_probe.h"

namespace Prism {
namespace {

class TextureCacheGpu : public prism_test::ProgramTest {
  protected:
    void SetUp() override { copyWorker = std::make_unique<RenderWorker>(device(), "Texture Copy", rhi::RenderCommandListType::COPY); }
    void TearDown() override {
        copyWorker.reset();
        prism_test::ProgramTest::TearDown();
    }
    std::unique_ptr<RenderWorker> copyWorker;
};

enum class Kind { Decoded, Raw, Empty };

struct Queued {
    uint64_t hash;
    Kind kind;
    uint32_t width, height, tlut;
    LoadTile tile;
    std::vector<uint8_t> tmem;
};

// Tile layouts of the decoded uploads: fmt, siz, TMEM word, line, tlut, palette.
struct Layout {
    uint8_t fmt, siz;
    uint16_t tmemWord, line;
    uint32_t tlut;
    uint8_t palette;
};
const Layout Layouts[] = {
    {4, 1, 0, 1, 0, 0},       // 8-bit I, odd rows swapped
    {3, 0, 8, 1, 0, 0},       // 4-bit IA
    {3, 1, 25, 2, 0, 0},      // 8-bit IA
    {0, 2, 64, 4, 0, 0},      // 16-bit RGBA
    {3, 2, 5, 4, 0, 0},       // 16-bit IA
    {0, 3, 32, 4, 0, 0},      // 32-bit RGBA
    {2, 1, 1, 2, 0x8000, 0},  // 8-bit CI, RGBA16 palette
    {2, 0, 3, 1, 0xC000, 5},  // 4-bit CI, IA16 palette
};

TEST_F(TextureCacheGpu, FiveHundredUploadsOverThreeHundredFramesDecodeLikeTheCpuAndAreEvictedByAge) {
    TextureCache cache(worker, copyWorker.get(), 1, library);
    std::mt19937 rng(16);
    std::map<uint64_t, uint64_t> lastFrameOf, createdOn; // live hashes: frame of last use, of creation
    std::vector<Queued> all;
    uint64_t nextHash = 1, evictedCount = 0, longestLifetime = 0;
    for (uint64_t frame = 1; frame <= 300; frame++) {
        // 500 uploads over 300 frames: two in every frame but each third.
        const int count = (frame % 3 == 0) ? 1 : 2;
        std::vector<Queued> queued;
        for (int i = 0; i < count && all.size() + queued.size() < 500; i++) {
            Queued q;
            q.hash = nextHash++;
            q.kind = Kind(q.hash % 3);
            q.width = 1 + rng() % 24;
            q.height = 1 + rng() % 12;
            q.tlut = 0;
            if (q.kind != Kind::Empty) {
                q.tmem.resize(TMEMByteCount);
                for (auto &b : q.tmem) b = uint8_t(rng());
            }
            if (q.kind == Kind::Decoded) {
                const Layout &l = Layouts[q.hash % std::size(Layouts)];
                q.tile.fmt = l.fmt;
                q.tile.siz = l.siz;
                q.tile.tmem = l.tmemWord;
                q.tile.line = l.line;
                q.tile.palette = l.palette;
                q.tlut = l.tlut;
            }
            cache.queueGPUUploadTMEM(q.hash, frame, q.tmem.empty() ? nullptr : q.tmem.data(), int(q.tmem.size()), int(q.width), int(q.height), q.tlut,
                                     q.tile, q.kind == Kind::Decoded);
            queued.push_back(std::move(q));
        }
        cache.waitForGPUUploads();

        cache.incrementLock();
        for (const Queued &q : queued) {
            uint32_t slot = ~0u;
            ASSERT_TRUE(cache.useTexture(q.hash, frame, slot)) << q.hash;
            lastFrameOf[q.hash] = frame;
            createdOn[q.hash] = frame;
            Texture *t = cache.getTexture(slot);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->creationFrame, frame);
            EXPECT_EQ(t->tmemBytes, q.tmem);
            EXPECT_EQ(t->needsDecode, q.kind == Kind::Decoded);
            ASSERT_NE(t->tmemTexture, nullptr);
            EXPECT_EQ(t->tmemTexture->getDesc().width, q.tmem.empty() ? 1u : TMEMByteCount);
            if (q.kind != Kind::Decoded) {
                EXPECT_EQ(t->texture, nullptr);
                EXPECT_EQ(t->format, TextureFormatTMEM);
                if (q.kind == Kind::Raw && q.hash % 10 == 1) {
                    EXPECT_EQ(read(t->tmemTexture.get(), TMEMByteCount, 1, 1), q.tmem);
                }
                continue;
            }
            EXPECT_EQ(t->format, TextureFormatRGBA);
            ASSERT_NE(t->texture, nullptr);
            const auto px = read(t->texture.get(), q.width, q.height, 4);
            const cpu_ref::DecodeParams p{q.tile.fmt, q.tile.siz, q.tile.tmem * 8u, q.tile.line * 8u, q.tlut, q.tile.palette};
            for (uint32_t y = 0; y < q.height; y++) {
                for (uint32_t x = 0; x < q.width; x++) {
                    const auto expected = cpu_ref::decodeTexel(q.tmem.data(), p, x, y);
                    for (int c = 0; c < 4; c++) {
                        ASSERT_EQ(px[(y * q.width + x) * 4 + c], cpu_ref::floatToU8(expected[c])) << "hash " << q.hash << " at " << x << "," << y;
                    }
                }
            }
        }
        // Every third frame the textures of the last 3 frames are used again, and every fifth one
        // for 150 frames, so lifetimes range from 0 to past 128 frames.
        if (frame % 3 == 0) {
            for (auto &[hash, last] : lastFrameOf) {
                uint32_t slot;
                if (createdOn[hash] + 3 >= frame || (hash % 5 == 0 && createdOn[hash] + 150 >= frame)) {
                    ASSERT_TRUE(cache.useTexture(hash, frame, slot));
                    last = frame;
                }
            }
        }
        std::vector<uint64_t> evicted;
        cache.evict(frame, evicted);
        // The rule: evicted once the age reaches the lifetime clamped to 8..128.
        std::set<uint64_t> expected;
        for (auto &[hash, last] : lastFrameOf) {
            const uint64_t lifetime = last - createdOn[hash];
            if (frame - last >= std::clamp<uint64_t>(lifetime, 8, 128)) expected.insert(hash);
        }
        EXPECT_EQ(std::set<uint64_t>(evicted.begin(), evicted.end()), expected) << "frame " << frame;
        for (uint64_t hash : evicted) {
            longestLifetime = std::max(longestLifetime, lastFrameOf[hash] - createdOn[hash]);
            lastFrameOf.erase(hash);
        }
        evictedCount += evicted.size();
        // Evicted textures wait for the lock count to return to 0.
        EXPECT_EQ(TextureCacheProbe::map(cache).pendingDeletions.size(), evicted.size());
        cache.decrementLock();
        EXPECT_TRUE(TextureCacheProbe::map(cache).pendingDeletions.empty());
        for (auto &q : queued) all.push_back(std::move(q));
    }
    EXPECT_EQ(all.size(), 500u);
    EXPECT_GT(evictedCount, 350u);
    EXPECT_GE(longestLifetime, 128u);
}

TEST_F(TextureCacheGpu, DestroyedWithUploadsQueuedJoinsItsThread) {
    std::vector<uint8_t> tmem(TMEMByteCount, 0x5A);
    for (int round = 0; round < 20; round++) {
        TextureCache cache(worker, copyWorker.get(), 1, library);
        for (uint64_t h = 1; h <= 40; h++) cache.queueGPUUploadTMEM(h, 1, tmem.data(), int(tmem.size()), 16, 16, 0, LoadTile(), h % 2 == 0);
    }
    // A cache destroyed before its thread first ran.
    for (int round = 0; round < 20; round++) TextureCache cache(worker, copyWorker.get(), 1, library);
}

} // namespace
} // namespace Prism
