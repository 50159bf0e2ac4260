// The texture map's slots, access list and eviction rule, and its reference counting on the
// replacement map.
#include <gtest/gtest.h>

#include "prism/texture_cache/texture_cache.h"
#include "prism/texture_cache/texture_map.h"
#include "texture_cache_probe.h"

namespace Prism {
namespace {

Texture *makeTexture(uint32_t width, uint32_t height, uint32_t mipmaps = 0, uint64_t memorySize = 0) {
    auto *texture = new Texture();
    texture->width = width;
    texture->height = height;
    texture->mipmaps = mipmaps;
    texture->memorySize = memorySize;
    return texture;
}

struct EvictionCase {
    const char *name;
    uint64_t created, lastUse, frame;
    bool evicted;
};

TEST(TextureMap, EvictionAgeLimitIsTheLifetimeClampedTo8To128) {
    const EvictionCase cases[] = {
        {"never used again, 7 frames on", 100, 100, 107, false},
        {"never used again, 8 frames on", 100, 100, 108, true},
        {"used 10 frames, 9 frames on", 50, 60, 69, false},
        {"used 10 frames, 10 frames on", 50, 60, 70, true},
        {"long lived, 127 frames on", 0, 600, 727, false},
        {"long lived, 128 frames on", 0, 600, 728, true},
    };
    for (const auto &c : cases) {
        TextureMap map;
        Texture *texture = makeTexture(8, 8);
        map.add(0xA, c.created, texture);
        uint32_t slot = 99;
        ASSERT_TRUE(map.touch(0xA, c.lastUse, slot)) << c.name;
        std::vector<uint64_t> evicted;
        EXPECT_EQ(map.evict(c.frame, evicted), c.evicted) << c.name;
        EXPECT_EQ(evicted, c.evicted ? std::vector<uint64_t>{0xA} : std::vector<uint64_t>{}) << c.name;
        EXPECT_EQ(map.get(0) == nullptr, c.evicted) << c.name;
        // An evicted texture waits for its owner; the map deletes nothing itself.
        EXPECT_EQ(map.pendingDeletions, c.evicted ? std::vector<Texture *>{texture} : std::vector<Texture *>{}) << c.name;
        EXPECT_EQ(map.hashToSlot.count(0xA), c.evicted ? 0u : 1u) << c.name;
    }
}

TEST(TextureMap, FreedSlotsAreTakenBackLastFirstAndEvictionStopsAtThisFrame) {
    TextureMap map;
    for (uint64_t h = 0; h < 6; h++) map.add(h + 1, 0, makeTexture(4, 4));
    uint32_t slot = 0;
    // Slot 5 last used at frame 10, slot 3 never, the others at frame 20.
    ASSERT_TRUE(map.touch(6, 10, slot));
    for (uint64_t h : {5u, 1u, 2u, 3u}) ASSERT_TRUE(map.touch(h, 20, slot));
    std::vector<uint64_t> evicted;
    // At frame 20 the walk meets slot 3 (evicted, age 20), then slot 5 (age 10, limit 10), then a slot used this frame.
    EXPECT_TRUE(map.evict(20, evicted));
    EXPECT_EQ(evicted, (std::vector<uint64_t>{4, 6}));
    EXPECT_EQ(map.freeSlots, (std::vector<uint32_t>{3, 5}));
    EXPECT_FALSE(map.evict(20, evicted));
    EXPECT_TRUE(evicted.empty());
    const uint32_t versions = map.globalVersion;
    map.add(10, 21, makeTexture(4, 4));
    map.add(11, 21, makeTexture(4, 4));
    map.add(12, 21, makeTexture(4, 4));
    EXPECT_EQ(map.hashToSlot.at(10), 5u);
    EXPECT_EQ(map.hashToSlot.at(11), 3u);
    EXPECT_EQ(map.hashToSlot.at(12), 6u);
    EXPECT_EQ(map.getMaxIndex(), 7u);
    EXPECT_EQ(map.globalVersion, versions + 3);
    // Added, emptied by the eviction (its binding must change too), taken again.
    EXPECT_EQ(map.slotVersions[5], 3u);
    map.deletePending();
}

TEST(TextureMap, UseReportsTheReplacementOnlyWhileEnabledAndAMissClearsReplaced) {
    TextureMap map;
    map.add(7, 0, makeTexture(32, 16));
    Texture *replacement = makeTexture(128, 32, 5, 1000);
    map.replacementMap.addLoadedTexture(replacement, 0, "a.dds", true);
    map.replace(7, replacement, true, true);
    uint32_t slot = 5;
    float2 scale{0, 0};
    float3 sizes{0, 0, 0};
    bool replaced = false, mipmaps = false, half = false;
    ASSERT_TRUE(map.use(7, 1, slot, scale, sizes, replaced, mipmaps, half));
    EXPECT_EQ(slot, 0u);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(scale, float2(4.0f, 2.0f));
    EXPECT_EQ(sizes, float3(128, 32, 5));
    EXPECT_TRUE(mipmaps);
    EXPECT_TRUE(half);
    map.replacementsEnabled = false;
    ASSERT_TRUE(map.use(7, 1, slot, scale, sizes, replaced, mipmaps, half));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(scale, IdentityScale);
    EXPECT_EQ(sizes, float3(32, 16, 1));
    EXPECT_FALSE(mipmaps || half);
    map.replacementsEnabled = true;
    ASSERT_TRUE(map.use(7, 1, slot, scale, sizes, replaced, mipmaps, half));
    ASSERT_TRUE(replaced);
    // A miss: slot 0, identity scale and no replacement, whatever an earlier call left.
    slot = 9;
    EXPECT_FALSE(map.use(8, 1, slot, scale, sizes, replaced, mipmaps, half));
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(scale, IdentityScale);
    EXPECT_FALSE(replaced || mipmaps || half);
}

TEST(TextureMap, ReplacementsHoldOneReferenceAndEvictionReleasesIt) {
    TextureMap map;
    ReplacementMap &pool = map.replacementMap;
    map.add(1, 0, makeTexture(8, 8));
    map.add(2, 0, makeTexture(8, 8));
    Texture *a = makeTexture(16, 16, 1, 100);
    Texture *b = makeTexture(16, 16, 1, 40);
    pool.addLoadedTexture(a, 0, "a.png", true);
    pool.addLoadedTexture(b, 0, "b.png", true);
    EXPECT_EQ(pool.cachedPoolSize, 140u);
    map.replace(1, a, false, true);
    map.replace(2, a, false, true);
    EXPECT_EQ(pool.usedPoolSize, 100u);
    EXPECT_EQ(pool.entryMap.at(pool.hashFromRelativePath(0, "a.png")).references, 2u);
    // The same replacement again: only the shift bit changes.
    const uint32_t version = map.slotVersions[0];
    map.replace(1, a, true, true);
    EXPECT_EQ(map.slotVersions[0], version);
    EXPECT_TRUE(map.replacementHalfShift[0]);
    EXPECT_EQ(pool.entryMap.at(pool.hashFromRelativePath(0, "a.png")).references, 2u);
    // Another counted replacement releases the old one and takes the new.
    map.replace(1, b, false, true);
    EXPECT_EQ(pool.entryMap.at(pool.hashFromRelativePath(0, "a.png")).references, 1u);
    EXPECT_EQ(pool.usedPoolSize, 140u);
    EXPECT_EQ(map.slotVersions[0], version + 1);
    // Slot 1 (a) evicted: a's last reference goes and a becomes evictable from the pool.
    uint32_t slot = 0;
    map.touch(1, 50, slot);
    std::vector<uint64_t> evicted;
    EXPECT_TRUE(map.evict(50, evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{2});
    EXPECT_EQ(pool.usedPoolSize, 40u);
    EXPECT_EQ(pool.unreferencedList, std::list<Texture *>{a});
    EXPECT_EQ(map.replacements[1], nullptr);
    EXPECT_FALSE(map.replacementCounted[1]);
    // Clearing the slots touches no count; the caller empties the replacement map itself.
    map.clearReplacements();
    EXPECT_EQ(map.replacements[0], nullptr);
    EXPECT_EQ(pool.usedPoolSize, 40u);
    map.deletePending();
}

// A cache without device queues what it is given and makes nothing: what the interpreter's tests read.
TEST(TextureUploadQueue, ByteCountsOutsideTMEMAndNegativeSizesAreRefused) {
    TextureCache cache(nullptr, nullptr, 0, nullptr);
    std::vector<uint8_t> bytes(TMEMByteCount + 1, 7);
    struct Case {
        int byteCount, width, height;
        bool queued;
    } cases[] = {{4096, 8, 8, true}, {0, 8, 8, true}, {4097, 8, 8, false}, {-1, 8, 8, false}, {16, -4, 8, false}, {16, 8, -1, false}};
    size_t expected = 0;
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        cache.queueGPUUploadTMEM(1, 1, bytes.data(), c.byteCount, c.width, c.height, 0, LoadTile(), true);
        const std::string warning = testing::internal::GetCapturedStderr();
        expected += c.queued ? 1 : 0;
        ASSERT_EQ(TextureCacheProbe::uploads(cache).size(), expected) << c.byteCount;
        EXPECT_EQ(warning.empty(), c.queued) << warning;
    }
    EXPECT_EQ(TextureCacheProbe::uploads(cache)[0].tmemBytes.size(), 4096u);
    EXPECT_TRUE(TextureCacheProbe::uploads(cache)[1].tmemBytes.empty());
}

} // namespace
} // namespace Prism
