// Small helpers shared by the runtime's tests.
#ifndef RECOMP_TEST_UTIL_H
#define RECOMP_TEST_UTIL_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace recomp_test {

// Each object makes a fresh directory of its own and deletes it with everything inside when it is
// destroyed, so tests share no files.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "recomp-test-XXXXXX").string();
        // mkdtemp replaces the six trailing X characters in place, so it needs a writable buffer;
        // path_ is taken only after that.
        if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = templ;
    }
    ~TempDir() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened yields an empty vector, so callers should check the size before
// indexing.
inline std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A big-endian image with the header magic and a title at 0x20.
inline std::vector<uint8_t> make_rom(const std::string& title, size_t size = 0x2000, uint8_t seed = 1) {
    std::vector<uint8_t> rom(size);
    // The cast wraps at 256: with seed 1, byte 20 is 261, stored as 5.
    for (size_t i = 0; i < size; ++i) rom[i] = static_cast<uint8_t>(i * 13 + seed);
    rom[0] = 0x80; rom[1] = 0x37; rom[2] = 0x12; rom[3] = 0x40;
    for (size_t i = 0; i < 20; ++i) rom[0x20 + i] = i < title.size() ? static_cast<uint8_t>(title[i]) : ' ';
    return rom;
}

}  // namespace recomp_test

#endif
