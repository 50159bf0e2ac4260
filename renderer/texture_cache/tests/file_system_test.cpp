// The directory file system over a folder the test builds: the walk, whole-file loads, sizes,
// existence and canonical names.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "pack_test_support.h"
#include "prism/texture_cache/file_system.h"

namespace Prism {
namespace {

namespace fs = std::filesystem;

class DirectoryPack : public ::testing::Test {
  protected:
    void SetUp() override {
        root = prism_packs::testFolderPath("prism_pack_");
        outside = prism_packs::testFolderPath("prism_pack_outside_");
        fs::remove_all(root);
        fs::remove_all(outside);
        fs::create_directories(root / "a" / "b");
        fs::create_directories(root / "empty");
        write("top.png", "0123456789");
        write("a/b/deep.dds", "DDS ....");
        write("zero.bin", "");
        fs::create_directory_symlink(root / "a", root / "link_to_dir");
        fs::create_symlink(root / "top.png", root / "a" / "link.png");
        fs::create_directories(outside);
        std::ofstream(outside / "secret.png") << "x";
        fs::create_symlink(outside / "secret.png", root / "escape.png");
        fs::create_directory_symlink(outside, root / "a" / "escape_dir");
    }
    void TearDown() override {
        fs::remove_all(root);
        fs::remove_all(outside);
    }
    void write(const std::string &name, const std::string &contents) { std::ofstream(root / name, std::ios::binary) << contents; }

    fs::path root;
    fs::path outside;
    // The outside file named through the root's parent, without a link.
    std::string outsideSecret() const { return "../" + outside.filename().string() + "/secret.png"; }
};

TEST_F(DirectoryPack, WalkListsRegularFilesAndLinksToThemOnly) {
    FileSystemDirectory pack(root);
    std::multiset<std::string> names;
    for (FileSystemIterator it = pack.begin(), end = pack.end(); it != end; ++it) names.insert(*it);
    // Directories, links to directories and what lies behind them are not listed; a link to a
    // file is listed under the path it resolves to, and one leading out of the pack not at all.
    EXPECT_EQ(names, (std::multiset<std::string>{"top.png", "top.png", "a/b/deep.dds", "zero.bin"}));
    // Two end positions are equal whatever file system they come from; an empty tree starts at its end.
    FileSystemDirectory empty(root / "empty");
    EXPECT_TRUE(empty.begin() == empty.end());
    EXPECT_TRUE(empty.end() == pack.end());
    EXPECT_FALSE(pack.begin() == pack.end());
}

struct FileCase {
    const char *name;
    uint64_t size;
    bool exists;
    std::string canonical;
};

TEST_F(DirectoryPack, SizesExistenceAndCanonicalNames) {
    FileSystemDirectory pack(root);
    const FileCase cases[] = {
        {"top.png", 10, true, "top.png"},
        {"a/b/deep.dds", 8, true, "a/b/deep.dds"},
        {"a/b/../b/deep.dds", 8, true, "a/b/deep.dds"},
        {"a/link.png", 10, true, "top.png"},
        {"a", 0, true, "a"},
        {"zero.bin", 0, true, "zero.bin"},
        {"missing.png", 0, false, ""},
        {"", 0, false, "."},
        // Nothing outside the pack is reached, through a link or through the parent.
        {"escape.png", 0, false, ""},
        {"a/escape_dir/secret.png", 0, false, ""},
        {"a/escape_dir", 0, false, ""},
    };
    for (const FileCase &c : cases) {
        EXPECT_EQ(pack.getSize(c.name), c.size) << c.name;
        EXPECT_EQ(pack.exists(c.name), c.exists) << c.name;
        EXPECT_EQ(pack.makeCanonical(c.name), c.canonical) << c.name;
    }
    ASSERT_TRUE(fs::exists(root / outsideSecret()));
    EXPECT_EQ(pack.getSize(outsideSecret()), 0u);
    EXPECT_FALSE(pack.exists(outsideSecret()));
    EXPECT_EQ(pack.makeCanonical(outsideSecret()), "");
}

TEST_F(DirectoryPack, LoadsReadExactlyTheAskedBytes) {
    FileSystemDirectory pack(root);
    uint8_t head[4] = {};
    EXPECT_TRUE(pack.load("top.png", head, 4));
    EXPECT_EQ(std::string(head, head + 4), "0123");
    uint8_t more[11] = {};
    EXPECT_FALSE(pack.load("top.png", more, 11));
    EXPECT_FALSE(pack.load("missing.png", more, 1));
    std::vector<uint8_t> bytes(3, 0xEE);
    EXPECT_TRUE(pack.load("a/b/deep.dds", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "DDS ....");
    // A zero-byte file, a folder and a missing file leave the vector as it was.
    bytes.assign(2, 0xEE);
    // Files outside the pack are not read, whatever size the caller asks for.
    uint8_t one[1] = {};
    for (const std::string &name : {std::string("escape.png"), std::string("a/escape_dir/secret.png"), outsideSecret()}) {
        EXPECT_FALSE(pack.load(name, one, 1)) << name;
    }
    for (const char *name : {"zero.bin", "a", "missing.png", "escape.png"}) {
        EXPECT_FALSE(pack.load(name, bytes)) << name;
        EXPECT_EQ(bytes, std::vector<uint8_t>(2, 0xEE)) << name;
    }
}

// A file system reporting a size past the cap: no buffer is made for it.
struct HugeFileSystem : FileSystemDirectory {
    using FileSystemDirectory::FileSystemDirectory;
    uint64_t getSize(const std::string &) const override { return MaxPackFileSize + 1; }
};

TEST_F(DirectoryPack, FilesAboveTheCapAreRefusedBeforeAnyBuffer) {
    HugeFileSystem pack(root);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(pack.load("top.png", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_GT(MaxPackFileSize, 16384ull * 16384 * 4 * 4 / 3);
}

} // namespace
} // namespace Prism
