// Image files built with stb, loaded into textures on the software device (validation on): the
// staging layout, and every level read back against the file's bytes; refusals print one
// warning and make no GPU object.
#include <cstring>

#include "forwarding_device.h"
#include "program_harness.h"
#include "prism/texture_cache/texture_cache.h"
#include "texture_file_builders.h"

namespace Prism {
namespace {

using namespace prism_files;

// Counts the GPU objects a load makes.
struct CountingDevice : prism_test::ForwardingDevice {
    using ForwardingDevice::ForwardingDevice;
    int made = 0;
    std::unique_ptr<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc &d) override {
        made++;
        return inner->createBuffer(d);
    }
    std::unique_ptr<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc &d) override {
        made++;
        return inner->createTexture(d);
    }
};

class TextureFiles : public prism_test::ProgramTest {
  protected:
    // Loads the bytes and waits for the copies; the texture ends readable by shaders.
    std::unique_ptr<Texture> load(const std::vector<uint8_t> &bytes, std::string *warning = nullptr, rhi::RenderDevice *through = nullptr) {
        std::unique_ptr<rhi::RenderBuffer> staging;
        testing::internal::CaptureStderr();
        Texture *texture = nullptr;
        {
            RenderWorkerExecution exec(worker);
            texture = TextureCache::loadTextureFromBytes(through ? through : device(), worker->commandList.get(), bytes, staging, "pack/file");
            if (texture) worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{texture->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (warning) *warning = err;
        return std::unique_ptr<Texture>(texture);
    }

    // Level `mip` as tightly packed rows of texels or blocks.
    std::vector<uint8_t> readLevel(rhi::RenderTexture *t, uint32_t mip, uint32_t w, uint32_t h, uint32_t blockWidth, uint32_t blockBytes) {
        const size_t size = size_t((w + blockWidth - 1) / blockWidth) * ((h + blockWidth - 1) / blockWidth) * blockBytes;
        auto readback = device()->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(size));
        {
            RenderWorkerExecution exec(worker);
            worker->commandList->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{t, rhi::RenderTextureLayout::COPY_SOURCE});
            rhi::RenderTextureCopyLocation loc;
            loc.texture = t;
            loc.buffer = readback.get();
            loc.mipLevel = mip;
            worker->commandList->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, w, h, 1});
            worker->commandList->barriers(rhi::RenderBarrierStage::ALL, rhi::RenderTextureBarrier{t, rhi::RenderTextureLayout::SHADER_READ});
            worker->commandList->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
        }
        std::vector<uint8_t> out(size);
        std::memcpy(out.data(), readback->map(), size);
        return out;
    }
};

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
            const uint32_t lw = std::max(1u, c.w >> i), lh = std::max(1u, c.h >> i);
            const size_t bytes = size_t((lw + bw - 1) / bw) * ((lh + bw - 1) / bw) * blockBytes;
            const std::vector<uint8_t> expected(file.begin() + at, file.begin() + at + bytes);
            at += bytes;
            EXPECT_EQ(readLevel(texture->texture.get(), i, std::max(1u, c.created >> i), std::max(1u, c.createdHeight >> i), bw, blockBytes), expected)
                << c.dxgi << " level " << i;
        }
    }
}

TEST_F(TextureFiles, LowMipCacheEntriesBecomeTexturesAndTheLaterOfTwoWins) {
    auto first = rgbaLowMip("a/b.dds", 8, 4, 2, 1);
    first.path = "a\\b.dds";
    const auto later = rgbaLowMip("a/b.dds", 4, 4, 3, 7);
    const auto known = rgbaLowMip("known.png", 2, 2, 1, 3);
    const auto other = rgbaLowMip("c.png", 4, 2, 1, 5);
    const auto file = lowMipCache({first, known, later, other});
    std::unordered_map<std::string, LowMipCacheTexture> textures;
    auto *kept = new Texture();
    textures["known.png"] = {kept, true};
    uint64_t total = 100;
    std::unique_ptr<rhi::RenderBuffer> staging;
    std::string reason;
    {
        RenderWorkerExecution exec(worker);
        ASSERT_TRUE(TextureCache::setLowMipCache(device(), worker->commandList.get(), file.data(), file.size(), staging, textures, total, reason)) << reason;
        for (auto &[path, t] : textures) {
            if (t.texture != kept) worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{t.texture->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        }
    }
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
    for (auto &[path, t] : textures) delete t.texture;
    // An empty file is an empty cache.
    uint64_t unchanged = 5;
    std::unordered_map<std::string, LowMipCacheTexture> none;
    EXPECT_TRUE(TextureCache::setLowMipCache(device(), worker->commandList.get(), nullptr, 0, staging, none, unchanged, reason));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(unchanged, 5u);
}

TEST_F(TextureFiles, RefusedFilesWarnOnceAndMakeNoGpuObject) {
    CountingDevice counting(device());
    auto cut = dds(71, 64, 64, 7);
    cut.resize(cut.size() - 1);
    auto gif = std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0};
    auto badPng = png(4, 4, rgbaImage(4, 4));
    badPng.resize(40);
    auto bigPng = png(1, 1, rgbaImage(1, 1));
    // The width field of the PNG header: past any device's largest texture.
    put32(bigPng, 16, 0x00000100u);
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
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << c.name << ": " << warning;
        EXPECT_NE(warning.find("pack/file"), std::string::npos) << c.name;
    }
}

struct LowMipRefusal {
    const char *name;
    std::function<void(LowMipEntry &)> change;
    std::function<void(std::vector<uint8_t> &)> damage;
};

TEST_F(TextureFiles, BadLowMipCachesAreRefusedWhole) {
    const LowMipRefusal cases[] = {
        {"version 4 in a later entry", [](LowMipEntry &e) { e.version = 4; }, nullptr},
        {"zero size", [](LowMipEntry &e) { e.width = 0; }, nullptr},
        {"more mips than the chain", [](LowMipEntry &e) { e.width = e.height = 1; }, nullptr},
        {"row bytes short of a row", [](LowMipEntry &e) { e.rowBytes[0] = 8; }, nullptr},
        {"row bytes not whole texels", [](LowMipEntry &e) { e.rowBytes[0] = 18; }, nullptr},
        {"level shorter than its rows", [](LowMipEntry &e) { e.levels[0].resize(40); }, nullptr},
        {"96-bit texels", [](LowMipEntry &e) { e.dxgi = 6; }, nullptr},
        {"no format", [](LowMipEntry &e) { e.dxgi = 29; }, nullptr},
        {"cut short", nullptr, [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }},
        {"bad magic", nullptr, [](std::vector<uint8_t> &b) { b[0] = 'X'; }},
    };
    CountingDevice counting(device());
    for (const auto &c : cases) {
        LowMipEntry good = rgbaLowMip("good.png", 4, 4, 2, 0), bad = rgbaLowMip("bad.png", 4, 4, 2, 1);
        if (c.change) c.change(bad);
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
