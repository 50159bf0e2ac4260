// Frame-buffer encoders and decoders and the texture decoder against CPU golden values.
#include "cpu_reference.h"
#include "prism/gpu/shader_records.h"
#include "program_harness.h"

#include <random>

using namespace prism_test;
using RT = rhi::RenderDescriptorRangeType;
using RL = rhi::RenderTextureLayout;
using rhi::RenderFormat;

namespace {

// Runs the shader programs on small images and compares what they wrote with the same computation
// done by cpu_ref. A test builds textures and buffers from CPU data, binds them in descriptor
// sets, fills a constant record, dispatches and reads the result back. Encoder tests go through
// encode(), which makes new resources for each call; the others bind by hand and keep their sets
// across dispatches, so one dispatch can start from what an earlier one left. Random inputs use
// fixed seeds, so a failing texel can be reproduced.
class FramebufferPrograms : public ProgramTest {
  protected:
    // Runs the colour or depth encoder over a w x h float image; returns the raw output elements.
    template <typename Element>
    std::vector<Element> encode(const Prism::ShaderRecord &record, const std::vector<float> &texels, RenderFormat texelFormat, uint32_t w, uint32_t h,
                                Prism::FbCommonCB cb, RenderFormat elementFormat, size_t elementCount, Element sentinel) {
        // Only a pointer is passed on, so texels must hold w * h values times the channels of
        // texelFormat: one float per pixel for R32_FLOAT, four for R32G32B32A32_FLOAT.
        auto input = texture(w, h, texelFormat, texels.data(), RL::SHADER_READ);
        // Elements the program leaves alone keep the sentinel, which lets a caller tell "not
        // written" from "written as zero".
        std::vector<Element> initial(elementCount, sentinel);
        auto output = buffer(initial);
        // The view's format sets how wide one element is for the program, so it has to match
        // Element: R16_UINT with uint16_t, R8_UINT with uint8_t.
        auto view = output->createBufferFormattedView(elementFormat);
        auto set0 = set({range(RT::READ_WRITE_FORMATTED_BUFFER, 1)});
        auto set1 = set({range(RT::TEXTURE, 0)});
        // The first argument is the position in the list given to set(), not the number given to
        // range(): the range numbered 1 is at position 0.
        set0->setBuffer(0, output.get(), 0, 0, view.get());
        set1->setTexture(0, input.get(), RL::SHADER_READ);
        // cb is a by-value copy, so the caller's record keeps its own resolution and can be passed
        // again.
        cb.resolution = {w, h};
        // Group counts round up so that a partly filled block of 8 x 8 pixels still runs: 4 x 2
        // pixels give (4 + 7) / 8 = 1 by (2 + 7) / 8 = 1.
        dispatch(record, {set0.get(), set1.get()}, &cb, (w + 7) / 8, (h + 7) / 8);
        return readAs<Element>(output.get(), elementCount);
    }
};

TEST_F(FramebufferPrograms, DepthWordsAndTheirByteOrder) {
    const std::vector<float> depths = {0.0f, 0.5f, 0.75f, 1.0f, 0.1f, 0.9990f, 0.25f, 0.33f};
    Prism::FbCommonCB cb;
    auto words = encode<uint16_t>(library->fbWriteDepth, depths, RenderFormat::R32_FLOAT, 4, 2, cb, RenderFormat::R16_UINT, 8, 0xAAAA);
    // Known words, stored with their bytes swapped for the console's big-endian memory.
    EXPECT_EQ(words[0], 0x0000);
    EXPECT_EQ(words[1], cpu_ref::swap16(0x2000));
    EXPECT_EQ(words[2], cpu_ref::swap16(0x3FFC));
    // 1.0 encodes as 0xFFFC, which reads 0xFCFF once its bytes are swapped.
    EXPECT_EQ(words[3], 0xFCFF);
    // The literals above are needed beside this loop: the loop alone would also pass if the
    // program and cpu_ref shared a mistake.
    for (size_t i = 0; i < depths.size(); i++) EXPECT_EQ(words[i], cpu_ref::swap16(cpu_ref::floatToDepth16(depths[i]))) << depths[i];
    // Full scale is 262143 (18 bits), so the word for 0.5 decodes to 131072 / 262143, slightly
    // more than 0.5; a round trip through 16 bits is not exact.
    EXPECT_FLOAT_EQ(cpu_ref::depth16ToFloat(0x2000), 131072.0f / 262143.0f);
    EXPECT_EQ(cpu_ref::depth16ToFloat(0xFFFC), 1.0f);
}

// Takes one set of resources through five passes: one changed word, no change, full decoding,
// refused 4-bit input, then colour. The passes depend on their order, because each rebinds only
// what it needs and the images keep the contents of the pass before.
TEST_F(FramebufferPrograms, DecodingDepthAndColourWordsWithChangeMask) {
    // Eight 16-bit words (byte-swapped in memory): depth words decode through the depth image.
    const uint32_t w = 4, h = 2;
    const uint16_t depthWords[8] = {0x0000, 0x2000, 0x3FFC, 0xFFFC, 0x1234, 0x8888, 0xE000, 0x4000};
    std::vector<uint16_t> memory(8);
    for (int i = 0; i < 8; i++) memory[i] = cpu_ref::swap16(depthWords[i]);
    std::vector<uint16_t> current = memory;
    // 0x8888 is the same with its bytes swapped; the flip makes it 0x8988 in memory, which is the
    // word 0x8889. The inputs thus differ in a single bit of pixel 5.
    current[5] ^= 0x0100; // one word differs from the copy the renderer holds
    auto newInput = buffer(memory);
    auto curInput = buffer(current);
    auto newView = newInput->createBufferFormattedView(RenderFormat::R16_UINT);
    auto curView = curInput->createBufferFormattedView(RenderFormat::R16_UINT);
    // Starts at a value that is not zero, so the count of 1 expected below is reached only if the
    // clear program really resets it.
    auto count = buffer(std::vector<uint32_t>{77});
    const uint32_t storage = rhi::RenderTextureFlag::UNORDERED_ACCESS;
    auto color = texture(w, h, RenderFormat::R8G8B8A8_UNORM, nullptr, RL::GENERAL, storage);
    // Decoded depths are not negative, so -1 marks a pixel whose depth was not written.
    const std::vector<float> depthSentinel(w * h, -1.0f);
    auto depth = texture(w, h, RenderFormat::R32_FLOAT, depthSentinel.data(), RL::GENERAL, storage);
    // 9 is neither of the two flag values: a pixel that reads 0 afterwards was written as
    // unchanged, not skipped.
    const std::vector<uint32_t> boolSentinel(w * h, 9);
    auto changed = texture(w, h, RenderFormat::R32_UINT, boolSentinel.data(), RL::GENERAL, storage);
    auto set0 = set({range(RT::FORMATTED_BUFFER, 1), range(RT::FORMATTED_BUFFER, 2), range(RT::READ_WRITE_STRUCTURED_BUFFER, 3)});
    auto set1 = set({range(RT::READ_WRITE_TEXTURE, 0), range(RT::READ_WRITE_TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2)});
    set0->setBuffer(0, newInput.get(), 0, 0, newView.get());
    set0->setBuffer(1, curInput.get(), 0, 0, curView.get());
    set0->setBuffer(2, count.get());
    set1->setTexture(0, color.get(), RL::GENERAL);
    set1->setTexture(1, depth.get(), RL::GENERAL);
    set1->setTexture(2, changed.get(), RL::GENERAL);
    auto clearSet = set({range(RT::READ_WRITE_STRUCTURED_BUFFER, 0)});
    // The clear program has a set of its own, bound to the same count buffer the decoders use.
    clearSet->setBuffer(0, count.get());
    Prism::FbCommonCB cb;
    cb.resolution = {w, h};
    // siz 2 with fmt 5 selects 16-bit depth words; the last pass changes only fmt, to 0, and the
    // same words are then read as colour.
    cb.siz = 2;
    cb.fmt = 5;

    // The clear comes before the decoder so that the count read back belongs to this one dispatch.
    dispatch(library->fbChangesClear, {clearSet.get()}, nullptr, 1);
    dispatch(library->fbReadAnyChanges, {set0.get(), set1.get()}, &cb, 1, 1);
    EXPECT_EQ(readAs<uint32_t>(count.get(), 1)[0], 1u);
    auto flags = read(changed.get(), w, h, 4);
    auto depths = read(depth.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        uint32_t flag;
        float d;
        // read() returns plain bytes, so flags and depths are copied out four at a time instead of
        // being read through a cast pointer.
        memcpy(&flag, &flags[i * 4], 4);
        memcpy(&d, &depths[i * 4], 4);
        EXPECT_EQ(flag, i == 5 ? 1u : 0u) << i;
        if (i == 5) EXPECT_FLOAT_EQ(d, cpu_ref::depth16ToFloat(depthWords[5]));
        else EXPECT_EQ(d, -1.0f) << "unchanged pixels keep their depth";
    }

    // Identical input: nothing counted, every flag 0.
    auto sameView = newInput->createBufferFormattedView(RenderFormat::R16_UINT);
    // Binds the same memory to both inputs. This stays in force for the full decoding below, so
    // what that pass writes cannot come from a difference between the inputs.
    set0->setBuffer(1, newInput.get(), 0, 0, sameView.get());
    dispatch(library->fbChangesClear, {clearSet.get()}, nullptr, 1);
    dispatch(library->fbReadAnyChanges, {set0.get(), set1.get()}, &cb, 1, 1);
    EXPECT_EQ(readAs<uint32_t>(count.get(), 1)[0], 0u);
    auto sameFlags = read(changed.get(), w, h, 4);
    for (uint8_t b : sameFlags) EXPECT_EQ(b, 0);

    // Full decoding writes every depth and flags every pixel.
    dispatch(library->fbReadAnyFull, {set0.get(), set1.get()}, &cb, 1, 1);
    depths = read(depth.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        float d;
        memcpy(&d, &depths[i * 4], 4);
        EXPECT_FLOAT_EQ(d, cpu_ref::depth16ToFloat(depthWords[i])) << i;
    }
    EXPECT_FLOAT_EQ(cpu_ref::depth16ToFloat(0xFFFC), 1.0f);

    // 4-bit words pack two pixels per byte: the decoders refuse them and write nothing.
    const std::vector<uint32_t> marks(w * h, 9);
    // A fresh image of nines is needed because the earlier passes have overwritten the one in
    // changed.
    auto marked = texture(w, h, RenderFormat::R32_UINT, marks.data(), RL::GENERAL, storage);
    set1->setTexture(2, marked.get(), RL::GENERAL);
    Prism::FbCommonCB fourBit = cb;
    fourBit.siz = 0;
    fourBit.fmt = 4;
    dispatch(library->fbChangesClear, {clearSet.get()}, nullptr, 1);
    // Brings back the input that differs in pixel 5. With equal inputs a count of 0 would prove
    // nothing; here it shows that the 4-bit format was refused.
    set0->setBuffer(1, curInput.get(), 0, 0, curView.get());
    dispatch(library->fbReadAnyChanges, {set0.get(), set1.get()}, &fourBit, 1, 1);
    dispatch(library->fbReadAnyFull, {set0.get(), set1.get()}, &fourBit, 1, 1);
    EXPECT_EQ(readAs<uint32_t>(count.get(), 1)[0], 0u);
    // The expected side is a second image of the same marks read back the same way, so both byte
    // vectors have the same layout.
    EXPECT_EQ(read(marked.get(), w, h, 4), read(texture(w, h, RenderFormat::R32_UINT, marks.data(), RL::GENERAL, storage).get(), w, h, 4));
    set1->setTexture(2, changed.get(), RL::GENERAL);

    // RGBA16 colour words decode into the colour image.
    cb.fmt = 0;
    dispatch(library->fbReadAnyFull, {set0.get(), set1.get()}, &cb, 1, 1);
    auto colors = read(color.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        // The words are the depth words read as 5-5-5-1 colour: 0xFFFC gives 31, 31, 30 and an
        // alpha bit of 0.
        const auto expected = cpu_ref::rgba16ToFloat4(depthWords[i]);
        for (int c = 0; c < 4; c++) EXPECT_EQ(colors[i * 4 + c], cpu_ref::floatToU8(expected[c])) << i << " " << c;
    }
}

// Encodes one image with four dither patterns, and with pattern 0 once more in HDR, and checks
// each word against cpu_ref. Pixels 0 to 4 are edge cases; the rest share one colour, so
// differences among their words come from the dither.
TEST_F(FramebufferPrograms, Rgba16AlphaBitAndDitherPatterns) {
    const uint32_t w = 8, h = 4;
    // Row 0: the documented alpha cases; rows 1-3: a grey whose low bits the dither changes.
    std::vector<cpu_ref::float4> colors(w * h, cpu_ref::float4(101.0f / 255.0f, 60.0f / 255.0f, 250.0f / 255.0f, 1.0f));
    colors[0] = {1, 1, 1, 1};
    colors[1] = {1, 1, 1, 0.5f};
    // The alpha bit is bit 2 of the 8-bit alpha, not a threshold: 4/255 gives 4 and sets it, while
    // 0.5 gives 127.5, rounded to 128, whose low three bits are 0.
    colors[2] = {1, 1, 1, 4.0f / 255.0f};
    colors[3] = {0, 0, 0, 0};
    // Green lies below 0 and blue above 1, so the conversion has to clamp both before packing;
    // otherwise they would spill into neighbouring fields.
    colors[4] = {0.2f, -1.0f, 2.0f, 0.3f};
    std::vector<float> texels;
    for (auto &c : colors) texels.insert(texels.end(), {c.x, c.y, c.z, c.w});
    struct Case {
        uint32_t pattern;
        bool hdr;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}};
    for (const Case &c : cases) {
        Prism::FbCommonCB cb;
        cb.siz = 2;
        cb.fmt = 0;
        cb.ditherPattern = c.pattern;
        cb.ditherRandomSeed = 1234;
        cb.usesHDR = c.hdr;
        auto words = encode<uint16_t>(library->fbWriteColor, texels, RenderFormat::R32G32B32A32_FLOAT, w, h, cb, RenderFormat::R16_UINT, w * h, 0xAAAA);
        for (uint32_t y = 0; y < h; y++) {
            for (uint32_t x = 0; x < w; x++) {
                const uint32_t index = y * w + x;
                // The random value must be built from the same seed and pixel index as in the
                // program: 1234, and y * w + x, so pixel (2, 1) uses index 10.
                const uint32_t dither = cpu_ref::ditherValue(c.pattern, x, y, cpu_ref::initRand(1234, index, 16));
                EXPECT_EQ(words[index], cpu_ref::swap16(cpu_ref::float4ToRGBA16(colors[index], dither, c.hdr))) << x << "," << y << " pattern " << c.pattern;
            }
        }
        if (c.pattern == 0) {
            // (1, 1, 1, 1) is 0xFFFF with or without HDR (no dither at (0, 0)); alpha 0.5 clears the bit, 4/255 sets it.
            EXPECT_EQ(words[0], 0xFFFF);
            EXPECT_EQ(cpu_ref::swap16(words[1]) & 1, 0);
            if (!c.hdr) {
                EXPECT_EQ(cpu_ref::swap16(words[2]) & 1, 1);
            }
        }
    }
    // Pins the CPU dither to known table entries, since the expected words above are built from
    // it. In the magic square of pattern 0, (1, 0) holds 6 and (3, 3) holds 0.
    EXPECT_EQ(cpu_ref::ditherValue(1, 1, 0, 0), 4u);
    EXPECT_EQ(cpu_ref::ditherValue(0, 1, 0, 0), 6u);
    EXPECT_EQ(cpu_ref::ditherValue(0, 3, 3, 0), 0u);
}

TEST_F(FramebufferPrograms, FourBitImagesAreRefusedNotWrittenPastTheirBytes) {
    // A 4-bit image of w x h pixels occupies w * h / 2 bytes; the bytes after it belong to
    // something else and must keep their values.
    const uint32_t w = 8, h = 4;
    std::vector<float> texels(w * h * 4, 0.5f);
    Prism::FbCommonCB cb;
    cb.siz = 0;
    cb.fmt = 4;
    // The buffer has w * h = 32 bytes although a 4-bit image fills only 16, so a write past the
    // image would show in the second half. The first half must stay 0x5C too: refusing means that
    // nothing is written.
    auto bytes = encode<uint8_t>(library->fbWriteColor, texels, RenderFormat::R32G32B32A32_FLOAT, w, h, cb, RenderFormat::R8_UINT, w * h, 0x5C);
    for (size_t i = 0; i < bytes.size(); i++) EXPECT_EQ(bytes[i], 0x5C) << i;

    // 8-bit intensity still writes one byte per pixel (red on even columns, green on odd).
    for (uint32_t i = 0; i < w * h; i++) {
        // Red and green differ for each pixel, so the byte tells which channel was taken: pixel 2
        // expects 2 from red, pixel 3 expects 200 - 3 = 197 from green. The width is even, so an
        // odd index is an odd column.
        texels[i * 4 + 0] = float(i) / 255.0f;
        texels[i * 4 + 1] = float(200 - i) / 255.0f;
    }
    cb.siz = 1;
    bytes = encode<uint8_t>(library->fbWriteColor, texels, RenderFormat::R32G32B32A32_FLOAT, w, h, cb, RenderFormat::R8_UINT, w * h, 0x5C);
    for (uint32_t i = 0; i < w * h; i++) EXPECT_EQ(bytes[i], (i & 1) ? 200 - i : i) << i;
}

TEST_F(FramebufferPrograms, ReinterpretationBetweenPixelSizesAndFormats) {
    const uint32_t w = 8, h = 2;
    std::vector<cpu_ref::float4> colors(w * h);
    std::mt19937 rng(3);
    // Colours are exact multiples of 1/255 and alpha is 0 or 1, so the 8-bit conversions below
    // start from whole numbers.
    for (auto &c : colors) c = {float(rng() % 256) / 255.0f, float(rng() % 256) / 255.0f, float(rng() % 256) / 255.0f, float(rng() % 2)};
    std::vector<float> texels;
    for (auto &c : colors) texels.insert(texels.end(), {c.x, c.y, c.z, c.w});
    auto input = texture(w, h, RenderFormat::R32G32B32A32_FLOAT, texels.data(), RL::SHADER_READ);
    std::vector<uint8_t> tlut(4096);
    for (auto &b : tlut) b = uint8_t(rng());
    auto tlutTexture = texture(4096, 1, RenderFormat::R8_UINT, tlut.data(), RL::SHADER_READ, 0, true);
    // The palette is a 4096 x 1 texture that the program reads through a one-dimensional view, so
    // the view has to be bound with the texture.
    rhi::RenderTextureViewDesc oneD;
    oneD.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
    auto tlutView = tlutTexture->createTextureView(oneD);
    auto output = texture(w, h, RenderFormat::R32G32B32A32_FLOAT, nullptr, RL::GENERAL, rhi::RenderTextureFlag::UNORDERED_ACCESS);
    auto set0 = set({range(RT::TEXTURE, 1), range(RT::TEXTURE, 2), range(RT::READ_WRITE_TEXTURE, 3)});
    set0->setTexture(0, input.get(), RL::SHADER_READ);
    set0->setTexture(1, tlutTexture.get(), RL::SHADER_READ, tlutView.get());
    set0->setTexture(2, output.get(), RL::GENERAL);

    struct Case {
        // tlutFormat is the palette format plus one, which leaves 0 free to mean "no palette":
        // 0x8001 stands for 0x8000 and 0xC001 for 0xC000.
        uint32_t srcSiz, srcFmt, dstSiz, dstFmt, tlutFormat, ditherPattern;
        float sampleScale;
    } cases[] = {
        {2, 0, 1, 2, 0x8001, 0, 0.5f}, // RGBA16 read as CI8 through an RGBA16 palette
        {2, 0, 1, 2, 0xC001, 1, 0.5f}, // ... through an IA16 palette, Bayer dither
        {1, 4, 1, 4, 0, 0, 1.0f},      // I8 read as I8
        {1, 4, 1, 3, 0, 0, 1.0f},      // I8 read as IA8
        {2, 0, 2, 3, 0, 0, 1.0f},      // RGBA16 read as IA16
        {3, 0, 3, 0, 0, 0, 1.0f},      // unchanged
    };
    for (const Case &c : cases) {
        Prism::FbReinterpretCB cb;
        cb.resolution = {w, h};
        cb.sampleScale = c.sampleScale;
        cb.srcSiz = c.srcSiz;
        cb.srcFmt = c.srcFmt;
        cb.dstSiz = c.dstSiz;
        cb.dstFmt = c.dstFmt;
        cb.tlutFormat = c.tlutFormat;
        cb.ditherPattern = c.ditherPattern;
        cb.ditherRandomSeed = 9;
        cb.ditherOffset = {1, 2};
        dispatch(library->fbReinterpret, {set0.get()}, &cb, 1, 1);
        auto bytes = read(output.get(), w, h, 16);
        const auto *px = reinterpret_cast<const float *>(bytes.data());
        for (uint32_t y = 0; y < h; y++) {
            for (uint32_t x = 0; x < w; x++) {
                // At scale 0.5 two output pixels share one source pixel: x = 4 and x = 5 both read
                // column 2. Half of the source width then fills the whole output.
                const uint32_t sx = uint32_t(std::floor(float(x) * c.sampleScale));
                const cpu_ref::float4 color = colors[y * w + sx];
                cpu_ref::float4 expected = color;
                // One-byte pixels come from red on even source columns and from green on odd ones,
                // the layout the 8-bit encoder writes.
                auto u8 = [&] { return cpu_ref::floatToU8((sx & 1) ? color.y : color.x); };
                if (c.srcFmt == 0 && c.srcSiz == 2 && c.dstSiz == 1 && c.tlutFormat > 0) {
                    const uint32_t qx = sx + 1, qy = y + 2;
                    // Dither and random index both use the position after ditherOffset {1, 2}. For
                    // x = 5, y = 1 at scale 0.5: sx = 2, qx = 3, qy = 3, random index 3 * 8 + 3 =
                    // 27.
                    const uint32_t dither = cpu_ref::ditherValue(c.ditherPattern, qx, qy, cpu_ref::initRand(9, qy * w + qx, 16));
                    const uint32_t word = cpu_ref::float4ToRGBA16(color, dither, false);
                    // The even output pixel takes the high byte and the odd one the low byte:
                    // 0xABCD gives 0xAB, then 0xCD.
                    const uint32_t index = (word >> (8 * (1 - x % 2))) & 255;
                    // Entries start in the upper half of the 4096 bytes, eight bytes apart, with
                    // the high byte first: index 3 reads bytes 2072 and 2073.
                    const uint32_t entry = (uint32_t(tlut[(2048 + 8 * index) & 4095]) << 8) | tlut[(2049 + 8 * index) & 4095];
                    // An RGBA16 entry splits 5-5-5-1; an IA16 entry has its intensity in the high
                    // byte, repeated for red, green and blue, and its alpha in the low byte.
                    expected = c.tlutFormat - 1 == 0x8000 ? cpu_ref::rgba16ToFloat4(entry)
                                                          : cpu_ref::float4(float(entry >> 8), float(entry >> 8), float(entry >> 8), float(entry & 255)) / 255.0f;
                } else if (c.srcSiz == 1 && (c.dstFmt == 2 || c.dstFmt == 4) && c.dstSiz == 1) {
                    expected = cpu_ref::float4(float(u8()) / 255.0f);
                } else if (c.srcSiz == 1 && c.dstFmt == 3 && c.dstSiz == 1) {
                    const uint32_t v = u8();
                    // The high four bits are intensity and the low four alpha: 0xA7 gives
                    // intensity 10 and alpha 7.
                    expected = {cpu_ref::u4ToFloat(v >> 4), cpu_ref::u4ToFloat(v >> 4), cpu_ref::u4ToFloat(v >> 4), cpu_ref::u4ToFloat(v & 15)};
                } else if (c.srcFmt == 0 && c.srcSiz == 2 && c.dstFmt == 3 && c.dstSiz == 2) {
                    uint32_t v[4];
                    for (int k = 0; k < 4; k++) v[k] = uint32_t(cpu_ref::roundEven(std::fmin(std::fmax(color[k] * 1023.0f, 0.0f), 1023.0f)));
                    // Ten bits each of red, green and blue and two of alpha form 32 bits; the
                    // upper half becomes intensity, the lower half alpha. Opaque white fills all
                    // 32 bits and gives 1 for both. The clamp to 1023 keeps a channel out of its
                    // neighbour's bits.
                    const uint32_t word = (v[0] << 22) | (v[1] << 12) | (v[2] << 2) | (v[3] > 0 ? 3 : 0);
                    expected = cpu_ref::float4(float(word >> 16), float(word >> 16), float(word >> 16), float(word & 0xFFFF)) / 65535.0f;
                }
                // A case that takes none of the branches above expects its source colour
                // unchanged.
                for (int k = 0; k < 4; k++) ASSERT_NEAR(px[(y * w + x) * 4 + k], expected[k], 1e-6f) << "case srcSiz " << c.srcSiz << " dstFmt " << c.dstFmt << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(FramebufferPrograms, TmemDecodingAgainstTheCpu) {
    std::vector<uint8_t> tmem(4096);
    std::mt19937 rng(11);
    for (auto &b : tmem) b = uint8_t(rng());
    auto tmemTexture = texture(4096, 1, RenderFormat::R8_UINT, tmem.data(), RL::SHADER_READ, 0, true);
    const uint32_t w = 16, h = 4;
    auto output = texture(w, h, RenderFormat::R8G8B8A8_UNORM, nullptr, RL::GENERAL, rhi::RenderTextureFlag::UNORDERED_ACCESS);
    auto set0 = set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2)});
    rhi::RenderTextureViewDesc oneD;
    oneD.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
    auto tmemView = tmemTexture->createTextureView(oneD);
    set0->setTexture(0, tmemTexture.get(), RL::SHADER_READ, tmemView.get());
    set0->setTexture(1, output.get(), RL::GENERAL);

    // The columns are fmt, siz, address, stride, tlut and palette; address and stride count bytes
    // of TMEM.
    const cpu_ref::DecodeParams cases[] = {
        {4, 1, 0, 8, 0, 0},         // 8-bit I: odd rows swap their 32-bit words
        {3, 0, 64, 8, 0, 0},        // 4-bit IA
        {2, 0, 128, 8, 0, 3},       // 4-bit CI without a palette
        {3, 1, 200, 16, 0, 0},      // 8-bit IA
        {0, 2, 512, 32, 0, 0},      // 16-bit RGBA
        {3, 2, 40, 32, 0, 0},       // 16-bit IA
        {0, 3, 256, 32, 0, 0},      // 32-bit RGBA, blue and alpha from the upper half
        {2, 1, 8, 16, 0x8000, 0},   // 8-bit CI through an RGBA16 palette
        {2, 0, 24, 8, 0xC000, 5},   // 4-bit CI through an IA16 palette
        {4, 3, 16, 32, 0, 0},       // 32-bit non-RGBA
    };
    for (const auto &p : cases) {
        Prism::TextureDecodeCB cb;
        cb.Resolution = {w, h};
        cb.fmt = p.fmt;
        cb.siz = p.siz;
        cb.address = p.address;
        cb.stride = p.stride;
        // Here the palette format goes in as it is, 0x8000 or 0xC000, without the added one that
        // the reinterpretation program takes.
        cb.tlut = p.tlut;
        cb.palette = p.palette;
        dispatch(library->textureDecode, {set0.get()}, &cb, (w + 7) / 8, (h + 7) / 8);
        auto px = read(output.get(), w, h, 4);
        for (uint32_t y = 0; y < h; y++) {
            for (uint32_t x = 0; x < w; x++) {
                const auto expected = cpu_ref::decodeTexel(tmem.data(), p, x, y);
                for (int c = 0; c < 4; c++) {
                    ASSERT_EQ(px[(y * w + x) * 4 + c], cpu_ref::floatToU8(expected[c])) << "fmt " << p.fmt << " siz " << p.siz << " tlut " << p.tlut << " at " << x << "," << y;
                }
            }
        }
    }
    // The documented cases of the CPU statement itself.
    std::vector<uint8_t> small(4096, 0);
    // Row 1 starts at byte 8, and odd rows swap the two 32-bit words of each eight bytes: texel 0
    // reads byte 12 and texel 4 reads byte 8.
    small[12] = 0xAB;
    small[8] = 0xCD;
    EXPECT_EQ(cpu_ref::floatToU8(cpu_ref::decodeTexel(small.data(), {4, 1, 0, 8, 0, 0}, 0, 1).x), 0xAB);
    EXPECT_EQ(cpu_ref::floatToU8(cpu_ref::decodeTexel(small.data(), {4, 1, 0, 8, 0, 0}, 4, 1).x), 0xCD);
    // Each four bits hold three of intensity and one of alpha: F is intensity 7 with alpha 1, E is
    // intensity 7 with alpha 0.
    small[0] = 0xFE;
    auto ia = cpu_ref::decodeTexel(small.data(), {3, 0, 0, 8, 0, 0}, 0, 0);
    EXPECT_EQ(ia, cpu_ref::float4(1, 1, 1, 1));
    ia = cpu_ref::decodeTexel(small.data(), {3, 0, 0, 8, 0, 0}, 1, 0);
    EXPECT_EQ(ia, cpu_ref::float4(1, 1, 1, 0));
    small[0] = 0x50;
    // Without a palette the index itself is the colour: palette 3 above texel value 5 makes 0x35,
    // the same in all four channels.
    EXPECT_EQ(cpu_ref::decodeTexel(small.data(), {2, 0, 0, 8, 0, 3}, 0, 0), cpu_ref::float4(float(0x35) / 255.0f));
}

} // namespace
