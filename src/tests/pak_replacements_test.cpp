/*
 * Calls the replacements for the guest's pak functions the way the game does, with argument words
 * and addresses in guest memory, and checks the returned value, what was written to guest memory
 * and the image file on the host. The calls reach the images through the ControllerPaks singleton,
 * which the fixture points at a temporary folder. A typical test runs init, then allocate, then
 * reads or writes the note by its number. A change counts only once it is saved: if the save
 * fails, the call reports it and the image in memory goes back to what the file holds. The last
 * test checks the two check-value functions by themselves.
 */
#include "tezo/pak/pak_replacements.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "guest_fixture.h"
#include "tezo/pak/controller_paks.h"

using namespace tezo::pak;
using tezo::test::make_call;
using tezo::test::v0;
namespace g = recomp::guest;
namespace fs = std::filesystem;

namespace {

// The guest addresses are spaced so that the structures do not overlap: the record's fields
// checked here end at 0x65, the name takes 16 bytes at 0x100, and the transfer buffer starts 1 MiB
// further on.
constexpr uint32_t kRecord = 0x80100000;
constexpr uint32_t kName = 0x80100100;
constexpr uint32_t kExt = 0x80100120;
constexpr uint32_t kNoteOut = 0x80100130;
constexpr uint32_t kCount = 0x80100134;
constexpr uint32_t kState = 0x80100140;
constexpr uint32_t kBuffer = 0x80200000;
constexpr uint16_t kCompany = 0x3431;
constexpr uint32_t kGame = 0x4E545A4A;  // "NTZJ"

std::vector<uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own guest memory and pak folder, and wraps the calls so that tests pass
// plain values instead of register contexts.
class PakCalls : public ::testing::Test {
protected:
    void SetUp() override { use_folder(dir.path); }
    // The singleton outlives the test, so it must let go of the folder before the dir member is
    // destroyed; otherwise the next user would still hold a path that belongs to a finished test.
    void TearDown() override { ControllerPaks::instance().use_folder({}); }
    void use_folder(const fs::path& folder) { ControllerPaks::instance().use_folder(folder); }

    int32_t call(void (*fn)(uint8_t*, recomp_context*), std::initializer_list<uint32_t> args) {
        recomp_context ctx = make_call(mem.rdram, args);
        // The result register starts with a pattern, so a replacement that forgets to set its
        // result shows up as 0x5A5A5A5A and cannot pass for success.
        ctx.r2 = S32(0x5A5A5A5A);
        fn(mem.rdram, &ctx);
        return v0(ctx);
    }
    int32_t init(uint32_t channel = 0) { return call(osPfsInit_recomp, {0x80001000, kRecord, channel}); }
    void put_name() {
        g::copy_to_guest(mem.rdram, kName, "FALVANE SAVE    ", 16);
        g::copy_to_guest(mem.rdram, kExt, "A   ", 4);
    }
    // Writes the name and the extension "A   " anew on each call. A test that needs another
    // extension must therefore set kExt itself and call osPfsAllocateFile_recomp directly, as
    // FailedWritesAnswerNonZeroAndKeepTheImage does.
    int32_t allocate(int32_t size) {
        put_name();
        return call(osPfsAllocateFile_recomp, {kRecord, kCompany, kGame, kName, kExt, uint32_t(size), kNoteOut});
    }
    // Negative offsets and sizes go through as the guest's 32-bit words, -256 as 0xFFFFFF00, and
    // the replacement has to read them as signed again.
    int32_t read_write(uint32_t note, bool write, int32_t offset, int32_t size, uint32_t buffer = kBuffer) {
        return call(osPfsReadWriteFile_recomp, {kRecord, note, write ? 1u : 0u, uint32_t(offset), uint32_t(size), buffer});
    }
    uint32_t free_bytes() {
        // The call answers in bytes, not pages: a fresh pak gives 115 * 256 = 29440.
        EXPECT_EQ(call(osPfsFreeBlocks_recomp, {kRecord, kCount}), 0);
        return g::load_u32(mem.rdram, kCount);
    }
    fs::path pak0() const { return dir.path / "controller_pak_0.bin"; }

    tezo::test::GuestMemory mem;
    tezo::test::TempDir dir;
};

}  // namespace

TEST_F(PakCalls, InitCreatesAFreshFileAndFillsTheRecord) {
    EXPECT_EQ(init(), 0);
    // Init alone already writes the fresh image, before any note exists.
    ASSERT_EQ(read_all(pak0()).size(), size_t(kImageSize));
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x00), 1u);
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x04), 0x80001000u);
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x08), 0u);
    // The next fields describe the layout that the image tests see as offsets: 16 directory
    // entries, the page table in page 3 (0x300), its mirror in page 4 (0x400), the directory in
    // page 5 (0x500) and data from page 7 on.
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x50), 16u);
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x54), 3u);
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x58), 4u);
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x5C), 5u);
    EXPECT_EQ(g::load_u32(mem.rdram, kRecord + 0x60), 7u);
    // Channels count from 0, so 4 is one past the last controller. The refusal must leave the
    // record usable, as the free-space call on the next line shows.
    EXPECT_EQ(init(4), int32_t(kNoChannel));
    EXPECT_EQ(free_bytes(), 115u * 256u);
}

TEST_F(PakCalls, WrittenNoteLandsInTheFileInPageOrder) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(allocate(1000), 0);
    EXPECT_EQ(g::load_u32(mem.rdram, kNoteOut), 0u);
    EXPECT_EQ(free_bytes(), 111u * 256u);
    for (uint32_t i = 0; i < 300; ++i) g::store_u8(mem.rdram, kBuffer + i, uint8_t(i * 7 + 1));
    // The range crosses a page border: 56 bytes end page 7 and 244 begin page 8. The file is read
    // straight afterwards, so the write must have been saved before the call returned.
    ASSERT_EQ(read_write(0, true, 200, 300), 0);

    const auto file = read_all(pak0());
    ASSERT_EQ(file.size(), size_t(kImageSize));
    for (int i = 0; i < 56; ++i) ASSERT_EQ(file[7 * 256 + 200 + i], uint8_t(i * 7 + 1)) << i;
    for (int i = 56; i < 300; ++i) ASSERT_EQ(file[8 * 256 + i - 56], uint8_t(i * 7 + 1)) << i;
    // Directory entry 0 and the page table as stored in the file.
    EXPECT_EQ(file[0x500], 0x34);
    EXPECT_EQ(file[0x501], 0x31);
    EXPECT_EQ(file[0x500 + 26], 4);
    EXPECT_EQ(file[0x500 + 28], 7);
    // Entry 10 ends the four-page chain with the last-page mark 3; in the mirror, entry 7 points
    // on to page 8.
    EXPECT_EQ(file[0x300 + 2 * 10], 3);
    EXPECT_EQ(file[0x400 + 2 * 7], 8);  // mirror

    // Clearing the buffer first makes sure that the bytes compared below come from the pak and are
    // not left over from the write.
    g::fill_guest(mem.rdram, kBuffer, 0, 512);
    ASSERT_EQ(read_write(0, false, 200, 300), 0);
    for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(g::load_u8(mem.rdram, kBuffer + i), uint8_t(i * 7 + 1));

    ASSERT_EQ(call(osPfsFileState_recomp, {kRecord, 0, kState}), 0);
    // The state reports the allocated size, 4 pages * 256 = 1024, not the 1000 bytes the game
    // asked for.
    EXPECT_EQ(g::load_u32(mem.rdram, kState), 1024u);
    EXPECT_EQ(g::load_u32(mem.rdram, kState + 4), kGame);
    EXPECT_EQ(g::load_u16(mem.rdram, kState + 8), kCompany);
    EXPECT_EQ(g::load_u8(mem.rdram, kState + 0x0A), 'A');
    EXPECT_EQ(g::load_u8(mem.rdram, kState + 0x0E), 'F');

    EXPECT_EQ(call(osPfsFindFile_recomp, {kRecord, kCompany, kGame, kName, kExt, kNoteOut}), 0);
    EXPECT_EQ(g::load_u32(mem.rdram, kNoteOut), 0u);
    EXPECT_EQ(call(osPfsDeleteFile_recomp, {kRecord, kCompany, kGame, kName, kExt}), 0);
    EXPECT_EQ(call(osPfsFindFile_recomp, {kRecord, kCompany, kGame, kName, kExt, kNoteOut}), int32_t(kNoNote));
    // A failed search stores -1 as the note number, so a stale 0 cannot be taken for the first
    // note.
    EXPECT_EQ(int32_t(g::load_u32(mem.rdram, kNoteOut)), -1);
    // Entry 7 is back to the free mark 1 in the file, which shows that the deletion was saved too.
    EXPECT_EQ(read_all(pak0())[0x300 + 2 * 7], 1);
}

// Requests outside the note, outside guest memory or with wrapping sizes are refused and
// transfer nothing.
TEST_F(PakCalls, OutOfRangeRequestsAreRefused) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(allocate(1000), 0);
    const auto file_before = read_all(pak0());
    // The pattern exposes a refused read that still delivers bytes, just as file_before exposes a
    // refused write that still saves.
    g::fill_guest(mem.rdram, kBuffer, 0xCC, 4096);
    // The note owns 1024 bytes, so offset 1000 with size 100 ends at 1100 and is too long. 16 +
    // 0x7FFFFFF8 = 0x80000008 turns negative in 32 bits, so such a sum must not be trusted as an
    // end. Notes 3 and 16 are an empty entry and a number past the directory.
    struct Case {
        uint32_t note;
        bool write;
        int32_t offset, size;
        uint32_t buffer;
        int32_t expected;
    } cases[] = {
        {0, false, 2000, 10, kBuffer, kBadRange},
        {0, true, 1000, 100, kBuffer, kBadRange},  // runs past the note's last page
        {0, true, -256, 16, kBuffer, kBadRange},
        {0, true, 0, -1, kBuffer, kBadRange},
        {0, false, 16, 0x7FFFFFF8, kBuffer, kBadRange},
        {0, true, 0, 64, 0x7FFFFFF0, kBadRange},   // buffer below guest memory
        {0, false, 0, 64, 0x9FFFFFF0, kBadRange},  // buffer reaching past guest memory
        {3, false, 0, 16, kBuffer, kNoNote},
        {16, false, 0, 16, kBuffer, kNoNote},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_write(c.note, c.write, c.offset, c.size, c.buffer), c.expected)
            << c.note << " " << c.offset << " " << c.size;
        EXPECT_EQ(g::load_u32(mem.rdram, kBuffer), 0xCCCCCCCCu);
    }
    EXPECT_EQ(read_all(pak0()), file_before);
    EXPECT_EQ(call(osPfsAllocateFile_recomp, {kRecord, kCompany, kGame, 0x7FFFFF00, kExt, 10, kNoteOut}), int32_t(kBadRange));
    // Rounding this size up by adding 255 gives 0x8000007F, which is negative in 32 bits. A note
    // with this name already exists, so the answer also shows that the size is judged before the
    // duplicate check.
    EXPECT_EQ(allocate(int32_t(0x7FFFFF80)), int32_t(kNoRoom));
}

TEST_F(PakCalls, ChannelAndPageChecks) {
    // The channel is read from the record on each call, so storing a bad one here stands in for a
    // record that init never filled.
    g::store_u32(mem.rdram, kRecord + 8, 7);
    // The name and extension addresses are 0, yet the answer is kNoChannel: the channel is judged
    // before the addresses are used.
    EXPECT_EQ(call(osPfsFindFile_recomp, {kRecord, kCompany, kGame, 0, 0, kNoteOut}), int32_t(kNoChannel));
    // With a bad channel the counting calls still succeed and describe a pak with 16 entries, no
    // notes and no free space.
    EXPECT_EQ(call(osPfsNumFiles_recomp, {kRecord, kCount, kNoteOut}), 0);
    EXPECT_EQ(g::load_u32(mem.rdram, kCount), 16u);
    EXPECT_EQ(g::load_u32(mem.rdram, kNoteOut), 0u);
    EXPECT_EQ(free_bytes(), 0u);

    // Page 128 is the first one past the image; the next call uses a valid page with a channel
    // that does not exist.
    EXPECT_EQ(call(__osContRamRead_recomp, {0, 0, 128, kBuffer}), int32_t(kNoNote));
    EXPECT_EQ(call(__osContRamRead_recomp, {0, 4, 3, kBuffer}), int32_t(kNoNote));
    // With a3 = 0 the channel comes from a0, the page from a1 and the buffer from a2.
    ASSERT_EQ(call(__osContRamRead_recomp, {1, 3, kBuffer, 0}), 0);
    EXPECT_EQ(g::load_u8(mem.rdram, kBuffer + 14), 1);  // entry 7 of a fresh table, low byte
    // Reading channel 1 was its first use, and that alone created its file.
    EXPECT_TRUE(fs::exists(dir.path / "controller_pak_1.bin"));

    uint8_t plug = 0;
    // Cleared first, so the 1 read below must come from the call.
    g::store_u8(mem.rdram, kCount, 0);
    EXPECT_EQ(call(osPfsIsPlug_recomp, {0, kCount}), 0);
    plug = g::load_u8(mem.rdram, kCount);
    EXPECT_EQ(plug, 1);
}

TEST_F(PakCalls, FailedWritesAnswerNonZeroAndKeepTheImage) {
    ASSERT_EQ(init(), 0);
    // 600 bytes take three pages, which leaves the 112 free pages expected further down.
    ASSERT_EQ(allocate(600), 0);
    for (uint32_t i = 0; i < 16; ++i) g::store_u8(mem.rdram, kBuffer + i, 0x55);
    ASSERT_EQ(read_write(0, true, 0, 16), 0);
    const auto file_before = read_all(pak0());

    // The folder becomes unwritable: replace it by a regular file.
    fs::rename(dir.path, dir.path.string() + ".moved");
    { std::ofstream(dir.path) << "x"; }
    for (uint32_t i = 0; i < 16; ++i) g::store_u8(mem.rdram, kBuffer + i, 0x99);
    // The new bytes reach the image before the save fails, so the call has to put the old ones
    // back; the read at the end must find 0x55, not 0x99.
    EXPECT_EQ(read_write(0, true, 0, 16), int32_t(kWriteFailed));
    // The duplicate is found before any save is tried, so the broken folder does not change this
    // answer.
    EXPECT_EQ(allocate(256), int32_t(kNoteExists));
    g::copy_to_guest(mem.rdram, kExt, "B   ", 4);
    // With a new extension the request passes the other checks and fails only at the save, after
    // its page was already taken in memory.
    EXPECT_EQ(call(osPfsAllocateFile_recomp, {kRecord, kCompany, kGame, kName, kExt, 256, kNoteOut}), int32_t(kWriteFailed));
    EXPECT_EQ(free_bytes(), 112u * 256u);  // the refused note took no pages
    // The image still holds what the file holds.
    g::fill_guest(mem.rdram, kBuffer, 0, 16);
    ASSERT_EQ(read_write(0, false, 0, 16), 0);
    EXPECT_EQ(g::load_u8(mem.rdram, kBuffer), 0x55);

    fs::remove(dir.path);
    // The real folder goes back to its place so that pak0() names the image file again for the
    // comparison.
    fs::rename(dir.path.string() + ".moved", dir.path);
    EXPECT_EQ(read_all(pak0()), file_before);
}

TEST_F(PakCalls, UncreatableFolderIsReported) {
    { std::ofstream(dir.path / "file") << "x"; }
    // The parent is a regular file, so creating this folder fails whatever rights the user has.
    use_folder(dir.path / "file" / "sub");
    testing::internal::CaptureStderr();
    EXPECT_EQ(init(), 0);  // the pak works in memory
    // Init can go on with an image in memory, but a note that cannot be saved is refused, so the
    // game is not told that its save succeeded.
    EXPECT_EQ(allocate(100), int32_t(kWriteFailed));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot create the folder"), std::string::npos) << err;
    EXPECT_NE(err.find("failed to save"), std::string::npos) << err;
}

// The images live in the folder the program hands down, whatever the environment says; without
// one nothing is read from or written to the working directory.
TEST_F(PakCalls, ImagesLiveInTheFolderHandedDown) {
    const fs::path other = dir.path / "elsewhere";
    ::setenv("TEZO_CONFIG_DIR", other.c_str(), 1);
    // The folder is handed down again with the variable already set, so code that looked at the
    // environment at this point would end up in "elsewhere".
    use_folder(dir.path);
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(allocate(512), 0);
    ::unsetenv("TEZO_CONFIG_DIR");
    EXPECT_TRUE(fs::exists(pak0()));
    EXPECT_FALSE(fs::exists(other));

    ControllerPaks::instance().use_folder({});
    const fs::path cwd = fs::current_path();
    fs::create_directories(dir.path / "cwd");
    // An empty working directory makes stray files visible: an image path built from an empty
    // folder would be relative and land here.
    fs::current_path(dir.path / "cwd");
    testing::internal::CaptureStderr();
    EXPECT_EQ(init(), 0);
    EXPECT_NE(allocate(512), 0);  // the change cannot be saved, so it is refused
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the checks, so the process no longer stands inside the temporary folder when
    // that is removed.
    fs::current_path(cwd);
    EXPECT_NE(err.find("no configuration folder"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(dir.path / "cwd"));
}

TEST_F(PakCalls, NoteWrittenByOneProcessIsReadByAnother) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors, so its copy of dir cannot delete
    // the folder the parent still needs. Exit code 3 marks a refused call, and WIFEXITED below
    // tells that from a crash.
    if (child == 0) {
        ControllerPaks::instance().reset();
        bool ok = init() == 0 && allocate(512) == 0;
        for (uint32_t i = 0; i < 512; ++i) g::store_u8(mem.rdram, kBuffer + i, uint8_t(255 - i));
        ok = ok && read_write(0, true, 0, 512) == 0;
        ::_exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Dropping what is held in memory forces the next init to load the image from the file the
    // child wrote.
    ControllerPaks::instance().reset();
    g::fill_guest(mem.rdram, kBuffer, 0, 512);
    ASSERT_EQ(init(), 0);
    put_name();
    ASSERT_EQ(call(osPfsFindFile_recomp, {kRecord, kCompany, kGame, kName, kExt, kNoteOut}), 0);
    // The note number comes from the search, as it would in a game that knows only the name of its
    // save.
    ASSERT_EQ(read_write(g::load_u32(mem.rdram, kNoteOut), false, 0, 512), 0);
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(g::load_u8(mem.rdram, kBuffer + i), uint8_t(255 - i)) << i;
}

TEST_F(PakCalls, InodeRawPagesAndTheSmallCalls) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(allocate(300), 0);

    // The page table as the image stores it (little-endian entries), read and written whole.
    ASSERT_EQ(call(__osPfsRWInode_recomp, {kRecord, kBuffer, 0}), 0);
    // 300 bytes take two pages: entry 7 points to page 8, and entry 8 holds the last-page mark 3.
    EXPECT_EQ(g::load_u8(mem.rdram, kBuffer + 2 * 7), 8);
    EXPECT_EQ(g::load_u8(mem.rdram, kBuffer + 2 * 8), 3);
    g::store_u8(mem.rdram, kBuffer + 2 * 120, 3);  // the game marks page 120 as a last page
    ASSERT_EQ(call(__osPfsRWInode_recomp, {kRecord, kBuffer, 1}), 0);
    auto file = read_all(pak0());
    EXPECT_EQ(file[0x300 + 240], 3);
    EXPECT_EQ(file[0x400 + 240], 3);  // mirrored and saved
    // 115 - 2 for the note - 1 for page 120 = 112. A used page that belongs to no note is accepted
    // and simply no longer counts as free.
    EXPECT_EQ(free_bytes(), 112u * 256u);

    // Raw pages: a write lands in the file.
    for (uint32_t i = 0; i < 256; ++i) g::store_u8(mem.rdram, kBuffer + i, uint8_t(0xA0 ^ i));
    // Page 100 belongs to no note: raw access asks only for a valid page, not for an owner.
    ASSERT_EQ(call(__osContRamWrite_recomp, {0, 0, 100, kBuffer}), 0);
    file = read_all(pak0());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(file[100 * 256 + i], uint8_t(0xA0 ^ i));
    EXPECT_EQ(call(__osContRamWrite_recomp, {0, 0, 128, kBuffer}), int32_t(kNoNote));

    // Raw writes that would leave tables the next start must set aside (an entry pointing
    // past the data pages, a directory entry starting outside them) change neither image nor file.
    const auto sound = read_all(pak0());
    // The buffer still holds the raw page from above, so the table is read anew and only one entry
    // is changed.
    ASSERT_EQ(call(__osPfsRWInode_recomp, {kRecord, kBuffer, 0}), 0);
    g::store_u8(mem.rdram, kBuffer + 2 * 7, 200);
    EXPECT_EQ(call(__osPfsRWInode_recomp, {kRecord, kBuffer, 1}), int32_t(kBadRange));
    // Page 5 holds the directory, so byte 28 of the buffer is the first-page field of note 0; page
    // 2 is a system page.
    ASSERT_EQ(call(__osContRamRead_recomp, {0, 0, 5, kBuffer}), 0);
    g::store_u8(mem.rdram, kBuffer + 28, 2);  // note 0's first page
    EXPECT_EQ(call(__osContRamWrite_recomp, {0, 0, 5, kBuffer}), int32_t(kBadRange));
    EXPECT_EQ(read_all(pak0()), sound);
    // Loading again from the file proves that the refused tables never reached it: nothing is set
    // aside, and the count still includes the mark on page 120.
    ControllerPaks::instance().reset();
    ASSERT_EQ(init(), 0);
    EXPECT_FALSE(fs::exists(dir.path / "controller_pak_0.bin.damaged"));
    EXPECT_EQ(free_bytes(), 112u * 256u);

    // Notes that are not there.
    EXPECT_EQ(call(osPfsFileState_recomp, {kRecord, 1, kState}), int32_t(kNoNote));
    EXPECT_EQ(call(osPfsFileState_recomp, {kRecord, 16, kState}), int32_t(kNoNote));
    EXPECT_EQ(call(osPfsFileState_recomp, {kRecord, 0xFFFFFFFF, kState}), int32_t(kNoNote));
    g::copy_to_guest(mem.rdram, kExt, "Z   ", 4);
    EXPECT_EQ(call(osPfsDeleteFile_recomp, {kRecord, kCompany, kGame, kName, kExt}), int32_t(kNoNote));
    EXPECT_EQ(call(osPfsNumFiles_recomp, {kRecord, kCount, kNoteOut}), 0);
    EXPECT_EQ(g::load_u32(mem.rdram, kNoteOut), 1u);

    // Bank selection writes the record's active-bank byte; checker and labels change nothing.
    EXPECT_EQ(call(__osPfsSelectBank_recomp, {kRecord, 0x1FF}), 0);
    // Only the low byte of the bank number is kept: 0x1FF becomes 0xFF.
    EXPECT_EQ(g::load_u8(mem.rdram, kRecord + 0x65), 0xFF);
    // The pattern would show if the label call wrote anything into the buffer.
    g::fill_guest(mem.rdram, kBuffer, 0x77, 32);
    EXPECT_EQ(call(osPfsChecker_recomp, {kRecord}), 0);
    EXPECT_EQ(call(osPfsGetLabel_recomp, {kRecord, kBuffer}), 0);
    EXPECT_EQ(call(osPfsSetLabel_recomp, {kRecord, kBuffer}), 0);
    EXPECT_EQ(g::load_u32(mem.rdram, kBuffer), 0x77777777u);
}

// Compares both check functions with fixed values, then runs the data check once more through the
// guest call to cover the reading of the block from guest memory.
TEST(PakChecks, AddressAndDataCheckValues) {
    EXPECT_EQ(address_crc(0x7FF), 0x1F);
    EXPECT_EQ(address_crc(0x401), 0x16);
    EXPECT_EQ(address_crc(0x038), 0);
    EXPECT_EQ(address_crc(0xF800 | 0x001), 0x01);  // only the low 11 bits count

    uint8_t block[32] = {};
    EXPECT_EQ(data_crc(block), 0);
    block[31] = 0x01;  // x^8 mod P
    EXPECT_EQ(data_crc(block), 0x85);
    // Worked out from the step before: 0x85 shifted left is 0x10A, and the carry out of the top
    // bit is reduced with 0x185, which gives 0x8F.
    block[31] = 0x02;  // x^9 mod P
    EXPECT_EQ(data_crc(block), 0x8F);
    // The replacement reads the block in guest byte order.
    tezo::test::GuestMemory mem;
    g::copy_to_guest(mem.rdram, 0x80100000, block, 32);
    recomp_context ctx = make_call(mem.rdram, {0x80100000});
    __osContDataCrc_recomp(mem.rdram, &ctx);
    EXPECT_EQ(v0(ctx), 0x8F);
}
