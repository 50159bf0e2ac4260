// What every actor command handler shares: taking its whole command out of the ring, the checks
// of who it is for, and walking the figure's parts.
#ifndef GAME_EVENTS_ACTOR_COMMANDS_H
#define GAME_EVENTS_ACTOR_COMMANDS_H

#include <array>

#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"

namespace game {

using Actor = View<EventActor>;
using Body = View<EventActorBody>;
using Part = View<GfxObject>;

// One command as fetched: w[0] the opcode.
struct ActorCommand {
    std::array<uint16_t, 8> w{};
    int16_t s(uint32_t i) const { return static_cast<int16_t>(w[i]); }
    float f(uint32_t i) const { return static_cast<float>(s(i)); }
    float fx(uint32_t i) const { return fixed88(w[i]); }
};

// Who a command is for: L not for layer objects, F only for the master actor, R records its
// opcode; kBody and kParts what it needs of the figure.
namespace cmd {
inline constexpr uint32_t kNotLayer = 0x1, kMasterOnly = 0x2, kRecords = 0x4, kBody = 0x8, kParts = 0x10;
}

// The common frame: fetches n words (false when the ring ran short: the words stay consumed),
// then checks who the command is for and what it needs. On false the handler answers -1.
bool take_command(uint8_t* rdram, recomp_context* ctx, GuestAddr actor, uint32_t n, uint32_t rules, ActorCommand& c);

// Every part of the figure (none when it has no part array).
template <typename Fn>
void for_each_part(uint8_t* rdram, const Body& body, Fn fn) {
    const GuestAddr parts = body[EventActorBody::parts];
    if (parts == 0) return;
    const uint32_t count = body[EventActorBody::part_count];
    for (uint32_t i = 0; i < count; ++i) fn(Part(rdram, parts + GfxObject::kSize * i));
}
inline bool has_parts(const Body& body) { return body[EventActorBody::parts] != 0u; }
inline Part first_part(uint8_t* rdram, const Body& body) { return Part(rdram, body[EventActorBody::parts]); }
inline Body body_of(uint8_t* rdram, const Actor& a) { return Body(rdram, a[EventActor::body]); }

// A figure that the world objects move and draw; its actor only runs commands.
bool is_world_figure(uint8_t* rdram, GuestAddr body);

// Flags of a translucent part in area mode 3 (draw list 2 unless fully opaque).
void list_by_alpha(uint8_t* rdram, const Part& part, float alpha);

}  // namespace game

#endif
