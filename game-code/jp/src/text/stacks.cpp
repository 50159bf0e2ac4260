/*
 * Saves and restores the text state in three ways: to and from a caller's TextState record, as
 * frames on a whole-state stack, and on two small stacks for the colour and speed indices. The
 * stack tops are addresses kept in console RAM, so they are checked before use. Each small push or
 * pop flips a toggle for its number, and the text renderer reads the speed toggles to decide
 * whether a speed code opens or closes a span. func_8009600C returns the small stacks and the
 * speed state to their starting values.
 */
#include "game/text/stacks.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;

namespace {

using State = View<TextState>;

// One item of a whole-state frame: a live global and its size.
struct FrameItem {
    GuestAddr global;
    uint32_t size;
};

// The frame after its two palette entries, lowest address first.
constexpr FrameItem kFrameWords[] = {
    {TextCursorX.addr, 4},      {TextCursorY.addr, 4},       {TextTabWidth.addr, 4},       {TextSpareA.addr, 4},
    {TextSpareB.addr, 4},       {TextRowBias.addr, 4},       {TextAltColorIndex.addr, 4},  {TextColorIndex.addr, 4},
    {TextGradientBase.addr, 4}, {TextFlags.addr, 2},         {TextAreaWidth.addr, 4},      {TextAreaHeight.addr, 4},
    {TextRowStrideX.addr, 4},   {TextRowStrideY.addr, 4},    {TextTargetBuffer.addr, 4},
};
// Two 2-byte palette entries, fourteen 4-byte items and the 2-byte flags make 62 bytes. The push,
// the pop and the boundary check all rely on this size, so an added item must change
// kTextStateFrameSize as well.
static_assert([] {
    uint32_t size = 4;
    for (const FrameItem& item : kFrameWords) size += item.size;
    return size == kTextStateFrameSize;
}());

// Address of a palette entry by a colour index as the console forms it (past the palette for
// an index beyond 255).
GuestAddr palette_entry(uint8_t* rdram, Global<int32_t> index) {
    return TextPalette.addr + 2u * static_cast<uint32_t>(index(rdram).get());
}

// A palette entry of a wild colour index can lie outside RAM: it is saved as 0 and not restored.
bool in_ram(GuestAddr addr, uint32_t size) { return in_console_ram(addr) && addr + size <= kRamEnd; }

// An unreadable source still fills its slot with zeros, so the items after it keep their places in
// the frame.
void copy8(uint8_t* rdram, recomp_context* ctx, GuestAddr dest, GuestAddr source, uint32_t size) {
    if (in_ram(source, size)) {
        call(SysMem_Copy8, rdram, ctx, {dest, source, size});
    } else if (in_ram(dest, size)) {
        recomp::guest::fill_guest(rdram, dest, 0, size);
    }
}

// Used bytes of the whole-state stack; a top outside the area or off the frame grid is
// damage: the stack is taken as full for pushes and empty for pops.
bool state_stack_used(uint8_t* rdram, uint32_t& used) {
    // A top below the base wraps to a huge unsigned value and fails the range test. The limit is
    // the last fill level at which another frame may be pushed, so a full stack holds one frame
    // more. With 62-byte frames, 124 used bytes are two frames.
    used = TextStateStackTop(rdram) - kTextStateStackBase;
    if (used % kTextStateFrameSize == 0 && used <= kTextStateStackLimit + kTextStateFrameSize) return true;
    warn("text state stack: top 0x%08X is not a frame boundary of the stack", TextStateStackTop(rdram).get());
    return false;
}

// The small stacks: 32 u16 entries, entry 0 the base; the top word holds the top's address.
template <uint32_t N>
uint32_t top_index(uint8_t* rdram, const GlobalArray<uint16_t, N>& stack, Global<uint32_t> top) {
    // A top below the base wraps and fails the test, as does an odd offset. Offset 6 is entry 3. A
    // bad top is reset in RAM too, so the damage is reported once and the stack works again.
    const uint32_t offset = top(rdram) - stack.addr;
    if (offset % 2 == 0 && offset / 2 < N) return offset / 2;
    warn("text stack at 0x%08X: top 0x%08X outside it, taken as the base", stack.addr, top(rdram).get());
    top(rdram) = stack.addr;
    return 0;
}

// The first push goes to entry 1, leaving the base value in entry 0. The top ends on the entry
// just written, so a pop reads first and then steps down.
template <uint32_t N>
void small_push(uint8_t* rdram, const GlobalArray<uint16_t, N>& stack, Global<uint32_t> top, uint16_t value) {
    uint32_t index = top_index(rdram, stack, top);
    // Full: the value replaces the topmost saved one.
    if (index < N - 1) ++index;
    top(rdram) = stack.at(index);
    stack(rdram, index) = value;
}

// At the base the value is returned but the top stays, so surplus pops keep returning entry 0.
template <uint32_t N>
uint16_t small_pop(uint8_t* rdram, const GlobalArray<uint16_t, N>& stack, Global<uint32_t> top) {
    const uint32_t index = top_index(rdram, stack, top);
    const uint16_t value = stack(rdram, index);
    if (index > 0) top(rdram) = stack.at(index - 1);
    return value;
}

// Any nonzero toggle becomes 0, and 0 becomes 1.
template <uint32_t N, typename T>
void flip(uint8_t* rdram, const GlobalArray<T, N>& toggles, uint32_t index) {
    toggles(rdram, index) = static_cast<T>(toggles(rdram, index) == 0 ? 1 : 0);
}

constexpr uint32_t kColourNumbers = TextColorTable.kCount;
constexpr uint32_t kSpeedIndices = TextSpeedTable.kCount;

// Callers test this before touching a toggle, stack or index, so a refused number changes nothing.
bool colour_number_known(uint32_t number) {
    if (number < kColourNumbers) return true;
    warn("text colour number %u is past the colour table; ignored", number);
    return false;
}

bool speed_index_known(uint32_t index) {
    if (index < kSpeedIndices) return true;
    warn("text speed index %u is past the speed table; ignored", index);
    return false;
}

}  // namespace

namespace game {

// An index past the table gives 0, which the renderer treats as no wait. The check matters because
// the default speed index is copied in without one.
int16_t current_speed_delay(uint8_t* rdram) {
    const uint16_t index = TextSpeedIndex(rdram);
    return index < kSpeedIndices ? TextSpeedTable(rdram, index).get() : int16_t{0};
}

}  // namespace game

extern "C" {

// Loads the live globals from the record in a0. These are the same fifteen values a stack frame
// holds, but without the palette colours; the small stacks and the speed state are not touched.
void func_800962B0(uint8_t* rdram, recomp_context* ctx) {
    const State s(rdram, a0(ctx));
    TextCursorX(rdram) = s[TextState::cursor_x].get();
    TextCursorY(rdram) = s[TextState::cursor_y].get();
    TextTabWidth(rdram) = s[TextState::tab_width].get();
    TextSpareA(rdram) = s[TextState::spare_a].get();
    TextSpareB(rdram) = s[TextState::spare_b].get();
    TextRowBias(rdram) = s[TextState::row_bias].get();
    TextAltColorIndex(rdram) = s[TextState::alt_color_index].get();
    TextColorIndex(rdram) = s[TextState::color_index].get();
    TextGradientBase(rdram) = s[TextState::gradient_base].get();
    TextFlags(rdram) = s[TextState::flags].get();
    TextAreaWidth(rdram) = s[TextState::area_width].get();
    TextAreaHeight(rdram) = s[TextState::area_height].get();
    TextRowStrideX(rdram) = s[TextState::row_stride_x].get();
    TextRowStrideY(rdram) = s[TextState::row_stride_y].get();
    TextTargetBuffer(rdram) = s[TextState::target_buffer].get();
}

// The reverse of func_800962B0: stores the live globals in the record at a0. A value added to one
// must be added to the other.
void func_80096374(uint8_t* rdram, recomp_context* ctx) {
    const State s(rdram, a0(ctx));
    s[TextState::cursor_x] = TextCursorX(rdram).get();
    s[TextState::cursor_y] = TextCursorY(rdram).get();
    s[TextState::tab_width] = TextTabWidth(rdram).get();
    s[TextState::spare_a] = TextSpareA(rdram).get();
    s[TextState::spare_b] = TextSpareB(rdram).get();
    s[TextState::row_bias] = TextRowBias(rdram).get();
    s[TextState::alt_color_index] = TextAltColorIndex(rdram).get();
    s[TextState::color_index] = TextColorIndex(rdram).get();
    s[TextState::gradient_base] = TextGradientBase(rdram).get();
    s[TextState::flags] = TextFlags(rdram).get();
    s[TextState::area_width] = TextAreaWidth(rdram).get();
    s[TextState::area_height] = TextAreaHeight(rdram).get();
    s[TextState::row_stride_x] = TextRowStrideX(rdram).get();
    s[TextState::row_stride_y] = TextRowStrideY(rdram).get();
    s[TextState::target_buffer] = TextTargetBuffer(rdram).get();
}

// Pushes one whole-state frame and returns 0, or returns -1 with nothing changed when the stack is
// full or its top is damaged.
void func_80096474(uint8_t* rdram, recomp_context* ctx) {
    uint32_t used = 0;
    if (!state_stack_used(rdram, used) || used > kTextStateStackLimit) return set_v0(ctx, -1);
    GuestAddr top = TextStateStackTop(rdram);
    auto push = [&](GuestAddr global, uint32_t size) {
        copy8(rdram, ctx, top, global, size);
        top += size;
        // The top in RAM follows every item, so after the last one it already marks the complete
        // frame.
        TextStateStackTop(rdram) = top;
    };
    // Saves the two colours as well as their indices, so a palette entry changed after the push
    // gets its old colour back. They go in first because the pop can find their addresses only
    // after the indices are restored.
    push(palette_entry(rdram, TextColorIndex), 2);
    push(palette_entry(rdram, TextAltColorIndex), 2);
    for (const FrameItem& item : kFrameWords) push(item.global, item.size);
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    set_v0(ctx, 0);
}

// Pops one frame and returns 0, or -1 when the stack is empty or its top is damaged.
void func_800967D8(uint8_t* rdram, recomp_context* ctx) {
    uint32_t used = 0;
    if (!state_stack_used(rdram, used) || used == 0) return set_v0(ctx, -1);
    GuestAddr top = TextStateStackTop(rdram);
    auto pop = [&](GuestAddr global, uint32_t size) {
        // The top points just past the last item, so it steps down before the copy. The items must
        // therefore come back in exactly the reverse of the push order.
        top -= size;
        TextStateStackTop(rdram) = top;
        copy8(rdram, ctx, global, top, size);
    };
    for (auto item = std::rbegin(kFrameWords); item != std::rend(kFrameWords); ++item) pop(item->global, item->size);
    // The palette entries go back through the indices just restored.
    pop(palette_entry(rdram, TextAltColorIndex), 2);
    pop(palette_entry(rdram, TextColorIndex), 2);
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    set_v0(ctx, 0);
}

// Sets the colour without a push or a toggle, so there is nothing to close afterwards; it replaces
// whatever colour is in force.
void func_80096198(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t number = a0(ctx) & 0xFFFFu;
    if (!colour_number_known(number)) return;
    TextColorIndex(rdram) = TextColorTable(rdram, number).get();
}

// Opens a colour span: the old index must be pushed before the new one overwrites it. The stack
// holds 16 bits, so higher bits of the index are lost.
void func_800960E8(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t number = a0(ctx) & 0xFFFFu;
    if (!colour_number_known(number)) return;
    flip(rdram, TextColorToggles, number);
    small_push(rdram, TextColorStack, TextColorStackTop, static_cast<uint16_t>(TextColorIndex(rdram).get()));
    TextColorIndex(rdram) = TextColorTable(rdram, number).get();
}

// Closes a colour span. The number picks just the toggle, while the colour comes from the top of
// the stack, so nested spans have to close in reverse order.
void func_800961C4(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t number = a0(ctx) & 0xFFFFu;
    if (!colour_number_known(number)) return;
    flip(rdram, TextColorToggles, number);
    TextColorIndex(rdram) = small_pop(rdram, TextColorStack, TextColorStackTop);
}

// Drops all open colour spans at once by clearing toggles 0 to 7 and moving the top to the base;
// the stack entries themselves are left as they are.
void func_80096250(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < 8; ++i) TextColorToggles(rdram, i) = 0;
    TextColorStackTop(rdram) = TextColorStack.addr;
    TextColorIndex(rdram) = 0xFF;
}

// Opens a speed span. With speed 2 in force, index 4 pushes 2, sets toggle 4 and makes 4 current;
// closing it through func_80090D34 brings back 2.
void func_80090C94(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx) & 0xFFFFu;
    if (!speed_index_known(index)) return;
    flip(rdram, TextSpeedToggles, index);
    small_push(rdram, TextSpeedStack, TextSpeedStackTop, TextSpeedIndex(rdram));
    TextSpeedIndex(rdram) = static_cast<uint16_t>(index);
}

// The index is used for the check and the toggle; the speed restored is the one on top of the
// stack.
void func_80090D34(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx) & 0xFFFFu;
    if (!speed_index_known(index)) return;
    flip(rdram, TextSpeedToggles, index);
    TextSpeedIndex(rdram) = small_pop(rdram, TextSpeedStack, TextSpeedStackTop);
}

// Ends all speed spans and restarts the timer with the default speed's delay. The index has to be
// set first because current_speed_delay reads it.
void func_80090DC0(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 2; i <= 6; ++i) TextSpeedToggles(rdram, i) = 0;
    TextSpeedStackTop(rdram) = TextSpeedStack.addr;
    TextSpeedIndex(rdram) = TextDefaultSpeedIndex(rdram).get();
    TextRevealTimer(rdram) = static_cast<float>(current_speed_delay(rdram));
}

void func_8009600C(uint8_t* rdram, recomp_context*) {
    TextColorStackTop(rdram) = TextColorStack.addr;
    TextSpeedStackTop(rdram) = TextSpeedStack.addr;
    TextColorIndex(rdram) = 0xFF;
    TextSpeedIndex(rdram) = TextDefaultSpeedIndex(rdram).get();
    // Fills both base entries, so a pop without a matching push returns the default colour or
    // speed. The speed index was set just above and is read back here.
    TextColorStack(rdram, 0) = 0xFF;
    TextSpeedStack(rdram, 0) = TextSpeedIndex(rdram).get();
    // A timer of 0 lets the first element appear without a wait.
    TextRevealTimer(rdram) = 0.0f;
    for (uint32_t i = 2; i <= 6; ++i) TextSpeedToggles(rdram, i) = 0;
    TextFlags(rdram) &= static_cast<uint16_t>(~kTextDouble);
}

}  // extern "C"
