/*
 * Checks the pak image in memory, without files: a page table with a mirror, a directory of 16
 * notes, and the data pages. Allocation links free pages into a chain and fills a directory entry,
 * locate turns a range of a note into segments of the image, and deletion walks the chain to free
 * it. The tests read raw bytes as well as the accessors, so the stored layout is fixed too.
 * Refused calls must leave the image as it was, and damaged tables must not lead a walk out of the
 * data pages.
 */
#include "tezo/pak/pak_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace tezo::pak;

namespace {

// All 16 bytes are used and there is no terminator, so names are compared as fixed-size blocks
// padded with spaces.
const uint8_t kName[16] = {'F', 'A', 'L', 'V', 'A', 'N', 'E', ' ', 'S', 'A', 'V', 'E', ' ', ' ', ' ', ' '};
const uint8_t kExt[4] = {'A', ' ', ' ', ' '};
const uint8_t kOtherExt[4] = {'B', ' ', ' ', ' '};

// Folds result and note number into one value: a note number on success, or -r - 100 for a refusal
// r, which keeps refusals apart from note numbers and from the initial -1.
int allocate(PakImage& image, int64_t size, const uint8_t* ext = kExt) {
    int note = -1;
    Result r = image.allocate(0x3431, 0x4E545A4A, kName, ext, size, note);
    return r == kOk ? note : -int(r) - 100;
}

}  // namespace

TEST(PakImage, FreshImageHasSystemPagesAndFreeDataPages) {
    PakImage image;
    for (int p = 0; p < kFirstDataPage; ++p) EXPECT_EQ(image.page_entry(p), 0) << p;
    for (int p = kFirstDataPage; p < kPageCount; ++p) EXPECT_EQ(image.page_entry(p), kPageFree) << p;
    // The 115 pages run from page 7 to page 121.
    EXPECT_EQ(image.free_pages(), 115);
    EXPECT_EQ(image.used_notes(), 0);
    EXPECT_EQ(0, std::memcmp(image.page(kPageTablePage), image.page(kMirrorPage), kPageSize));
    // Entries are stored low byte first.
    EXPECT_EQ(image.bytes()[0x300 + 2 * 7], 1);
    EXPECT_EQ(image.bytes()[0x300 + 2 * 7 + 1], 0);
    EXPECT_FALSE(image.check_layout());
}

TEST(PakImage, AllocateBuildsChainAndDirectoryEntry) {
    PakImage image;
    // 1000 bytes round up to four pages of 256, so the chain is 7, 8, 9, 10 and 115 - 4 = 111
    // pages stay free.
    ASSERT_EQ(allocate(image, 1000), 0);
    EXPECT_EQ(image.page_entry(7), 8);
    EXPECT_EQ(image.page_entry(8), 9);
    EXPECT_EQ(image.page_entry(9), 10);
    EXPECT_EQ(image.page_entry(10), kPageLast);
    EXPECT_EQ(image.free_pages(), 111);
    EXPECT_EQ(0, std::memcmp(image.page(kPageTablePage), image.page(kMirrorPage), kPageSize));

    const uint8_t* e = image.bytes().data() + 0x500;
    // Company code 0x3431 and game code 0x4E545A4A are stored high byte first, unlike the page
    // table's entries.
    const uint8_t expected_head[6] = {0x34, 0x31, 0x4E, 0x54, 0x5A, 0x4A};
    EXPECT_EQ(0, std::memcmp(e, expected_head, 6));
    EXPECT_EQ(0, std::memcmp(e + 6, kName, 16));
    EXPECT_EQ(0, std::memcmp(e + 22, kExt, 4));
    EXPECT_EQ(e[26], 4);
    EXPECT_EQ(e[27], 0);
    EXPECT_EQ(e[28], 7);
    EXPECT_EQ(e[29], 0x10);
    // The check byte at 30 is the XOR of bytes 0 to 28; byte 29 is not part of it.
    uint8_t check = 0;
    for (int k = 0; k <= 28; ++k) check ^= e[k];
    EXPECT_EQ(e[30], check);
    EXPECT_EQ(e[31], 0);
}

TEST(PakImage, AllocateRefusals) {
    PakImage image;
    ASSERT_EQ(allocate(image, 1000), 0);
    EXPECT_EQ(allocate(image, 1000), -int(kNoteExists) - 100);
    // The extension is part of a note's identity: the same codes and name with another extension
    // make a second note.
    EXPECT_EQ(allocate(image, 1000, kOtherExt), 1);

    struct Case {
        int64_t size;
        Result expected;
    } cases[] = {
        {0, kNoRoom},
        {-1, kNoRoom},
        {int64_t(INT_MAX), kNoRoom},           // must not wrap into a small page count
        {int64_t(113) * 256 + 1, kNoRoom},      // 114 pages, 113 free
    };
    for (const Case& c : cases) {
        PakImage copy = image;
        int note = -1;
        // An extension no note uses keeps the duplicate check from answering in place of the size
        // check.
        uint8_t ext[4] = {'Z', 'Z', 'Z', 'Z'};
        EXPECT_EQ(copy.allocate(0x3431, 0x4E545A4A, kName, ext, c.size, note), c.expected) << c.size;
        EXPECT_EQ(0, std::memcmp(copy.bytes().data(), image.bytes().data(), kImageSize)) << c.size;
    }

    PakImage full;
    // 116 pages are one more than an empty pak has.
    EXPECT_EQ(allocate(full, 116 * 256), -int(kNoRoom) - 100);
    for (int i = 0; i < 16; ++i) {
        uint8_t ext[4] = {uint8_t('a' + i), ' ', ' ', ' '};
        ASSERT_EQ(allocate(full, 10, ext), i);
    }
    // The 16 notes took one page each, so 115 - 16 = 99 pages are still free. This refusal comes
    // from the full directory, not from a lack of pages.
    uint8_t ext17[4] = {'q', 'q', ' ', ' '};
    EXPECT_EQ(allocate(full, 10, ext17), -int(kNoRoom) - 100);
}

// Company code 0 marks an empty entry: a note created with it would read as empty while holding
// its pages (and, with game code bits in bytes 2-3, its entry) until the pak is formatted.
TEST(PakImage, AllocateRefusesTheCompanyCodeOfAnEmptyEntry) {
    PakImage image;
    // The game codes cover an entry whose first four bytes would be zero (0 and 0x00005A4A) and
    // one with game code bits in bytes 2-3.
    for (uint32_t game : {0u, 0x4E545A4Au, 0x00005A4Au}) {
        PakImage copy = image;
        int note = -1;
        EXPECT_EQ(copy.allocate(0, game, kName, kExt, 1000, note), kBadRange) << game;
        EXPECT_EQ(note, -1);
        EXPECT_EQ(0, std::memcmp(copy.bytes().data(), image.bytes().data(), kImageSize)) << game;
    }
}

TEST(PakImage, LocateFollowsTheChainAndRejectsRangesOutsideTheNote) {
    PakImage image;
    ASSERT_EQ(allocate(image, 1000), 0);
    std::vector<Segment> s;
    // Offset 200 leaves 256 - 200 = 56 bytes in page 7; the other 300 - 56 = 244 come from the
    // start of page 8.
    ASSERT_EQ(image.locate(0, 200, 300, s), kOk);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].image_offset, 7 * 256 + 200);
    EXPECT_EQ(s[0].length, 56);
    EXPECT_EQ(s[1].image_offset, 8 * 256);
    EXPECT_EQ(s[1].length, 244);
    ASSERT_EQ(image.locate(0, 0, 1024, s), kOk);  // the whole note
    // Neighbouring pages are not merged, and the list is replaced rather than appended to: four
    // segments, not 2 + 4.
    EXPECT_EQ(s.size(), 4u);

    // The limit is the four allocated pages, 1024 bytes, and not the 1000 asked for: 1000 + 25 =
    // 1025 is one too many. 16 + INT_MAX would wrap in 32 bits and pass a simple comparison. Notes
    // 1, 16 and -1 are an empty entry and numbers on either side of the directory.
    struct Case {
        int note;
        int64_t offset, size;
        Result expected;
    } cases[] = {
        {0, 2000, 1, kBadRange}, {0, 1000, 25, kBadRange}, {0, -1, 10, kBadRange},
        {0, 0, -5, kBadRange},   {0, 16, INT_MAX, kBadRange}, {0, INT_MAX, 1, kBadRange},
        {1, 0, 1, kNoNote},      {16, 0, 1, kNoNote},         {-1, 0, 1, kNoNote},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.locate(c.note, c.offset, c.size, s), c.expected) << c.note << " " << c.offset << " " << c.size;
}

TEST(PakImage, DeleteFreesTheChain) {
    PakImage image;
    ASSERT_EQ(allocate(image, 1000), 0);
    ASSERT_EQ(image.delete_note(0), kOk);
    for (int p = 7; p <= 10; ++p) EXPECT_EQ(image.page_entry(p), kPageFree);
    EXPECT_EQ(image.free_pages(), 115);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(image.bytes()[0x500 + k], 0);
    EXPECT_EQ(0, std::memcmp(image.page(kPageTablePage), image.page(kMirrorPage), kPageSize));
    // The entry was zeroed, so its company code marks it as empty and a second delete finds no
    // note.
    EXPECT_EQ(image.delete_note(0), kNoNote);
}

// Damaged tables from a file are caught at load, and walks stay inside the data pages.
TEST(PakImage, DamagedLayoutsAreDetectedAndBounded) {
    struct Case {
        const char* what;
        void (*damage)(PakImage&);
    } cases[] = {
        {"entry beyond the data pages", [](PakImage& i) { i.set_page_entry(8, 200); }},
        {"first page outside the data pages", [](PakImage& i) { i.bytes()[0x500 + 28] = 130; }},
        {"first page in the system pages", [](PakImage& i) { i.bytes()[0x500 + 28] = 3; }},
        {"looping chain", [](PakImage& i) { i.set_page_entry(10, 7); }},
        {"chain into a free page", [](PakImage& i) { i.set_page_entry(9, kPageFree); }},
    };
    for (const Case& c : cases) {
        PakImage image;
        ASSERT_EQ(allocate(image, 1000), 0);
        c.damage(image);
        EXPECT_TRUE(image.check_layout()) << c.what;
        std::vector<Segment> s;
        Result r = image.locate(0, 0, 1024, s);
        // The result code is left open; what counts is that no segment reaches outside the data
        // pages, whatever the damaged chain says.
        for (const Segment& seg : s) {
            EXPECT_GE(seg.image_offset, kFirstDataPage * kPageSize) << c.what;
            EXPECT_LE(seg.image_offset + seg.length, (kLastDataPage + 1) * kPageSize) << c.what;
        }
        (void)r;
        image.delete_note(0);  // must end, and free only data pages
        for (int p = 0; p < kFirstDataPage; ++p) EXPECT_EQ(image.page_entry(p), 0) << c.what;
    }
    PakImage shared;
    ASSERT_EQ(allocate(shared, 10), 0);
    ASSERT_EQ(allocate(shared, 10, kOtherExt), 1);
    // Page 7 is a valid first page by itself; the damage is that two notes claim it, and deleting
    // one would free the other's data.
    shared.bytes()[0x520 + 28] = 7;  // second note starts on the first note's page
    EXPECT_TRUE(shared.check_layout());
}
