/*
 * Checks how a microcode is identified from hashes of its text and data segments, and what the
 * interpreter does with the result. A fixture fills guest memory with pseudo-random words, hashes
 * ranges of it into a small database and hands that to a new interpreter. A lookup looks for a
 * build named by both the matching text row and the matching data row, then returns the command
 * table of that build's family. Stdout and stderr are captured around lookups because the reports
 * printed there are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <xxhash.h>

#include "interpreter_fixture.h"

namespace Prism::test {
namespace {

// BuildA and BuildB are listed under the same text, so only their data tells them apart. The two
// ZEX builds share a family as well as a text and differ in one flag.
const GBIInstance BuildA{"Build A", GBIUCode::F3DEX2, {}};
const GBIInstance BuildB{"Build B", GBIUCode::F3DEX, {}};
const GBIInstance BuildC{"Build C", GBIUCode::F3D, {}};
const GBIInstance Zex208J{"ZEX 2.08J", GBIUCode::F3DZEX2, {.noN = true, .pointLighting = true}};
const GBIInstance Zex206H{"ZEX 2.06H", GBIUCode::F3DZEX2, {.noN = true}};
const GBIInstance NoFamily{"No family", GBIUCode::Unknown, {}};

// The addresses lie far enough apart that no hashed range overlaps another, and all of them fall
// inside the area the fixture fills.
constexpr uint32_t TextA = 0x100000, TextC = 0x108000, TextZ = 0x10C000, TextN = 0x10E000;
constexpr uint32_t DataA = 0x110000, DataB = 0x112000, DataC = 0x114000, DataZ8 = 0x116000, DataZ6 = 0x118000,
                   DataN = 0x11A000, DataUnknown = 0x11C000;

// Guest memory with several fake microcode builds and a database that describes them, listed
// out of size order so the manager has to sort it.
struct DatabaseFixture : InterpreterFixture {
    // The database takes pointers to these vectors and to the sorted flag, so a test can see the
    // manager's sorting directly in its own fixture.
    std::vector<GBISegment> text, data;
    bool sorted = false;

    uint64_t hash(uint32_t address, uint32_t size) { return XXH3_64bits(image.data() + address, size); }

    DatabaseFixture() {
        // Each word gets a new value, so the ranges hash differently; over blank memory, ranges of
        // equal size would share one hash and could not be told apart.
        uint32_t seed = 1;
        for (uint32_t a = 0x100000; a < 0x120000; a += 4) {
            seed = seed * 1664525u + 1013904223u;
            image.w32(a, seed);
        }
        // The row with hash UINT64_MAX and no builds can't identify anything, but it makes a
        // lookup print the size and the digest of that range.
        text = {{0x1400, hash(TextC, 0x1400), {&BuildC}},
                {0x1000, hash(TextA, 0x1000), {&BuildA, &BuildB}},
                {0x1000, hash(TextZ, 0x1000), {&Zex208J, &Zex206H}},
                {0x800, hash(TextN, 0x800), {&NoFamily}},
                {0x900, UINT64_MAX, {}}};
        data = {{0x800, hash(DataA, 0x800), {&BuildA}},
                {0x400, hash(DataB, 0x400), {&BuildB}},
                {0x800, hash(DataC, 0x800), {&BuildC}},
                {0x420, hash(DataZ8, 0x420), {&Zex208J}},
                {0x420, hash(DataZ6, 0x420), {&Zex206H}},
                {0x400, hash(DataN, 0x400), {&NoFamily}}};
        // The segment rows need their hashes first, so the interpreter is created after the tables
        // are filled. As a new object it must be set up with the state again.
        interpreter = std::make_unique<Interpreter>(GBIDatabase{&text, &data, &sorted});
        interpreter->setup(state.get());
    }
    GBI *lookup(uint32_t t, uint32_t d) { return interpreter->gbiManager.getGBIForUCode(state->memory, t, d); }
};

TEST(GBIManagerTest, SortsTheDatabaseOnce) {
    DatabaseFixture f;
    EXPECT_TRUE(f.sorted);
    EXPECT_TRUE(std::is_sorted(f.text.begin(), f.text.end(), [](auto &a, auto &b) { return a.size < b.size; }));
    EXPECT_TRUE(std::is_sorted(f.data.begin(), f.data.end(), [](auto &a, auto &b) { return a.size < b.size; }));
    // The swap puts size 0x1400 in front. A second sort would bring 0x800 back there, so finding
    // 0x1400 proves that the flag was respected.
    std::swap(f.text.front(), f.text.back());
    GBIManager second(GBIDatabase{&f.text, &f.data, &f.sorted});
    EXPECT_EQ(f.text.front().size, 0x1400u) << "a sorted database is not sorted again";
}

TEST(GBIManagerTest, IdentifiesBuildsByTextAndData) {
    DatabaseFixture f;
    testing::internal::CaptureStdout();
    GBI *a = f.lookup(TextA, DataA);
    const std::string out = testing::internal::GetCapturedStdout();
    // The unmeasured row prints the digest it would need.
    EXPECT_NE(out.find("HASH: 0x"), std::string::npos);
    EXPECT_NE(out.find("SIZE: 0x900"), std::string::npos);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ucode, GBIUCode::F3DEX2);
    EXPECT_NE(a->map[0x06], nullptr);
    EXPECT_NE(a->map[0xE4], nullptr);
    // A second lookup returns the table without refilling it.
    a->map[0x55] = &GBI_RDP::noOp;
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.lookup(TextA, DataA), a);
    testing::internal::GetCapturedStdout();
    // The marker written into the table is still there, which it would not be if the second lookup
    // had built the table anew.
    EXPECT_EQ(a->map[0x55], &GBI_RDP::noOp);

    // Shared text: the data decides.
    testing::internal::CaptureStdout();
    // TextA names builds A and B. DataB names only B, so B remains; DataC names only C, so nothing
    // is left and the lookup returns null.
    GBI *b = f.lookup(TextA, DataB);
    GBI *none = f.lookup(TextA, DataC);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ucode, GBIUCode::F3DEX);
    EXPECT_EQ(none, nullptr);

    // The flags follow the build matched last.
    testing::internal::CaptureStdout();
    GBI *z = f.lookup(TextZ, DataZ8);
    EXPECT_TRUE(z->flags.pointLighting);
    // Both builds resolve to the same table, so a pointer kept from an earlier lookup sees its
    // flags change when another build of that family is matched.
    EXPECT_EQ(f.lookup(TextZ, DataZ6), z);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(z->flags.pointLighting);
    EXPECT_TRUE(z->flags.noN);

    // A known build without a command family gets the RDP set only.
    testing::internal::CaptureStdout();
    GBI *n = f.lookup(TextN, DataN);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->ucode, GBIUCode::Unknown);
    EXPECT_EQ(n->map[0x01], nullptr);
    EXPECT_EQ(n->map[0xB8], nullptr);
    EXPECT_NE(n->map[0xFF], nullptr);
}

TEST(GBIManagerTest, ReportsWhatItCannotIdentify) {
    DatabaseFixture f;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.lookup(TextA, DataC), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unable to find a GBI that is shared between the text and data segment. Is the GBI database "
                   "configured incorrectly?\n");

    // Unknown data holding an identification text: the name and the size estimates.
    const char *name = "RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.";
    for (uint32_t i = 0; i < 0x800; i++) f.image.w8(DataUnknown + i, 0x20);
    for (uint32_t i = 0; name[i] != 0; i++) f.image.w8(DataUnknown + 0x100 + i, uint8_t(name[i]));
    f.image.w8(DataUnknown + 0x100 + uint32_t(strlen(name)), 0);
    // The text size is the sum of two stored values plus one: 0x1000 + 0x38F + 1 = 0x1390. The
    // data size is read directly as 0x420.
    f.image.w32(DataUnknown + 0x410, 0x1000);
    f.image.w16(DataUnknown + 0x414, 0x38F);
    f.image.w16(DataUnknown + 0x380, 0x420);
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.lookup(TextA, DataUnknown), nullptr);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("Unable to find a matching GBI in the current database. This game is not supported in HLE.\n"
                               "Detected name in data: ") +
                       name + "\nDetected text size is 0x1390\nEstimated data size is 0x420\n");

    // An S2DEX name gives its own size line and no F3DEX lines.
    const char *s2dex = "RSP Gfx ucode S2DEX  fifo 2.05  Yoshitaka Yasumoto 1998 Nintendo.";
    // This name is shorter than the one it overwrites, so the terminating zero written next is
    // what cuts off the remains of the old text.
    for (uint32_t i = 0; s2dex[i] != 0; i++) f.image.w8(DataUnknown + 0x100 + i, uint8_t(s2dex[i]));
    f.image.w8(DataUnknown + 0x100 + uint32_t(strlen(s2dex)), 0);
    // The same sum at other offsets: 0x1800 + 0xBF + 1 = 0x18C0.
    f.image.w32(DataUnknown + 0x31C, 0x1800);
    f.image.w16(DataUnknown + 0x320, 0xBF);
    testing::internal::CaptureStderr();
    // Called directly and not through a lookup, so the expected text lacks the line about a
    // missing match.
    f.interpreter->gbiManager.deduceGBIInformation(f.state->memory, TextA, DataUnknown);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("Detected name in data: ") + s2dex + "\nDetected text size is 0x18C0\n");

    // Data without an identification text: only the first message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.lookup(TextA, 0x50000), nullptr);
    testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");

    // A microcode near the end of guest memory is hashed only as far as memory goes.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.lookup(f.image.size() - 0x100, f.image.size() - 8), nullptr);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

TEST(GBIManagerTest, LoadingMicrocodeCachesTheAddressPair) {
    DatabaseFixture f;
    testing::internal::CaptureStdout();
    // The upper address bits are set here and absent in the second load, which must still count as
    // the same pair.
    f.interpreter->loadUCodeGBI(0x80000000 | TextA, 0x80000000 | DataA, true);
    EXPECT_EQ(f.interpreter->currentGBI->ucode, GBIUCode::F3DEX2);
    EXPECT_EQ(f.rsp().cullBothMask, 0x600u);
    EXPECT_EQ(f.rsp().clipRatios[0], 2) << "task reset of the family";
    // Same pair: no lookup and no new constants, but the task hook runs again.
    f.rsp().cullBothMask = 0;
    f.rsp().clipRatios[0] = 9;
    // The zeroed mask staying 0 shows that the constants were not set again, while the clip ratio
    // returning to 2 shows that the task reset did run.
    f.interpreter->loadUCodeGBI(TextA, DataA, true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.rsp().cullBothMask, 0u);
    EXPECT_EQ(f.rsp().clipRatios[0], 2);
    // Loading from a list flushes the draw call in progress first.
    f.state->drawCall.triangleCount = 1;
    f.interpreter->loadUCodeGBI(TextA, DataA, false);
    EXPECT_EQ(f.state->drawCall.triangleCount, 0);
    // The pending triangle must end up as a recorded call and not merely be cleared, so the call
    // list is checked along with the counter.
    EXPECT_EQ(callsOf(f.workload().currentFramebufferPair()).size(), 1u);
}

TEST(GBIManagerTest, BuiltInDatabaseCarriesOnlyMeasuredRows) {
    // Constructing an interpreter with the default database is what sorts the built-in tables, so
    // it has to come before the check of the flag.
    Interpreter interpreter;
    EXPECT_TRUE(textAndDataSegmentsSorted);
    for (const auto *segments : {&textSegments, &dataSegments}) {
        for (const GBISegment &s : *segments) {
            EXPECT_NE(s.hash, UINT64_MAX);
            EXPECT_FALSE(s.instances.empty());
        }
    }
}

} // namespace
} // namespace Prism::test
