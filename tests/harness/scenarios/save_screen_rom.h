// The save screen's game data as both images' save scenarios put it in their ROMs.
#ifndef HARNESS_SAVE_SCREEN_ROM_H
#define HARNESS_SAVE_SCREEN_ROM_H

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

#include "game/menus/save_screen.h"
#include "game/testing/area_world.h"

namespace harness {

struct SaveScreenRom {
    // Each state's hotspot text ids, shown in a column right of the slot list.
    std::vector<std::pair<int16_t, std::vector<uint16_t>>> hotspot_texts;
    std::vector<uint8_t> name_characters;  // two bytes a code
    std::vector<uint8_t> first_name, second_name;
};

// The state table with the game's handlers, the states' pairs (no state message, so input reaches
// the handlers), the hotspot texts, the name characters, the note's name and the default names, an
// empty event list, the stick's rates and the message and label texts ("Mnn", "LLLL").
inline void put_save_screen_data(RomBuilder& rom, const SaveScreenRom& data) {
    using namespace game;
    auto image_offset = [](GuestAddr a) { return code_rom_offset + (a - entry_address); };
    auto event_rom = [](GuestAddr v) { return testing::AreaWorld::kEventRom + (v - testing::AreaWorld::kEventVirtual); };
    auto put16_at = [&](GuestAddr a, uint16_t v) {
        rom.put(image_offset(a), std::vector<uint8_t>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    };
    const std::array<std::array<uint32_t, 3>, kSaveStates> rows = {{
        {0x80083FD8, 0x80084020, 0x80084D58}, {0x80083FD8, 0x80084020, 0x80084D58}, {0x800841CC, 0x80084244, 0x80084D58},
        {0x800841CC, 0x80084244, 0x80084D58}, {0x800847EC, 0x800848B4, 0x80084D58}, {0x800847EC, 0x800848B4, 0x80084D58},
        {0x80084D88, 0x80084E38, 0x80084F5C}, {0x800851C4, 0x800854B4, 0x800856B4}, {0x800856E4, 0x800857BC, 0x800859DC},
        {0x80085ACC, 0x80085B20, 0x80085C84}, {0x80085CC0, 0x80085D2C, 0x80085F20}, {0x80086010, 0x8008606C, 0x800862A0},
        {0x80086390, 0x800863D4, 0x80086514}, {0x80086588, 0x80086600, 0x800867F0}, {0x80086864, 0x800868C0, 0x80086A94},
        {0x80086B84, 0x80086BEC, 0x80086E64}, {0x80086F54, 0x80086F98, 0x800870BC}, {0x80087104, 0x8008717C, 0x80087598},
        {0x800875E0, 0x80087718, 0x80087B80}, {0x80087C2C, 0x80087D9C, 0x80087EE0}, {0x80087F30, 0x80087F74, 0x8008834C},
        {0x800883F8, 0x80088568, 0x80088674}, {0x800886C4, 0x80088868, 0x80088AEC}, {0x80088B1C, 0x80088BCC, 0x80088C94},
        {0, 0, 0},
    }};
    for (uint32_t s = 0; s < kSaveStates; ++s) {
        for (uint32_t k = 0; k < 3; ++k) rom.put_u32(image_offset(SaveScreenStateTable.at(s) + 4 * k), rows[s][k]);
        const GuestAddr i = SaveScreenStateInfo.at(s);
        put16_at(i + SaveStateInfo::mode.offset, static_cast<uint16_t>(kSaveMode));
        put16_at(i + SaveStateInfo::sub_mode.offset, static_cast<uint16_t>(26 + s));
        put16_at(i + SaveStateInfo::message.offset, 0xFFFF);
        put16_at(i + SaveStateInfo::bounds_kind.offset, 0);
    }
    uint32_t row = 0;
    for (const auto& [state, list] : data.hotspot_texts) {
        int16_t y = 10;
        for (uint16_t id : list) {
            const GuestAddr r = SaveScreenElementTable + SaveElementRow::kSize * row++;
            for (auto [field, value] : {std::pair{SaveElementRow::state.offset, static_cast<uint16_t>(state)}, {SaveElementRow::x.offset, uint16_t{200}},
                                        {SaveElementRow::y.offset, static_cast<uint16_t>(y)}, {SaveElementRow::text_id.offset, id},
                                        {SaveElementRow::colour.offset, uint16_t{128}}, {SaveElementRow::flags.offset, uint16_t{1}}}) {
                put16_at(r + field, value);
            }
            y = static_cast<int16_t>(y + 14);
        }
    }
    put16_at(SaveScreenElementTable + SaveElementRow::kSize * row, 0xFFFF);
    rom.put(image_offset(kNameCharacterTable), data.name_characters);
    std::vector<uint8_t> note_name(16, 0);
    for (uint32_t i = 0; i < 6; ++i) note_name[i] = static_cast<uint8_t>(0x20 + i);
    rom.put(image_offset(kSaveNoteName), note_name);
    rom.put(image_offset(kDefaultFirstName), data.first_name);
    rom.put(image_offset(kDefaultSecondName), data.second_name);
    put16_at(SaveScreenEventList, 0xFFFF);

    // The stick's rates (the cursor is placed here, but the screen divides by them).
    for (GuestAddr rate : {0x800EF5D0u, 0x800EF5D8u}) {
        const uint64_t bits = std::bit_cast<uint64_t>(10.0);
        rom.put_u32(image_offset(rate), static_cast<uint32_t>(bits >> 32));
        rom.put_u32(image_offset(rate + 4), static_cast<uint32_t>(bits));
    }
    // Messages "Mnn" and labels "LLLL": index words naming words that name the texts.
    constexpr GuestAddr kIndexWords = 0x80990000u, kTexts = 0x80991000u;
    uint32_t next = 0;
    auto table = [&](GuestAddr index, uint32_t count, bool labels, GuestAddr words) {
        std::vector<uint8_t> index_bytes;
        for (uint32_t i = 0; i < count; ++i) {
            const std::string s = labels ? std::string("LLLL") : "M" + std::to_string(10 + i);
            const GuestAddr t = kTexts + next;
            std::vector<uint8_t> bytes(s.begin(), s.end());
            bytes.resize(bytes.size() + 72, 0);
            rom.put(event_rom(t), bytes);
            next += static_cast<uint32_t>(bytes.size() + 3) & ~3u;
            rom.put_u32(event_rom(words + 4 * i), t);
            for (int sh = 24; sh >= 0; sh -= 8) index_bytes.push_back(static_cast<uint8_t>((words + 4 * i) >> sh));
        }
        rom.put(event_rom(index), index_bytes);
    };
    table(kMessageIndex, kMessageIndexBytes / 4, false, kIndexWords);
    table(kLabelIndex, kLabelIndexBytes / 4, true, kIndexWords + 0x400);
}

}  // namespace harness

#endif
