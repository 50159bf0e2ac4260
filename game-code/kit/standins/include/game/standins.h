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
void func_8004A0B4(uint8_t* rdram, recomp_context* ctx);  // the character's body
void func_8004B770(uint8_t* rdram, recomp_context* ctx);  // an actor's body
void func_80049A00(uint8_t* rdram, recomp_context* ctx);  // a behaving actor from an event figure
void func_8004A054(uint8_t* rdram, recomp_context* ctx);  // is that behaving actor idle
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

// What tests and scenarios give the stand-ins to answer with.
struct Answers {
    // Frames an actor body lives before it ends (0: for ever).
    int actor_frames = 0;
    // Run by every stand-in behaviour body once a frame, before it waits: who ("character",
    // "actor") and its descriptor.
    std::function<void(uint8_t*, recomp_context*, const char* who, uint32_t descriptor)> behaviour_frame;
    // Run by the main loop right after the props' frame (after the per-frame behaviour logic and
    // the world objects' frame), before the frame's draw lists are rendered.
    std::function<void(uint8_t*, recomp_context*)> props_frame;
    // The behaving actor an event figure is lent to (0: none), whether it is idle, and the
    // parts it leaves drawn.
    uint32_t behaving_actor = 0;
    bool behaving_idle = false;
    int16_t behaving_drawn_parts = 0;
};
inline Answers& answers() {
    static Answers a;
    return a;
}
// The main loop's hook after the props' frame (answers().props_frame), for the scenarios that
// read the frame's draw lists there.
inline void after_props_frame(uint8_t* rdram, recomp_context* ctx) {
    if (answers().props_frame) answers().props_frame(rdram, ctx);
}
// Clears the logs and the answers; recording stays as it was set.
inline void reset() {
    calls().clear();
    answers() = Answers{};
}
}  // namespace game::standins

// clang-format off
#define GAME_STANDIN_LIST(X) \
    /* "Actions and behaviour bodies: ..." */ \
    X(0x8004A0B4, func_8004A0B4) \
    X(0x8004B770, func_8004B770) \
    X(0x80049A00, func_80049A00) \
    X(0x8004A054, func_8004A054)
// clang-format on

#endif
