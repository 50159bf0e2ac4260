// Stand-ins for neighbouring game functions that are not translated yet. Each does the least
// its callers here rely on, at the guest address the real one will have (those without a known
// address are called by name); each goes when the real function lands.
#ifndef GAME_STANDINS_H
#define GAME_STANDINS_H

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "game/screen_renderers.h"
#include "recomp.h"

extern "C" {
// Character and world.
void func_800319B0(uint8_t* rdram, recomp_context* ctx);  // queue a message-window text

// Game areas and mode loops.
void func_8000A2C0(uint8_t* rdram, recomp_context* ctx);  // front end
void func_80002F20(uint8_t* rdram, recomp_context* ctx);  // area entry
void func_800077A0(uint8_t* rdram, recomp_context* ctx);  // map navigation
void func_80005880(uint8_t* rdram, recomp_context* ctx);  // event-scene loop
void func_800065BC(uint8_t* rdram, recomp_context* ctx);  // status-screen loop
void func_80005460(uint8_t* rdram, recomp_context* ctx);  // release view group 0
void func_80005124(uint8_t* rdram, recomp_context* ctx);  // load an area view into group 0
// Character behaviour.
void func_8004DEA4(uint8_t* rdram, recomp_context* ctx);  // per-frame behaviour logic
void func_8005D150(uint8_t* rdram, recomp_context* ctx);  // character state reset
void func_8005F01C(uint8_t* rdram, recomp_context* ctx);  // event flags reset
// Character and world.
void func_80032380(uint8_t* rdram, recomp_context* ctx);  // behaviour hand-off
void func_80032604(uint8_t* rdram, recomp_context* ctx);  // latch the pads
void func_8002856C(uint8_t* rdram, recomp_context* ctx);  // world-object list
void func_800305A4(uint8_t* rdram, recomp_context* ctx);  // message window frame
void func_8002A39C(uint8_t* rdram, recomp_context* ctx);  // world objects frame
void func_8002C2F8(uint8_t* rdram, recomp_context* ctx);  // carried object frame
void func_80031AC8(uint8_t* rdram, recomp_context* ctx);  // message window state
void func_80033788(uint8_t* rdram, recomp_context* ctx);  // debug overlay line
// Scenes.
void func_80034310(uint8_t* rdram, recomp_context* ctx);  // scene routine
void func_80082958(uint8_t* rdram, recomp_context* ctx);  // props frame
// Menus and save screen.
void func_80083EAC(uint8_t* rdram, recomp_context* ctx);  // pak summaries reset
void func_80083F28(uint8_t* rdram, recomp_context* ctx);  // event of the first set flag
// Resident processes and debug menus.
void func_80016074(uint8_t* rdram, recomp_context* ctx);  // find a registered resident
void func_80016620(uint8_t* rdram, recomp_context* ctx);  // arm the fade
void func_8001635C(uint8_t* rdram, recomp_context* ctx);  // resident pass
void func_8001AFA0(uint8_t* rdram, recomp_context* ctx);  // debug menu loop
}

namespace game::standins {
// Texts the message-window stand-in accepted, in order (the real window keeps a guest ring).
std::vector<uint32_t>& message_window_texts();

// Every stand-in call of the start-up and the frame loops, in order, with its first arguments.
struct Call {
    const char* name;
    uint32_t a0, a1, a2;
};
inline std::vector<Call>& calls() {
    static std::vector<Call> log;
    return log;
}
inline void record(const char* name, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
    calls().push_back({name, a0, a1, a2});
}
inline int count_calls(const char* name) {
    int n = 0;
    for (const Call& c : calls()) n += std::string_view(c.name) == name;
    return n;
}

// What tests and scenarios give the stand-ins to answer with.
struct Answers {
    std::map<int32_t, uint32_t> residents;  // registered resident type -> Process
    int32_t message_window = -2;            // closed
    int16_t flagged_event = -2;             // none set
    // Run at the end of the area entry and inside the debug menu, the status screen and the
    // event-scene loop (after they did their least).
    std::function<void(uint8_t*, recomp_context*)> after_area_entry, debug_menu, status_screen, event_scene;
};
inline Answers& answers() {
    static Answers a;
    return a;
}
inline void reset() {
    calls().clear();
    answers() = Answers{};
}
}  // namespace game::standins

// clang-format off
#define GAME_STANDIN_LIST(X) \
    X(0x800319B0, func_800319B0) \
    /* Game areas and mode loops */ \
    X(0x8000A2C0, func_8000A2C0) \
    X(0x80002F20, func_80002F20) \
    X(0x800077A0, func_800077A0) \
    X(0x80005880, func_80005880) \
    X(0x800065BC, func_800065BC) \
    X(0x80005460, func_80005460) \
    X(0x80005124, func_80005124) \
    /* Character behaviour */ \
    X(0x8004DEA4, func_8004DEA4) \
    X(0x8005D150, func_8005D150) \
    X(0x8005F01C, func_8005F01C) \
    /* Character and world */ \
    X(0x80032380, func_80032380) \
    X(0x80032604, func_80032604) \
    X(0x8002856C, func_8002856C) \
    X(0x800305A4, func_800305A4) \
    X(0x8002A39C, func_8002A39C) \
    X(0x8002C2F8, func_8002C2F8) \
    X(0x80031AC8, func_80031AC8) \
    X(0x80033788, func_80033788) \
    /* Scenes */ \
    X(0x80034310, func_80034310) \
    X(0x80082958, func_80082958) \
    /* Menus and save screen */ \
    X(0x80083EAC, func_80083EAC) \
    X(0x80083F28, func_80083F28) \
    /* Resident processes and debug menus */ \
    X(0x80016074, func_80016074) \
    X(0x80016620, func_80016620) \
    X(0x8001635C, func_8001635C) \
    X(0x8001AFA0, func_8001AFA0)
// clang-format on

#endif
