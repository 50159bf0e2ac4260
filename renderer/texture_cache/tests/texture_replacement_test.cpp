// Replacements from a pack set up by hand (a directory file system over a test folder, the
// resolved-path maps filled directly): stall and preload loads, streamed loads newest first
// with the low-mip placeholder shown until the file arrives, and packs of older hash versions.
#include <chrono>
#include <fstream>
#include <thread>

#include "gated_file_system.h"
#include "pack_test_support.h"
#include "program_harness.h"
#include "prism/common/tmem_hasher.h"
#include "prism/texture_cache/texture_cache.h"
#include "texture_file_builders.h"
#include "texture_cache_probe.h"

namespace Prism {
namespace {

namespace fs = std::filesystem;
using namespace prism_files;

class Replacements : public prism_test::ProgramTest {
  protected:
    void SetUp() override {
        copyWorker = std::make_unique<RenderWorker>(device(), "Texture Copy", rhi::RenderCommandListType::COPY);
        folder = prism_packs::testFolderPath("prism_replacements_");
        fs::remove_all(folder);
        fs::create_directories(folder);
        uint32_t seed = 0;
        for (const char *name : {"stall.png", "pre.png", "s1.png", "a.png", "b.png", "c.png"}) {
            const auto bytes = png(4, 4, rgbaImage(4, 4, seed++));
            std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        }
        cache = std::make_unique<TextureCache>(worker, copyWorker.get(), 1, library);
        auto owned = std::make_unique<GatedFileSystem>(std::make_unique<FileSystemDirectory>(folder));
        pack = owned.get();
        const auto lock = TextureCacheProbe::lock(*cache);
        ReplacementMap &map = TextureCacheProbe::replacements(*cache);
        ReplacementPack &loaded = map.packs.emplace_back();
        loaded.directory = {folder, ""};
        loaded.fileSystem = std::move(owned);
        loaded.hashVersion = 5;
        map.directories = {loaded.directory};
        map.hashVersions = {5};
    }
    void TearDown() override {
        if (pack) pack->release();
        cache.reset();
        copyWorker.reset();
        fs::remove_all(folder);
        prism_test::ProgramTest::TearDown();
    }
    void resolve(uint64_t hash, const std::string &path, ReplacementOperation operation, ReplacementShift shift = ReplacementShift::Half) {
        const auto lock = TextureCacheProbe::lock(*cache);
        TextureCacheProbe::replacements(*cache).packs[0].resolvedPaths[hash] = {0, hash, path, operation, operation, shift, shift};
    }
    void upload(uint64_t hash, uint32_t size = 8) {
        const std::vector<uint8_t> tmem(TMEMByteCount, uint8_t(hash));
        LoadTile tile;
        tile.siz = 2;
        tile.line = uint16_t(size / 4);
        cache->queueGPUUploadTMEM(hash, 1, tmem.data(), int(tmem.size()), int(size), int(size), 0, tile, true);
        cache->waitForGPUUploads();
    }
    struct Use {
        bool found, replaced, halfShift;
        float3 sizes;
        Texture *replacement;
    };
    Use use(uint64_t hash) {
        Use u{};
        uint32_t slot = 0;
        float2 scale;
        bool mipmaps = false;
        u.found = cache->useTexture(hash, 1, slot, scale, u.sizes, u.replaced, mipmaps, u.halfShift);
        const auto lock = TextureCacheProbe::lock(*cache);
        u.replacement = u.found ? TextureCacheProbe::map(*cache).replacements[slot] : nullptr;
        return u;
    }
    // Lets the stream threads finish and the upload thread take their results.
    void drainStreams() {
        pack->release();
        cache->waitForAllStreamThreads(false);
        upload(0xD0D0 + drained++);
    }

    std::unique_ptr<RenderWorker> copyWorker;
    std::unique_ptr<TextureCache> cache;
    GatedFileSystem *pack = nullptr;
    fs::path folder;
    int drained = 0;
};

TEST_F(Replacements, StallLoadsAtOnceAndPreloadsStayUncounted) {
    resolve(0xA, "stall.png", ReplacementOperation::Stall);
    upload(0xA);
    Use u = use(0xA);
    ASSERT_TRUE(u.found && u.replaced);
    EXPECT_EQ(u.sizes, float3(4, 4, 1));
    EXPECT_TRUE(u.halfShift);
    EXPECT_EQ(prism_test::readTexture(device(), worker, u.replacement->texture.get(), 4, 4, 4), rgbaImage(4, 4, 0));
    uint64_t used = 0, cached = 0, maximum = 0;
    cache->getReplacementPoolStats(used, cached, maximum);
    EXPECT_EQ(cached, 1024u);
    EXPECT_EQ(used, 1024u);

    // A preload: queued as the pack loader queues it, then shown uncounted.
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        TextureCacheProbe::replacements(*cache).packs[0].requestedPaths.insert("pre.png");
    }
    TextureCacheProbe::requestStream(*cache, 0, "pre.png", true);
    cache->waitForAllStreamThreads(false);
    resolve(0xB, "pre.png", ReplacementOperation::Preload, ReplacementShift::None);
    upload(0xB);
    u = use(0xB);
    ASSERT_TRUE(u.replaced);
    EXPECT_FALSE(u.halfShift);
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        EXPECT_FALSE(TextureCacheProbe::map(*cache).replacementCounted[TextureCacheProbe::map(*cache).hashToSlot.at(0xB)]);
        EXPECT_FALSE(TextureCacheProbe::replacements(*cache).isCounted(u.replacement));
    }
    cache->getReplacementPoolStats(used, cached, maximum);
    EXPECT_EQ(cached, 2048u);
    EXPECT_EQ(used, 2048u);
    // With a budget of 0 the pool evicts what no slot holds: neither of these.
    cache->setReplacementPoolMaxSize(0);
    upload(0xC);
    EXPECT_TRUE(use(0xA).replaced && use(0xB).replaced);
    EXPECT_EQ(pack->recorded(), (std::vector<std::string>{"stall.png", "pre.png"}));
    // Only the streamed file counts as a stream load.
    EXPECT_EQ(TextureCacheProbe::streamLoadCount(*cache), 1u);
}

TEST_F(Replacements, StreamsShowTheLowMipPlaceholderThenTheFileNewestFirst) {
    // The pack's low-mip cache, uploaded as the pack loader does.
    const auto lowMips = lowMipCache({rgbaLowMip("s1.png", 2, 2, 1, 9)});
    std::unique_ptr<rhi::RenderBuffer> staging;
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        uint64_t total = 0;
        std::string reason;
        RenderWorkerExecution exec(worker);
        ASSERT_TRUE(TextureCache::setLowMipCache(device(), worker->commandList.get(), lowMips.data(), lowMips.size(), staging, TextureCacheProbe::replacements(*cache).lowMipCacheTextures, total, reason));
    }
    pack->close();
    resolve(0x1, "s1.png", ReplacementOperation::Stream);
    resolve(0x2, "s1.png", ReplacementOperation::Stream);
    upload(0x1);
    pack->waitUntilHeld();
    upload(0x2);
    Texture *placeholder = nullptr;
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        placeholder = TextureCacheProbe::replacements(*cache).lowMipCacheTextures.at("s1.png").texture;
    }
    for (uint64_t h : {0x1, 0x2}) {
        const Use u = use(h);
        ASSERT_TRUE(u.replaced) << h;
        EXPECT_EQ(u.replacement, placeholder) << h;
        EXPECT_EQ(u.sizes, float3(2, 2, 1)) << h;
    }
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        ReplacementMap &map = TextureCacheProbe::replacements(*cache);
        EXPECT_TRUE(map.lowMipCacheTextures.at("s1.png").transitioned);
        EXPECT_EQ(map.packs[0].pendingStreams.at("s1.png").size(), 2u);
        EXPECT_FALSE(TextureCacheProbe::map(*cache).replacementCounted[TextureCacheProbe::map(*cache).hashToSlot.at(0x1)]);
    }
    // Three more files asked for while the only stream thread is held: loaded newest first.
    resolve(0x3, "a.png", ReplacementOperation::Stream);
    resolve(0x4, "b.png", ReplacementOperation::Stream);
    resolve(0x5, "c.png", ReplacementOperation::Stream);
    for (uint64_t h : {0x3, 0x4, 0x5}) upload(h);
    EXPECT_FALSE(use(0x3).replaced);
    drainStreams();
    // One request per file, however many slots wait for it.
    EXPECT_EQ(pack->recorded(), (std::vector<std::string>{"s1.png", "c.png", "b.png", "a.png"}));
    for (uint64_t h : {0x1, 0x2, 0x3, 0x4, 0x5}) {
        const Use u = use(h);
        ASSERT_TRUE(u.replaced) << h;
        EXPECT_EQ(u.sizes, float3(4, 4, 1)) << h;
    }
    EXPECT_EQ(use(0x1).replacement, use(0x2).replacement);
    EXPECT_EQ(prism_test::readTexture(device(), worker, use(0x1).replacement->texture.get(), 4, 4, 4), rgbaImage(4, 4, 2));
    const auto lock = TextureCacheProbe::lock(*cache);
    ReplacementMap &map = TextureCacheProbe::replacements(*cache);
    EXPECT_TRUE(map.packs[0].pendingStreams.empty());
    EXPECT_EQ(map.entryMap.at(map.hashFromRelativePath(0, "s1.png")).references, 2u);
}

TEST_F(Replacements, PacksOfOlderHashVersionsMatchByTheirOwnHash) {
    std::vector<uint8_t> tmem(TMEMByteCount);
    for (uint32_t i = 0; i < tmem.size(); i++) tmem[i] = uint8_t(i * 7 + 3);
    LoadTile tile;
    tile.siz = 2;
    tile.line = 2;
    for (uint32_t version = 0; version <= 4; version++) {
        const uint64_t own = 0x100 + version;
        const uint64_t old = TMEMHasher::hash(tmem.data(), tile, 8, 8, 0, version);
        {
            const auto lock = TextureCacheProbe::lock(*cache);
            ReplacementMap &map = TextureCacheProbe::replacements(*cache);
            map.packs[0].hashVersion = version;
            map.hashVersions = {version};
            map.packs[0].resolvedPaths.clear();
        }
        resolve(old, "stall.png", ReplacementOperation::Stall);
        cache->queueGPUUploadTMEM(own, 1, tmem.data(), int(tmem.size()), 8, 8, 0, tile, true);
        // Raw TMEM is looked up with its own hash only.
        cache->queueGPUUploadTMEM(own + 0x1000, 1, tmem.data(), int(tmem.size()), 8, 8, 0, tile, false);
        cache->waitForGPUUploads();
        EXPECT_TRUE(use(own).replaced) << "version " << version;
        EXPECT_FALSE(use(own + 0x1000).replaced) << "version " << version;
        EXPECT_FALSE(cache->hasReplacement(own)) << "version " << version;
        EXPECT_TRUE(cache->hasReplacement(old)) << "version " << version;
    }
}

TEST_F(Replacements, DestroyedWithStreamRequestsQueuedJoinsEveryThread) {
    pack->close();
    resolve(0x1, "s1.png", ReplacementOperation::Stream);
    resolve(0x2, "a.png", ReplacementOperation::Stream);
    resolve(0x3, "b.png", ReplacementOperation::Stream);
    upload(0x1);
    pack->waitUntilHeld();
    upload(0x2);
    upload(0x3);
    // The held load is let go only once the destruction has dropped the queued requests: no
    // other file may be read after it.
    TextureCache *destroyed = cache.get();
    const auto loads = pack->loads;
    GatedFileSystem *gate = pack;
    std::thread releaser([destroyed, gate] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (TextureCacheProbe::streamRequestsEmpty(*destroyed)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        gate->release();
    });
    cache.reset();
    pack = nullptr;
    releaser.join();
    EXPECT_EQ(*loads, std::vector<std::string>{"s1.png"});
}

// A texture resolved again while its file streams (a reload, an evicted texture uploaded again)
// waits once; its slot takes the file when it arrives.
TEST_F(Replacements, TexturesResolvedAgainWhileTheirFileStreamsWaitOnce) {
    pack->close();
    resolve(0x1, "s1.png", ReplacementOperation::Stream);
    resolve(0x2, "s1.png", ReplacementOperation::Stream);
    upload(0x1);
    pack->waitUntilHeld();
    upload(0x2);
    const auto pendingEntries = [&] {
        const auto lock = TextureCacheProbe::lock(*cache);
        size_t entries = 0;
        for (const auto &[path, waiting] : TextureCacheProbe::replacements(*cache).packs[0].pendingStreams) entries += waiting.size();
        return entries;
    };
    int cycles = 0;
    for (int target : {1, 10, 200}) {
        for (; cycles < target; cycles++) {
            TextureCacheProbe::reloadReplacements(*cache, false, 0);
            // An upload after the reload: it returns once the reload's resolutions are taken.
            upload(0xE000 + uint64_t(cycles));
        }
        EXPECT_EQ(pendingEntries(), 2u) << cycles << " reloads";
    }
    drainStreams();
    EXPECT_EQ(pendingEntries(), 0u);
    EXPECT_EQ(pack->recorded(), std::vector<std::string>{"s1.png"});
    for (uint64_t h : {0x1, 0x2}) EXPECT_TRUE(use(h).replaced) << h;
}

// A file that cannot be loaded is reported, and a streamed one is asked for again when a texture
// next resolves to it.
TEST_F(Replacements, AFailedLoadIsReportedAndAStreamRetried) {
    resolve(0x3, "gone.png", ReplacementOperation::Stall);
    resolve(0x1, "late.png", ReplacementOperation::Stream);
    testing::internal::CaptureStderr();
    upload(0x3);
    EXPECT_FALSE(use(0x3).replaced);
    upload(0x1);
    // The stream thread has handed its answer over when it is idle; the next batch takes it.
    cache->waitForAllStreamThreads(false);
    upload(0xF000);
    const std::string errors = testing::internal::GetCapturedStderr();
    for (const char *name : {"gone.png", "late.png"}) EXPECT_NE(errors.find(std::string(name) + " could not be read"), std::string::npos) << errors;
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        EXPECT_EQ(TextureCacheProbe::replacements(*cache).packs[0].requestedPaths.count("late.png"), 0u);
        EXPECT_TRUE(TextureCacheProbe::replacements(*cache).packs[0].pendingStreams.empty());
    }
    EXPECT_FALSE(use(0x1).replaced);

    const auto bytes = png(4, 4, rgbaImage(4, 4, 7));
    std::ofstream(folder / "late.png", std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    TextureCacheProbe::reloadReplacements(*cache, false, 0);
    upload(0x2);
    cache->waitForAllStreamThreads(false);
    upload(0xF001);
    const Use u = use(0x1);
    ASSERT_TRUE(u.replaced);
    EXPECT_EQ(prism_test::readTexture(device(), worker, u.replacement->texture.get(), 4, 4, 4), rgbaImage(4, 4, 7));
    // The missing file was never opened; the one there was read once.
    EXPECT_EQ(pack->recorded(), std::vector<std::string>{"late.png"});
}

} // namespace
} // namespace Prism
