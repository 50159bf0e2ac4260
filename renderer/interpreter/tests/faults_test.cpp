// Hostile or broken input: unknown microcode, addresses outside guest memory, lists that never
// end, indices beyond the fixed arrays, shifts out of range and vertices at infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "found_lists.h"
#include "interpreter_fixture.h"
#include "prism/interpreter/gbi_extended.h"

namespace Prism::test {
namespace {

size_t countOf(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) n++;
    return n;
}

TEST(FaultsTest, UnknownMicrocodeIsReadAsF3D) {
    InterpreterFixture f;
    // Text and data that match nothing in the database.
    for (uint32_t i = 0; i < 0x2000; i += 4) f.image.w32(0x300000 + i, i * 2654435761u);
    writeScene(f.image, GBIUCode::F3D);
    testing::internal::CaptureStderr();
    f.interpreter->loadUCodeGBI(0x80300000, 0x80301000, true);
    f.interpreter->loadUCodeGBI(0x80300000, 0x80301000, true);
    const std::string err = testing::internal::GetCapturedStderr();
    // Reported once per address pair.
    EXPECT_EQ(countOf(err, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n"), 1u);

    ASSERT_NE(f.interpreter->currentGBI, nullptr);
    EXPECT_EQ(f.interpreter->currentGBI->ucode, GBIUCode::F3D);
    EXPECT_EQ(f.interpreter->currentGBI->flags, GBIFlags());
    EXPECT_EQ(f.rsp().cullBothMask, 0x3000u);
    EXPECT_EQ(f.rsp().projMask, 0x01u);
    EXPECT_EQ(f.rsp().fog.mul, 256.0f) << "the family's task reset ran";

    f.run(SceneLayout::MainList);
    ASSERT_TRUE(f.submitted);
    ASSERT_EQ(callsOf(f.submitted->fbPairs[0]).size(), 3u);
    EXPECT_EQ(callsOf(f.submitted->fbPairs[0])[2].call().triangleCount, 2u);
}

TEST(FaultsTest, ListWithoutAnyMicrocodeLookupIsReadAsF3DAfterTheTaskReset) {
    InterpreterFixture f;
    writeScene(f.image, GBIUCode::F3D);
    // A first task at text and data 0 repeats the initial address pair: no lookup, no table yet.
    f.interpreter->loadUCodeGBI(0, 0, true);
    EXPECT_EQ(f.interpreter->currentGBI, nullptr);
    f.run(SceneLayout::MainList);
    ASSERT_NE(f.interpreter->currentGBI, nullptr);
    EXPECT_EQ(f.interpreter->currentGBI->ucode, GBIUCode::F3D);
    EXPECT_EQ(f.rsp().cullBothMask, 0x3000u);
    EXPECT_EQ(f.rsp().fog.mul, 256.0f) << "the family's task reset ran";
    ASSERT_TRUE(f.submitted);
    EXPECT_EQ(callsOf(f.submitted->fbPairs[0]).size(), 3u);
}

TEST(FaultsTest, AddressesOutsideGuestMemoryEndTheTask) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    f.state->setExtendedRDRAM(true);
    // A call to a bit-31 address far past the block, and a command after it that must not run.
    ListWriter dl{f.image, 0x1000};
    dl.cmd(0x06000000, 0x8F000000);
    dl.cmd(0xF7000000, 0xDEADBEEF);
    testing::internal::CaptureStderr();
    f.run(0x1000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside guest memory; ending the task"), std::string::npos) << err;
    EXPECT_TRUE(f.state->taskAborted);
    EXPECT_TRUE(f.state->returnAddressStack.empty());
    EXPECT_NE(f.rdp().fillColorStack[0], 0xDEADBEEFu);

    // A branch to offset 0 lands on the first command, with nothing read before it.
    f.image.w32(0, 0xB8000000);
    ListWriter jump{f.image, 0x2000};
    jump.cmd(0x06010000, 0x00000000);
    f.run(0x2000);
    EXPECT_FALSE(f.state->taskAborted);

    // A list that runs into the end of guest memory stops there.
    ListWriter tail{f.image, f.image.size() - 16};
    tail.cmd(0x00000000, 0);
    tail.cmd(0x00000000, 0);
    testing::internal::CaptureStderr();
    f.run(f.image.size() - 16);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ending the task"), std::string::npos);
    EXPECT_TRUE(f.state->taskAborted);

    // A texture rectangle whose half commands would lie past the end.
    ListWriter rect{f.image, f.image.size() - 8};
    rect.cmd(0xE4000000 | (40u << 12) | 40u, 0);
    testing::internal::CaptureStderr();
    f.run(f.image.size() - 8);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(f.state->taskAborted);
}

TEST(FaultsTest, GuestMemoryOfAnOddSizeKeepsReadsInsideTheBlock) {
    // Byte 1000 of the guest lies at host byte 1003, past a 1001-byte block.
    std::vector<uint8_t> block(1001, 0xAB);
    GuestMemory memory(block.data(), uint32_t(block.size()));
    EXPECT_EQ(memory.bytes(), 1000u);
    EXPECT_FALSE(memory.valid(1000, 1));
    EXPECT_EQ(memory.readU8(1000), 0u);
    EXPECT_EQ(memory.readU8(999), 0xABu);
    EXPECT_FALSE(memory.writeU32(998, 1));
}

TEST(FaultsTest, ExtendedWriteIsChecked) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    const uint32_t mark = GBI_EXTENDED::NoOpMark;
    ListWriter dl{f.image, 0x1000};
    dl.cmd(0xBC000006 | ((2 * 4) << 8), 0x00F00000); // segment 2 far past the 1 MiB block
    dl.cmd(mark, (0u << 28) | 0x02000010);           // write through segment 2: outside, ignored
    dl.cmd(mark, (0u << 28) | 0x00000800);           // write at 0x800: inside
    dl.cmd(0xB8000000, 0);
    f.run(0x1000);
    EXPECT_EQ(f.image.r32(0x800), 1u);
    EXPECT_FALSE(f.state->taskAborted);
}

TEST(FaultsTest, ListsThatNeverEndAreCapped) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    // A list that calls itself: the call stack is capped, the task ends.
    ListWriter self{f.image, 0x1000};
    self.cmd(0x06000000, 0x1000);
    testing::internal::CaptureStderr();
    f.run(0x1000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nest deeper than 64"), std::string::npos) << err;
    EXPECT_TRUE(f.state->returnAddressStack.empty());

    // Nested calls up to the microcode's own depth still work.
    for (uint32_t i = 0; i < 18; i++) {
        ListWriter level{f.image, 0x4000 + 0x10 * i};
        level.cmd(0x06000000, 0x4000 + 0x10 * (i + 1));
        level.cmd(0xB8000000, 0);
    }
    ListWriter leaf{f.image, 0x4000 + 0x10 * 18};
    leaf.cmd(0xB8000000, 0);
    f.run(0x4000);
    EXPECT_FALSE(f.state->taskAborted);

    // A branch to itself: the command count is capped, the task ends.
    ListWriter loop{f.image, 0x2000};
    loop.cmd(0x06010000, 0x2000);
    testing::internal::CaptureStderr();
    f.run(0x2000);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ran past 4194304 commands"), std::string::npos) << err;
    EXPECT_TRUE(f.state->taskAborted);

    // A known build without a command family has no end-of-list command: the walk stops at the
    // end of guest memory.
    f.select(GBIUCode::Unknown);
    testing::internal::CaptureStderr();
    f.run(0x3000);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ending the task"), std::string::npos);
}

TEST(FaultsTest, CommandIndicesAreRangeChecked) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3DEX2);
    RSP &rsp = f.rsp();
    const RSP::Light before = rsp.lights[7];
    const int16_t clip3 = rsp.clipRatios[3];
    ListWriter dl{f.image, 0x1000};
    for (uint32_t i = 0; i < 16; i++) f.image.w32(0x800 + 4 * i, 0xFFFFFFFF);
    dl.cmd(0xDC00000A | (31u << 8), 0x800);     // light slot 8 (offset field 31)
    dl.cmd(0xDB0A0000 | (8 * 24), 0xFFFFFFFF);  // colour of light 8
    dl.cmd(0xDB040000 | 0x24, 7);               // clip ratio edge 4
    dl.cmd(0xDB020000, 255 * 24);               // light count 255
    dl.cmd(0xE1000000, 0x2000);                 // branch target
    dl.cmd(0x04000000 | (2047u << 1), 0);       // branchZ on slot 2047
    dl.cmd(0xDF000000, 0);
    f.run(0x1000);
    EXPECT_FALSE(f.state->taskAborted);
    EXPECT_EQ(std::memcmp(&rsp.lights[7], &before, sizeof(before)), 0);
    EXPECT_EQ(rsp.clipRatios[3], clip3);
    EXPECT_EQ(rsp.lightCount, 7u) << "slot lightCount holds the ambient light";
    EXPECT_EQ(f.state->displayListCount, 1u);

    // A lit load then appends eight records, not 256.
    rsp.setGeometryMode(RSP::G_LIGHTING);
    rsp.setVertex(0x0, 1, 0);
    EXPECT_EQ(f.drawData().lights.size(), 8u);

    // Vertex segment 5 does not exist.
    rsp.setVertexSegmentV1(true, 5, 0x100, 0x200);
    EXPECT_FALSE(rsp.vertexSegmentEnabled[0]);
    EXPECT_FALSE(rsp.vertexSegmentEnabled[1]);
}

TEST(FaultsTest, VertexSegmentBelowItsBaseIsIgnored) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3DEX2);
    RSP &rsp = f.rsp();
    f.image.w16(0x1000, 7);
    for (uint32_t i = 0; i < 3; i++) f.image.wf(0x3000 + 4 * i, 100.0f + float(i));
    // Base above the load address: (address - base) / stride would wrap to a huge index.
    rsp.setVertexSegmentV1(true, 0, 0x3000, 0x8000);
    rsp.setVertex(0x1000, 1, 0);
    EXPECT_EQ(f.drawData().positions.back().x, 7.0f);
    // With the base at the load address the floats replace the position.
    rsp.setVertexSegmentV1(true, 0, 0x3000, 0x1000);
    rsp.setVertex(0x1000, 1, 0);
    EXPECT_EQ(f.drawData().positions.back(), float3(100, 101, 102));
}

TEST(FaultsTest, OtherModeShiftsAreClamped) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    RSP &rsp = f.rsp();
    rsp.setOtherModeL(64, 0, 0x12345678);
    EXPECT_EQ(rsp.otherMode().L, 0x12345678u);
    rsp.setOtherModeL(255, 255, 0x1);
    EXPECT_EQ(rsp.otherMode().L, 0x12345679u);
    rsp.setOtherModeH(32, 0, 0xABCD);
    EXPECT_EQ(rsp.otherMode().H, 0xABCDu);
    rsp.setOtherModeH(8, 40, 0);
    EXPECT_EQ(rsp.otherMode().H, 0xABCDu);
    rsp.setOtherModeH(2, 20, 0x00300000);
    EXPECT_EQ(rsp.otherMode().H, 0x0030ABCDu);
    EXPECT_EQ(f.rdp().otherMode.H, 0x0030ABCDu);
    // Through the command: length and shift fields of 255.
    ListWriter dl{f.image, 0x1000};
    dl.cmd(0xB900FFFF, 0x5);
    dl.cmd(0xB8000000, 0);
    f.run(0x1000);
    EXPECT_EQ(rsp.otherMode().L, 0x1234567Du);
}

// Lists that grow the draw data while branching to themselves end at the task's vertex or record
// budget, long before the command budget.
TEST(FaultsTest, AListThatKeepsLoadingEndsAtTheTaskBudget) {
    struct Case {
        const char *what;
        std::vector<std::pair<uint32_t, uint32_t>> loop;  // commands at 0x2000, then a branch back
        const char *message;
    } cases[] = {
        {"vertices", {{0x01000000u | (32u << 12) | (32u << 1), 0x1000}}, "loaded more than 20000 vertices"},
        {"triangles", {{0x05000000u | (0u << 17) | (1u << 9) | (2u << 1), 0}}, "added more than 10000 draw records"},
    };
    for (const Case &c : cases) {
        InterpreterFixture f(1u << 20);
        f.select(GBIUCode::F3DEX2);
        f.state->budget.maxVertices = 20000;
        f.state->budget.maxRecords = 10000;
        f.rsp().setVertex(0x1000, 3, 0);
        ListWriter loop{f.image, 0x2000};
        for (const auto &[w0, w1] : c.loop) loop.cmd(w0, w1);
        loop.cmd(0xDE010000, 0x2000);
        testing::internal::CaptureStderr();
        f.run(0x2000);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
        EXPECT_TRUE(f.state->taskAborted) << c.what;
        EXPECT_LT(f.state->budget.commands, 20000u) << c.what;
        EXPECT_LE(f.state->budget.vertices, 20000u + 32u) << c.what;
        // The next task starts with a fresh budget.
        ListWriter end{f.image, 0x3000};
        end.cmd(0xDF000000, 0);
        f.run(0x3000);
        EXPECT_FALSE(f.state->taskAborted) << c.what;
    }
}

TEST(FaultsTest, VerticesAtInfinityAddNoBounds) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3DEX2);
    RSP &rsp = f.rsp();
    // Identity modelview and a projection whose w column is 0: every clip w is 0.
    double zero[4][4] = {};
    zero[0][0] = zero[1][1] = zero[2][2] = 1.0;
    double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    f.image.fixedMatrix(0x2000, zero);
    f.image.fixedMatrix(0x2100, identity);
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (int i = 0; i < 8; i++) f.image.w16(0x2200 + 2 * uint32_t(i), uint16_t(viewport[i]));
    for (uint32_t v = 0; v < 3; v++) {
        f.image.w16(0x1000 + 16 * v, uint16_t(10 * v));
        f.image.w16(0x1000 + 16 * v + 2, uint16_t(5 * v + 1));
    }
    rsp.setViewport(0x2200);
    rsp.matrix(0x2000, 0x04 | 0x02);
    rsp.matrix(0x2100, 0x02);
    rsp.setVertex(0x1000, 3, 0);
    ASSERT_FALSE(std::isfinite(f.drawData().screenPositions[0].x));
    rsp.setGeometryMode(0x400); // back-face test reads the positions too
    rsp.drawIndexedTri(0, 1, 2);
    EXPECT_EQ(f.state->drawCall.triangleCount, 1);
    EXPECT_TRUE(f.workload().currentFramebufferPair().drawColorRect.isNull());

    // Raw triangles with a perspective w of 0, and texture bounds of NaN.
    RDP &rdp = f.rdp();
    const float4 positions[3] = {{INFINITY, 0, 0, 1}, {1, NAN, 0, 1}, {2, 2, 0, 1}};
    const float2 texcoords[3] = {{NAN, 0}, {INFINITY, 1}, {0, 0}};
    const float4 colors[3] = {};
    rdp.drawTris(1, positions, texcoords, colors, 0, 0);
    rdp.updateCallTexcoords(NAN, INFINITY);
    EXPECT_EQ(f.state->drawCall.triangleCount, 1);
}

} // namespace
} // namespace Prism::test

namespace Prism::test {
namespace {

// Random command words in every family, with the extended commands switched on at a random
// opcode: whatever the words say, every access stays inside guest memory and the walk ends.
TEST(FaultsTest, RandomListsStayInsideGuestMemory) {
    XorShift next{12345};
    const GBIUCode families[] = {GBIUCode::Unknown, GBIUCode::F3D,    GBIUCode::F3DGOLDEN, GBIUCode::F3DPD,
                                 GBIUCode::F3DWAVE, GBIUCode::F3DEX, GBIUCode::F3DEX2,    GBIUCode::F3DZEX2,
                                 GBIUCode::L3DEX2};
    for (int round = 0; round < 20; round++) {
        for (GBIUCode family : families) {
            InterpreterFixture f(64u << 10);
            f.state->budget.maxCommands = 20000;
            for (uint32_t a = 0; a < f.image.size(); a += 4) {
                // Small values make addresses and slots land inside memory often enough to matter.
                const uint32_t r = next();
                f.image.w32(a, (r & 0x80) ? r : (r & 0xFF00FFFF));
            }
            f.state->setExtendedRDRAM(round & 1);
            f.select(family);
            f.interpreter->extendedOpCode = uint8_t(next());
            testing::internal::CaptureStderr();
            f.run(8 * (next() % 1024));
            f.interpreter->processRDPLists(0, f.state->commandAt(0),
                                           reinterpret_cast<DisplayList *>(f.image.data() + f.image.size()));
            testing::internal::GetCapturedStderr();
            f.state->flush();
            EXPECT_LE(f.state->returnAddressStack.size(), f.state->maxCallDepth);
        }
    }
}

} // namespace
} // namespace Prism::test

namespace Prism::test {
namespace {

// A list that branches back through a full sync closes a frame a pass: the task ends once it
// closed its share of frames, long before the command budget, and the next task closes its own.
TEST(FaultsTest, AListThatKeepsClosingFramesEndsAtTheFrameBudget) {
    InterpreterFixture f(1u << 20);
    f.select(FoundList::Family);
    writeFullSyncLoop(f.image, 0x40000);
    const uint64_t frames = f.state->budget.maxFrames;
    ASSERT_EQ(frames, State::TaskBudget::DefaultFrames);
    for (uint32_t task = 1; task <= 2; task++) {
        testing::internal::CaptureStderr();
        f.run(FoundList::Start);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(err, "closed " + std::to_string(frames) + " frames in one task; ending the task"), 1u) << err;
        EXPECT_TRUE(f.state->taskAborted);
        EXPECT_EQ(f.submittedCount, task * frames);
        EXPECT_EQ(f.state->budget.frames, frames + 1);
        EXPECT_LT(f.state->budget.commands, 8 * (frames + 1));
    }
}

// A draw before the list set any colour image (its width is still 0) has no target: its pair
// draws nothing, one line says why; once an image is set, draws go to it.
TEST(FaultsTest, ADrawBeforeAnyColourImageDrawsNothing) {
    InterpreterFixture f(1u << 20);
    f.select(FoundList::Family);
    writeDrawBeforeColorImage(f.image);
    testing::internal::CaptureStderr();
    f.run(FoundList::Start);
    f.run(FoundList::Start);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(err, "Draws before any colour image is set have no target; not drawn"), 1u) << err;
    ASSERT_EQ(f.submittedCount, 2u);
    for (uint32_t p = 0; p < f.submitted->fbPairCount; p++) {
        EXPECT_TRUE(f.submitted->fbPairs[p].drawColorRect.isEmpty()) << p;
        EXPECT_TRUE(f.submitted->fbPairs[p].drawDepthRect.isEmpty()) << p;
    }
    writeFullSyncLoop(f.image, 0x40000);
    f.state->budget.maxFrames = 1;
    testing::internal::CaptureStderr();
    f.run(FoundList::Start);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(f.submittedCount, 3u);
    ASSERT_EQ(f.submitted->fbPairCount, 1u);
    EXPECT_EQ(f.submitted->fbPairs[0].colorImage.width, 320u);
    EXPECT_EQ(f.submitted->fbPairs[0].drawColorRect.bottom(true), 32);
}

// Extended scissor and fill coordinates reach row 8190 of a 4096-wide RGBA32 image: the pair's
// drawn rows end where guest memory ends, with one line saying so; an image wholly past guest
// memory draws nothing.
TEST(FaultsTest, DrawnRowsEndWithGuestMemory) {
    constexpr uint32_t RowBytes = TallFill::Width * TallFill::BytesPerPixel;
    struct Case {
        uint32_t colorImage;
        int32_t rows;
    } cases[] = {{0x100000, int32_t(((4u << 20) - 0x100000) / RowBytes)}, {0x3F0000, int32_t(((4u << 20) - 0x3F0000) / RowBytes)}, {0x400000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colorImage);
        InterpreterFixture f(4u << 20);
        f.select(FoundList::Family);
        writeTallFill(f.image, c.colorImage);
        testing::internal::CaptureStderr();
        f.run(FoundList::Start);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(err, "drawn down to row 8191; only " + std::to_string(c.rows) + " rows fit in guest memory"), 1u) << err;
        ASSERT_EQ(f.submittedCount, 1u);
        ASSERT_EQ(f.submitted->fbPairCount, 1u);
        const FixedRect &drawn = f.submitted->fbPairs[0].drawColorRect;
        if (c.rows == 0) {
            EXPECT_TRUE(drawn.isEmpty());
        } else {
            EXPECT_EQ(drawn.bottom(true), c.rows);
            EXPECT_EQ(drawn.right(true), int32_t(TallFill::Width));
        }
    }
}

} // namespace
} // namespace Prism::test
