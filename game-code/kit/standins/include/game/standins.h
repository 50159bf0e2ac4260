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
// No stand-in is left: every neighbour the translated code calls is translated.
#define GAME_STANDIN_LIST(X)
// clang-format on

#endif
