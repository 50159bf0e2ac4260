// The replacement map's keys, reference counts, pool counters and eviction order.
#include <gtest/gtest.h>

#include <xxhash.h>

#include <sstream>
#include <nlohmann/json.hpp>

#include "prism/texture_cache/replacement_map.h"

namespace Prism {
namespace {

// Allocated with new because the map works with raw pointers; the tests delete those that evict
// and clear hand back.
Texture *sized(uint64_t memorySize) {
    auto *texture = new Texture();
    texture->memorySize = memorySize;
    return texture;
}

TEST(ReplacementMap, KeysAreTheHashOfPackIndexAndPath) {
    ReplacementMap map;
    // The key's input is the pack index as four bytes, lowest first, then the path without a
    // terminating zero: 11 bytes here.
    const uint8_t bytes[] = {2, 0, 0, 0, 'a', '/', 'b', '.', 'p', 'n', 'g'};
    EXPECT_EQ(map.hashFromRelativePath(2, "a/b.png"), XXH3_64bits(bytes, sizeof(bytes)));
    // One path in two packs must stay two textures, which is why the index is part of the key.
    Texture *first = sized(1), *second = sized(1);
    map.addLoadedTexture(first, 0, "a/b.png", true);
    map.addLoadedTexture(second, 1, "a/b.png", true);
    EXPECT_EQ(map.getFromRelativePath(0, "a/b.png"), first);
    EXPECT_EQ(map.getFromRelativePath(1, "a/b.png"), second);
    EXPECT_EQ(map.getFromRelativePath(2, "a/b.png"), nullptr);
}

struct PoolCase {
    const char *name;
    uint64_t maxPoolSize;
    // In the order they must leave the map, not just as a set.
    std::vector<const char *> evicted;
    uint64_t cachedAfter;
};

// Loaded in order: "old" (never used), "released" (used, then released), "used" (referenced),
// "preloaded" (not counted; its bytes accounted by the loader).
TEST(ReplacementMap, EvictionTakesTheLongestUnusedFirstAndStopsAtTheBudget) {
    // The counted textures sum to 300 + 300 + 400 = 1000; the 50 preloaded bytes stay out. A
    // budget of 700 is met once "old" is gone. A budget of 0 goes 1000, 700, 400 and ends there,
    // over budget, because "used" is still referenced.
    const PoolCase cases[] = {
        {"budget 0 takes every unreferenced texture", 0, {"old", "released"}, 400},
        {"stops once at the budget", 700, {"old"}, 700},
        {"stops exactly at equality", 800, {"old"}, 700},
        {"nothing over budget", 1000, {}, 1000},
    };
    for (const auto &c : cases) {
        ReplacementMap map;
        Texture *old = sized(300), *released = sized(300), *used = sized(400), *preloaded = sized(50);
        // The packs must exist before their paths are marked as requested. The marks are set by
        // hand so that the check after the eviction can see them removed.
        map.packs.resize(1);
        for (const char *p : {"old", "released", "used", "preloaded"}) map.packs[0].requestedPaths.insert(p);
        map.addLoadedTexture(old, 0, "old", true);
        map.addLoadedTexture(released, 0, "released", true);
        map.addLoadedTexture(used, 0, "used", true);
        map.addLoadedTexture(preloaded, 0, "preloaded", false);
        map.incrementReference(released);
        map.incrementReference(used);
        // A second reference, of which one is dropped again: the texture stays in use, and its 400
        // bytes count once however many references it has.
        map.incrementReference(used);
        map.decrementReference(used);
        EXPECT_EQ(map.usedPoolSize, 700u) << c.name;
        // The last reference goes, so 700 - 300 = 400 bytes remain in use. The texture stays
        // cached and now waits behind "old", which has been unused for longer.
        map.decrementReference(released);
        EXPECT_EQ(map.usedPoolSize, 400u) << c.name;
        EXPECT_EQ(map.cachedPoolSize, 1000u) << c.name;
        map.maxPoolSize = c.maxPoolSize;
        std::vector<Texture *> evicted;
        map.evict(evicted);
        std::vector<Texture *> expected;
        for (const char *p : c.evicted) expected.push_back(std::string(p) == "old" ? old : released);
        // Vectors are compared, so a wrong order fails as well as a wrong choice.
        EXPECT_EQ(evicted, expected) << c.name;
        EXPECT_EQ(map.cachedPoolSize, c.cachedAfter) << c.name;
        for (const char *p : c.evicted) {
            EXPECT_EQ(map.getFromRelativePath(0, p), nullptr) << c.name;
            // The file can be requested again.
            EXPECT_EQ(map.packs[0].requestedPaths.count(p), 0u) << c.name;
        }
        EXPECT_EQ(map.getFromRelativePath(0, "used"), used) << c.name;
        EXPECT_EQ(map.getFromRelativePath(0, "preloaded"), preloaded) << c.name;
        // Evicted textures are no longer in the map, so the caller deletes them.
        for (Texture *t : evicted) delete t;
    }
}

TEST(ReplacementMap, ClearHandsOverEveryTextureAndForgetsThePackLocations) {
    ReplacementMap map;
    map.maxPoolSize = 1234;
    Texture *counted = sized(10), *preloaded = sized(20), *lowMip = sized(5);
    map.addLoadedTexture(counted, 0, "a", true);
    map.addLoadedTexture(preloaded, 1, "b", false);
    // Low mip textures are held apart from the loaded ones, and clear must hand them over too:
    // hence three textures below, not two.
    map.lowMipCacheTextures["c"] = {lowMip, false};
    map.directories = {{"packs/a", ""}, {"packs/b.rtz", "inner"}};
    map.packs.resize(2);
    map.packs[0].hashVersion = 5;
    map.packs[1].pendingStreams["b"][0xB] = {1, 0xB, "b"};
    map.databaseEditable = true;
    std::vector<Texture *> deleted;
    map.clear(deleted);
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(map.getFromRelativePath(0, "a"), nullptr);
    EXPECT_EQ(map.getFromRelativePath(1, "b"), nullptr);
    EXPECT_EQ(map.usedPoolSize, 0u);
    EXPECT_EQ(map.cachedPoolSize, 0u);
    // The budget is a setting and not part of the loaded state, so it outlives the clear.
    EXPECT_EQ(map.maxPoolSize, 1234u);
    EXPECT_TRUE(map.unreferencedList.empty());
    EXPECT_TRUE(map.directories.empty());
    EXPECT_FALSE(map.databaseEditable);
    // The packs go with their lookup state: nothing of the last load answers.
    EXPECT_TRUE(map.packs.empty());
    // An index past the packs gives null, so a late lookup after a clear gets no pack.
    EXPECT_EQ(map.pack(0), nullptr);
    for (Texture *t : deleted) delete t;
}

TEST(ReplacementMap, UnusedDatabaseEntriesGoAndTheRestSaves) {
    ReplacementMap map;
    map.packs.resize(1);
    // 0xA resolves to a file and 0xB to an empty path; the hashes "c" and "d" used below have no
    // resolution at all.
    map.packs[0].resolvedPaths[0xA] = {0, 0xA, "a.png"};
    map.packs[0].resolvedPaths[0xB] = {0, 0xB, ""};
    const auto entry = [](const char *path, const char *hash) {
        ReplacementTexture t;
        t.path = path;
        t.hashes.prism = hash;
        return t;
    };
    // Kept: a path (resolved or not), or no path but resolved to a file. Dropped: no path and unresolved or resolved to nothing.
    map.database.textures = {entry("named", "c"), entry("", "a"), entry("", "b"), entry("", "d")};
    map.removeUnusedEntriesFromDatabase();
    ASSERT_EQ(map.database.textures.size(), 2u);
    EXPECT_EQ(map.database.textures[0].path, "named");
    EXPECT_EQ(map.database.textures[1].hashes.prism, "a");
    // The test filled the textures without the index, so at() would throw had the removal not
    // built it for the positions that remain.
    EXPECT_EQ(map.database.hashToTextureIndex.at(0xA), 1u);
    std::ostringstream out;
    EXPECT_TRUE(map.saveDatabase(out));
    // Written with an indent of four spaces and a final newline.
    EXPECT_EQ(out.str().substr(0, 6), "{\n    ");
    EXPECT_EQ(out.str().back(), '\n');
    EXPECT_EQ(nlohmann::json::parse(out.str()), nlohmann::json(map.database));
    std::ostringstream failed;
    // The stream is already bad, so nothing can be written, and the save has to report that
    // through its result.
    failed.setstate(std::ios::badbit);
    EXPECT_FALSE(map.saveDatabase(failed));
}

} // namespace
} // namespace Prism
