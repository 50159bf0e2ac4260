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
void func_80056848(uint8_t* rdram, recomp_context* ctx);  // the interacted object's sprite
void func_80056274(uint8_t* rdram, recomp_context* ctx);  // the interaction object's attributes and use x
void func_80056590(uint8_t* rdram, recomp_context* ctx);  // the interaction fields of a step
void func_80056B74(uint8_t* rdram, recomp_context* ctx);  // end the interaction after some steps
void func_8004F8CC(uint8_t* rdram, recomp_context* ctx);  // end the world-object interaction
void func_8005031C(uint8_t* rdram, recomp_context* ctx);  // a prop step performed whole
void func_8005007C(uint8_t* rdram, recomp_context* ctx);  // the falling sequence
void func_8004FAB0(uint8_t* rdram, recomp_context* ctx);  // the exchange sequence
void func_8004FE20(uint8_t* rdram, recomp_context* ctx);  // the rest sequence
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
    // The x at which the character uses the object it interacts with.
    float object_use_x = 0.0f;
    // Run by the interaction-sprite stand-in, which the worker calls in its step of the
    // character's animation: a hook inside the worker's frame.
    std::function<void(uint8_t*, recomp_context*)> worker_step;
    // Run by the main loop right after the props' frame (after the per-frame behaviour logic and
    // the world objects' frame), before the frame's draw lists are rendered.
    std::function<void(uint8_t*, recomp_context*)> props_frame;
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
    X(0x80056848, func_80056848) \
    X(0x80056274, func_80056274) \
    X(0x80056590, func_80056590) \
    X(0x80056B74, func_80056B74) \
    X(0x8004F8CC, func_8004F8CC) \
    X(0x8005031C, func_8005031C) \
    X(0x8005007C, func_8005007C) \
    X(0x8004FAB0, func_8004FAB0) \
    X(0x8004FE20, func_8004FE20)
// clang-format on

#endif
