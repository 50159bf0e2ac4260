// Image files built with stb, loaded into textures on the software device (validation on): the
// staging layout, and every level read back against the file's bytes; refusals print one
// warning and make no GPU object.
#include <zlib.h>

#include <cstring>

#include "forwarding_device.h"
#include "tezo_test/allocation_watch.h"
#include "program_harness.h"
#include "prism/texture_cache/texture_cache.h"
#include "texture_file_builders.h"

namespace Prism {
namespace {

using namespace prism_files;

// Counts the GPU objects a load makes.
struct CountingDevice : prism_test::ForwardingDevice {
    using ForwardingDevice::ForwardingDevice;
    // Goes up before the call is forwarded, so a creation that fails is counted too. The tests set
    // it back to 0 before each case.
    int made = 0;
    // Staging buffers are counted as well as textures, so a count of 0 means that a refusal came
    // before even the upload memory was made.
    std::unique_ptr<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc &d) override {
        made++;
        return inner->createBuffer(d);
    }
    std::unique_ptr<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc &d) override {
        made++;
        return inner->createTexture(d);
    }
};

// Both helpers record into the worker's command list inside a RenderWorkerExecution scope and use
// the results after that scope has closed. Whatever the recorded commands refer to must therefore
// be declared outside the scope.
class TextureFiles : public prism_test::ProgramTest {
  protected:
    // Loads the bytes and waits for the copies; the texture ends readable by shaders.
    std::unique_ptr<Texture> load(const std::vector<uint8_t> &bytes, std::string *warning = nullptr, rhi::RenderDevice *through = nullptr) {
        // Declared outside the execution scope because the recorded copies read from this buffer;
        // it has to live until they have finished.
        std::unique_ptr<rhi::RenderBuffer> staging;
        testing::internal::CaptureStderr();
        Texture *texture = nullptr;
        {
            RenderWorkerExecution exec(worker);
            // `through` stands in for the device that makes the objects, while the commands still
            // go to the worker's own list. That lets a counting device watch a load without a
            // second worker.
            texture = TextureCache::loadTextureFromBytes(through ? through : device(), worker->commandList.get(), bytes, staging, "pack/file");
            // Recorded after the load's copies in the same list. A refused file gives a null
            // texture and has nothing to transition.
            if (texture) worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{texture->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (warning) *warning = err;
        return std::unique_ptr<Texture>(texture);
    }

    // Level `mip` as tightly packed rows of texels or blocks.
    std::vector<uint8_t> readLevel(rhi::RenderTexture *t, uint32_t mip, uint32_t w, uint32_t h, uint32_t blockWidth, uint32_t blockBytes) {
        // Sizes round up to whole blocks: a 30 x 30 level with 4-wide blocks of 16 bytes is 8 x 8
        // blocks, 1024 bytes, and a 1 x 1 level still takes one block. With a block width of 1
        // this is plain texels.
        const size_t size = size_t((w + blockWidth - 1) / blockWidth) * ((h + blockWidth - 1) / blockWidth) * blockBytes;
        auto readback = device()->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(size));
        {
            RenderWorkerExecution exec(worker);
            // The texture goes to the copy layout and comes back to SHADER_READ below, so
            // readLevel can be called again for the next level of the same texture.
            worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{t, rhi::RenderTextureLayout::COPY_SOURCE});
            rhi::RenderTextureCopyLocation loc;
            loc.texture = t;
            loc.buffer = readback.get();
            loc.mipLevel = mip;
            worker->commandList->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, w, h, 1});
            worker->commandList->barriers(rhi::RenderBarrierStage::ALL, rhi::RenderTextureBarrier{t, rhi::RenderTextureLayout::SHADER_READ});
            // Makes the copied bytes visible to the CPU; the memcpy after the scope reads them
            // through map().
            worker->commandList->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
        }
        std::vector<uint8_t> out(size);
        std::memcpy(out.data(), readback->map(), size);
        return out;
    }
};

// A row of 3 texels is 12 bytes, padded to 256; rowWidth is that padded row in texels, 256 / 4 =
// 64. Two rows make 512 staging bytes, and memorySize reports this padded size, not the 24 bytes
// of texels.
TEST_F(TextureFiles, PngThreeByTwo) {
    const auto pixels = rgbaImage(3, 2);
    TextureFileLayout layout;
    std::string reason;
    ASSERT_TRUE(layoutRGBA32(3, 2, TextureCache::fileLimits(device()), layout, reason));
    EXPECT_EQ(layout.levels[0].paddedRow, 256u);
    EXPECT_EQ(layout.levels[0].rowWidth, 64u);
    EXPECT_EQ(layout.stagingSize, 512u);
    auto texture = load(png(3, 2, pixels));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, rhi::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(texture->mipmaps, 1u);
    EXPECT_EQ(texture->memorySize, 512u);
    EXPECT_EQ(readLevel(texture->texture.get(), 0, 3, 2, 1, 4), pixels);
}

TEST_F(TextureFiles, BlockCompressedDdsWithMipsAndRoundedSizes) {
    ASSERT_TRUE(device()->getCapabilities().textureCompressionBC);
    // `created` and `createdHeight` are the texture's size, which can exceed the file's: 30 x 30
    // in 4 x 4 blocks becomes 32 x 32. `rows` counts block rows for compressed formats, so the 2 x
    // 2 and 1 x 1 levels of the 64 x 64 image still have one row of one 8-byte block.
    struct Case {
        uint32_t dxgi, w, h, mips, created, createdHeight;
        std::vector<uint32_t> rows, rowBytes;
    } cases[] = {
        {71, 64, 64, 7, 64, 64, {16, 8, 4, 2, 1, 1, 1}, {128, 64, 32, 16, 8, 8, 8}},
        {77, 30, 30, 1, 32, 32, {8}, {128}},
        {28, 5, 3, 3, 5, 3, {3, 1, 1}, {20, 8, 4}},
    };
    for (const Case &c : cases) {
        const auto file = dds(c.dxgi, c.w, c.h, c.mips);
        TextureFileLayout layout;
        std::string reason;
        ASSERT_TRUE(layoutDDS(file.data(), file.size(), TextureCache::fileLimits(device()), layout, reason)) << reason;
        ASSERT_EQ(layout.levels.size(), c.mips);
        // Padding is checked apart from content: rowBytes is what the file holds for a row,
        // paddedRow what staging spends on it. Even the widest row here, 128 bytes, pads to 256,
        // and each level starts on a multiple of 512.
        for (uint32_t i = 0; i < c.mips; i++) {
            EXPECT_EQ(layout.levels[i].rows, c.rows[i]) << c.dxgi << " level " << i;
            EXPECT_EQ(layout.levels[i].rowBytes, c.rowBytes[i]) << c.dxgi << " level " << i;
            EXPECT_EQ(layout.levels[i].paddedRow, 256u);
            EXPECT_EQ(layout.levels[i].offset % 512, 0u);
        }
        auto texture = load(file);
        ASSERT_NE(texture, nullptr) << c.dxgi;
        EXPECT_EQ(texture->width, c.created);
        EXPECT_EQ(texture->texture->getDesc().width, c.created);
        EXPECT_EQ(texture->mipmaps, c.mips);
        const uint32_t bw = rhi::RenderFormatBlockWidth(texture->format), blockBytes = rhi::RenderFormatSize(texture->format);
        // The file's levels, read back whole.
        size_t at = 148;
        for (uint32_t i = 0; i < c.mips; i++) {
            // The expected bytes are cut out by the file's own level size, while the read below
            // uses the created size. Both must cover the same blocks: 30 and 32 texels are each 8
            // blocks wide, so both come to 1024 bytes.
            const uint32_t lw = std::max(1u, c.w >> i), lh = std::max(1u, c.h >> i);
            const size_t bytes = size_t((lw + bw - 1) / bw) * ((lh + bw - 1) / bw) * blockBytes;
            const std::vector<uint8_t> expected(file.begin() + at, file.begin() + at + bytes);
            at += bytes;
            EXPECT_EQ(readLevel(texture->texture.get(), i, std::max(1u, c.created >> i), std::max(1u, c.createdHeight >> i), bw, blockBytes), expected)
                << c.dxgi << " level " << i;
        }
    }
}

// The first entry spells its path with a backslash, yet it must collide with the later "a/b.dds",
// so separators are unified before paths are compared. The two differ in width, level count and
// seed, which shows whose data was kept.
TEST_F(TextureFiles, LowMipCacheEntriesBecomeTexturesAndTheLaterOfTwoWins) {
    auto first = rgbaLowMip("a/b.dds", 8, 4, 2, 1);
    first.path = "a\\b.dds";
    const auto later = rgbaLowMip("a/b.dds", 4, 4, 3, 7);
    const auto known = rgbaLowMip("known.png", 2, 2, 1, 3);
    const auto other = rgbaLowMip("c.png", 4, 2, 1, 5);
    const auto file = lowMipCache({first, known, later, other});
    std::unordered_map<std::string, LowMipCacheTexture> textures;
    auto *kept = new Texture();
    // A path already in the map keeps its texture, and the cache's entry for it is skipped. `kept`
    // is a bare Texture with no GPU object behind it, so the barrier loop below has to pass over
    // it.
    textures["known.png"] = {kept, true};
    // Starts above zero to show that the call adds to the total instead of setting it.
    uint64_t total = 100;
    std::unique_ptr<rhi::RenderBuffer> staging;
    std::string reason;
    {
        RenderWorkerExecution exec(worker);
        ASSERT_TRUE(TextureCache::setLowMipCache(device(), worker->commandList.get(), file.data(), file.size(), staging, textures, total, reason)) << reason;
        // New entries come back with `transitioned` false: moving them to a shader-readable layout
        // is left to the caller, here in the same list and after the copies.
        for (auto &[path, t] : textures) {
            if (t.texture != kept) worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{t.texture->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        }
    }
    // Four entries and one known path leave three keys: known.png, a/b.dds and c.png.
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures["known.png"].texture, kept);
    const Texture *b = textures["a/b.dds"].texture;
    EXPECT_EQ(b->width, 4u);
    EXPECT_EQ(b->mipmaps, 3u);
    EXPECT_FALSE(textures["a/b.dds"].transitioned);
    // Only the winners' bytes count.
    EXPECT_EQ(total, 100u + (64 + 16 + 4) + 32);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(readLevel(b->texture.get(), i, 4 >> i, 4 >> i, 1, 4), later.levels[i]) << i;
    EXPECT_EQ(readLevel(textures["c.png"].texture->texture.get(), 0, 4, 2, 1, 4), other.levels[0]);
    // The map holds raw pointers, so the test deletes the textures itself, `kept` included.
    for (auto &[path, t] : textures) delete t.texture;
    // An empty file is an empty cache.
    uint64_t unchanged = 5;
    std::unordered_map<std::string, LowMipCacheTexture> none;
    EXPECT_TRUE(TextureCache::setLowMipCache(device(), worker->commandList.get(), nullptr, 0, staging, none, unchanged, reason));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(unchanged, 5u);
}

// A PNG assembled from its chunks, with their checksums: the header, one image-data chunk holding
// `imageData` (compressed here unless `compressed` is given) and the end.
std::vector<uint8_t> pngFromChunks(uint32_t w, uint32_t h, uint8_t bitDepth, uint8_t colorType, uint8_t interlace, const std::vector<uint8_t> &imageData,
                                   const std::vector<uint8_t> *compressed = nullptr) {
    // The fixed eight-byte signature that opens a PNG; the chunks follow it directly.
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Writes the length, the type, the data and the checksum. The length counts the data alone,
    // but the checksum covers type and data, which is why `start` is taken after the length is
    // written. Both numbers are big-endian, unlike those put32 writes.
    const auto chunk = [&](const char *type, const std::vector<uint8_t> &data) {
        const uint32_t n = uint32_t(data.size());
        for (int i = 3; i >= 0; i--) out.push_back(uint8_t(n >> (8 * i)));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uint32_t crc = uint32_t(crc32(0, out.data() + start, uInt(out.size() - start)));
        for (int i = 3; i >= 0; i--) out.push_back(uint8_t(crc >> (8 * i)));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; i--) header.push_back(uint8_t(v >> (8 * i)));
    // After width and height come bit depth, colour type, compression method, filter method and
    // interlace; the two zeros are the only methods PNG defines for their fields.
    header.insert(header.end(), {bitDepth, colorType, 0, 0, interlace});
    chunk("IHDR", header);
    std::vector<uint8_t> packed;
    // A given stream goes in as it is and `imageData` is ignored, so a case can supply a broken
    // stream that compress() would not produce.
    if (compressed) {
        packed = *compressed;
    } else {
        // compressBound gives the worst case, so compress() has room. It then writes the real
        // length into `size`, and the second resize drops the unused tail, which would otherwise
        // count as image data.
        uLongf size = compressBound(uLong(imageData.size()));
        packed.resize(size);
        compress(packed.data(), &size, imageData.data(), uLong(imageData.size()));
        packed.resize(size);
    }
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

// What reaches the PNG decoder: only chunks inside the file, and image data that is one complete
// compressed stream no larger than its header's image. The decoder sizes its buffer from a chunk's
// declared length: the fuzzed file below, 77 bytes, made it allocate a gigabyte.
TEST(PngGate, ImageDataIsCompleteAndNoLargerThanItsImage) {
    const std::vector<uint8_t> fuzzed = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06,
        0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x40, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x5e, 0x63, 0x64, 0x30, 0xcd, 0x9a, 0xaf, 0x0a, 0x05, 0x8c,
        0xd1, 0x13, 0x8e, 0xfe, 0x82, 0x71, 0x00, 0x50, 0xc9, 0x06, 0x3b, 0xdd, 0x65, 0x59, 0xd0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x89};

    // 5 x 3 RGBA at 8 bits, interlaced: seven passes of filter byte + texels per row.
    struct Pass {
        // The first texel of a pass and the steps to its next column and row.
        uint32_t x0, y0, dx, dy;
    };
    // For 5 x 3 the third pass starts at row 4 and has no rows. The others give 5, 5, 5, 13, 18
    // and 21 bytes: 60 bytes of texels and 7 filter bytes, 67 in all.
    const Pass passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const auto pixels = prism_files::rgbaImage(5, 3);
    std::vector<uint8_t> interlaced;
    for (const Pass &p : passes) {
        for (uint32_t y = p.y0; y < 3; y += p.dy) {
            // A pass without columns has no rows in the stream, so not even a filter byte may be
            // written for it.
            if (p.x0 >= 5) break;
            interlaced.push_back(0);
            for (uint32_t x = p.x0; x < 5; x += p.dx) interlaced.insert(interlaced.end(), &pixels[(y * 5 + x) * 4], &pixels[(y * 5 + x) * 4 + 4]);
        }
    }
    // 9 x 2 grey at 1 bit: two bytes of texels a row.
    const std::vector<uint8_t> bits = {0, 0xA5, 0x80, 0, 0x5A, 0x00};
    // The last 21 bytes are the seventh pass's single row: a filter byte and 5 texels of 4 bytes.
    std::vector<uint8_t> oneRowLess(interlaced.begin(), interlaced.end() - 21);
    // Two rows of a filter byte and two texel bytes make exactly 6, so the extra zero is the
    // smallest possible excess.
    std::vector<uint8_t> oneByteMore = bits;
    oneByteMore.push_back(0);
    // A stream without its final block: a stored block that is not the last.
    const std::vector<uint8_t> unfinished = {0x78, 0x01, 0x00, 0x06, 0x00, 0xF9, 0xFF, 0, 0xA5, 0x80, 0, 0x5A, 0x00};

    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        bool accepted;
    } cases[] = {
        {"interlaced RGBA", pngFromChunks(5, 3, 8, 6, 1, interlaced), true},
        {"one-bit grey", pngFromChunks(9, 2, 1, 0, 0, bits), true},
        {"the fuzzed file", fuzzed, false},
        {"image data a row short (the decoder's refusal)", pngFromChunks(5, 3, 8, 6, 1, oneRowLess), false},
        {"image data a byte too long", pngFromChunks(9, 2, 1, 0, 0, oneByteMore), false},
        {"stream without its end", pngFromChunks(9, 2, 1, 0, 0, {}, &unfinished), false},
        {"unknown colour type", pngFromChunks(9, 2, 8, 5, 0, bits), false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> decoded;
        uint32_t w = 0, h = 0;
        std::string reason;
        // Reset just before the decode, so that building the files above does not count and each
        // case is measured alone.
        tezo_test::reset_largest_allocation();
        const bool accepted = decodePNG(c.file.data(), c.file.size(), TextureFileLimits{}, decoded, w, h, reason);
        EXPECT_EQ(accepted, c.accepted) << c.name << ": " << reason;
        // The images here are tiny, so a single allocation of 1 MiB or more means a size was taken
        // from the file without being checked. Refused files are held to the same limit as
        // accepted ones.
        EXPECT_LT(tezo_test::largest_allocation.load(), size_t(1) << 20) << c.name;
        if (!accepted) {
            EXPECT_FALSE(reason.empty()) << c.name;
        }
    }
    std::vector<uint8_t> decoded;
    uint32_t w = 0, h = 0;
    std::string reason;
    // The table checks acceptance alone; this decode also checks that the seven passes are put
    // back into plain row order.
    const auto file = pngFromChunks(5, 3, 8, 6, 1, interlaced);
    ASSERT_TRUE(decodePNG(file.data(), file.size(), TextureFileLimits{}, decoded, w, h, reason)) << reason;
    EXPECT_EQ(decoded, pixels);
}

TEST_F(TextureFiles, RefusedFilesWarnOnceAndMakeNoGpuObject) {
    CountingDevice counting(device());
    // One byte short in the last level, so the header and the six larger levels are still in
    // order.
    auto cut = dds(71, 64, 64, 7);
    cut.resize(cut.size() - 1);
    auto gif = std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0};
    auto badPng = png(4, 4, rgbaImage(4, 4));
    // The signature and header chunk take 33 bytes, so the cut falls inside the start of the next
    // chunk.
    badPng.resize(40);
    // put32 writes little-endian and PNG reads big-endian: 0x00000100 is stored as 00 01 00 00,
    // which the decoder reads as a width of 65536.
    auto bigPng = png(1, 1, rgbaImage(1, 1));
    // The width field of the PNG header: past any device's largest texture.
    put32(bigPng, 16, 0x00000100u);
    // Each DDS case breaks one rule. A 4 x 4 image, for example, has the levels 4, 2 and 1, so
    // asking for 4 mips is one too many.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"three bytes", {'D', 'D', 'S'}},
        {"a GIF", gif},
        {"DDS data past the end", cut},
        {"DDS zero width", dds(28, 0, 4, 1)},
        {"DDS more mips than the chain", dds(28, 4, 4, 4)},
        {"DDS beyond the largest texture", dds(28, 32768, 1, 1)},
        {"DDS volume", dds(28, 4, 4, 1, 4)},
        {"DDS cube map", dds(28, 4, 4, 1, 3, 4)},
        {"DDS typeless", dds(27, 4, 4, 1)},
        {"DDS without render format", dds(29, 4, 4, 1)},
        {"DDS 96-bit texels", dds(6, 4, 4, 1)},
        {"PNG cut short", badPng},
        {"PNG beyond the largest texture", bigPng},
    };
    for (const auto &c : cases) {
        std::string warning;
        counting.made = 0;
        auto texture = load(c.bytes, &warning, &counting);
        EXPECT_EQ(texture, nullptr) << c.name;
        EXPECT_EQ(counting.made, 0) << c.name;
        // Each warning ends in one newline, so counting newlines catches a second message as well
        // as a missing one.
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << c.name << ": " << warning;
        EXPECT_NE(warning.find("pack/file"), std::string::npos) << c.name;
    }
}

// `change` edits the entry before the file is built, so the file is well formed around a bad
// value; `damage` edits the finished bytes. Either may be null, and the loop tests for that.
struct LowMipRefusal {
    const char *name;
    std::function<void(LowMipEntry &)> change;
    std::function<void(std::vector<uint8_t> &)> damage;
};

TEST_F(TextureFiles, BadLowMipCachesAreRefusedWhole) {
    // The bad entry is 4 x 4 RGBA8 with two levels, so a row needs 16 bytes: 8 is too short, and
    // 18 is long enough but no multiple of 4. Level 0 needs 4 x 16 = 64 bytes, so 40 is too few.
    // At 1 x 1 the chain has one level, not two.
    const LowMipRefusal cases[] = {
        {"version 4 in a later entry", [](LowMipEntry &e) { e.version = 4; }, nullptr},
        {"zero size", [](LowMipEntry &e) { e.width = 0; }, nullptr},
        {"more mips than the chain", [](LowMipEntry &e) { e.width = e.height = 1; }, nullptr},
        {"row bytes short of a row", [](LowMipEntry &e) { e.rowBytes[0] = 8; }, nullptr},
        {"row bytes not whole texels", [](LowMipEntry &e) { e.rowBytes[0] = 18; }, nullptr},
        {"level shorter than its rows", [](LowMipEntry &e) { e.levels[0].resize(40); }, nullptr},
        {"96-bit texels", [](LowMipEntry &e) { e.dxgi = 6; }, nullptr},
        {"no format", [](LowMipEntry &e) { e.dxgi = 29; }, nullptr},
        {"cut short", nullptr, [](std::vector<uint8_t> &b) { if (!b.empty()) b.pop_back(); }},
        {"bad magic", nullptr, [](std::vector<uint8_t> &b) { b[0] = 'X'; }},
    };
    CountingDevice counting(device());
    for (const auto &c : cases) {
        // Built anew for each case, since `change` alters the entry in place.
        LowMipEntry good = rgbaLowMip("good.png", 4, 4, 2, 0), bad = rgbaLowMip("bad.png", 4, 4, 2, 1);
        if (c.change) c.change(bad);
        // The good entry comes first, so a loader that made textures while still parsing would
        // already have made one when it reached the bad entry. The checks below require that
        // nothing is left of it: no map entry, no bytes in the total and no GPU object.
        auto file = lowMipCache({good, bad});
        if (c.damage) c.damage(file);
        std::unordered_map<std::string, LowMipCacheTexture> textures;
        uint64_t total = 0;
        std::unique_ptr<rhi::RenderBuffer> staging;
        std::string reason;
        counting.made = 0;
        EXPECT_FALSE(TextureCache::setLowMipCache(&counting, worker->commandList.get(), file.data(), file.size(), staging, textures, total, reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_TRUE(textures.empty()) << c.name;
        EXPECT_EQ(total, 0u) << c.name;
        EXPECT_EQ(counting.made, 0) << c.name;
    }
}

} // namespace
} // namespace Prism
