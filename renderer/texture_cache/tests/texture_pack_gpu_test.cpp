// Packs built by the test, as a folder and as a zip (stored, deflate and zstd members), loaded
// through the texture cache on the GPU: stall, preload and streamed files replace their slots
// (streams after the low-mip placeholder, newest request first), each replacement read back
// equal to its image; and a file added by the developer tools that resolves to preload.
#include "gated_file_system.h"
#include "pack_test_support.h"
#include "program_harness.h"
#include "prism/texture_cache/texture_cache.h"
#include "texture_file_builders.h"
#include "texture_cache_probe.h"
#include <nlohmann/json.hpp>

namespace Prism {
namespace {

using namespace prism_packs;
using namespace prism_files;

// These values match the hexadecimal "prism" strings in the database below, so 0x51 finds the
// entry "0000000000000051". Changing one side alone leaves the slot without a replacement.
constexpr uint64_t StallHash = 0x51, PreloadHash = 0x52, StreamHash = 0x53, StreamB = 0x54, StreamC = 0x55;

// The contents differ by seed, so a readback tells which file reached a slot. pre/extra.png has no
// entry in the database and stays unused until a test adds it.
Files packFiles() {
    // Three routes to an operation meet here: the filters give stall and preload by folder, and
    // the str files match no filter and fall to the default, stream. Hash 0x53 has no path, so its
    // file is found by name through autoPath; "pre/p" has no extension and resolves to pre/p.dds.
    const std::string database = R"({"configuration":{"hashVersion":5,"autoPath":"prism","defaultOperation":"stream","defaultShift":"half"},
        "operationFilters":[{"wildcard":"pre/*","operation":"preload"},{"wildcard":"stall/*","operation":"stall"}],
        "textures":[{"path":"stall/s.png","hashes":{"prism":"0000000000000051"}},
                    {"path":"pre/p","hashes":{"prism":"0000000000000052"}},
                    {"hashes":{"prism":"0000000000000053"}},
                    {"path":"str/b","hashes":{"prism":"0000000000000054"}},
                    {"path":"str/c","hashes":{"prism":"0000000000000055"}}]})";
    // The low-mip cache covers one streamed file, 0x53. The other two, str/b.png and str/c.png,
    // have no placeholder, and the first test depends on that difference.
    return {
        {"prism.json", bytesOf(database)},
        {"stall/s.png", png(4, 4, rgbaImage(4, 4, 1))},
        {"pre/p.dds", dds(28, 8, 4, 1)},
        {"pre/extra.png", png(2, 2, rgbaImage(2, 2, 7))},
        {"str/0000000000000053.png", png(4, 4, rgbaImage(4, 4, 3))},
        {"str/b.png", png(4, 4, rgbaImage(4, 4, 4))},
        {"str/c.png", png(4, 4, rgbaImage(4, 4, 5))},
        {ReplacementLowMipCacheFilename, lowMipCache({rgbaLowMip("str/0000000000000053.png", 2, 2, 1, 9)})},
    };
}

// The parameter chooses the form of the pack: true builds a zip, false a folder. A zip pack cannot
// be edited, so the tests branch on it where they add or save.
class PackOnGpu : public prism_test::ProgramTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        copyWorker = std::make_unique<RenderWorker>(device(), "Texture Copy", rhi::RenderCommandListType::COPY);
        cache = std::make_unique<TextureCache>(worker, copyWorker.get(), 1, library);
    }
    // The gate opens first because a test that stopped early may leave a stream thread held inside
    // a load. The cache goes before the copy worker, to which it was given a plain pointer, and
    // the base class comes last.
    void TearDown() override {
        if (gate != nullptr) gate->release();
        cache.reset();
        copyWorker.reset();
        prism_test::ProgramTest::TearDown();
    }
    // The zip keeps its files below "inside/", while the returned base is "inside" without the
    // slash. The caller's folder has to outlive the loads, since streamed files are read from it
    // later.
    ReplacementDirectory buildPack(TestFolder &folder) {
        if (GetParam()) {
            writeZip(folder.path / "pack.rtz", packFiles(), "inside/");
            return {folder.path / "pack.rtz", "inside"};
        }
        writeFolder(folder.path / "pack", packFiles());
        return {folder.path / "pack", ""};
    }
    // Puts the loaded pack behind a gate; the stream threads are idle after a load.
    void gatePack() {
        const auto lock = TextureCacheProbe::lock(*cache);
        std::unique_ptr<FileSystem> &fileSystem = TextureCacheProbe::replacements(*cache).packs[0].fileSystem;
        // The wrapper takes over the pack's file system, and the pack then takes over the wrapper.
        // Both moves happen under the lock, because the pack has no file system in between.
        auto gated = std::make_unique<GatedFileSystem>(std::move(fileSystem), false);
        // The plain pointer is taken before the move, which empties gated. It stays valid until
        // the pack is dropped.
        gate = gated.get();
        fileSystem = std::move(gated);
    }
    // The hash is handed in and not computed from the bytes, so a test can pick the entry it
    // wants. The fill is the low byte of the hash: 0x53 gives bytes of 0x53, and 0xD0D0 gives
    // 0xD0.
    void upload(uint64_t hash) {
        const std::vector<uint8_t> tmem(TMEMByteCount, uint8_t(hash));
        LoadTile tile;
        tile.siz = 2;
        tile.line = 2;
        cache->queueGPUUploadTMEM(hash, 1, tmem.data(), int(tmem.size()), 8, 8, 0, tile, true);
        cache->waitForGPUUploads();
    }
    // Returns null both for a hash the cache cannot use and for a slot that shows its own texture.
    // In those cases counted is left as the caller set it.
    Texture *shown(uint64_t hash, bool *counted = nullptr) {
        uint32_t slot = 0;
        float2 scale;
        float3 sizes;
        bool replaced = false, mipmaps = false, half = false;
        if (!cache->useTexture(hash, 1, slot, scale, sizes, replaced, mipmaps, half) || !replaced) return nullptr;
        const auto lock = TextureCacheProbe::lock(*cache);
        if (counted != nullptr) *counted = TextureCacheProbe::map(*cache).replacementCounted[slot];
        return TextureCacheProbe::map(*cache).replacements[slot];
    }
    // The size comes from the texture itself, so comparing with an image of fixed dimensions also
    // catches a replacement of the wrong size.
    std::vector<uint8_t> pixels(Texture *texture) {
        return prism_test::readTexture(device(), worker, texture->texture.get(), texture->width, texture->height, 4);
    }

    std::unique_ptr<RenderWorker> copyWorker;
    std::unique_ptr<TextureCache> cache;
    GatedFileSystem *gate = nullptr;
};

TEST_P(PackOnGpu, FilesReplaceTheirSlotsByOperation) {
    TestFolder folder(GetParam() ? "_zip" : "_dir");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cache->loadReplacementDirectory(buildPack(folder)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A single folder pack can be edited, a zip cannot.
    EXPECT_EQ(TextureCacheProbe::replacements(*cache).databaseEditable, !GetParam());
    upload(StallHash);
    upload(PreloadHash);
    Texture *stall = shown(StallHash), *preload = shown(PreloadHash);
    ASSERT_NE(stall, nullptr);
    ASSERT_NE(preload, nullptr);
    // The preload, the low-mip texture and the stall load, each once, in both counters.
    uint64_t used = 0, cached = 0, maximum = 0;
    cache->getReplacementPoolStats(used, cached, maximum);
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        // The placeholder texture exists from the load on, before 0x53 is uploaded, so it is part
        // of the sum.
        const Texture *lowMip = TextureCacheProbe::replacements(*cache).lowMipCacheTextures.at("str/0000000000000053.png").texture;
        EXPECT_EQ(cached, stall->memorySize + preload->memorySize + lowMip->memorySize);
    }
    EXPECT_EQ(used, cached);
    EXPECT_EQ(pixels(stall), rgbaImage(4, 4, 1));
    EXPECT_EQ(pixels(preload), rgbaImage(8, 4, 0));

    // The gate goes in after the stall and preload files were read, so it holds and records the
    // streamed ones alone.
    gatePack();
    upload(StreamHash);
    // Waiting here fixes the order checked below: the load of 0x53 is already under way when B and
    // C are queued behind it. Without the wait, a newer request could be taken first.
    gate->waitUntilHeld();
    Texture *placeholder = shown(StreamHash);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(pixels(placeholder), rgbaImage(2, 2, 9));
    upload(StreamB);
    upload(StreamC);
    EXPECT_EQ(shown(StreamB), nullptr); // no placeholder for it: the slot shows its own texture
    gate->release();
    cache->waitForAllStreamThreads(false);
    upload(0xD0D0); // the upload thread takes the finished loads with its next batch
    // B was requested before C, yet C is read first, since the newest waiting request is served
    // first.
    EXPECT_EQ(gate->recorded(), (std::vector<std::string>{"str/0000000000000053.png", "str/c.png", "str/b.png"}));
    const struct {
        uint64_t hash;
        uint32_t seed;
    } streams[] = {{StreamHash, 3}, {StreamB, 4}, {StreamC, 5}};
    for (const auto &s : streams) {
        Texture *texture = shown(s.hash);
        ASSERT_NE(texture, nullptr) << s.hash;
        EXPECT_NE(texture, placeholder);
        EXPECT_EQ(pixels(texture), rgbaImage(4, 4, s.seed)) << s.hash;
    }

    // Unloading leaves the slots without replacements and no pack answering.
    cache->clearReplacementDirectories();
    // Clearing destroyed the pack and with it the gated file system. TearDown would otherwise call
    // release through a dangling pointer.
    gate = nullptr;
    EXPECT_EQ(shown(StallHash), nullptr);
    EXPECT_FALSE(cache->hasReplacement(StallHash));
    cache->getReplacementPoolStats(used, cached, maximum);
    EXPECT_EQ(cached, 0u);
}

TEST_P(PackOnGpu, AddedFilesResolvingToPreloadAreCountedOnceAndKeptWhileShown) {
    TestFolder folder(GetParam() ? "_zip" : "_dir");
    ASSERT_TRUE(cache->loadReplacementDirectory(buildPack(folder)));
    upload(0x60);
    if (GetParam()) {
        // Neither adding nor saving works on a zip pack, even though the named file is in it.
        EXPECT_FALSE(cache->addReplacement(0x60, "pre/extra.png", ReplacementShift::None));
        EXPECT_FALSE(cache->saveReplacementDatabase());
        return;
    }
    testing::internal::CaptureStderr();
    // This path leads back to a file that exists, but it leaves the pack on the way and is refused
    // for that.
    EXPECT_FALSE(cache->addReplacement(0x60, "../pack/pre/extra.png", ReplacementShift::None));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("The texture must be relative to the current texture pack's directory."), std::string::npos);
    EXPECT_FALSE(cache->addReplacement(0x60, "pre/missing.png", ReplacementShift::None));

    uint64_t used = 0, cached = 0, maximum = 0, usedBefore = 0, cachedBefore = 0;
    // The pool already holds the pack's preload and low-mip textures, so the checks below compare
    // differences and not totals.
    cache->getReplacementPoolStats(usedBefore, cachedBefore, maximum);
    // The backslash is turned into a slash: the resolved path becomes "pre/extra.png", and the
    // database stores it without the extension, as "pre/extra".
    ASSERT_TRUE(cache->addReplacement(0x60, "pre\\extra.png", ReplacementShift::None));
    // Uploading an unrelated hash gives the upload thread a batch with which it takes up the added
    // replacement.
    upload(0x61);
    bool counted = false;
    Texture *added = shown(0x60, &counted);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(counted);
    EXPECT_EQ(pixels(added), rgbaImage(2, 2, 7));
    cache->getReplacementPoolStats(used, cached, maximum);
    EXPECT_EQ(cached - cachedBefore, added->memorySize);
    EXPECT_EQ(used - usedBefore, added->memorySize);
    {
        const auto lock = TextureCacheProbe::lock(*cache);
        const ReplacementMap &map = TextureCacheProbe::replacements(*cache);
        EXPECT_EQ(map.packs[0].resolvedPaths.at(0x60).operation, ReplacementOperation::Preload);
        EXPECT_EQ(map.packs[0].resolvedPaths.at(0x60).relativePath, "pre/extra.png");
        EXPECT_EQ(map.database.getReplacement(uint64_t(0x60)).path, "pre/extra");
    }
    // Budget 0: nothing shown is evicted.
    cache->setReplacementPoolMaxSize(0);
    upload(0x62);
    EXPECT_EQ(shown(0x60), added);
    // The same file for another hash reuses the texture.
    upload(0x63);
    ASSERT_TRUE(cache->addReplacement(0x63, "pre/extra.png", ReplacementShift::Half));
    upload(0x64);
    EXPECT_EQ(shown(0x63), added);
    cache->getReplacementPoolStats(used, cached, maximum);
    // Two hashes now show the file, but its memory is still counted once.
    EXPECT_EQ(cached - cachedBefore, added->memorySize);
    EXPECT_TRUE(cache->saveReplacementDatabase());
    // Five entries came with the pack and two were added, for 0x60 and 0x63.
    EXPECT_EQ(nlohmann::json::parse(readText(folder.path / "pack" / "prism.json"))["textures"].size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(FolderAndZip, PackOnGpu, ::testing::Bool(), [](const auto &info) { return info.param ? "Zip" : "Folder"; });

} // namespace
} // namespace Prism
