// A user's ROM file through the game program's staging and the runtime's stored-copy checks.
// The first bytes choose what lies in the stored copy beforehand, whether the expected hash is
// the one this image normalises to, and whether the user named the file; the rest is the file.
#include <fstream>
#include <iterator>

#include "fuzz_support.h"
#include "recomp/game_registry.h"
#include "recomp/rom_image.h"
#include "tezo/rom_staging.h"

namespace fs = std::filesystem;
using tezo::fuzz::Bytes;

namespace {

const std::u8string kGame = u8"fuzzgame";

Bytes read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// The image the runtime's game expects; the seed writer writes it too.
const Bytes& known_image() {
    static const Bytes image = [] {
        Bytes bytes(0x40, 0);
        bytes[0] = 0x80, bytes[1] = 0x37, bytes[2] = 0x12, bytes[3] = 0x40;
        const char title[] = "FUZZ";
        std::copy(title, title + 4, bytes.begin() + 0x20);
        return bytes;
    }();
    return image;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        recomp::register_config_path(tezo::fuzz::scratch_dir());
        return tezo::fuzz::scratch_dir();
    }();
    FuzzedDataProvider in(data, size);
    const int stored_state = in.ConsumeIntegralInRange<int>(0, 2);  // none, other bytes, this file
    const bool expect_this = in.ConsumeBool();
    const bool explicit_source = in.ConsumeBool();
    const uint64_t other_hash = in.ConsumeIntegral<uint64_t>();
    const Bytes rom = in.ConsumeRemainingBytes<uint8_t>();

    // What the file normalises to, as a reader that pads to whole words sees it.
    Bytes normalised = rom;
    recomp::normalise_rom(normalised);
    Bytes twice = normalised;
    recomp::normalise_rom(twice);
    if (twice != normalised) std::abort();  // normalising is idempotent
    const uint64_t expected = expect_this ? recomp::rom_hash(normalised) : other_hash;

    const fs::path source = dir / "source.z64";
    const fs::path stored = dir / "fuzzgame.z64";
    write_all(source, rom);
    std::error_code ec;
    fs::remove(stored, ec);
    if (stored_state == 1) write_all(stored, Bytes{0x80, 0x37, 0x12, 0x40, 1, 2, 3});
    if (stored_state == 2) write_all(stored, normalised);
    const bool had_stored = fs::exists(stored);
    const Bytes before = had_stored ? read_all(stored) : Bytes{};

    const tezo::RomStaging staged = tezo::stage_rom(source, stored, expected, explicit_source);
    if (staged.result == tezo::RomStageResult::Stored) {
        if (recomp::rom_hash(read_all(stored)) != expected) std::abort();
    } else if (fs::exists(stored) != had_stored || (had_stored && read_all(stored) != before)) {
        std::abort();  // anything but a good copy leaves the stored one as it was
    }

    // The runtime's side: select the file, then check and load the stored copy. Its game expects
    // one small image (the "known" seed), which the fuzzer reaches in any byte order.
    static const bool registered = [] {
        recomp::GameEntry entry;
        entry.rom_hash = recomp::rom_hash(known_image());
        entry.internal_name = "FUZZ";
        entry.game_id = kGame;
        return recomp::register_game(entry);
    }();
    (void)registered;
    const uint64_t known = recomp::rom_hash(known_image());
    const recomp::RomSelectResult selected = recomp::select_rom(source, kGame);
    if (selected == recomp::RomSelectResult::Good && recomp::rom_hash(read_all(stored)) != known) std::abort();
    recomp::check_all_stored_roms();
    if (recomp::load_stored_rom(kGame) && recomp::rom_hash(recomp::get_rom()) != known) std::abort();
    return 0;
}
