// What the save screen's state handlers share: the frame's buttons, the hotspot under the
// cursor, the feedback calls and the pak requests they post and poll.
#ifndef GAME_MENUS_SAVE_HANDLERS_H
#define GAME_MENUS_SAVE_HANDLERS_H

#include "game/kit/call.h"
#include "game/menus/save_screen.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"

namespace game::save_handlers {

using Context = View<SaveScreenContext>;
using Summary = View<PakSlotSummary>;

// A handler's view of one call: the context, the frame's input word and a 12-byte scratch
// record for the hotspot found.
class Handler {
public:
    Handler(uint8_t* rdram, recomp_context* ctx)
        : rdram_(rdram), ctx_(ctx), c(rdram, a0(ctx)), input_(static_cast<uint16_t>(a1(ctx))), frame_(ctx, 16 + 16), hit_(rdram, frame_.addr(16)) {}

    uint8_t* rdram() const { return rdram_; }
    recomp_context* ctx() const { return ctx_; }
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) const { return call(f, rdram_, ctx_, args); }

    bool pressed(const Global<uint16_t>& mask) const { return (input_ & mask(rdram_)) != 0; }
    bool select() const { return pressed(ButtonMask_A) || pressed(ButtonMask_Z); }
    bool back() const { return pressed(ButtonMask_B); }
    bool start() const { return pressed(ButtonMask_Start); }
    // The id of the hotspot under the cursor, or -1.
    int32_t hit() const {
        if (fn(func_8008A518, {hit_.addr(), c.addr()}) == 0) return -1;
        return hit_[SaveScreenHotspot::id];
    }
    // A chosen slot hotspot's slot, or -1.
    int32_t hit_slot() const {
        const int32_t id = hit();
        return id >= hotspot_id::kSlot0 && id < hotspot_id::kSlot0 + static_cast<int32_t>(kSaveSlots) ? id - hotspot_id::kSlot0 : -1;
    }
    const View<SaveScreenHotspot>& last_hit() const { return hit_; }
    bool find(uint16_t id) const { return fn(func_800898D8, {hit_.addr(), c.addr(), uint32_t{id}}) != 0; }

    void sound(int16_t id) const { fn(func_8008CE48, {int32_t{id}}); }
    void message(int16_t id) const { fn(func_8008A730, {c.addr(), int32_t{id}}); }
    void refuse(int16_t msg) const {
        sound(save_sound::kRefused);
        message(msg);
    }
    void immediate() const { c[SaveScreenContext::flags] |= save_flag::kImmediate; }
    // Glides the cursor to the centre of a hotspot, when the list holds it.
    void glide_to(uint16_t id) const {
        if (!find(id)) return;
        fn(func_80089B04, {c.addr(), (hit_[SaveScreenHotspot::x0] + hit_[SaveScreenHotspot::x1]) / 2,
                           (hit_[SaveScreenHotspot::y0] + hit_[SaveScreenHotspot::y1]) / 2});
    }
    // Places marker box n around the hotspot last found or hit.
    void mark(uint32_t n) const {
        fn(func_8008A368, {c.addr(), int32_t{hit_[SaveScreenHotspot::x0].get()}, int32_t{hit_[SaveScreenHotspot::y0].get()},
                           int32_t{hit_[SaveScreenHotspot::x1].get()}, int32_t{hit_[SaveScreenHotspot::y1].get()}, n});
    }
    void hide_markers(int32_t n = -1) const { fn(func_8008A46C, {c.addr(), n}); }
    void build_hotspots() const { fn(func_80089170, {c.addr()}); }
    void slot_hotspots(int32_t mode) const { fn(func_80089418, {c.addr(), mode}); }
    void dim_slots() const { fn(func_8008BFF4); }
    bool in_game() const { return (c[SaveScreenContext::flags] & save_flag::kInGame) != 0; }
    int16_t result(int16_t state) const {
        set_v0(ctx_, state);
        return state;
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;

public:
    const Context c;

private:
    uint16_t input_;
    StackFrame frame_;
    View<SaveScreenHotspot> hit_;
};

inline Summary summary(uint8_t* rdram, int32_t slot) { return slot_summary(rdram, slot); }
inline uint16_t slot_flags(uint8_t* rdram, int32_t slot) { return summary(rdram, slot)[PakSlotSummary::flags]; }

// The requests of the pak states. Each post is accepted or refused (another caller's request
// pending); a refused one is posted again in the next frame and only an accepted one is polled.
enum class PakPost { kFind, kCreate, kRead, kWrite, kDelete };
// Posts the request; false when it was refused (the repost bit is then set).
bool post(const Context& c, uint8_t* rdram, recomp_context* ctx, PakPost what, int32_t slot);
// The result of the running step's request: -1 while pending or while a refused post waits to
// be posted again (which this does first).
int32_t poll(const Context& c, uint8_t* rdram, recomp_context* ctx, PakPost what, int32_t slot);
constexpr bool pak_error(int32_t r) { return r >= kPakFailureFlag; }
inline constexpr int32_t kMissingNote = kPakFailureFlag | kPakNoteMissing;

// ---- what the images' name and slot states differ in -------------------------------------

// The names' layout in a slot summary (and the working copy) and in text, and the name field.
struct NameLayout {
    uint32_t codes;                   // codes a name
    uint32_t name_a, name_b;          // offsets in a summary
    uint32_t default_a, default_b;    // codes of the default names an empty name gets
    uint32_t text_limit;              // func_8008BE0C's limit (2 a character)
    uint32_t option[3];               // offsets of the text rate, saved flag and stick codes
    bool option_bytes;                // bytes, or halfwords
    uint32_t character_bytes;         // bytes of one character in text
    int32_t field_pitch;              // the name field's cursor step
};

// The slot list with the name field of the slot under the cursor (fixed_slot < 0) or of a
// fixed slot.
void draw_slots_and_name(const Handler& h, int32_t fixed_slot, const NameLayout& layout);
// Name entry's update (name A or B): the next state.
int16_t name_entry(const Handler& h, bool second, const NameLayout& layout);
// A name state's draw: the board and the name field of the codes at `name`, with the cursor
// while entering.
void draw_name_state(const Handler& h, GuestAddr name, bool entering);
// A name confirmation's enter: the name into its text.
void enter_name_confirmation(const Handler& h, bool second, const NameLayout& layout);
// The slot to play's update.
void choose_slot_to_play(const Handler& h, const NameLayout& layout);
// The first name's confirmation: yes gives name B its default.
void confirm_first_name(const Handler& h, const NameLayout& layout);
// The options page: its enter marks the current values, its update changes them.
void enter_options(const Handler& h, const NameLayout& layout);
void update_options(const Handler& h, const NameLayout& layout);
// The name field (func_8008B738's work): a0 = context, a1 = codes or 0, a2 = blink cursor.
void draw_name_field(uint8_t* rdram, recomp_context* ctx, const NameLayout& layout);

}  // namespace game::save_handlers

#endif
