// Render targets, their managers and native targets: the sizing rules on the CPU, and the
// targets, framebuffers and native conversions on the software device with validation on.
#include <cstring>
#include <random>

#include <xxhash.h>

#include "cpu_reference.h"
#include "prism/gpu/framebuffer.h"
#include "prism/gpu/render_target_manager.h"
#include "program_harness.h"

namespace Prism {
namespace {

using RL = rhi::RenderTextureLayout;
using Type = Framebuffer::Type;

TEST(RenderTargetSizes, ScaledSizesAndMisalignment) {
    struct Case {
        // Each row scales a 320 by 240 source. 4.01 gives 1283.2, which becomes 1283; 100 would
        // give 32000 by 24000, and both axes stop at 16384; 0.001 would give less than one texel,
        // and both axes are kept at 1.
        pmath::float2 scale;
        uint32_t width, height, misalignment;
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, 320, 240, 0},         {{4.0f, 4.0f}, 1280, 960, 0},      {{4.5f, 4.0f}, 1440, 960, 0},
        {{4.01f, 4.0f}, 1283, 960, 3},       {{3.3333333f, 3.0f}, 1067, 720, 1}, {{100.0f, 100.0f}, 16384, 16384, 0},
        {{0.25f, 0.25f}, 80, 60, 0},         {{0.001f, 0.001f}, 1, 1, 0},
    };
    for (const Case &c : cases) {
        // The misalignment starts at 99, a value no row expects, so a call that leaves it
        // unwritten fails the check.
        uint32_t w = 0, h = 0, m = 99;
        RenderTarget::computeScaledSize(320, 240, c.scale, w, h, m);
        EXPECT_EQ(w, c.width) << c.scale.x << "x" << c.scale.y;
        EXPECT_EQ(h, c.height) << c.scale.x << "x" << c.scale.y;
        EXPECT_EQ(m, c.misalignment) << c.scale.x << "x" << c.scale.y;
    }
}

TEST(RenderTargetSizes, FixedScaleMakesTheWidthEven) {
    const pmath::float2 odd = RenderTarget::computeFixedResolutionScale(321, {1.0f, 1.0f});
    // A width of 321 at scale 1 is odd, so the scale is raised until the width is 322. Only x is
    // adjusted; the height keeps its scale.
    EXPECT_FLOAT_EQ(odd.x, 322.0f / 321.0f);
    EXPECT_FLOAT_EQ(odd.y, 1.0f);
    uint32_t w, h, m;
    RenderTarget::computeScaledSize(321, 240, odd, w, h, m);
    // Feeding the adjusted scale back through computeScaledSize must give exactly 322, without a
    // rounding step that loses the extra column.
    EXPECT_EQ(w, 322u);
    // 320 * 4.01 comes to 1283 texels, which is odd, so the scale becomes 1284 / 320. The next
    // check has 1280 texels, already even, and keeps its scale.
    EXPECT_FLOAT_EQ(RenderTarget::computeFixedResolutionScale(320, {4.01f, 4.0f}).x, 1284.0f / 320.0f);
    EXPECT_FLOAT_EQ(RenderTarget::computeFixedResolutionScale(320, {4.0f, 4.0f}).x, 4.0f);
}

TEST(RenderTargetSizes, DownsampledSizesAndChangeViewports) {
    uint32_t w, h;
    RenderTarget::downsampledSize(1280, 960, 3, w, h);
    // 1280 / 3 is 426.67 and the division rounds down.
    EXPECT_EQ(w, 426u);
    EXPECT_EQ(h, 320u);
    // Adding 7 before the division rounds up to blocks of eight: 433 / 8 = 54 and 327 / 8 = 40, so
    // partial blocks at the edges are counted.
    EXPECT_EQ((w + 7) / 8, 54u);
    EXPECT_EQ((h + 7) / 8, 40u);
    RenderTarget::downsampledSize(2, 960, 4, w, h);
    // 2 / 4 would be zero, which is no valid texture width, so the result is held at one. The
    // height is divided on its own and is a plain 240.
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 240u);

    struct Case {
        pmath::float2 scale;
        uint32_t rowStart;
        rhi::RenderViewport expected;
    };
    // The viewport uses the smaller of the two scales for both axes and centres the rest. For 4.5
    // by 4 the size is 320 * 4 by 240 * 4, and the spare 0.5 * 320 = 160 texels leave 80 on the
    // left. In the last row, starting at row 10 with scale 2 moves it down by 20.
    const Case cases[] = {
        {{4.5f, 4.0f}, 0, {80.0f, 0.0f, 1280.0f, 960.0f, 0.0f, 1.0f}},
        {{4.0f, 4.5f}, 0, {0.0f, 60.0f, 1280.0f, 960.0f, 0.0f, 1.0f}},
        {{2.0f, 2.0f}, 10, {0.0f, 20.0f, 640.0f, 480.0f, 0.0f, 1.0f}},
    };
    for (const Case &c : cases) {
        // The target is never resized, so it has no texture; the viewport comes from the scale and
        // the arguments alone and needs no device.
        RenderTarget target(0, Type::Color, {}, false);
        target.resolutionScale = c.scale;
        const rhi::RenderViewport v = target.changesViewport(320, 240, c.rowStart);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.width, c.expected.width);
        EXPECT_FLOAT_EQ(v.height, c.expected.height);
    }
}

TEST(RenderTargetManagers, KeysOverridesAndSettings) {
    const RenderTargetKey key(0x100000, 320, 2, Type::Color);
    // The type is hashed as a full 32-bit word, with Color as 1, so the four fields form 16 bytes
    // without gaps.
    const uint32_t fields[4] = {0x100000, 320, 2, 1};
    EXPECT_EQ(key.hash(), XXH3_64bits(fields, 16));
    EXPECT_FALSE(key.isEmpty());
    // A key is empty when its width is zero or its type is None, even if the address is set.
    EXPECT_TRUE(RenderTargetKey(0x100000, 0, 2, Type::Color).isEmpty());
    EXPECT_TRUE(RenderTargetKey(0x100000, 320, 2, Type::None).isEmpty());

    RenderTargetManager manager;
    // get creates the target on first use, without a texture, and returns the same pointer for the
    // same key afterwards.
    RenderTarget *target = manager.get(key);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->isEmpty());
    EXPECT_EQ(manager.get(key), target);
    // A different size value or type at the same address and width is a different target, so
    // colour and depth can share an address.
    EXPECT_NE(manager.get(RenderTargetKey(0x100000, 320, 3, Type::Color)), target);
    EXPECT_NE(manager.get(RenderTargetKey(0x100000, 320, 2, Type::Depth)), target);
    EXPECT_TRUE(manager.get(RenderTargetKey(0x100000, 320, 2, Type::Depth))->isDepth());
    EXPECT_NE(manager.get(RenderTargetKey(0, 0, 0, Type::None)), nullptr) << "empty keys still get a target";

    RenderTarget other(7, Type::Color, {}, false);
    // The manager returns this very object for the key, so it has to stay alive for as long as the
    // override is set.
    manager.setOverride(key, &other);
    EXPECT_EQ(manager.get(key), &other);
    // Passing true skips the override and reaches the manager's own target, which the override
    // hides but does not replace.
    EXPECT_EQ(manager.get(key, true), target);
    manager.destroyAll();
    EXPECT_EQ(manager.get(key), &other) << "overrides outlive destroyAll";
    RenderTarget *fresh = manager.get(key, true);
    EXPECT_TRUE(fresh->isEmpty());
    manager.removeOverride(key);
    EXPECT_EQ(manager.get(key), fresh);
    // Removing an override that is already gone must be harmless.
    manager.removeOverride(key);

    rhi::RenderMultisampling four;
    four.sampleCount = 4;
    manager.setMultisampling(four);
    manager.setUsesHDR(true);
    // Manager settings apply to targets created afterwards. fresh already existed and keeps one
    // sample and no HDR, while later picks up both.
    EXPECT_EQ(fresh->multisampling.sampleCount, 1u);
    EXPECT_FALSE(fresh->usesHDR);
    RenderTarget *later = manager.get(RenderTargetKey(0x200000, 320, 2, Type::Color));
    EXPECT_EQ(later->multisampling.sampleCount, 4u);
    EXPECT_TRUE(later->usesHDR);

    RenderFramebufferKey fbKey;
    fbKey.colorTargetKey = key;
    fbKey.discriminator = 3;
    // The hash covers 36 bytes: four words of the colour key, four of the depth key, which is all
    // zero when left unset, and the discriminator last.
    const uint32_t fbFields[9] = {0x100000, 320, 2, 1, 0, 0, 0, 0, 3};
    EXPECT_EQ(fbKey.hash(), XXH3_64bits(fbFields, 36));
}

class RenderTargets : public prism_test::ProgramTest {};

TEST_F(RenderTargets, GrowOnlyWithRevisionsAndTheirFramebuffers) {
    RenderTarget color(0x100000, Type::Color, {}, false);
    RenderTarget depth(0x180000, Type::Depth, {}, false);
    RenderFramebufferManager framebuffers(device());
    {
        RenderWorkerExecution exec(worker);
        // resize returns true only when it recreates the texture, and each recreation raises
        // textureRevision by one.
        EXPECT_TRUE(color.resize(worker, 320, 240));
        EXPECT_TRUE(depth.resize(worker, 320, 240));
        EXPECT_EQ(color.textureRevision, 1u);
        // 100 by 100 fits inside the existing 320 by 240, so the texture is kept and the revision
        // must not move.
        EXPECT_FALSE(color.resize(worker, 100, 100));
        EXPECT_EQ(color.textureRevision, 1u);
        color.clearColorTarget(worker);
        depth.clearDepthTarget(worker);
    }
    EXPECT_EQ(color.format, rhi::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(depth.format, rhi::RenderFormat::D32_FLOAT);
    // One sample: nothing to resolve, the flag stays; depth targets never get a resolved texture.
    EXPECT_FALSE(color.usesResolve());
    EXPECT_EQ(color.getResolvedTexture(), color.texture.get());
    EXPECT_EQ(depth.getResolvedTexture(), depth.texture.get());
    {
        RenderWorkerExecution exec(worker);
        color.resolveTarget(worker, library);
    }
    EXPECT_TRUE(color.resolvedTextureDirty);

    RenderFramebufferKey key;
    key.colorTargetKey = RenderTargetKey(0x100000, 320, 2, Type::Color);
    key.depthTargetKey = RenderTargetKey(0x180000, 320, 2, Type::Depth);
    // The storage is found by key and records the revisions of the targets it was built over. That
    // record is how a later get notices that a texture has been replaced.
    RenderFramebufferStorage *storage = framebuffers.get(key, &color, &depth);
    ASSERT_TRUE(storage->colorDepthWrite && storage->colorDepthRead);
    EXPECT_EQ(storage->colorTargetRevision, 1u);
    EXPECT_EQ(framebuffers.get(key, nullptr, nullptr), storage) << "an existing storage is returned unchanged";
    EXPECT_EQ(storage->colorTarget, &color);

    {
        RenderWorkerExecution exec(worker);
        // Each axis grows on its own: the width stays 320 because 300 is smaller, and the height
        // goes from 240 to 260. One larger axis is enough to recreate the texture.
        EXPECT_TRUE(color.resize(worker, 300, 260));
        EXPECT_TRUE(depth.resize(worker, 320, 260));
    }
    EXPECT_EQ(color.width, 320u);
    EXPECT_EQ(color.height, 260u);
    EXPECT_EQ(color.textureRevision, 2u);
    // A storage over a recreated target is set up again even when nobody dropped it.
    storage = framebuffers.get(key, &color, &depth);
    EXPECT_EQ(storage->colorTargetRevision, 2u);
    EXPECT_EQ(storage->depthTargetRevision, 2u);
    ASSERT_NE(storage->colorDepthWrite, nullptr);
    // The framebuffer's height shows that it was really rebuilt over the new textures and that not
    // only the stored revision numbers changed.
    EXPECT_EQ(storage->colorDepthWrite->getHeight(), 260u);

    RenderTarget unused(0, Type::Color, {}, false);
    // No storage uses this target, so the one entry must survive. The next call names the depth
    // target, and a match on either attachment is enough to drop the entry.
    framebuffers.destroyAllWithRenderTarget(&unused);
    EXPECT_EQ(framebuffers.storageMap.size(), 1u);
    framebuffers.destroyAllWithRenderTarget(&depth);
    EXPECT_TRUE(framebuffers.storageMap.empty());

    // Neither target: set up on every call, never holding a framebuffer.
    RenderFramebufferStorage *none = framebuffers.get(RenderFramebufferKey{}, nullptr, nullptr);
    EXPECT_EQ(none->colorDepthWrite, nullptr);
}

TEST_F(RenderTargets, DepthColourCopiesDownsamplingAndChanges) {
    constexpr uint32_t W = 16, H = 8;
    RenderTarget color(0x100000, Type::Color, {}, false);
    RenderTarget depth(0x100000, Type::Depth, {}, false);
    {
        RenderWorkerExecution exec(worker);
        color.resize(worker, W, H);
        // Both targets have the same size, so a copied texel lands on the same coordinates.
        depth.resize(worker, W, H);
        depth.clearDepthTarget(worker);
        color.clearColorTarget(worker);
        // Colour from depth on the left half; an unsupported pairing copies nothing.
        color.copyFromTarget(worker, &depth, 0, 0, W / 2, H, library);
        color.copyFromTarget(worker, &color, W / 2, 0, W / 2, H, library);
    }
    const auto copied = read(color.texture.get(), W, H, 4);
    // Depth 1.0 is the depth word 0xFFFC, stored as the bits of an RGBA16 colour.
    const auto farDepth = cpu_ref::rgba16ToFloat4(0xFFFC);
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            const uint8_t *p = &copied[(y * W + x) * 4];
            for (int c = 0; c < 4; c++) {
                // 0xFFFC splits into red 31, green 31, blue 30 and alpha 0. The right half keeps
                // the cleared colour, black with alpha 255, so the halves differ in each channel
                // and a copy into the wrong half would show.
                const uint32_t expected = x < W / 2 ? cpu_ref::floatToU8(farDepth[c]) : (c == 3 ? 255 : 0);
                EXPECT_EQ(p[c], expected) << x << "," << y << " channel " << c;
            }
        }
    }

    // A multiplier of 2 turns the 16 by 8 target into an 8 by 4 texture.
    color.downsampleMultiplier = 2;
    {
        RenderWorkerExecution exec(worker);
        color.downsampleTarget(worker, library);
    }
    ASSERT_NE(color.downsampledTexture, nullptr);
    EXPECT_EQ(color.downsampledTexture->getDesc().width, W / 2);
    EXPECT_EQ(color.downsampledTextureMultiplier, 2u);
    // Kept to show that a second pass with the same multiplier reuses the texture. After the
    // multiplier changes, only the current texture is looked at.
    rhi::RenderTexture *first = color.downsampledTexture.get();
    {
        RenderWorkerExecution exec(worker);
        color.downsampleTarget(worker, library);
    }
    EXPECT_EQ(color.downsampledTexture.get(), first);
    const auto reduced = read(color.downsampledTexture.get(), W / 2, H / 2, 4);
    EXPECT_EQ(reduced[0], 255);
    // Index 28 is the red byte of the last texel in the top row. It comes from the black right
    // half, while index 0 comes from the left half, where red is full.
    EXPECT_EQ(reduced[(W / 2 - 1) * 4], 0);
    // A new multiplier no longer matches the stored one, so the texture is recreated at a width of
    // 16 / 4 = 4.
    color.downsampleMultiplier = 4;
    {
        RenderWorkerExecution exec(worker);
        color.downsampleTarget(worker, library);
    }
    EXPECT_EQ(color.downsampledTexture->getDesc().width, W / 4);
    EXPECT_EQ(color.downsampledTextureMultiplier, 4u);
}

// 16-bit RGBA words in the console's byte order (big-endian), one per pixel.
std::vector<uint8_t> nativeImage(const std::vector<uint16_t> &words) {
    std::vector<uint8_t> bytes(words.size() * 2);
    for (size_t i = 0; i < words.size(); i++) {
        // The high byte goes first whatever the host's byte order is: 0x1234 is stored as 0x12,
        // 0x34.
        bytes[2 * i] = uint8_t(words[i] >> 8);
        bytes[2 * i + 1] = uint8_t(words[i]);
    }
    return bytes;
}

TEST(NativeTargetLayout, SizesAndFormats) {
    // Size value 2 means 16 bits per pixel, so 320 * 240 * 2 = 153600 bytes. Size value 0 means
    // four bits, so two pixels share a byte and a row of 320 takes 160.
    EXPECT_EQ(NativeTarget::getNativeSize(320, 240, 2), 153600u);
    EXPECT_EQ(NativeTarget::getNativeSize(320, 1, 0), 160u);
    // Indexed by the size value. Four-bit and eight-bit pixels both use byte elements, and the
    // value 4 is out of range and yields UNKNOWN.
    const rhi::RenderFormat formats[] = {rhi::RenderFormat::R8_UINT, rhi::RenderFormat::R8_UINT, rhi::RenderFormat::R16_UINT,
                                         rhi::RenderFormat::R32_UINT, rhi::RenderFormat::UNKNOWN};
    for (uint8_t siz = 0; siz < 5; siz++) EXPECT_EQ(NativeTarget::getBufferFormat(siz), formats[siz]) << int(siz);
}

TEST_F(RenderTargets, NativeImagesBetweenRAMAndTargets) {
    constexpr uint32_t W = 16, H = 8;
    FramebufferChangePool pool;
    // One object carries its buffer history through the whole test, so the steps below depend on
    // their order.
    NativeTarget native;
    // The fixed seed makes each run use the same image.
    std::mt19937 rng(5);
    std::vector<uint16_t> words(W * H);
    for (auto &w : words) w = uint16_t(rng());
    const std::vector<uint8_t> ram = nativeImage(words);

    // The first read has nothing to compare with: every pixel counts, every pixel is decoded.
    FramebufferChange *change = pool.use(worker, FramebufferChange::Type::Color, W, H, false);
    uint32_t count;
    {
        RenderWorkerExecution exec(worker);
        count = native.copyFromRAM(worker, *change, W, H, 0, 2, 0, ram.data(), false, library);
    }
    EXPECT_EQ(count, W * H);
    const auto decoded = read(change->pixelTexture.get(), change->width, change->height, 4);
    for (uint32_t i = 0; i < W * H; i++) {
        const auto expected = cpu_ref::rgba16ToFloat4(words[i]);
        // The change texture may be wider than the image, so the row offset uses change->width and
        // not W.
        const uint8_t *p = &decoded[((i / W) * change->width + i % W) * 4];
        for (int c = 0; c < 4; c++) ASSERT_EQ(p[c], cpu_ref::floatToU8(expected[c])) << i;
    }

    // Later reads compare with the newest image: one changed pixel, then none, then forced.
    std::vector<uint8_t> edited = ram;
    // Byte 74 is the high byte of pixel 37; flipping one bit in it changes exactly one pixel.
    edited[2 * 37] ^= 0x10;
    const struct {
        const std::vector<uint8_t> *bytes;
        bool forceFull;
        uint32_t expected;
    } reads[] = {{&edited, false, 1}, {&edited, false, 0}, {&edited, true, W * H}, {&ram, false, 1}};
    // Each read becomes the reference for the next. That is why the second read of edited counts
    // nothing, and why going back to ram counts one pixel although ram was the first image.
    for (const auto &r : reads) {
        RenderWorkerExecution exec(worker);
        EXPECT_EQ(native.copyFromRAM(worker, *change, W, H, 0, 2, 0, r.bytes->data(), r.forceFull, library), r.expected);
    }
    // The first read and the four in the loop each take a buffer of their own, even the one that
    // found no change.
    EXPECT_EQ(native.readBufferCount, 5u);

    // A frame starts: the newest image moves to the front and stays the reference.
    rhi::RenderBuffer *newest = native.readBuffers[4].nativeBuffer.get();
    native.resetBufferHistory();
    EXPECT_EQ(native.readBufferCount, 1u);
    // The same buffer pointer shows that the newest image was moved to the front, not copied.
    EXPECT_EQ(native.readBuffers[0].nativeBuffer.get(), newest);

    // GPU to RAM: rows 2..5 of a target with colours exact in five bits (no dither), read back
    // alone; RAM holding those rows and the old ones elsewhere then counts no change.
    RenderTarget target(0x100000, Type::Color, {}, false);
    std::vector<uint8_t> texels(W * H * 4);
    // Starts from the original words because ram was the last image read and is the current
    // reference; the loop then replaces only the rows that are written back.
    std::vector<uint16_t> drawn = words;
    for (uint32_t i = 0; i < W * H; i++) {
        const uint32_t r = rng() & 31, g = rng() & 31, b = rng() & 31, a = rng() & 1;
        // Repeating the top three bits widens five bits to eight: 31 becomes 248 | 7 = 255 and 16
        // becomes 128 | 4 = 132. Dropping the low three bits gives the original value back.
        texels[i * 4 + 0] = uint8_t((r << 3) | (r >> 2));
        texels[i * 4 + 1] = uint8_t((g << 3) | (g >> 2));
        texels[i * 4 + 2] = uint8_t((b << 3) | (b >> 2));
        texels[i * 4 + 3] = a ? 255 : 0;
        // The end row is exclusive, so rows 2, 3 and 4 change. The word holds red, green and blue
        // in five bits each from the top, and alpha in the lowest bit.
        if (i / W >= 2 && i / W < 5) drawn[i] = uint16_t((r << 11) | (g << 6) | (b << 1) | a);
    }
    {
        RenderWorkerExecution exec(worker);
        target.resize(worker, W, H);
    }
    upload(target.texture.get(), W, H, texels);
    {
        RenderWorkerExecution exec(worker);
        // The same half-open range of rows, 2 to 5, must be given to copyToRAM below.
        native.copyToNative(worker, &target, W, 2, 5, 2, 0, 3, 0, library);
    }
    std::vector<uint8_t> rows(3 * W * 2);
    native.copyToRAM(2, 5, W, 2, rows.data());
    const std::vector<uint8_t> expectedImage = nativeImage(drawn);
    // copyToRAM puts row 2 at the start of its output, so the comparison begins 2 * 16 * 2 = 64
    // bytes into the full image.
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), expectedImage.begin() + 2 * W * 2));
    EXPECT_EQ(native.writeBufferReadIndex, 1u);
    {
        RenderWorkerExecution exec(worker);
        // A count of zero needs both halves of the rule: copyToNative updated rows 2 to 4 of the
        // reference image, and the remaining rows still hold what was last read from RAM.
        EXPECT_EQ(native.copyFromRAM(worker, *change, W, H, 0, 2, 0, expectedImage.data(), false, library), 0u);
    }

    // A larger image than the newest buffer holds moves to a fresh buffer that keeps the old rows.
    native.resetBufferHistory();
    RenderTarget tall(0x100000, Type::Color, {}, false);
    {
        RenderWorkerExecution exec(worker);
        tall.resize(worker, W, 2 * H);
        tall.clearColorTarget(worker);
        // Writes rows 8 to 16 of a target twice as tall, beyond the end of the one buffer left
        // after the reset, which holds eight rows.
        native.copyToNative(worker, &tall, W, H, 2 * H, 2, 0, 3, 0, library);
    }
    EXPECT_EQ(native.readBufferCount, 2u);
    std::vector<uint8_t> lower(H * W * 2);
    native.copyToRAM(H, 2 * H, W, 2, lower.data());
    // Cleared to opaque black: the word 0x0001.
    for (size_t i = 0; i < lower.size(); i += 2) {
        EXPECT_EQ(lower[i], 0x00);
        EXPECT_EQ(lower[i + 1], 0x01);
    }
    // The expected image is the old eight rows followed by the eight rows just read back.
    std::vector<uint8_t> whole = expectedImage;
    whole.insert(whole.end(), lower.begin(), lower.end());
    {
        RenderWorkerExecution exec(worker);
        // The earlier change record was requested for eight rows, so the taller image asks the
        // pool for one of its own.
        FramebufferChange *tallChange = pool.use(worker, FramebufferChange::Type::Color, W, 2 * H, false);
        // Zero changes over all 16 rows shows that the old rows were carried into the larger
        // buffer along with the new ones. If they were lost, the upper half would be counted as
        // changed.
        EXPECT_EQ(native.copyFromRAM(worker, *tallChange, W, 2 * H, 0, 2, 0, whole.data(), false, library), 0u);
    }
}

} // namespace
} // namespace Prism
