/*
 * Draws one scene through several microcode families and requires the same draw calls from each.
 * recordScene runs the scene in-process and flattens the submitted workload into plain records;
 * the F3D run is checked against fixed numbers first and then serves as the reference for
 * SceneFamilies. The other tests write a guest image to a temporary file, run the PRISM_DL_DRIVER
 * program on it through runDriver and search or compare the text it prints. They rely on the
 * wording of that text, so changing the driver's output can fail them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "interpreter_fixture.h"

namespace Prism::test {
namespace {

// One draw call copied out of the workload, so it outlives the interpreter that made it. The three
// vectors hold one entry per triangle corner in face order, not per unique vertex, and stay empty
// for calls that are not perspective.
struct RecordedCall {
    Projection::Type type;
    uint32_t triangles;
    uint64_t combine;
    uint32_t otherModeH, otherModeL, fillColor;
    bool textureOn;
    uint8_t tile, levels;
    FixedRect rect;
    std::vector<float3> screen;
    std::vector<float2> texcoords;
    std::vector<uint32_t> colors;
};

// What a scene's first framebuffer pair drew into.
struct RecordedPair {
    uint32_t pairCount = 0;
    FramebufferPair::ColorImage colorImage;
    uint32_t depthImageAddress = 0;
    FixedRect drawColorRect;
};

// Runs the scene in a fresh interpreter, so no state carries over between families. Without a
// submitted frame it returns an empty list and leaves `out` untouched; the callers' size
// assertions then stop the test before they index into the list.
std::vector<RecordedCall> recordScene(GBIUCode family, RecordedPair &out) {
    InterpreterFixture f;
    writeScene(f.image, family);
    f.select(family);
    f.run(SceneLayout::MainList);
    EXPECT_EQ(f.submittedCount, 1u) << familyName(family);
    EXPECT_EQ(f.miInterrupt, 0x20u) << "full sync raises the DP interrupt";
    EXPECT_FALSE(f.state->taskAborted);
    if (!f.submitted) return {};
    const Workload &w = *f.submitted;
    // Only the first pair is described here, while the loop below gathers calls from all pairs.
    out = {w.fbPairCount, w.fbPairs[0].colorImage, w.fbPairs[0].depthImageAddress, w.fbPairs[0].drawColorRect};
    std::vector<RecordedCall> calls;
    const DrawData &dd = w.drawData;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        for (const CallView &view : callsOf(w.fbPairs[p])) {
            const DrawCall &c = view.call();
            const Projection::Type type = view.projection->type;
            // Filled by position: otherModeH, otherModeL and fillColor share a type, so swapping
            // two of them in the struct would still compile and mix up the values.
            RecordedCall r{type, c.triangleCount, c.combine(), c.otherModeH, c.otherModeL, c.fillColor,
                           c.textureOn != 0, c.textureTile, c.textureLevels, c.rect, {}, {}, {}};
            // Corners go through the face indices into the shared vertex arrays, so a vertex used
            // by two triangles is recorded twice: two triangles give six entries.
            for (uint32_t i = 0; i < 3 * c.triangleCount && type == Projection::Type::Perspective; i++) {
                const uint32_t v = dd.faceIndices[view.game->faceIndexStart + i];
                r.screen.push_back(dd.screenPositions[v]);
                r.texcoords.push_back(dd.texcoords[v]);
                r.colors.push_back(dd.colors[v]);
            }
            calls.push_back(r);
        }
    }
    return calls;
}

TEST(FamilySceneTest, EveryFamilyDrawsTheSameScene) {
    RecordedPair pair;
    const std::vector<RecordedCall> expected = recordScene(GBIUCode::F3D, pair);
    // The checks below index calls 0 to 2, so a different count has to end the test here.
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(pair.pairCount, 1u);
    EXPECT_EQ(pair.colorImage.address, SceneLayout::ColorImage);
    EXPECT_EQ(pair.colorImage.width, 320);
    EXPECT_EQ(pair.colorImage.siz, 2);
    EXPECT_EQ(pair.depthImageAddress, SceneLayout::DepthImage);
    EXPECT_EQ(pair.drawColorRect.ulx, 0);

    // The fill rectangle in fill mode covers the whole 320 x 240 image (its inclusive lower-right
    // corner is then snapped onto the scissor edge).
    EXPECT_EQ(expected[0].type, Projection::Type::Rectangle);
    // Rectangles are in quarter pixels: 1280 / 4 = 320 and 960 / 4 = 240.
    EXPECT_EQ(expected[0].rect, FixedRect(0, 0, 1280, 960));
    EXPECT_EQ(expected[0].fillColor, 0x12345678u);
    // Bits 20 and 21 are the cycle type. Fill mode sets both (0x00300000); without them the value
    // is the 0x00080CFF expected of the texture rectangle below.
    EXPECT_EQ(expected[0].otherModeH, 0x00380CFFu);
    // The texture rectangle in one-cycle mode with the new render mode.
    EXPECT_EQ(expected[1].type, Projection::Type::Rectangle);
    EXPECT_EQ(expected[1].rect, FixedRect(80, 40, 400, 200));
    EXPECT_TRUE(expected[1].textureOn);
    EXPECT_EQ(expected[1].otherModeH, 0x00080CFFu);
    EXPECT_EQ(expected[1].otherModeL, 0x00552078u);
    EXPECT_EQ(expected[1].combine, uint64_t(SceneLayout::Combine1) << 32 | SceneLayout::Combine0);
    // Two perspective triangles (0, 1, 2) and (0, 2, 3).
    const RecordedCall &tris = expected[2];
    EXPECT_EQ(tris.type, Projection::Type::Perspective);
    // Guards the loop below, which reads six corners, three for each triangle.
    ASSERT_EQ(tris.triangles, 2u);
    EXPECT_TRUE(tris.textureOn);
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; i++) {
        const SceneVertex &v = SceneVertices[corners[i]];
        const ScreenPoint ref = referenceScreen(v);
        EXPECT_NEAR(tris.screen[i].x, ref.x, 1e-3) << i;
        EXPECT_NEAR(tris.screen[i].y, ref.y, 1e-3) << i;
        EXPECT_NEAR(tris.screen[i].z, ref.z, 1e-5) << i;
        // Scale 0x8000 halves the 10.5 coordinates: s * 0.5 / 32 texels.
        EXPECT_FLOAT_EQ(tris.texcoords[i].x, float(v.s) / 64.0f);
        // The colour is packed by copying bytes in r, g, b, a order, so the expected value follows
        // the host's byte order just as a byte array in memory does.
        const uint8_t rgba[4] = {v.r, v.g, v.b, v.a};
        uint32_t packed;
        std::memcpy(&packed, rgba, 4);
        EXPECT_EQ(tris.colors[i], packed);
    }

    // Positions, texture coordinates and colours are compared with exact equality here, unlike the
    // tolerances against the reference projection above: families may encode commands differently
    // but must reach identical results.
    for (GBIUCode family : SceneFamilies) {
        RecordedPair w;
        const std::vector<RecordedCall> calls = recordScene(family, w);
        ASSERT_EQ(calls.size(), expected.size()) << familyName(family);
        for (size_t c = 0; c < calls.size(); c++) {
            SCOPED_TRACE(std::string(familyName(family)) + " call " + std::to_string(c));
            EXPECT_EQ(calls[c].type, expected[c].type);
            EXPECT_EQ(calls[c].triangles, expected[c].triangles);
            EXPECT_EQ(calls[c].combine, expected[c].combine);
            EXPECT_EQ(calls[c].otherModeH, expected[c].otherModeH);
            EXPECT_EQ(calls[c].otherModeL, expected[c].otherModeL);
            EXPECT_EQ(calls[c].textureOn, expected[c].textureOn);
            EXPECT_EQ(calls[c].rect, expected[c].rect);
            ASSERT_EQ(calls[c].screen.size(), expected[c].screen.size());
            for (size_t v = 0; v < calls[c].screen.size(); v++) {
                EXPECT_EQ(calls[c].screen[v], expected[c].screen[v]);
                EXPECT_EQ(calls[c].texcoords[v], expected[c].texcoords[v]);
                EXPECT_EQ(calls[c].colors[v], expected[c].colors[v]);
            }
        }
    }
}

// Runs the driver through the shell and returns what it printed. Arguments are joined with spaces,
// so each must be a single word. Standard error is merged in, which puts diagnostics into the
// failure messages and also into the compared text. A non-zero exit status fails the test but
// still returns the output.
std::string runDriver(const std::vector<std::string> &args) {
    std::string command = PRISM_DL_DRIVER;
    for (const std::string &a : args) command += " " + a;
    command += " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    return out;
}

TEST(FamilySceneTest, DriverRunsEveryFamily) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const std::string path = ::testing::TempDir() + "prism-scene-" + std::to_string(getpid()) + ".bin";
    std::string first;
    for (GBIUCode family : SceneFamilies) {
        GuestImage image(2u << 20);
        writeScene(image, family);
        const std::vector<uint8_t> bytes = image.consoleOrder();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the driver opens it. Each pass truncates and rewrites the same path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        // The start address is a literal and has to agree with where writeScene puts the main
        // list.
        const std::string out = runDriver({path, "--dl", "0x10000", "--family", familyName(family)});
        EXPECT_NE(out.find("perspective triangles=2"), std::string::npos) << out;
        EXPECT_NE(out.find("rect=(0,0,1280,960)"), std::string::npos) << out;
        EXPECT_NE(out.find("miIntr=0x21"), std::string::npos) << out;
        // Families differ only in their geometry-mode bit values.
        const std::string normalised = std::regex_replace(out, std::regex("geometry=0x[0-9A-F]+"), "geometry");
        // The first family's text becomes the reference, so no expected output is stored. Anything
        // else that varies by family, such as its name, would break the comparison if the driver
        // printed it.
        if (first.empty()) {
            first = normalised;
        } else {
            EXPECT_EQ(normalised, first) << familyName(family);
        }
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace Prism::test

namespace Prism::test {
namespace {

// Checks that a raw command stream gives the same result whole or split inside a command. The
// comparison stops at the last "state " of the whole run's output, so the text from there on may
// differ.
TEST(FamilySceneTest, DriverRunsSplitRawStreams) {
    // A raw stream: colour image, scissor, fill colour and a fill rectangle, then a triangle.
    const uint32_t words[] = {0x3F100000 | 319, 0x00100000, 0x2D000000, (1280u << 12) | 960u, 0x37000000, 0xF00F,
                              0x36000000 | (400u << 12) | 300u, (40u << 12) | 20u, 0x08000000 | 160,
                              (80u << 16) | 40u, 30u << 16, 0, 10u << 16, 0, 20u << 16, 0};
    GuestImage image(64u << 10);
    // The 16 words fill 0x1000 up to 0x1040, an exclusive end. The triangle's eight words start at
    // index 8, address 0x1020, so a cut at 0x1028 leaves its first 64-bit word in one piece and
    // the other three in the next.
    for (uint32_t i = 0; i < sizeof(words) / 4; i++) image.w32(0x1000 + 4 * i, words[i]);
    const std::vector<uint8_t> bytes = image.consoleOrder();
    const std::string path = ::testing::TempDir() + "prism-raw-" + std::to_string(getpid()) + ".bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    const std::string whole = runDriver({path, "--raw", "0x1000:0x1040"});
    // A rectangle counts as two triangles in the driver's output.
    EXPECT_NE(whole.find("rectangle triangles=2"), std::string::npos) << whole;
    EXPECT_NE(whole.find("triangle triangles=1"), std::string::npos) << whole;
    // The triangle is cut after its first word and completed by the second piece.
    EXPECT_EQ(runDriver({path, "--raw", "0x1000:0x1028", "--raw", "0x1028:0x1040"}).substr(0, whole.rfind("state ")),
              whole.substr(0, whole.rfind("state ")));
    std::remove(path.c_str());
}

} // namespace
} // namespace Prism::test
