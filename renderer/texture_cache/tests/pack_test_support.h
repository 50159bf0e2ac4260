// Pack folders and zip packs that tests build: the same files as a folder or as a zip.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "zip_builder.h"

namespace prism_packs {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::vector<uint8_t>>;

inline std::vector<uint8_t> bytesOf(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

inline void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of the test's own under the temporary directory, named by test and process: ctest runs
// tests side by side, and copies of one program may run the same test at once.
inline fs::path testFolderPath(const std::string &prefix, const std::string &tag = "") {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + tag;
    for (char &c : name) {
        if (c == '/') c = '_';
    }
    return fs::path(::testing::TempDir()) / (prefix + std::to_string(::getpid()) + "_" + name);
}

struct TestFolder {
    fs::path path;
    explicit TestFolder(const std::string &tag = "") {
        path = testFolderPath("prism_packs_", tag);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TestFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

inline void writeFolder(const fs::path &root, const Files &files) {
    for (const auto &[name, bytes] : files) writeFile(root / name, bytes);
}

// Members alternate stored, deflate and zstd.
inline void writeZip(const fs::path &file, const Files &files, const std::string &prefix = "") {
    std::vector<prism_zip::Member> members;
    const uint16_t methods[] = {prism_zip::Stored, prism_zip::Deflate, prism_zip::Zstd};
    for (const auto &[name, bytes] : files) {
        prism_zip::Member member;
        member.name = prefix + name;
        member.data = bytes;
        member.method = methods[members.size() % 3];
        members.push_back(member);
    }
    writeFile(file, prism_zip::zipFile(members));
}

} // namespace prism_packs
