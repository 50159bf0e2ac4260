/*
 * Checks saving and loading of pak images against real files in temporary folders. A save puts the
 * image at its path and keeps the former contents as ".bak". A load falls back from the image to
 * the backup and then to a fresh image, and renames what it cannot use to a ".damaged" name. The
 * result's source, needs_write and messages tell the caller which of these happened. Several tests
 * load first and save afterwards, because files must be set aside before a save can write over
 * their names.
 */
#include "tezo/pak/pak_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "guest_fixture.h"

using namespace tezo::pak;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty vector, so comparing the result with non-empty
// contents also proves that the file exists.
std::vector<uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The 600 bytes round up to three pages, 7 to 9. The byte set in page 7 makes the image differ
// from a fresh one in note data too, not just in its tables.
PakImage image_with_note() {
    PakImage image;
    int note;
    const uint8_t name[16] = {'N', 'O', 'T', 'E'};
    image.allocate(1, 2, name, nullptr, 600, note);
    image.page(7)[0] = 0xAB;
    return image;
}

}  // namespace

TEST(PakFile, SaveKeepsThePreviousImageAsBackup) {
    tezo::test::TempDir dir;
    const fs::path file = pak_file_path(dir.path, 2);
    EXPECT_EQ(file.filename(), "controller_pak_2.bin");
    std::string error;
    PakImage first;
    ASSERT_TRUE(save_pak_file(file, first, error)) << error;
    // The first save found no earlier image, so there was nothing to keep as a backup.
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
    const PakImage second = image_with_note();
    ASSERT_TRUE(save_pak_file(file, second, error)) << error;

    const auto on_disk = read_all(file);
    ASSERT_EQ(on_disk.size(), size_t(kImageSize));
    EXPECT_TRUE(std::equal(on_disk.begin(), on_disk.end(), second.bytes().begin()));
    const auto backup = read_all(file.string() + ".bak");
    ASSERT_EQ(backup.size(), size_t(kImageSize));
    EXPECT_TRUE(std::equal(backup.begin(), backup.end(), first.bytes().begin()));
    // The temporary name must be gone once a save has succeeded.
    EXPECT_FALSE(fs::exists(file.string() + ".temp"));
}

TEST(PakFile, FailedSaveReportsAndLeavesTheFile) {
    tezo::test::TempDir dir;
    // A path whose parent is a regular file cannot be written, even by root.
    write_all(dir.path / "plain", {1, 2, 3});
    std::string error;
    EXPECT_FALSE(save_pak_file(dir.path / "plain" / "controller_pak_0.bin", PakImage{}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_all(dir.path / "plain").size(), 3u);
}

TEST(PakFile, LoadingMissingLongAndGoodFiles) {
    tezo::test::TempDir dir;
    const fs::path file = pak_file_path(dir.path, 0);
    LoadedPak missing = load_pak_file(file);
    EXPECT_EQ(missing.source, LoadedPak::Source::Fresh);
    // needs_write tells the caller that the returned image is not what the path holds; here there
    // is no file at all.
    EXPECT_TRUE(missing.needs_write);
    EXPECT_EQ(missing.image.free_pages(), 115);

    const PakImage good = image_with_note();
    std::vector<uint8_t> longer(good.bytes().begin(), good.bytes().end());
    // Bytes past the image size are ignored: the 0xEE tail neither makes the file damaged nor asks
    // for a rewrite.
    longer.resize(40000, 0xEE);
    write_all(file, longer);
    LoadedPak loaded = load_pak_file(file);
    EXPECT_EQ(loaded.source, LoadedPak::Source::File);
    EXPECT_FALSE(loaded.needs_write);
    EXPECT_EQ(loaded.image.bytes(), good.bytes());
}

// A damaged image is kept aside untouched; the backup (or else a fresh image) takes its place.
TEST(PakFile, DamagedImageIsKeptAsideAndBackupUsed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> (*contents)();
    } cases[] = {
        {"short", [] { return std::vector<uint8_t>(1000, 0x11); }},
        {"bad page table", [] {
             PakImage bad = image_with_note();
             // Page 7 is the note's first page, and 0x4000 is far beyond the last page, so the
             // file has the right size but a chain that leads nowhere.
             bad.set_page_entry(7, 0x4000);
             return std::vector<uint8_t>(bad.bytes().begin(), bad.bytes().end());
         }},
    };
    for (const Case& c : cases) {
        for (bool with_backup : {false, true}) {
            // A new folder for each combination keeps the ".damaged" name free, which the checks
            // on the exact name below depend on.
            tezo::test::TempDir dir;
            const fs::path file = pak_file_path(dir.path, 1);
            const auto damaged = c.contents();
            write_all(file, damaged);
            const PakImage backup = image_with_note();
            if (with_backup)
                write_all(file.string() + ".bak", std::vector<uint8_t>(backup.bytes().begin(), backup.bytes().end()));

            LoadedPak loaded = load_pak_file(file);
            EXPECT_FALSE(fs::exists(file)) << c.what;
            EXPECT_EQ(read_all(file.string() + ".damaged"), damaged) << c.what;
            EXPECT_TRUE(loaded.needs_write);
            ASSERT_FALSE(loaded.messages.empty());
            EXPECT_NE(loaded.messages[0].find(".damaged"), std::string::npos) << loaded.messages[0];
            if (with_backup) {
                EXPECT_EQ(loaded.source, LoadedPak::Source::Backup) << c.what;
                EXPECT_EQ(loaded.image.bytes(), backup.bytes()) << c.what;
            } else {
                EXPECT_EQ(loaded.source, LoadedPak::Source::Fresh) << c.what;
                EXPECT_EQ(loaded.image.free_pages(), 115) << c.what;
            }
            // A second damaged file does not replace the first one kept aside.
            write_all(file, {9});
            // One byte is too short for an image, so this load sets a file aside again. With
            // ".damaged" taken, it must pick the next name, ".damaged-2".
            load_pak_file(file);
            EXPECT_EQ(read_all(file.string() + ".damaged"), damaged);
            EXPECT_EQ(read_all(file.string() + ".damaged-2"), std::vector<uint8_t>{9});
        }
    }
}

// A damaged backup with no usable image is kept aside too: the first save's backup refresh
// would otherwise replace it.
TEST(PakFile, DamagedBackupIsKeptAsideBeforeTheFirstSave) {
    for (bool image_present : {false, true}) {
        tezo::test::TempDir dir;
        const fs::path file = pak_file_path(dir.path, 3);
        const std::vector<uint8_t> damaged(2000, 0x22);
        write_all(file.string() + ".bak", damaged);
        // A one-byte image is unusable as well, so both files are set aside and the load still
        // ends with a fresh image.
        if (image_present) write_all(file, {7});
        LoadedPak loaded = load_pak_file(file);
        EXPECT_EQ(loaded.source, LoadedPak::Source::Fresh);
        EXPECT_FALSE(fs::exists(file.string() + ".bak"));
        EXPECT_EQ(read_all(file.string() + ".bak.damaged"), damaged);
        std::string error;
        // Two saves are needed: the first finds no image to back up, and the second turns the
        // first one's image into ".bak". Had the damaged backup stayed under that name, it would
        // be lost here.
        ASSERT_TRUE(save_pak_file(file, loaded.image, error)) << error;
        ASSERT_TRUE(save_pak_file(file, image_with_note(), error)) << error;
        EXPECT_EQ(read_all(file.string() + ".bak.damaged"), damaged) << image_present;
    }
}

// An image kept as a link (into a sync folder) stays a link; its target gets the save.
TEST(PakFile, ALinkedImageIsWrittenThroughToItsTarget) {
    tezo::test::TempDir dir;
    fs::create_directories(dir.path / "synced");
    const fs::path target = dir.path / "synced" / "pak.bin";
    const fs::path file = pak_file_path(dir.path, 0);
    std::string error;
    ASSERT_TRUE(save_pak_file(target, PakImage{}, error)) << error;
    fs::create_symlink(target, file);

    const PakImage saved = image_with_note();
    // Renaming a finished temporary file onto the link itself would replace the link with a
    // regular file and leave the target old, so the save has to resolve the link first.
    ASSERT_TRUE(save_pak_file(file, saved, error)) << error;
    EXPECT_TRUE(fs::is_symlink(file));
    const auto on_disk = read_all(target);
    ASSERT_EQ(on_disk.size(), size_t(kImageSize));
    EXPECT_TRUE(std::equal(on_disk.begin(), on_disk.end(), saved.bytes().begin()));
    EXPECT_EQ(load_pak_file(file).image.bytes(), saved.bytes());
}
