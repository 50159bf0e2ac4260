// The English image's save screen on the real runtime, its notes on the Controller Pak image in
// the run's configuration folder. After SysMain's front end the first area's process opens the
// title side of the save screen (11, 24) in the event-scene loop; a checker thread follows the
// states and works an SDL virtual pad (through the port shell's input), the cursor put on the
// hotspot it chooses. Two runs of the program on one folder (GAME_SAVE_EN_MODE selects the side):
// - "save", on a blank controller_pak_0.bin: play, the empty slot 0, B on the empty name A goes
//   back to the slot choice; slot 0 again, OK on the empty name A gives six codes of the default
//   name (state 19), No; erased, seven characters typed complete name A (19), No, one more
//   replaces its seventh; Yes; name B's default erased, OK gives all seven of its default (21),
//   No; erased again, three characters typed, OK, Yes;
//   the options page's codes 1, 0, 2 and OK: the new game is written (state 4). The pak then
//   holds one note with name A at bytes 0-6, name B at 0x651-0x657, bytes 7-9 as the new game
//   leaves them, and the option byte; the names are text again.
// - "load", a fresh boot on the same pak: play, where slot 0's summary holds both names (name B
//   at summary + 9) and its options; slot 0, the options page shows the slot's codes in the
//   working summary's bytes 0x21-0x23; OK. The names are text again, as typed.
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "scenarios/virtual_pads.h"
#include "scenarios/game_frames.h"
#include "scenarios/pad_driven_game.h"
#include "scenarios/save_screen_rom.h"

#include <SDL.h>

#include "game/en/save_names.h"
#include "game/kit/call.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/menus/menu_screen.h"
#include "game/menus/save_screen.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "tezo/input.h"
#include "tezo/pak/controller_paks.h"

namespace {

using namespace game;
using game::en::SlotSummary;
using game::testing::AreaWorld;
namespace st = save_state_no;
namespace hs = hotspot_id;

constexpr int32_t kStarterType = 40;
constexpr uint32_t kStarterInit = 0x800FFF00, kStarterUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<bool> g_button_a{false}, g_button_b{false};
std::atomic<uint32_t> g_checker_slot{0};
bool g_load_side = false;

// The name table's entry n starts with 'A' + n for the letters.
constexpr uint8_t letter(char c) { return static_cast<uint8_t>(c - 'A'); }
const std::vector<uint8_t> kNameA = {letter('A'), letter('L'), letter('E'), letter('X'), letter('A'), letter('N'), letter('D')};
const std::vector<uint8_t> kNameB = {letter('B'), letter('O'), letter('B')};
// The ROM's default names: seven codes each.
const std::vector<uint8_t> kDefaultA = {letter('F'), letter('A'), letter('L'), letter('V'), letter('A'), letter('N'), letter('E')};
const std::vector<uint8_t> kDefaultB = {letter('K'), letter('E'), letter('E'), letter('P'), letter('E'), letter('R'), letter('S')};
// The options page's items for text rate code 1, flag code 0, stick code 2.
constexpr uint16_t kRateItem = 7, kFlagItem = 10, kStickItem = 15;
const std::vector<uint8_t> kOptionCodes = {1, 0, 2};

void pump(void* data) {
    if (g_pad != nullptr) {
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_A, g_button_a.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_B, g_button_b.load() ? 1 : 0);
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void note_line(const std::string& s) { harness::note("[save] " + s); }

std::string hex(const std::vector<uint8_t>& b) {
    std::string s;
    char t[4];
    for (uint8_t v : b) {
        std::snprintf(t, sizeof t, "%02X", v);
        s += (s.empty() ? "" : " ") + std::string(t);
    }
    return s;
}

std::vector<uint8_t> padded(std::vector<uint8_t> codes) {
    codes.resize(en::kNameCodes, kNameEnd);
    return codes;
}

std::vector<uint8_t> guest_bytes(uint8_t* rdram, GuestAddr at, uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = load_byte(rdram, at + i);
    return out;
}

std::string guest_text(uint8_t* rdram, GuestAddr at) {
    std::string s;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t c = load_byte(rdram, at + i);
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

std::string text_of(const std::vector<uint8_t>& codes) {
    std::string s;
    for (uint8_t c : codes) s += static_cast<char>('A' + c);
    return s;
}

void starter_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
    }
    set_v0(ctx, 0);
}

// The first area's process opens the title side of the save screen once.
void starter_update(uint8_t* rdram, recomp_context* ctx) {
    static bool opened = false;
    if (!opened && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0) {
        opened = true;
        SaveScreenContextPointer(rdram) = 0u;
        MenuScreenMode.set(rdram, kSaveMode, int16_t{24});
        GameStateFlags(rdram) |= game_flag::kEventScene;
    }
    set_v0(ctx, 0);
}

// The cursor put on the middle of hotspot `id`, as a pointer would leave it.
bool point_at(const View<SaveScreenContext>& c, uint16_t id) {
    for (uint32_t i = 0; i < kHotspotRecords; ++i) {
        const View<SaveScreenHotspot> h = c.at(SaveScreenContext::hotspots, i);
        if (h[SaveScreenHotspot::id] == kHotspotEnd) return false;
        if (h[SaveScreenHotspot::id] != id) continue;
        c[SaveScreenContext::cursor_x] = static_cast<float>((h[SaveScreenHotspot::x0] + h[SaveScreenHotspot::x1]) / 2);
        c[SaveScreenContext::cursor_y] = static_cast<float>((h[SaveScreenHotspot::y0] + h[SaveScreenHotspot::y1]) / 2);
        return true;
    }
    return false;
}

std::vector<uint8_t> working_name(const View<SaveScreenContext>& c, bool second) {
    const GuestAddr w = c.addr_of(SaveScreenContext::working);
    return guest_bytes(c.rdram(), w + (second ? SlotSummary::name_b.offset : SlotSummary::name_a.offset), en::kNameCodes);
}

// One scripted press: the button, the hotspot the cursor is put on first (0 for none), the
// state it is pressed in, and what shows that the screen took it. A press the screen's input
// filter held back leaves everything as it was and is made again.
struct Press {
    const char* what;
    bool b_button;
    uint16_t hotspot;
    int16_t in_state;
    std::function<bool(const View<SaveScreenContext>&)> taken;
};

bool in_state(const View<SaveScreenContext>& c, int16_t s) { return c[SaveScreenContext::state] == s; }

// Typing `code` puts it at index `at` of the name.
Press type(int16_t state, uint8_t code, uint32_t at) {
    const bool second = state == st::kSecondName;
    return {"type", false, static_cast<uint16_t>(hs::kFirstCharacter + code), state, [=](const View<SaveScreenContext>& c) {
                return working_name(c, second)[at] == code;
            }};
}
// Erasing leaves the name `left` codes long.
Press erase(int16_t state, uint32_t left) {
    const bool second = state == st::kSecondName;
    return {"erase", true, 0, state, [=](const View<SaveScreenContext>& c) { return working_name(c, second)[left] == kNameEnd; }};
}
Press choose(const char* what, uint16_t hotspot, int16_t state, int16_t next) {
    return {what, false, hotspot, state, [=](const View<SaveScreenContext>& c) { return in_state(c, next); }};
}
Press option(uint16_t item, uint32_t index, uint8_t code) {
    return {"option", false, item, st::kOptions, [=](const View<SaveScreenContext>& c) {
                const GuestAddr w = c.addr_of(SaveScreenContext::working);
                return load_byte(c.rdram(), w + SlotSummary::text_rate_code.offset + index) == code;
            }};
}

std::vector<Press> save_script() {
    std::vector<Press> p;
    p.push_back(choose("play", hs::kPlay, st::kTitleMenu, st::kPlaySlot));
    p.push_back(choose("the empty slot 0", hs::kSlot0, st::kPlaySlot, st::kFirstName));
    // B on an empty name goes back to the slot choice.
    p.push_back({"B on the empty name A", true, 0, st::kFirstName, [](const View<SaveScreenContext>& c) { return in_state(c, st::kPlaySlot); }});
    p.push_back(choose("slot 0 again", hs::kSlot0, st::kPlaySlot, st::kFirstName));
    // Ending an empty name A gives it the default's first six codes; the seventh stays empty.
    p.push_back({"OK on the empty name A", false, hs::kOk, st::kFirstName, [](const View<SaveScreenContext>& c) {
                     return in_state(c, st::kFirstNameConfirm) && working_name(c, false) == padded({kDefaultA.begin(), kDefaultA.begin() + 6});
                 }});
    p.push_back(choose("No to the default A", hs::kNo, st::kFirstNameConfirm, st::kFirstName));
    for (uint32_t left = 6; left-- > 0;) p.push_back(erase(st::kFirstName, left));
    // The seventh character ('X' for now) completes the name.
    for (uint32_t i = 0; i + 1 < en::kNameCodes; ++i) p.push_back(type(st::kFirstName, kNameA[i], i));
    p.push_back({"the seventh character", false, static_cast<uint16_t>(hs::kFirstCharacter + letter('X')), st::kFirstName,
                 [](const View<SaveScreenContext>& c) { return in_state(c, st::kFirstNameConfirm); }});
    p.push_back(choose("No", hs::kNo, st::kFirstNameConfirm, st::kFirstName));
    // One typed into a full name replaces its seventh and completes it again.
    p.push_back({"a character into the full name", false, static_cast<uint16_t>(hs::kFirstCharacter + kNameA[6]), st::kFirstName,
                 [](const View<SaveScreenContext>& c) { return in_state(c, st::kFirstNameConfirm) && working_name(c, false)[6] == kNameA[6]; }});
    p.push_back(choose("Yes to name A", hs::kYes, st::kFirstNameConfirm, st::kSecondName));
    for (uint32_t left = en::kNameCodes; left-- > 0;) p.push_back(erase(st::kSecondName, left));
    // Ending an empty name B gives it all seven codes of its default.
    p.push_back({"OK on the empty name B", false, hs::kOk, st::kSecondName, [](const View<SaveScreenContext>& c) {
                     return in_state(c, st::kSecondNameConfirm) && working_name(c, true) == kDefaultB;
                 }});
    p.push_back(choose("No to the default B", hs::kNo, st::kSecondNameConfirm, st::kSecondName));
    for (uint32_t left = en::kNameCodes; left-- > 0;) p.push_back(erase(st::kSecondName, left));
    for (uint32_t i = 0; i < kNameB.size(); ++i) p.push_back(type(st::kSecondName, kNameB[i], i));
    p.push_back(choose("OK on name B", hs::kOk, st::kSecondName, st::kSecondNameConfirm));
    p.push_back(choose("Yes to name B", hs::kYes, st::kSecondNameConfirm, st::kOptions));
    p.push_back(option(kRateItem, 0, kOptionCodes[0]));
    p.push_back(option(kFlagItem, 1, kOptionCodes[1]));
    p.push_back(option(kStickItem, 2, kOptionCodes[2]));
    p.push_back(choose("OK on the options", hs::kOk, st::kOptions, st::kWriteTitle));
    return p;
}

std::vector<Press> load_script() {
    return {choose("play", hs::kPlay, st::kTitleMenu, st::kPlaySlot), choose("slot 0", hs::kSlot0, st::kPlaySlot, st::kOptions),
            choose("OK on the options", hs::kOk, st::kOptions, st::kEnd)};
}

// The note of slot 0 on channel 0's image: its entry and its bytes.
struct PakNote {
    int count = 0;
    tezo::pak::NoteInfo info;
    std::vector<uint8_t> bytes;
};
PakNote read_pak() {
    PakNote out;
    auto access = tezo::pak::ControllerPaks::instance().access();
    const tezo::pak::PakImage* image = access.image(0);
    if (image == nullptr) return out;
    out.count = image->used_notes();
    for (int n = 0; n < tezo::pak::kNoteCount; ++n) {
        const auto info = image->note(n);
        if (!info) continue;
        out.info = *info;
        std::vector<tezo::pak::Segment> segments;
        if (image->locate(n, 0, kSaveNoteBytes, segments) != tezo::pak::kOk) break;
        for (const auto& s : segments) out.bytes.insert(out.bytes.end(), image->bytes().begin() + s.image_offset, image->bytes().begin() + s.image_offset + s.length);
        break;
    }
    return out;
}

void check_names_as_text(uint8_t* rdram) {
    const std::string a = guest_text(rdram, NameString1), b = guest_text(rdram, NameString2);
    note_line("names " + a + "/" + b);
    HARNESS_CHECK(a == text_of(kNameA) && b == text_of(kNameB), "the names are text as typed");
}

void check_saved_note() {
    const PakNote note = read_pak();
    HARNESS_CHECK(note.count == 1, "the pak holds one note");
    HARNESS_CHECK(note.info.extension == (std::array<uint8_t, 4>{0, 0, 0, 0}), "slot 0's note has extension 00 00 00 00");
    if (note.bytes.size() != kSaveNoteBytes) return harness::fail("the note holds a whole save");
    const std::vector<uint8_t>& d = note.bytes;
    const std::vector<uint8_t> a(d.begin(), d.begin() + 7), rest(d.begin() + 7, d.begin() + 10);
    const std::vector<uint8_t> b(d.begin() + en::block::kNameB, d.begin() + en::block::kNameB + 7);
    HARNESS_CHECK(a == padded(kNameA), "name A at bytes 0-6");
    HARNESS_CHECK(b == padded(kNameB), "name B at bytes 0x651-0x657");
    HARNESS_CHECK(rest == std::vector<uint8_t>(3, kNameEnd), "bytes 7-9 as the new game left them");
    const uint8_t options = d[save_buffer::kOptions];
    HARNESS_CHECK(options == ((kOptionCodes[2] << 4) | (kOptionCodes[0] << 1) | kOptionCodes[1]), "the option byte");
    char text[64];
    std::snprintf(text, sizeof text, ", option byte %02X", unsigned{options});
    note_line("note: " + std::to_string(note.count) + " on the pak, name A " + hex(a) + ", bytes 7-9 " + hex(rest) + ", name B " + hex(b) + text);
}

// Slot 0's summary once the slot choice shows it: both names (B from summary + 9), in use and
// saved, the option codes.
void check_slot_summary(uint8_t* rdram) {
    const GuestAddr s = PakSlotSummaries.at(0);
    const std::vector<uint8_t> a = guest_bytes(rdram, s + SlotSummary::name_a.offset, 7), b = guest_bytes(rdram, s + SlotSummary::name_b.offset, 7);
    const std::vector<uint8_t> codes = guest_bytes(rdram, s + SlotSummary::text_rate_code.offset, 3);
    const uint16_t flags = load<uint16_t>(rdram, s);
    note_line("slot 0: flags " + std::to_string(flags) + ", name A " + hex(a) + ", name B " + hex(b) + ", option codes " + hex(codes));
    HARNESS_CHECK(a == padded(kNameA) && b == padded(kNameB), "slot 0's summary holds both names");
    HARNESS_CHECK(codes == kOptionCodes, "slot 0's summary holds the option codes");
}

void check_options_page(const View<SaveScreenContext>& c) {
    const std::vector<uint8_t> codes = guest_bytes(c.rdram(), c.addr() + 0x21, 3);
    note_line("options page bytes 0x21-0x23 " + hex(codes));
    HARNESS_CHECK(codes == kOptionCodes, "the options page shows the slot's codes");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    const std::vector<Press> script = g_load_side ? load_script() : save_script();
    size_t step = 0;
    std::vector<int16_t> states;
    int retraces = 0, release = 0, pressed_at = 0, step_from = 0;
    uint32_t held_from = 0;
    bool opened = false, summary_seen = false, options_seen = false;
    // A failure ends the run; the checker then only takes its retraces.
    const auto give_up = [&](const std::string& why) {
        harness::fail(why);
        harness::finish();
        for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        if (retraces >= 30000) give_up("the save screen scenario ends in time");
        if (step < script.size() && retraces - step_from >= 1800) give_up(std::string("the screen takes the scripted press in time: ") + script[step].what);
        if (release != 0 && retraces >= release && FrameCounter(rdram) - held_from >= 3) {
            g_button_a.store(false);
            g_button_b.store(false);
            release = 0;
        }
        const GuestAddr addr = SaveScreenContextPointer(rdram);
        if (!opened) {
            if (addr == 0 || (MenuModeFlags(rdram) & menu_flag::kSaveScreen) == 0) continue;
            opened = true;
            note_line("the title side opened");
        }
        const bool loop_left = (GameStateFlags(rdram) & game_flag::kEventScene) == 0;
        if (loop_left && (MenuModeFlags(rdram) & menu_flag::kSaveDone) != 0) {
            std::string line = "states";
            for (int16_t s : states) line += " " + std::to_string(s);
            note_line(line);
            const std::vector<int16_t> want =
                g_load_side ? std::vector<int16_t>{st::kCheckTitle, st::kScanTitle, st::kTitleMenu, st::kPlaySlot, st::kOptions, st::kEnd}
                            : std::vector<int16_t>{st::kCheckTitle,        st::kScanTitle,         st::kTitleMenu,  st::kPlaySlot,
                                                   st::kFirstName,         st::kPlaySlot,          st::kFirstName,  st::kFirstNameConfirm,
                                                   st::kFirstName,         st::kFirstNameConfirm,  st::kFirstName,  st::kFirstNameConfirm,
                                                   st::kSecondName,        st::kSecondNameConfirm, st::kSecondName, st::kSecondNameConfirm,
                                                   st::kOptions,           st::kWriteTitle,        st::kEnd};
            HARNESS_CHECK(states == want, "the screen went through the run's states");
            // The last press ends the screen: the states above show where it led.
            HARNESS_CHECK(step + (pressed_at != 0 ? 1 : 0) == script.size(), "every scripted press was made and taken");
            if (g_load_side) {
                HARNESS_CHECK(summary_seen && options_seen, "the slot choice and the options page were read");
                HARNESS_CHECK(read_pak().count == 1, "loading wrote no other note");
            } else {
                check_saved_note();
            }
            check_names_as_text(rdram);
            note_line("checks done");
            harness::finish();
            for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        }
        if (addr == 0) continue;
        const View<SaveScreenContext> c(rdram, addr);
        const int16_t state = c[SaveScreenContext::state];
        if (states.empty() || states.back() != state) {
            states.push_back(state);
            note_line("state " + std::to_string(state) + " at retrace " + std::to_string(retraces));
        }
        if (release != 0) continue;
        const uint16_t busy = save_flag::kGliding | save_flag::kFading | save_flag::kChangeRequested;
        if ((c[SaveScreenContext::flags] & busy) != 0) continue;
        if (step < script.size() && pressed_at != 0) {
            if (script[step].taken(c)) {
                ++step;
                step_from = retraces;
                pressed_at = 0;
            } else if (retraces - pressed_at < 10) {
                continue;  // the press may still be on its way through the latch
            }
        }
        if (step >= script.size()) continue;
        const Press& p = script[step];
        if (state != p.in_state) continue;
        if (g_load_side && state == st::kPlaySlot && !summary_seen) {
            summary_seen = true;
            check_slot_summary(rdram);
        }
        if (g_load_side && state == st::kOptions && !options_seen) {
            options_seen = true;
            check_options_page(c);
        }
        if (p.hotspot != 0 && !point_at(c, p.hotspot)) give_up(std::string("the state lists the hotspot for ") + p.what);
        (p.b_button ? g_button_b : g_button_a).store(true);
        release = retraces + 6;
        pressed_at = retraces;
        held_from = FrameCounter(rdram);
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

// The screen's game data, with the English name table: entry n's first byte is its character ('A' + n
// for the letters).
void put_save_screen_data(harness::RomBuilder& rom) {
    harness::SaveScreenRom data;
    data.hotspot_texts = {{6, {0x4007, 0x4008}},  {7, {1, 2, 3, 4}},        {8, {0x4001}},         {9, {0x4005, 0x4001}}, {10, {0x4001}},
                          {18, {0x4000, 0x4001}}, {19, {0x4007, 0x4008}},   {20, {0x4000, 0x4001}}, {21, {0x4007, 0x4008}},
                          {22, {6, 7, 8, 10, 11, 13, 14, 15, 0x4000, 0x4001}}, {23, {0x4001}}};
    for (uint32_t n = 0; n < kNameCharacters; ++n) {
        data.name_characters.push_back(static_cast<uint8_t>(n < 26 ? 'A' + n : 0x60 + n % 0x80));
        data.name_characters.push_back(0);
    }
    data.first_name = kDefaultA;
    data.second_name = kDefaultB;
    harness::put_save_screen_data(rom, data);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x720000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                              game::testing::resource_constant_words(), game::testing::resident_type_words()}) {
        for (const auto& [addr, value] : words) rom.put_u32(image_offset(addr), value);
    }
    harness::put_process_type(rom, static_cast<uint32_t>(kStarterType), kStarterInit, kStarterUpdate);
    AreaWorld areas;
    areas.window_sets();
    areas.image_set(1, 1, {});
    areas.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    put_save_screen_data(rom);
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, false);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_save_en) {
    const char* mode = std::getenv("GAME_SAVE_EN_MODE");
    g_load_side = mode != nullptr && std::strcmp(mode, "load") == 0;
    harness::Scenario s = harness::pad_driven_game({{kStarterInit, starter_init}, {kStarterUpdate, starter_update}, {kChecker, checker_thread}},
                                                   build_rom, "save pad", g_pad, g_harness_gfx, pump);
    harness::keep_paks_in_run_folder(s);
    return s;
}
