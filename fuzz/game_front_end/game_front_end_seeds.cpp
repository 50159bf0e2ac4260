/*
 * Builds one block of tables and pak data by hand, then adds it as four seeds: once bare and three
 * times with a pad script appended. The target cuts its input by length alone, from the front, so
 * the parts must keep their order and exact sizes; one extra byte would shift everything after it.
 * Words are written high byte first.
 */
#include "fuzz_support.h"

// The game's menu (title, pak entry, status line, start entry) and sixteen note lines with their
// pages, a debug code, a pak with notes; pad scripts that open the menu, enter the note list,
// move, ask for a deletion and confirm it, and enter the debug code.
namespace {

void put32(tezo::fuzz::Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put16(tezo::fuzz::Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void entry(tezo::fuzz::Bytes& b, int32_t kind, int32_t column, int32_t row, int32_t selectable, uint32_t page) {
    const size_t at = b.size();
    for (uint32_t w : {static_cast<uint32_t>(kind), 0x800ED000u, static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                       static_cast<uint32_t>(selectable), page}) {
        put32(b, w);
    }
    // Six words fill 24 bytes and zeros bring the entry to 40, so the five menu entries take 200
    // bytes and the seventeen note entries 680, the sums used in the resize below.
    b.resize(at + 40, 0);
}

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200;
    Bytes tables;
    entry(tables, 0, 0, 2, 0, 0);
    entry(tables, 1, 2, 4, 1, 0x8000B194);
    entry(tables, 0, 2, -1, 0, 0x8000B260);
    entry(tables, 2, 2, -1, 1, 0x8000B2DC);
    entry(tables, -1, 0, 0, 0, 0);
    for (int32_t n = 0; n < 16; ++n) entry(tables, n, 0, n == 0 ? 0 : -1, 1, 0x8000B340);
    entry(tables, -1, 0, 0, 0, 0);
    for (uint32_t code = 0; code < 256; ++code) put16(tables, static_cast<uint16_t>(0x8200 | code));
    for (int32_t w : {2, 5, 1, -1}) put32(tables, static_cast<uint32_t>(w));
    tables.resize(200 + 680 + 512 + 256, 0);
    for (uint32_t n = 0; n < 16; ++n) {
        const size_t at = tables.size();
        put32(tables, 256 * (n + 1));
        tables.resize(at + 0x0A, 0);
        tables.push_back(n % 2 == 0 ? 0x21 : 0);
        tables.resize(at + 0x0E, 0);
        // Note n gets n codes and then zeros, so note 0 is blank and note 3 holds 0x10, 0x11,
        // 0x12.
        for (uint32_t c = 0; c < 16; ++c) tables.push_back(c < n ? static_cast<uint8_t>(0x10 + c) : 0);
        tables.resize(at + 32, 0);
    }
    // The target turns a non-zero byte into kPakNoteMissing, so only note 5 is missing.
    for (int n = 0; n < 16; ++n) tables.push_back(n == 5 ? 1 : 0);
    tables.insert(tables.end(), {0x06, 0x01});

    struct Frame {
        uint16_t held, pressed, repeat;
    };
    auto script = [&](const std::vector<Frame>& frames) {
        Bytes b = tables;
        // These lead-in frames hold Start without pressing it. The longest script adds 13 frames,
        // 35 in all, well under the target's limit of 120.
        for (int i = 0; i < 22; ++i) {
            put16(b, kStart);
            put16(b, 0);
            put16(b, 0);
        }
        for (const Frame& f : frames) {
            put16(b, f.held);
            put16(b, f.pressed);
            put16(b, f.repeat);
        }
        return b;
    };
    // No pad words follow the tables here, so the target ends the loop at the first retrace.
    seeds.add("start_screen", tables);
    seeds.add("delete_note", script({{0, kA, 0}, {0, 0, kDown}, {0, 0, kDown}, {0, kA, 0}, {0, 0, kLeft}, {0, kA, 0}, {0, kB, 0}}));
    seeds.add("debug_code", script({{0, kA, 0}, {0, 0, kDown}, {0, kZ, 0}, {0, 0, kDown}, {0, 0, kDown}, {0, kZ, 0}, {0, 0, kDown},
                                    {0, kZ, 0}, {0, 0, kUp}, {0, 0, kUp}, {0, 0, kUp}, {0, 0, kUp}, {0, kZ, 0}}));
    seeds.add("start_entry", script({{0, 0, kDown}, {0, 0, kDown}, {0, kA, 0}}));
}
