// The raster pixel program on this device: each scene is drawn over a known background once with
// the uber pipeline a draw falls back to and once with its description's specialised pipeline;
// both must give the same bytes and match the CPU statement of the program and the blend state.
#include "cpu_reference.h"
#include "prism/common/color_converter.h"
#include "prism/gpu/raster_shader.h"
#include "program_harness.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

using namespace prism_test;
using pmath::float2;
using pmath::float4;

namespace {

// Selectors of one combiner cycle: colour A, B, C, D and alpha A, B, C, D.
struct Cycle {
    // Each cycle computes (A - B) * C + D, for colour and alpha apart. Colour A and B have 4 bits,
    // colour C has 5, and colour D and the alpha selectors have 3.
    uint32_t a, b, c, d, aa, ab, ac, ad;
};

// Packs both cycles into the two combiner words, replacing what they held. Nothing is masked, so a
// selector wider than its field would spill into its neighbour. With {8, 8, 16, 4, 7, 7, 7, 4} in
// both cycles, ccL becomes 0x887F10.
void setCombiner(Prism::ShaderDescription &desc, const Cycle &c0, const Cycle &c1) {
    desc.ccL = (c0.a << 20) | (c0.c << 15) | (c0.aa << 12) | (c0.ac << 9) | (c1.a << 5) | c1.c;
    desc.ccH = (c0.b << 28) | (c1.b << 24) | (c1.aa << 21) | (c1.ac << 18) | (c0.d << 15) | (c0.ab << 12) | (c0.ad << 9) | (c1.d << 6) | (c1.ab << 3) | c1.ad;
}

// Blender inputs P, A, M, B of the first and second cycle.
uint32_t blender(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1 = 0, uint32_t a1 = 0, uint32_t m1 = 0, uint32_t b1 = 0) {
    // Each selector has 2 bits, and the first cycle sits above the second in each pair. The result
    // fills only bits 16 to 31 of omL, so the low mode bits can be ORed in. For example,
    // blender(3, 2, 0, 0, 0, 0, 1, 0) is 0xC8100000.
    return (p0 << 30) | (a0 << 26) | (m0 << 22) | (b0 << 18) | (p1 << 28) | (a1 << 24) | (m1 << 20) | (b1 << 16);
}

// Values of a two-bit field in omH, not independent flags: test them by masking with 0x300000 and
// comparing, as referenceFrame does.
constexpr uint32_t OneCycle = 0, TwoCycle = 0x100000, CopyMode = 0x200000;
constexpr uint32_t FilterBilinear = 0x2000;
// These bits belong to omL, unlike the cycle type and filter above, which belong to omH.
constexpr uint32_t ForceBlend = 0x4000, ZCompare = 0x10, ZUpdate = 0x20, ZSourcePrim = 0x4, CvgAdd = 0x100;
constexpr uint32_t Smooth = Prism::RenderFlag::SmoothShade, NoN = Prism::RenderFlag::NoN;
constexpr uint32_t Tex0 = Prism::RenderFlag::UsesTexture0, Tex1 = Prism::RenderFlag::UsesTexture1;

// A draw covering [x0, x1) x [y0, y1) of the target, texture coordinates equal to pixel positions.
RasterDraw quad(float x0, float y0, float x1, float y1) {
    RasterDraw d;
    d.x0 = x0, d.y0 = y0, d.x1 = x1, d.y1 = y1;
    // Nearer than the 0.5 that frame() puts in the depth buffer, so a scene that leaves the depth
    // alone passes a depth test.
    d.z.origin = 0.25f;
    d.texcoord.dx = {1.0f, 0.0f};
    d.texcoord.dy = {0.0f, 1.0f};
    // Each channel has its own slope along x and along y, so swapped channels or axes change the
    // picture.
    d.color.origin = {0.9f, 0.2f, 0.1f, 0.8f};
    d.color.dx = {-0.04f, 0.03f, 0.01f, -0.02f};
    d.color.dy = {0.01f, 0.02f, 0.04f, -0.01f};
    // NoN turns depth clipping off by default; a scene that wants clipping has to clear it.
    d.desc.flags = NoN | Smooth;
    d.params.primColor = {0.3f, 0.6f, 0.9f, 0.5f};
    d.params.envColor = {0.7f, 0.1f, 0.4f, 0.25f};
    return d;
}

// Takes w * h * 4 values from rng, so adding or resizing a texture changes the random data of
// whatever is made after it from the same generator.
RasterTexture randomTexture(std::mt19937 &rng, uint32_t w, uint32_t h) {
    RasterTexture t;
    t.width = w, t.height = h;
    t.rgba.resize(size_t(w) * h * 4);
    for (auto &b : t.rgba) b = uint8_t(rng() & 0xFF);
    return t;
}

// Tile `index` reading texture slot `slot` (of `width` x `height` texels) at 1:1.
void addTile(RasterFrame &f, uint32_t slot, uint32_t width, uint32_t height, uint32_t masks = 0, uint32_t maskt = 0, float shift = 1.0f) {
    // A mask is a size in texels, and 0 means no mask.
    Prism::RDPTile rdp;
    rdp.masks = masks, rdp.maskt = maskt;
    rdp.shifts = rdp.shiftt = shift;
    // The tile's lower right corner is in quarter texels: a width of 16 gives 15 * 4 = 60.
    rdp.lrs = float(width - 1) * 4.0f, rdp.lrt = float(height - 1) * 4.0f;
    Prism::GPUTile gpu;
    gpu.tcScale = {1.0f, 1.0f};
    gpu.ulScale = {1.0f, 1.0f};
    gpu.texelMask = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // The slot indexes the frame's textures and its tmem blocks alike, so a raw TMEM block must
    // have the same index as its decoded texture.
    gpu.textureIndex = slot;
    gpu.textureDimensions = {float(width), float(height), 1.0f};
    // The two lists run in parallel. referenceFrame sizes its tiles by rdpTiles and reads gpuTiles
    // at the same index, so both must grow together.
    f.rdpTiles.push_back(rdp);
    f.gpuTiles.push_back(gpu);
}

struct Scene {
    std::string name;
    RasterFrame frame;
    // check() adds half a step to this, so 0 asks for the exact byte wherever the reference was
    // rounded.
    float tolerance = 1.0f; // in 1/255 steps
};

// The uber shader and the optimizer are made once and shared by the tests of the suite, while the
// sheet gathers images for one test at a time. check() is public because randomDescriptions, a
// free function, calls it.
class RasterPixels : public RasterProgramTest {
  public:
    // The base set-up comes first, as the device and the shader library used here come from it.
    // Waiting for pipeline creation matters because check() asks the uber shader for pipelines
    // straight away.
    static void SetUpTestSuite() {
        ProgramTest::SetUpTestSuite();
        uber = new Prism::RasterShaderUber(vd->device.get(), rhi::RenderShaderFormat::SPIRV, {}, *library, 3);
        ASSERT_TRUE(uber->waitForPipelineCreation());
        optimizer = new Prism::OptimizerCacheSPIRV();
        ASSERT_TRUE(optimizer->initialize());
    }
    // Both objects go before the base class tears down the device they were made with. Deleting a
    // null pointer does nothing, so this also holds when set-up stopped before making the
    // optimizer.
    static void TearDownTestSuite() {
        delete uber;
        delete optimizer;
        uber = nullptr;
        optimizer = nullptr;
        ProgramTest::TearDownTestSuite();
    }
    // Each test's scenes go to a contact sheet of their own.
    void TearDown() override {
        // The sheet is static and outlives the test object, so it must be cleared after writing or
        // the next test's sheet would start with these images.
        writeContactSheet(::testing::UnitTest::GetInstance()->current_test_info()->name());
        sheet.clear();
        ProgramTest::TearDown();
    }

    // The CPU statement of a whole frame: RGBA floats as stored (rounded to 8 bits).
    static std::vector<float4> referenceFrame(const RasterFrame &f) {
        // The background is kept unrounded until a draw writes the pixel. An alpha of 0.5 is then
        // 127.5 steps, which the extra half step in check() allows for.
        std::vector<float4> color(size_t(f.width) * f.height, f.background);
        std::vector<float> depth(color.size(), f.backgroundDepth);
        // Tiles are resolved once for the frame, with texels turned from bytes into 0 to 1 floats.
        // A slot beyond the texture list leaves the tile without texels.
        std::vector<cpu_ref::RasterTile> tiles(f.rdpTiles.size());
        for (size_t i = 0; i < tiles.size(); i++) {
            tiles[i].rdp = f.rdpTiles[i];
            tiles[i].gpu = f.gpuTiles[i];
            const uint32_t slot = f.gpuTiles[i].textureIndex;
            if (slot < f.textures.size()) {
                const RasterTexture &t = f.textures[slot];
                tiles[i].width = t.width, tiles[i].height = t.height;
                for (size_t k = 0; k < t.rgba.size(); k += 4) {
                    tiles[i].texels.push_back(float4(t.rgba[k], t.rgba[k + 1], t.rgba[k + 2], t.rgba[k + 3]) / 255.0f);
                }
            }
            // This pointer borrows from the frame, which must stay unchanged while the tiles are
            // in use.
            if (slot < f.tmem.size()) tiles[i].tmem = f.tmem[slot].data();
        }
        // Draws run in submission order, since each one tests and blends against the colour and
        // depth left by those before it.
        for (uint32_t di = 0; di < f.draws.size(); di++) {
            const RasterDraw &d = f.draws[di];
            Prism::PipelineCreation state;
            // The depth and blend flags come from the renderer's own state function; the loop
            // below states what those flags do to each pixel.
            Prism::RasterShader::fillPipelineState(d.desc, state);
            // Copy mode ignores culling and primitive depth, so the tests for both are skipped.
            const bool copy = (d.desc.omH & 0x300000) == CopyMode;
            if (!copy && (d.desc.flags & Prism::RenderFlag::Culling)) continue; // both triangles face the front
            for (uint32_t y = 0; y < f.height; y++) {
                for (uint32_t x = 0; x < f.width; x++) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    // Edges in these scenes are whole numbers and pixel centres end in .5, so no
                    // centre lies on an edge. With quads meeting at x = 8, column 7 (7.5) belongs
                    // to the left one and column 8 (8.5) to the right.
                    if (px < d.x0 || px > d.x1 || py < d.y0 || py > d.y1) continue;
                    const size_t i = size_t(y) * f.width + x;
                    float z = d.z.at(px, py);
                    // Primitive depth replaces the interpolated value before clipping and
                    // comparing, so both see the replacement.
                    if ((d.desc.omL & ZSourcePrim) && !copy) z = d.params.primDepth.x;
                    // Clipping must look at z before the clamp below. A z of 1.5 drops the pixel
                    // when NoN is clear, and becomes 1.0 when it is set.
                    if (!(d.desc.flags & NoN) && (z < 0.0f || z > 1.0f)) continue;
                    z = std::clamp(z, 0.0f, 1.0f);
                    // The comparison is strict: a depth equal to the stored one fails.
                    if (state.zCmp && !(z < depth[i])) continue;
                    cpu_ref::RasterPixel in;
                    in.desc = d.desc;
                    in.params = d.params;
                    if (d.tileCount > 0) {
                        in.tiles[0] = &tiles[d.tileIndex];
                        // With a single tile the second entry falls back to the first, as min(1,
                        // 0) is 0; with two or more it is the next tile.
                        in.tiles[1] = &tiles[d.tileIndex + std::min<uint32_t>(1, d.tileCount - 1)];
                    }
                    in.texcoord = d.texcoord.at(px, py);
                    if (d.tileCount > 0) {
                        const float2 scale(f.rdpTiles[d.tileIndex].shifts, f.rdpTiles[d.tileIndex].shiftt);
                        // The level of detail is the longer of the texel steps along screen x and
                        // y after the tile's shift. A 1:1 draw with a shift of 2 gives 2.
                        in.lod = std::max(pmath::length(d.texcoord.dx * scale), pmath::length(d.texcoord.dy * scale));
                    }
                    in.smooth = d.color.at(px, py);
                    // The flat colour is taken at the quad's top left corner, the provoking
                    // vertex.
                    in.flat = d.color.at(d.x0, d.y0);
                    in.x = x, in.y = y;
                    in.frameCount = f.frameCount;
                    // The draw's index in the frame has to match the one given to the device, or
                    // results that depend on it part ways.
                    in.renderIndex = di;
                    in.highlightColor = d.highlightColor;
                    const cpu_ref::RasterResult r = cpu_ref::rasterPixel(in);
                    // A discarded pixel leaves before both writes, so it changes neither colour
                    // nor depth.
                    if (r.discarded) continue;
                    float4 out = cpu_ref::blendOver(r, color[i], state.alphaBlend, state.cvgAdd);
                    // Rounding after each draw, not once at the end, makes the next draw blend
                    // over what an 8-bit target would hold. Halves go to even: 0.5 * 255 = 127.5
                    // is stored as 128.
                    for (int c = 0; c < 4; c++) out[c] = cpu_ref::roundEven(std::clamp(out[c], 0.0f, 1.0f) * 255.0f) / 255.0f;
                    color[i] = out;
                    // The depth write does not depend on the compare flag, so a draw may update
                    // depth without testing it.
                    if (state.zUpd) depth[i] = z;
                }
            }
        }
        return color;
    }

    // Draws the scene both ways, checks them against each other and the reference, and returns
    // the uber bytes.
    std::vector<uint8_t> check(const Scene &s) {
        // Keyed by the description's hash, so draws that share a description share one pipeline.
        // The map owns the shaders and must live until the second drawRaster has returned.
        std::map<uint64_t, std::unique_ptr<Prism::RasterShader>> specialised;
        for (const RasterDraw &d : s.frame.draws) {
            auto &shader = specialised[d.desc.hash()];
            if (!shader) {
                shader = std::make_unique<Prism::RasterShader>(device(), d.desc, uber->pipelineLayout.get(), rhi::RenderShaderFormat::SPIRV,
                                                               rhi::RenderMultisampling{}, *optimizer);
                EXPECT_NE(shader->pipeline, nullptr) << s.name;
            }
        }
        const auto &draws = s.frame.draws;
        // Both passes use the uber shader's pipeline layout and the same frame, so the pipeline
        // chosen for each draw is the only difference.
        auto uberBytes = drawRaster(s.frame, uber->pipelineLayout.get(), [&](uint32_t i) { return uber->getPipeline(draws[i].desc); });
        auto specBytes = drawRaster(s.frame, uber->pipelineLayout.get(), [&](uint32_t i) { return specialised[draws[i].desc.hash()]->pipeline.get(); });
        const auto reference = referenceFrame(s.frame);
        size_t differing = 0, firstDiff = 0, mismatched = 0;
        std::string firstMismatch;
        for (size_t b = 0; b < uberBytes.size(); b++) {
            // The counter rises only when the bytes differ, thanks to the short circuit, and its
            // old value of 0 marks the first difference. The mismatch test below works the same
            // way.
            if (uberBytes[b] != specBytes[b] && differing++ == 0) firstDiff = b;
            const float expected = reference[b / 4][int(b % 4)];
            // With a tolerance of 1, a byte may be up to 1.5 steps from the reference.
            if (std::fabs(uberBytes[b] / 255.0f - expected) > (s.tolerance + 0.5f) / 255.0f && mismatched++ == 0) {
                const size_t p = b / 4;
                firstMismatch = "pixel (" + std::to_string(p % s.frame.width) + ", " + std::to_string(p / s.frame.width) + ") channel " + std::to_string(b % 4) +
                                ": " + std::to_string(uberBytes[b]) + " against " + std::to_string(expected * 255.0f) + "; pixel " +
                                std::to_string(uberBytes[p * 4]) + " " + std::to_string(uberBytes[p * 4 + 1]) + " " + std::to_string(uberBytes[p * 4 + 2]) + " " +
                                std::to_string(uberBytes[p * 4 + 3]) + " against " + std::to_string(reference[p].x * 255.0f) + " " +
                                std::to_string(reference[p].y * 255.0f) + " " + std::to_string(reference[p].z * 255.0f) + " " + std::to_string(reference[p].w * 255.0f) +
                                ", background " + std::to_string(s.frame.background.x * 255.0f) + " " + std::to_string(s.frame.background.w * 255.0f);
            }
        }
        EXPECT_EQ(differing, 0u) << s.name << ": uber and specialised differ first at byte " << firstDiff << " (" << int(uberBytes[firstDiff]) << " against "
                                 << int(specBytes[firstDiff]) << ")";
        EXPECT_EQ(mismatched, 0u) << s.name << ": against the reference, first at " << firstMismatch;
        // The EXPECTs above do not return, so the image of a failing scene reaches the contact
        // sheet too.
        sheet.push_back({s.frame.width, s.frame.height, uberBytes});
        return uberBytes;
    }

    struct SheetImage {
        uint32_t width, height;
        std::vector<uint8_t> rgba;
    };
    // Lays the images out eight to a row and writes them as a binary PPM. A test that drew nothing
    // writes no sheet.
    static void writeContactSheet(const std::string &name) {
        if (sheet.empty()) return;
        // A cell is 64 pixels of image with a margin of 2 on each side. The row count rounds up: 9
        // images give (9 + 7) / 8 = 2 rows.
        const uint32_t cell = 68, columns = 8, rows = uint32_t((sheet.size() + columns - 1) / columns);
        std::vector<uint8_t> rgb(size_t(cell) * columns * cell * rows * 3, 40);
        for (size_t n = 0; n < sheet.size(); n++) {
            const SheetImage &img = sheet[n];
            // Whole-number enlargement keeps pixels square: a 16 x 16 scene is scaled by 4, a 64 x
            // 64 one by 1. A larger image keeps scale 1 and is cut at 64 by the loops below.
            const uint32_t scale = std::max<uint32_t>(1, 64 / std::max(img.width, img.height));
            const uint32_t ox = uint32_t(n % columns) * cell + 2, oy = uint32_t(n / columns) * cell + 2;
            for (uint32_t y = 0; y < std::min(64u, img.height * scale); y++) {
                for (uint32_t x = 0; x < std::min(64u, img.width * scale); x++) {
                    const uint8_t *src = &img.rgba[(size_t(y / scale) * img.width + x / scale) * 4];
                    // One row of the sheet is cell * columns = 544 pixels of three bytes. Alpha is
                    // dropped, as PPM has no place for it.
                    uint8_t *dst = &rgb[((size_t(oy + y) * cell * columns) + ox + x) * 3];
                    dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
                }
            }
        }
        std::filesystem::create_directories(PRISM_TEST_OUTPUT_DIR);
        const std::string path = std::string(PRISM_TEST_OUTPUT_DIR) + "/raster_" + name + ".ppm";
        // A sheet that cannot be opened is skipped without failing the test. Binary mode keeps
        // newline translation out of the pixel data.
        if (FILE *file = fopen(path.c_str(), "wb")) {
            fprintf(file, "P6\n%u %u\n255\n", cell * columns, cell * rows);
            fwrite(rgb.data(), 1, rgb.size(), file);
            fclose(file);
        }
    }

    static inline Prism::RasterShaderUber *uber = nullptr;
    static inline Prism::OptimizerCacheSPIRV *optimizer = nullptr;
    static inline std::vector<SheetImage> sheet;
};

// The background has a different value in each colour channel and a mid-range alpha, so blending
// with the target shows. Depth starts at 0.5, halfway through the ramp used by depthScenes.
RasterFrame frame(uint32_t w = 16, uint32_t h = 16) {
    RasterFrame f;
    f.width = w, f.height = h;
    f.background = {0.2f, 0.4f, 0.6f, 0.5f};
    f.backgroundDepth = 0.5f;
    f.frameCount = 7;
    return f;
}

// Combiner cycles of common shapes.
constexpr Cycle Zero{8, 8, 16, 7, 7, 7, 7, 7};
// 8 in A and B, 16 in colour C and 7 in the alpha selectors each give 0, so the cycle reduces to
// D. Shade, Prim and Texel0 differ only in that selector.
constexpr Cycle Shade{8, 8, 16, 4, 7, 7, 7, 4};
constexpr Cycle Prim{8, 8, 16, 3, 7, 7, 7, 3};
constexpr Cycle Texel0{8, 8, 16, 1, 7, 7, 7, 1};

std::vector<Scene> combinerScenes(std::mt19937 &rng) {
    std::vector<Scene> scenes;
    // The frame is taken by value, so a caller can pass f, alter it and add it again as another
    // scene without touching the first.
    auto add = [&](const std::string &name, RasterFrame f, float tolerance = 1.0f) { scenes.push_back({name, std::move(f), tolerance}); };
    {
        // One cycle reads the cycle-1 selectors: primitive in cycle 0, shade in cycle 1 draws shade.
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Prim, Shade);
        d.desc.omH = OneCycle;
        f.draws.push_back(d);
        add("one-cycle uses the second selectors", f);
        // The same with flat shading: the provoking colour with the interpolated alpha.
        f.draws[0].desc.flags &= ~Smooth;
        add("flat shade", f);
    }
    {
        auto f = frame();
        f.textures.push_back(randomTexture(rng, 16, 16));
        addTile(f, 0, 16, 16);
        auto d = quad(0, 0, 16, 16);
        // A selects 1 and C the alpha of texel 0, so (1 - 0) * alpha + 0 fills the three colour
        // channels with it. Output alpha is the constant 1.
        setCombiner(d.desc, Zero, {6, 8, 8, 7, 7, 7, 7, 6});
        d.desc.flags |= Tex0;
        d.tileCount = 1;
        f.draws.push_back(d);
        add("texel 0 alpha as colour", f);
    }
    for (bool cPicksCombined : {false, true}) {
        // Cycle 0: (prim - env) * key scale gives 1.6 in red and -0.6 in green.
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        d.params.primColor = {0.9f, 0.1f, 0.5f, 1.0f};
        d.params.envColor = {0.1f, 0.7f, 0.5f, 0.25f};
        d.params.keyScale = {2.0f, 1.0f, 1.0f};
        const Cycle first{3, 5, 6, 7, 7, 7, 7, 6};
        // The second cycle takes the out-of-range result through A, or through C when
        // cPicksCombined is set, and adds 1 through D. The first cycle has to leave 0 to 1 for the
        // wrap to matter.
        const Cycle second = cPicksCombined ? Cycle{5, 8, 0, 6, 7, 7, 7, 6} : Cycle{0, 8, 12, 6, 7, 7, 7, 6};
        setCombiner(d.desc, first, second);
        d.desc.omH = TwoCycle;
        f.draws.push_back(d);
        add(cPicksCombined ? "second-cycle wrap, C combined" : "second-cycle wrap", f);
    }
    {
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        // Colour is (1 - 0) * 0 + environment and alpha is (1 - 0) * 0 + 0. If either C selector
        // gave anything but 0, the A of 1 would show up in the output.
        setCombiner(d.desc, Zero, {6, 8, 20, 5, 6, 7, 7, 7});
        f.draws.push_back(d);
        add("colour C 16-31 and alpha 7 give 0", f);
    }
    {
        auto f = frame();
        f.textures.push_back(randomTexture(rng, 16, 16));
        addTile(f, 0, 16, 16);
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Prim, Shade);
        d.desc.omH = CopyMode;
        // The combiner, the blender, FORCE_BL and the depth bits are all set to values that would
        // change the picture if copy mode obeyed them.
        d.desc.omL = ZCompare | ZUpdate | blender(1, 0, 1, 0) | ForceBlend;
        d.z.origin = 0.9f; // would fail the depth test
        d.tileCount = 1;
        f.draws.push_back(d);
        add("copy mode outputs texel 0", f);
    }
    {
        auto f = frame();
        f.textures.push_back(randomTexture(rng, 16, 16));
        f.textures.push_back(randomTexture(rng, 16, 16));
        addTile(f, 0, 16, 16);
        addTile(f, 1, 16, 16);
        auto d = quad(0, 0, 16, 16);
        // Both cycles use the same selector, and the second cycle reads the other texel through
        // it. The two textures are different random data, so the output shows which tile was read.
        setCombiner(d.desc, Texel0, Texel0);
        d.desc.omH = TwoCycle;
        d.desc.flags |= Tex0 | Tex1;
        d.tileCount = 2;
        f.draws.push_back(d);
        add("two-cycle exchanges the texels", f);
    }
    return scenes;
}

std::vector<Scene> alphaAndBlendScenes() {
    std::vector<Scene> scenes;
    {
        auto f = frame();
        // The left half's alpha is just below the threshold of 0.5 and the right half's equals it,
        // which fixes the comparison at its edge.
        for (int half = 0; half < 2; half++) {
            auto d = quad(half * 8.0f, 0, half * 8.0f + 8, 16);
            setCombiner(d.desc, Zero, Prim);
            d.params.primColor.w = half == 0 ? 0.49f : 0.5f;
            d.params.blendColor.w = 0.5f;
            d.desc.omL = 1;
            f.draws.push_back(d);
        }
        scenes.push_back({"alpha compare against blend alpha", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        // The first cycle gives alpha 0 and the second alpha 1, on either side of the threshold of
        // 0.25, so the picture shows which of them is compared.
        setCombiner(d.desc, {8, 8, 16, 3, 7, 7, 7, 7}, {8, 8, 16, 3, 7, 7, 7, 6});
        d.desc.omH = TwoCycle;
        d.desc.omL = 1;
        d.params.blendColor.w = 0.25f;
        f.draws.push_back(d);
        scenes.push_back({"two-cycle compares the first cycle", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Zero, {8, 8, 16, 4, 7, 7, 7, 3});
        d.params.primColor.w = 0.25f;
        // P and A are the combined colour and alpha, M is memory and B is 1 - A. With alpha 0.25,
        // a red of 0.8 over the background's 0.2 gives 0.8 * 0.25 + 0.2 * 0.75 = 0.35.
        d.desc.omL = blender(0, 0, 1, 0) | ForceBlend;
        f.draws.push_back(d);
        scenes.push_back({"one-cycle alpha blend", f, 2.0f});
        // Without FORCE_BL the pixel takes P: the combined colour, unblended.
        f.draws[0].desc.omL = blender(0, 0, 1, 0);
        scenes.push_back({"one-cycle blender without FORCE_BL", f, 1.0f});
        // Memory in P without FORCE_BL keeps the target.
        f.draws[0].desc.omL = blender(1, 0, 0, 0);
        scenes.push_back({"one-cycle blender passing memory", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Shade, Shade);
        d.desc.omH = TwoCycle;
        d.params.fogColor = {0.8f, 0.8f, 0.9f, 1.0f};
        // Cycle 0: fog x shade alpha + combined x (1 - shade alpha); cycle 1: blend with memory.
        d.desc.omL = blender(3, 2, 0, 0, 0, 0, 1, 0) | ForceBlend;
        f.draws.push_back(d);
        scenes.push_back({"two-cycle fog then blend", f, 2.0f});
        // Both cycles blend with memory.
        f.draws[0].desc.omL = blender(0, 0, 1, 0, 0, 0, 1, 0) | ForceBlend;
        scenes.push_back({"two-cycle double blend", f, 2.0f});
    }
    {
        auto f = frame();
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Zero, {8, 8, 16, 4, 7, 7, 7, 3});
        d.params.primColor.w = 0.25f;
        // FORCE_BL and the blender selectors stay clear, leaving the coverage bit as the only mode
        // bit in play.
        d.desc.omL = CvgAdd;
        f.draws.push_back(d);
        scenes.push_back({"coverage add", f, 1.0f});
    }
    return scenes;
}

std::vector<Scene> depthScenes() {
    std::vector<Scene> scenes;
    // Depth rises along x as (x + 0.5) / 16. Against the stored 0.5, column 7 (0.46875) passes a
    // depth test and column 8 (0.53125) fails it.
    auto base = [] {
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Zero, Shade);
        d.z.origin = 0.0f;
        d.z.dx = 1.0f / 16.0f;
        return d;
    };
    {
        auto f = frame();
        auto d = base();
        d.desc.omL = ZCompare;
        f.draws.push_back(d);
        scenes.push_back({"depth less-than", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = base();
        // The red draw writes the ramp without testing it. The green draw at 0.55 then passes from
        // column 9 (0.59375) on, but not at column 8 (0.53125). Had the ramp not been written,
        // 0.55 would fail against 0.5 everywhere.
        d.desc.omL = ZUpdate;
        d.color = {};
        d.color.origin = {1.0f, 0.0f, 0.0f, 1.0f};
        f.draws.push_back(d);
        auto e = quad(0, 0, 16, 16);
        setCombiner(e.desc, Zero, Shade);
        e.color = {};
        e.color.origin = {0.0f, 1.0f, 0.0f, 1.0f};
        e.z.origin = 0.55f;
        e.desc.omL = ZCompare;
        f.draws.push_back(e);
        scenes.push_back({"depth update alone", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = base();
        // The primitive depth of 0.25 passes in every column, whereas the ramp it replaces would
        // pass only in the left half.
        d.desc.omL = ZCompare | ZSourcePrim;
        d.params.primDepth = {0.25f, 0.0f};
        f.draws.push_back(d);
        scenes.push_back({"primitive depth", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = base();
        // With both decal bits set the compare bit has no effect, so the right half of the ramp,
        // behind 0.5, is drawn as well.
        d.desc.omL = ZCompare | 0xC00;
        f.draws.push_back(d);
        scenes.push_back({"decal does not compare", f, 1.0f});
    }
    {
        auto f = frame();
        auto d = base();
        // Both triangles of a quad face the front, so the whole draw disappears and the background
        // stays.
        d.desc.flags |= Prism::RenderFlag::Culling;
        f.draws.push_back(d);
        scenes.push_back({"front faces culled", f, 1.0f});
        // Without NoN a quad beyond the far plane is clipped.
        f.draws[0].desc.flags &= ~(Prism::RenderFlag::Culling | NoN);
        // Clearing z also removes the ramp's slope, putting the whole quad at 1.5.
        f.draws[0].z = {};
        f.draws[0].z.origin = 1.5f;
        scenes.push_back({"depth clipped", f, 1.0f});
    }
    return scenes;
}

std::vector<Scene> samplingScenes(std::mt19937 &rng) {
    std::vector<Scene> scenes;
    // Adds one textured scene. Samples fall at (pixel + 0.5) * scale + offset on both axes, and
    // filter goes into omH while flags goes into the description's flags.
    auto textured = [&](uint32_t filter, uint32_t flags, float tolerance, const std::string &name, float scale, float offset) {
        auto f = frame();
        f.textures.push_back(randomTexture(rng, 16, 16));
        addTile(f, 0, 16, 16);
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Zero, Texel0);
        d.desc.omH = filter;
        d.desc.flags |= Tex0 | flags;
        d.texcoord.origin = {offset, offset};
        d.texcoord.dx = {scale, 0.0f};
        d.texcoord.dy = {0.0f, scale};
        d.tileCount = 1;
        f.draws.push_back(d);
        scenes.push_back({name, f, tolerance});
    };
    // At scale 1 and offset 0 the samples sit on texel centres (0.5, 1.5 and so on), so the exact
    // bytes are expected.
    textured(0, 0, 0.0f, "nearest at texel centres", 1.0f, 0.0f);
    textured(FilterBilinear, Prism::RenderFlag::LinearFiltering, 2.0f, "bilinear", 0.7f, 0.13f);
    // Same omH filter bits as the scene before; the missing LinearFiltering flag selects the
    // three-point filter instead of the bilinear one.
    textured(FilterBilinear, 0, 2.0f, "three-point", 0.7f, 0.13f);

    // Wrap, mirror and clamp with masks and shifts (S mode, T mode, mask, shift, origin).
    struct Addressing {
        // Modes are 0 for wrap, 1 for mirror, 2 for clamp and 3 for mirror with clamp. A mask of 8
        // on the 16-texel texture repeats only its first 8 texels.
        uint32_t cms, cmt, mask;
        float shift, origin;
        const char *name;
    } modes[] = {
        {0, 1, 8, 2.0f, -6.25f, "wrap S, mirror T, shift 2"},
        {1, 2, 4, 0.5f, 0.75f, "mirror S, clamp T, shift 1/2"},
        {2, 0, 0, 1.0f, -3.75f, "clamp S without mask, wrap T"},
        {3, 3, 8, 1.0f, -4.75f, "mirror and clamp on both"},
    };
    for (const Addressing &m : modes) {
        auto f = frame();
        f.textures.push_back(randomTexture(rng, 16, 16));
        // The case with mask 0 is meant for S alone. T still wraps there and needs a period, so it
        // gets 8.
        addTile(f, 0, 16, 16, m.mask, m.mask == 0 ? 8 : m.mask, m.shift);
        f.rdpTiles[0].lrs = f.rdpTiles[0].lrt = 5 * 4.0f; // clamp region of 6 texels
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Zero, Texel0);
        d.desc.flags |= Tex0 | (m.cms << Prism::RenderFlag::Tile0CmsShift) | (m.cmt << Prism::RenderFlag::Tile0CmtShift);
        // Most origins are negative, so the draw crosses 0 as well as the far edge. The quarter
        // offsets keep scaled samples off whole texel boundaries: 0.75 + 0.5 = 1.25, halved, is
        // 0.625. That is what allows a tolerance of 0.
        d.texcoord.origin = {m.origin, m.origin};
        d.tileCount = 1;
        f.draws.push_back(d);
        scenes.push_back({m.name, f, 0.0f});
    }
    {
        // A native sampler (wrap S, mirror T) on a texture the size of the mask, bilinear.
        auto f = frame();
        f.textures.push_back(randomTexture(rng, 8, 8));
        // The masks equal the texture's size, so the sampler's own wrapping at the texture edge
        // falls where the tile's mask would wrap.
        addTile(f, 0, 8, 8, 8, 8);
        auto d = quad(0, 0, 16, 16);
        setCombiner(d.desc, Zero, Texel0);
        d.desc.omH = FilterBilinear;
        // The native sampler choice has to agree with the S and T modes in the same flags: wrap
        // for S, which is 0 and needs no bits, and mirror for T.
        d.desc.flags |= Tex0 | Prism::RenderFlag::LinearFiltering | (1u << Prism::RenderFlag::Tile0CmtShift) | (2u << Prism::RenderFlag::Tile0NativeSamplerShift);
        d.texcoord.origin = {-3.3f, -2.9f};
        d.texcoord.dx = {0.9f, 0.0f};
        d.texcoord.dy = {0.0f, 0.9f};
        d.tileCount = 1;
        f.draws.push_back(d);
        scenes.push_back({"native sampler", f, 2.0f});
    }
    return scenes;
}

TEST_F(RasterPixels, CombinerEdgeCases) {
    // One fixed seed feeds the scenes in order, so runs repeat exactly, but a textured scene
    // inserted early changes the textures of the later ones.
    std::mt19937 rng(11);
    for (const Scene &s : combinerScenes(rng)) check(s);
}

TEST_F(RasterPixels, AlphaCompareAndBlending) {
    for (const Scene &s : alphaAndBlendScenes()) check(s);
}

TEST_F(RasterPixels, RandomAlphaThresholdDiscardsAboutHalf) {
    auto f = frame(64, 64);
    f.background = {0.0f, 0.0f, 0.0f, 0.0f};
    auto d = quad(0, 0, 64, 64);
    // The second cycle outputs constant white with the primitive's alpha of 0.5. Over the black
    // background, a red byte of 255 then marks a kept pixel.
    setCombiner(d.desc, Zero, {8, 8, 16, 6, 7, 7, 7, 3});
    d.params.primColor.w = 0.5f;
    d.desc.omL = 3;
    f.draws.push_back(d);
    const auto bytes = check({"random alpha threshold", f, 1.0f});
    size_t kept = 0;
    for (size_t p = 0; p < bytes.size(); p += 4) kept += bytes[p] == 255;
    const double discarded = 1.0 - double(kept) / (64.0 * 64.0);
    // For 4096 independent pixels the standard deviation of the share is 0.5 / 64, about 0.008, so
    // 0.05 leaves more than six of them on either side.
    EXPECT_NEAR(discarded, 0.5, 0.05);
}

TEST_F(RasterPixels, Depth) {
    for (const Scene &s : depthScenes()) check(s);
}

TEST_F(RasterPixels, Sampling) {
    std::mt19937 rng(23);
    for (const Scene &s : samplingScenes(rng)) check(s);
}

TEST_F(RasterPixels, RawTMEMMatchesItsDecodedTexture) {
    // An RGBA16 tile of 8 x 8 texels, 16 bytes a row, in TMEM and as its decoded texture.
    std::mt19937 rng(5);
    auto f = frame();
    f.tmem.emplace_back();
    for (auto &b : f.tmem[0]) b = uint8_t(rng() & 0xFF);
    RasterTexture decoded;
    decoded.width = decoded.height = 8;
    // Format 0, size 2 and a stride of 16 must match the tile fields set below. Otherwise the
    // decoded texture and the raw path would read the same bytes differently. The stride is 8
    // texels of 2 bytes.
    const cpu_ref::DecodeParams params{0, 2, 0, 16, 0, 0};
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            const float4 c = cpu_ref::decodeTexel(f.tmem[0].data(), params, x, y);
            for (int k = 0; k < 4; k++) decoded.rgba.push_back(uint8_t(cpu_ref::floatToU8(c[k])));
        }
    }
    f.textures.push_back(decoded);
    addTile(f, 0, 8, 8, 8, 8);
    f.rdpTiles[0].fmt = 0, f.rdpTiles[0].siz = 2, f.rdpTiles[0].stride = 16;
    auto d = quad(0, 0, 16, 16);
    setCombiner(d.desc, Zero, Texel0);
    // Mirrored S starting at -2.25 and wrapped T running past the 8 rows make both paths apply the
    // same addressing on both axes.
    d.desc.flags |= Tex0 | (1u << Prism::RenderFlag::Tile0CmsShift);
    d.texcoord.origin = {-2.25f, 1.25f};
    d.tileCount = 1;
    f.draws.push_back(d);
    const auto fromTexture = check({"decoded texture", f, 0.0f});
    // The decoded texture stays in the frame; this flag alone moves the read to TMEM.
    f.draws[0].desc.flags |= Prism::RenderFlag::RawTMEM;
    const auto fromTMEM = check({"raw TMEM", f, 0.0f});
    // Each result has already been checked against the reference; this compares the device's two
    // paths with each other directly.
    EXPECT_EQ(fromTexture, fromTMEM);
}

// A call the developer tools mark (its packed RGBA8888 highlight colour not 0) leans towards the
// mark's colour by the mark's alpha, whatever path its pixels take; a call beside it without a
// mark is drawn as before.
TEST_F(RasterPixels, MarkedCallsLeanTowardsTheMarkByItsAlpha) {
    using Prism::ColorConverter;
    const uint32_t hover = ColorConverter::RGBA32::toRGBA(float4(1.0f, 0.0f, 1.0f, 0.5f));
    const uint32_t grey = ColorConverter::RGBA32::toRGBA(float4(0.25f, 0.25f, 0.25f, 0.5f));
    // The value is not 0, so the call counts as marked, but its lowest byte, the alpha, is 0.
    const uint32_t clearMark = 0x00FF0000u; // a colour, but no weight
    std::mt19937 rng(31);
    struct Case {
        const char *name;
        uint32_t mark;
        // Receives the frame as well as the draw, because the textured cases must add their
        // texture and tile before the draw can use them.
        std::function<void(RasterFrame &, RasterDraw &)> shape;
        // Whether the marked half is expected to differ in colour from its unmarked form.
        bool changes;
    };
    const Case cases[] = {
        {"shaded, hover mark", hover, [](RasterFrame &, RasterDraw &d) { setCombiner(d.desc, Zero, Shade); }, true},
        {"flat primitive, grey mark", grey,
         [](RasterFrame &, RasterDraw &d) {
             setCombiner(d.desc, Zero, Prim);
             d.desc.flags &= ~Smooth;
         },
         true},
        {"alpha blended over the target", hover,
         [](RasterFrame &, RasterDraw &d) {
             setCombiner(d.desc, Zero, {8, 8, 16, 4, 7, 7, 7, 3});
             d.params.primColor.w = 0.25f;
             d.desc.omL = blender(0, 0, 1, 0) | ForceBlend;
         },
         true},
        {"two-cycle textured", grey,
         [&](RasterFrame &f, RasterDraw &d) {
             f.textures.push_back(randomTexture(rng, 16, 16));
             addTile(f, 0, 16, 16);
             // The second cycle multiplies the first one's result by shade, in colour and in
             // alpha: (combined - 0) * shade + 0.
             setCombiner(d.desc, Texel0, {0, 8, 4, 7, 0, 7, 4, 7});
             d.desc.omH = TwoCycle;
             d.desc.flags |= Tex0;
             d.tileCount = 1;
         },
         true},
        {"copy mode", hover,
         [&](RasterFrame &f, RasterDraw &d) {
             f.textures.push_back(randomTexture(rng, 16, 16));
             addTile(f, 0, 16, 16);
             d.desc.omH = CopyMode;
             d.tileCount = 1;
         },
         true},
        {"a mark of alpha 0", clearMark, [](RasterFrame &, RasterDraw &d) { setCombiner(d.desc, Zero, Shade); }, false},
    };
    for (const Case &c : cases) {
        // The left half marked, the right half the same call unmarked.
        auto f = frame();
        auto left = quad(0, 0, 8, 16);
        c.shape(f, left);
        // Copied after shape() has run and before the mark is set, so the halves differ only in
        // their extent and the mark.
        auto right = left;
        right.x0 = 8, right.x1 = 16;
        left.highlightColor = c.mark;
        f.draws = {left, right};
        const auto marked = check({std::string("marked: ") + c.name, f, 1.0f});
        // Only the mark changes between the two checks. The draws keep their order and index, so
        // any difference in the bytes comes from the mark.
        f.draws[0].highlightColor = 0;
        const auto plain = check({std::string("unmarked: ") + c.name, f, 1.0f});
        ASSERT_EQ(marked.size(), plain.size());
        size_t leftChanged = 0, rightChanged = 0;
        for (size_t b = 0; b < marked.size(); b++) {
            const size_t x = (b / 4) % f.width;
            // Alpha bytes are left out of the count, so only changes of colour tell whether a mark
            // took effect.
            if (b % 4 == 3 || marked[b] == plain[b]) continue;
            (x < 8 ? leftChanged : rightChanged)++;
        }
        EXPECT_EQ(rightChanged, 0u) << c.name;
        if (c.changes) {
            EXPECT_GT(leftChanged, 0u) << c.name;
        } else {
            EXPECT_EQ(leftChanged, 0u) << c.name;
        }
    }
}

// Random valid descriptions (fill mode excluded: it becomes a clear), nine drawn from each
// group's stream. Only the cases marked here are drawn on the device: with the scenes above they
// take every branch of the CPU statement that all 36 take (measured with gcov); the others
// reached nothing more and cost a pipeline each.
void randomDescriptions(RasterPixels &test, uint32_t group);

// Each group is a test of its own, with its own seed and its own contact sheet.
TEST_F(RasterPixels, RandomDescriptions0) { randomDescriptions(*this, 0); }
TEST_F(RasterPixels, RandomDescriptions1) { randomDescriptions(*this, 1); }
TEST_F(RasterPixels, RandomDescriptions2) { randomDescriptions(*this, 2); }
TEST_F(RasterPixels, RandomDescriptions3) { randomDescriptions(*this, 3); }

void randomDescriptions(RasterPixels &test, uint32_t group) {
    // Group 0's 0x19 has bits 0, 3 and 4 set, so it draws cases 0, 3 and 4; group 3's 0x181 draws
    // cases 0, 7 and 8. The selection is tied to the random stream, so a change to the order or
    // number of rng calls below gives these bits other cases.
    constexpr uint32_t drawn[4] = {0x19, 0x05, 0x21, 0x181}; // bit n: case n of the group
    std::mt19937 rng(1234 + group);
    auto unit = [&] { return float(rng() % 1001) / 1000.0f; };
    auto color = [&] { return float4(unit(), unit(), unit(), unit()); };
    // Cases that are not drawn are still generated in full, because each case starts where the
    // last one left the generator.
    for (int n = 0; n < 9; n++) {
        auto f = frame();
        f.background = color();
        f.backgroundDepth = 0.6f;
        f.frameCount = uint32_t(rng());
        f.textures.push_back(randomTexture(rng, 16, 16));
        f.textures.push_back(randomTexture(rng, 16, 16));
        const uint32_t masks[] = {0, 8, 16};
        addTile(f, 0, 16, 16, masks[rng() % 3], masks[rng() % 3], 0.5f + float(rng() % 3) * 0.5f);
        addTile(f, 1, 16, 16, masks[rng() % 3], masks[rng() % 3], 0.5f + float(rng() % 3) * 0.5f);
        auto d = quad(0, 0, 16, 16);
        // The ranges cover each selector's full width and no more, which keeps setCombiner's
        // fields from overlapping.
        auto cycle = [&] { return Cycle{uint32_t(rng() % 16), uint32_t(rng() % 16), uint32_t(rng() % 32), uint32_t(rng() % 8), uint32_t(rng() % 8),
                                        uint32_t(rng() % 8), uint32_t(rng() % 8), uint32_t(rng() % 8)}; };
        setCombiner(d.desc, cycle(), cycle());
        const uint32_t cycleTypes[] = {OneCycle, TwoCycle, CopyMode};
        const uint32_t filters[] = {0, FilterBilinear, 0x3000};
        d.desc.omH = cycleTypes[rng() % 3] | filters[rng() % 3];
        const uint32_t compares[] = {0, 1, 2, 3};
        d.desc.omL = compares[rng() % 4] | (rng() & 0xFFFF7F30u); // depth, coverage and blender bits; no primitive depth
        // NoN is set in every case and Culling in none, so neither clipping nor culling can empty
        // the picture.
        d.desc.flags = NoN | (rng() & (Smooth | Prism::RenderFlag::LinearFiltering | Tex0 | Tex1)) | (uint32_t(rng() % 4) << Prism::RenderFlag::Tile0CmsShift) |
                       (uint32_t(rng() % 4) << Prism::RenderFlag::Tile0CmtShift) | (uint32_t(rng() % 4) << Prism::RenderFlag::Tile1CmsShift) |
                       (uint32_t(rng() % 4) << Prism::RenderFlag::Tile1CmtShift);
        d.params.primColor = color();
        d.params.envColor = color();
        d.params.fogColor = color();
        d.params.blendColor = color();
        d.params.primLOD = {unit(), 0.0f};
        d.params.keyCenter = {unit(), unit(), unit()};
        d.params.keyScale = {unit(), unit(), unit()};
        // Coefficients run from -128 to 127.
        for (int k = 0; k < 6; k++) d.params.convertK[k] = int32_t(rng() % 256) - 128;
        d.color.origin = color();
        // Depth is 0.1 + 0.05 * (x + 0.5). Against the stored 0.6, a comparing case keeps columns
        // 0 to 9 (0.575 at column 9) and loses column 10 (0.625) onwards.
        d.z.origin = 0.1f;
        d.z.dx = 0.05f;
        // Coordinates off the decimal grid, so no pixel samples at a texel boundary where the
        // interpolation's last bit would pick the texel.
        auto continuous = [&] { return float(rng()) / 4294967296.0f * 8.0f - 4.0f; };
        d.texcoord.origin = {continuous(), continuous()};
        d.texcoord.dx = {0.7713f, 0.0f};
        d.texcoord.dy = {0.0f, 0.8291f};
        d.tileCount = 2;
        f.draws.push_back(d);
        char name[64];
        // The five words of the description go into the name, so a failure message shows the exact
        // modes of the case. The text takes 57 characters and fits the buffer.
        snprintf(name, sizeof(name), "random %u.%d (%08X %08X %08X %08X %08X)", group, n, d.desc.ccL, d.desc.ccH, d.desc.omL, d.desc.omH, d.desc.flags);
        if (drawn[group] & (1u << n)) test.check({name, f, 2.0f});
    }
}

} // namespace
