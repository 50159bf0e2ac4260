// Stand-ins for neighbouring game functions that are not translated yet. Each does the least
// its callers here rely on, at the guest address the real one will have (those without a known
// address are called by name); each goes when the real function lands.
#ifndef GAME_STANDINS_H
#define GAME_STANDINS_H

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/graphics/screen_renderers.h"
#include "recomp.h"

extern "C" {
// Character behaviour.
void func_8004DEA4(uint8_t* rdram, recomp_context* ctx);  // per-frame behaviour logic
void func_80059D48(uint8_t* rdram, recomp_context* ctx);  // exit hand-over reset
void func_8004D768(uint8_t* rdram, recomp_context* ctx);  // the worker thread's body
void func_8004A0B4(uint8_t* rdram, recomp_context* ctx);  // the character's body
void func_8004B770(uint8_t* rdram, recomp_context* ctx);  // an actor's body
void func_8005A9A0(uint8_t* rdram, recomp_context* ctx);  // the character's body, area (3, 24)
void func_8005ADB8(uint8_t* rdram, recomp_context* ctx);  // an actor's body, area (3, 24)
void func_80057E00(uint8_t* rdram, recomp_context* ctx);  // the character's body, area (3, 1)
void func_80057AB8(uint8_t* rdram, recomp_context* ctx);  // an actor's body, area (3, 1)
void func_8004BB74(uint8_t* rdram, recomp_context* ctx);  // the action coroutine
void func_8004EF90(uint8_t* rdram, recomp_context* ctx);  // start a character motion
void func_8004F3E8(uint8_t* rdram, recomp_context* ctx);  // start an actor's animation
void func_8005A144(uint8_t* rdram, recomp_context* ctx);  // the special reaction key
void func_80056E88(uint8_t* rdram, recomp_context* ctx);  // the motion of a reaction
void func_800782A8(uint8_t* rdram, recomp_context* ctx);  // area-geometry segment query
void func_80055FB8(uint8_t* rdram, recomp_context* ctx);  // request a character action
void func_8005618C(uint8_t* rdram, recomp_context* ctx);  // whether the long idle is refused
// Event actors.
void func_8000DDE0(uint8_t* rdram, recomp_context* ctx);  // event actor init (type 17)
void func_8000DE84(uint8_t* rdram, recomp_context* ctx);  // event actor update
void func_80015B6C(uint8_t* rdram, recomp_context* ctx);  // event actor fade reset
// Scenes.
void func_80034310(uint8_t* rdram, recomp_context* ctx);  // scene routine
void func_80082958(uint8_t* rdram, recomp_context* ctx);  // props frame
void func_800821A0(uint8_t* rdram, recomp_context* ctx);  // build the props
void func_80043DC0(uint8_t* rdram, recomp_context* ctx);  // start a scene routine
void func_8008308C(uint8_t* rdram, recomp_context* ctx);  // start the props of an id
// Menus and save screen.
void func_80083EAC(uint8_t* rdram, recomp_context* ctx);  // pak summaries reset
void func_80083F28(uint8_t* rdram, recomp_context* ctx);  // event of the first set flag
void func_800831E0(uint8_t* rdram, recomp_context* ctx);  // save screen init
void func_80083700(uint8_t* rdram, recomp_context* ctx);  // save screen frame
void func_80083AD0(uint8_t* rdram, recomp_context* ctx);  // save screen teardown
void func_80083E28(uint8_t* rdram, recomp_context* ctx);  // save screen requested state
}

namespace game::standins {
// The logs below are kept only while a test or scenario has asked for them: the programs call
// the stand-ins every frame and never read them, so there they stay empty.
inline bool& recording() {
    static bool on = false;
    return on;
}
inline void set_recording(bool on) { recording() = on; }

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
    if (recording()) calls().push_back({name, a0, a1, a2});
}
inline int count_calls(const char* name) {
    int n = 0;
    for (const Call& c : calls()) n += std::string_view(c.name) == name;
    return n;
}

// One box of the area geometry the segment query answers from: its x and y extents, the
// polygon class it answers (0 = every class), its hotspot number and, for class-1 queries, the
// hotspot's name, handed out in a game-heap block as the real query does.
struct GeometryBox {
    float x0, x1, y0, y1;
    int32_t polygon_class = 0;
    uint8_t hotspot = 0;
    std::string name;
};

// What tests and scenarios give the stand-ins to answer with.
struct Answers {
    // The area's geometry (empty: the area has no polygon set).
    std::vector<GeometryBox> geometry;
    int16_t flagged_event = -2;             // none set
    // Frames an actor body lives before it ends (0: for ever), frames the action coroutine
    // takes before it posts its end.
    int actor_frames = 0;
    int coroutine_frames = 1;
    // Run by every behaviour body once a frame, before it waits: who ("worker", "character",
    // "actor", "coroutine") and its descriptor.
    std::function<void(uint8_t*, recomp_context*, const char* who, uint32_t descriptor)> behaviour_frame;
};
inline Answers& answers() {
    static Answers a;
    return a;
}
// Clears the logs and the answers; recording stays as it was set.
inline void reset() {
    calls().clear();
    answers() = Answers{};
}
}  // namespace game::standins

// clang-format off
#define GAME_STANDIN_LIST(X) \
    /* Character behaviour */ \
    X(0x8004DEA4, func_8004DEA4) \
    X(0x80059D48, func_80059D48) \
    /* "Behaving actors in the frame: ..." */ \
    X(0x8004D768, func_8004D768) \
    X(0x8004EF90, func_8004EF90) \
    X(0x8004F3E8, func_8004F3E8) \
    X(0x8005A144, func_8005A144) \
    /* "Actions and behaviour bodies: ..." */ \
    X(0x8004A0B4, func_8004A0B4) \
    X(0x8004B770, func_8004B770) \
    X(0x8005A9A0, func_8005A9A0) \
    X(0x8005ADB8, func_8005ADB8) \
    X(0x8004BB74, func_8004BB74) \
    /* "The character's condition and choices: ..." */ \
    X(0x80057E00, func_80057E00) \
    X(0x80057AB8, func_80057AB8) \
    X(0x80056E88, func_80056E88) \
    X(0x80055FB8, func_80055FB8) \
    X(0x8005618C, func_8005618C) \
    /* "Behaving actors in the frame: ..." (area geometry) */ \
    X(0x800782A8, func_800782A8) \
    /* Event actors */ \
    X(0x8000DDE0, func_8000DDE0) \
    X(0x8000DE84, func_8000DE84) \
    X(0x80015B6C, func_80015B6C) \
    /* Scenes */ \
    X(0x80034310, func_80034310) \
    X(0x80082958, func_80082958) \
    X(0x800821A0, func_800821A0) \
    X(0x80043DC0, func_80043DC0) \
    /* "Scene set pieces: ..." */ \
    X(0x8008308C, func_8008308C) \
    /* Menus and save screen */ \
    X(0x80083EAC, func_80083EAC) \
    X(0x80083F28, func_80083F28) \
    X(0x800831E0, func_800831E0) \
    X(0x80083700, func_80083700) \
    X(0x80083AD0, func_80083AD0) \
    X(0x80083E28, func_80083E28)
// clang-format on

#endif
