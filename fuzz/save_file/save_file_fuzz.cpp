// The save file as the runtime reads it when the game switches save files: a save folder and name
// from the input (refused unless each is one safe path component), the file and its backup with
// sizes and bytes from the input. The buffer must then hold the file, else the backup, when it has
// the save size, else zeros; a refused name keeps the current file.
//   input: subfolder length, name length, file length (u16 LE), backup length (u16 LE), then the
//          subfolder, the name, and the bytes both files are cut from.
#include <algorithm>
#include <fstream>

#include "fuzz_support.h"
#include "recomp/game_registry.h"
#include "recomp/save.h"

namespace fs = std::filesystem;
using tezo::fuzz::Bytes;

namespace {

constexpr recomp::SaveType kType = recomp::SaveType::Eeprom16k;

void write_all(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static uint8_t rdram[16];
    recomp::register_config_path(tezo::fuzz::scratch_dir());
    recomp::init_saving_for(rdram, u8"fuzz", kType);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    size_t at = 6;
    auto take = [&](size_t n) {
        n = std::min(n, size - at);
        const uint8_t* p = data + at;
        at += n;
        return Bytes(p, p + n);
    };
    const Bytes sub_bytes = take(data[0] % 24);
    const Bytes name_bytes = take(data[1] % 24);
    const size_t file_length = data[2] | data[3] << 8;
    const size_t backup_length = data[4] | data[5] << 8;
    const Bytes rest = take(size);
    const std::u8string sub(sub_bytes.begin(), sub_bytes.end());
    const std::u8string name(name_bytes.begin(), name_bytes.end());
    const size_t save_size = recomp::get_save_size(kType);

    const fs::path saves = tezo::fuzz::scratch_dir() / "saves";
    std::error_code ec;
    fs::remove_all(saves, ec);
    const fs::path before = n64os::get_save_file_path();
    const bool safe = (sub.empty() || recomp::is_safe_save_name(sub)) && recomp::is_safe_save_name(name);

    Bytes file_bytes, backup_bytes;
    fs::path expected_path;
    if (safe) {
        expected_path = sub.empty() ? saves / (name + u8".bin") : saves / sub / (name + u8".bin");
        if (expected_path.lexically_normal().string().rfind(saves.string(), 0) != 0) std::abort();
        fs::create_directories(expected_path.parent_path(), ec);
        file_bytes.resize(file_length, 0xA5);
        backup_bytes.resize(backup_length, 0x5A);
        const size_t to_file = std::min(rest.size(), file_bytes.size());
        std::copy_n(rest.begin(), to_file, file_bytes.begin());
        std::copy_n(rest.begin() + to_file, std::min(rest.size() - to_file, backup_bytes.size()), backup_bytes.begin());
        if (file_length != 0xFFFF) write_all(expected_path, file_bytes);
        if (backup_length != 0xFFFF) write_all(expected_path.string() + ".bak", backup_bytes);
    }

    n64os::change_save_file(sub, name);

    if (!safe) {
        if (n64os::get_save_file_path() != before) std::abort();
        return 0;
    }
    if (n64os::get_save_file_path() != expected_path) std::abort();
    Bytes expected(save_size, 0);
    if (fs::exists(expected_path) && file_bytes.size() == save_size) expected = file_bytes;
    else if (fs::exists(expected_path.string() + ".bak") && backup_bytes.size() == save_size) expected = backup_bytes;
    if (recomp::save_snapshot() != expected) std::abort();
    return 0;
}
