// The menu tests' world: the main thread's fixture with a page (layer group 0 pointed at four
// objects whose first carries an option table), the shop tables, label and message texts in a
// ROM segment, the held-object list and the menu text sprite's size.
#ifndef GAME_TESTS_MENU_TEST_SUPPORT_H
#define GAME_TESTS_MENU_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "game/audio/sfx.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/log.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/resources/model_resources.h"
#include "game/menus/menu_actor.h"
#include "game/menus/menu_screen.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/text/glyph_raster.h"
#include "game/text/stacks.h"
#include "recomp/guest_memory.h"
#include "loops/main_thread_fixture.h"

class MenuTest : public MainThreadTest {
protected:
    // Where the tests put what the area data and the ROM would hold.
    static constexpr uint32_t kOptions = 0x803F0000u;
    static constexpr uint32_t kTextRom = 0x00700000u;  // ROM of the event asset segment
    static constexpr uint32_t kTextBase = 0x80947340u;
    static constexpr uint32_t kPalette = 0x803F1000u;
    static constexpr uint32_t kTextTarget = 0x803E0000u;  // 256 x 168, 8-bit

    struct Option {
        int16_t x1, y1, x2, y2;
        uint16_t label = 0, colour = 0x7FFF;
        int16_t target_mode = game::kActionOption, target_sub_mode = 0;
    };

    MenuTest() {
        using namespace game;
        run(MtxUtil_InitStack);
        reset_model_free_lists(rdram);  // as the area's pool allocation leaves them
        FrameStep(rdram) = 1.0f;
        poke<uint32_t>(EventAssetArea.rom_word, kTextRom);
        poke<uint32_t>(EventAssetArea.base_word, kTextBase);
        add_rule_data(rom);
        for (uint32_t i = 0; i < 4; ++i) run(func_80099E2C, {EventSceneObjects.at(i)});
        LayerGroups(rdram, 0)[LayerGroup::first] = EventSceneObjects.at(0);
        // Label groups A and B: "A0".."A8", "B0".."B8", each ending in a line feed.
        for (uint32_t i = 0; i < kLabelCount; ++i) {
            poke<uint32_t>(kLabelTableA + 4 * i, text("A" + std::to_string(i) + "\nrest"));
            poke<uint32_t>(kLabelTableB + 4 * i, text("B" + std::to_string(i) + "\n"));
        }
        // Items: entry e costs (e + 1) tens, owns at most 3, except those the tests change.
        for (uint32_t e = 0; e < kShopItems; ++e) {
            const View<ShopItemRecord> r = ShopItems(rdram, e);
            r[ShopItemRecord::name] = text("ITEM" + std::to_string(e) + "\nx");
            r[ShopItemRecord::description] = text("ABOUT" + std::to_string(e));
            r[ShopItemRecord::price] = static_cast<int16_t>(e + 1);
            r[ShopItemRecord::limit] = int16_t{3};
            r[ShopItemRecord::preview_value] = 1.0f;
            ItemModelIds(rdram, e) = static_cast<uint16_t>(e);
            ItemStartAngles(rdram, 2 * e) = static_cast<int16_t>(10 + e);
            ItemStartAngles(rdram, 2 * e + 1) = static_cast<int16_t>(20 + e);
        }
        for (uint32_t s = 0; s < kShopServices; ++s) {
            const View<ShopServiceRecord> r = ShopServices(rdram, s);
            r[ShopServiceRecord::list_line] = text("SERVICE" + std::to_string(s));
            r[ShopServiceRecord::first_line] = text("FIRST" + std::to_string(s));
            r[ShopServiceRecord::third_line] = text("THIRD" + std::to_string(s));
            r[ShopServiceRecord::extra_line] = 0u;
            r[ShopServiceRecord::event_flag] = static_cast<uint8_t>(100 + s);
            r[ShopServiceRecord::value] = static_cast<int16_t>(s);
            r[ShopServiceRecord::price] = static_cast<int16_t>(10 * (s + 1));
        }
        for (uint32_t m = 0; m < ShopItemMessages.kCount; ++m) ShopItemMessages(rdram, m) = text("M" + std::to_string(m));
        for (uint32_t m = 0; m < ShopServiceMessages.kCount; ++m) ShopServiceMessages(rdram, m) = text("S" + std::to_string(m));
        // Cursor steps: up and left go back one option, right and down forward one.
        for (uint32_t style = 0; style < 5; ++style) {
            const int16_t steps[4] = {-1, 1, 1, -1};
            for (uint32_t d = 0; d < 4; ++d) poke<int16_t>(kCursorStepTable + 8 * style + 2 * d, steps[d]);
        }
        // The motions and wraps: buy grows and falls, the angles wrap at 360.
        BuySizeVelocity(rdram) = 0.01f;
        BuyFall(rdram) = 1.0f;
        SellSizeTarget(rdram) = 0.0;
        MotionWrapLimit(rdram) = 360.0;
        MotionWrapStep(rdram) = 360.0;
        for (uint32_t i = 0; i < 3; ++i) {
            IdleWraps(rdram, 2 * i) = 360.0;
            IdleWraps(rdram, 2 * i + 1) = 360.0;
        }
        BuyEndHeight(rdram) = -30.0;
        SellEndOffset(rdram) = 0.25;
        store<float>(rdram, MenuTextSprite + 0x1B0, kMenuTextWidth);
        store<float>(rdram, MenuTextSprite + 0x1B4, kMenuTextHeight);
        store<uint32_t>(rdram, MenuTextSprite + GfxObject::palette.offset, kPalette);
        poke<uint16_t>(ButtonMask_A.addr, 0x8000);
        poke<uint16_t>(ButtonMask_B.addr, 0x4000);
        poke<uint16_t>(ButtonMask_Z.addr, 0x2000);
        poke<uint16_t>(ButtonMask_R.addr, 0x0010);
        poke<uint16_t>(ButtonMask_DUp.addr, 0x0800);
        poke<uint16_t>(ButtonMask_DDown.addr, 0x0400);
        poke<uint16_t>(ButtonMask_DLeft.addr, 0x0200);
        poke<uint16_t>(ButtonMask_DRight.addr, 0x0100);
        hold({});
        use_rom(rom);
        game::testing::install_text_fixture(rdram, ctx);
        run(func_800B9CEC);  // the sound-effect requests
        run(func_8008EC8C, {kMenuTextWidth, kMenuTextHeight});
        run(func_8008ECAC, {kMenuTextWidth, kMenuTextHeight});
        run(Sys_SwapFrameBuffer, {kTextTarget});
        run(func_80090728, {uint32_t{kText8BitTarget}});
    }

    // Where the page text went: the sprite's own texture once it has one, else the target the
    // tests gave the console.
    uint32_t text_pixels() const {
        const uint32_t texture = peek<uint32_t>(game::MenuTextSprite + game::GfxObject::texture.offset);
        return texture != 0 ? texture : kTextTarget;
    }
    // Sound effects started since the requests were last reset, in order (the first eight).
    std::vector<int32_t> sounds() {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < game::kSoundRequestCount; ++i) {
            if (game::SoundRequests(rdram, i)[game::SoundRequest::flags] != 0) ids.push_back(game::SoundSlots(rdram, i)[game::SoundSlot::soundId]);
        }
        return ids;
    }
    void clear_sounds() { run(func_800B9CEC); }
    void clear_text() { recomp::guest::fill_guest(rdram, text_pixels(), 0, 256 * 168); }
    uint64_t text_hash() const { return game::testing::hash_guest(rdram, text_pixels(), 256 * 168); }

    // A text in the segment's ROM, returned by its segment address.
    uint32_t text(const std::string& s) {
        const uint32_t at = next_text_;
        std::vector<uint8_t> bytes(s.begin(), s.end());
        bytes.push_back(0);
        rom.bytes(kTextRom + at, bytes);
        next_text_ += (static_cast<uint32_t>(bytes.size()) + 80u + 3u) & ~3u;  // room for the 68-byte copies
        texts_[kTextBase + at] = s;
        return kTextBase + at;
    }
    uint32_t rom_of(uint32_t segment_address) const { return segment_address - kTextBase + kTextRom; }
    // The texts queued in the message window's ring, as written.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        const int16_t queued = std::min<int16_t>(game::MessageRingWrite(rdram), game::kMessageRingSize);
        for (int16_t i = 0; i < queued; ++i) {
            const uint32_t rom_addr = game::MessageTextRing(rdram, static_cast<uint32_t>(i));
            const auto it = texts_.find(rom_addr - kTextRom + kTextBase);
            out.push_back(it == texts_.end() ? "?" : it->second);
        }
        return out;
    }

    void options(const std::vector<Option>& list) {
        using game::MenuOption;
        uint32_t at = kOptions;
        for (const Option& o : list) {
            poke<int16_t>(at + 0x0, o.x1);
            poke<int16_t>(at + 0x2, o.y1);
            poke<int16_t>(at + 0x4, o.x2);
            poke<int16_t>(at + 0x6, o.y2);
            poke<uint16_t>(at + 0x8, static_cast<uint16_t>(o.label << 2));
            poke<uint16_t>(at + 0xA, o.colour);
            poke<int16_t>(at + 0xC, o.target_mode);
            poke<int16_t>(at + 0xE, o.target_sub_mode);
            at += MenuOption::kSize;
        }
        poke<int16_t>(at, game::kOptionEnd);
        poke<int16_t>(at + 2, game::kOptionEnd);
        poke<uint32_t>(game::EventSceneObjects.at(0) + game::kOptionTableWord, kOptions);
    }
    // n plain options in a column, each an action with the code given.
    void plain_options(int n, int16_t action = 0) {
        std::vector<Option> list;
        for (int i = 0; i < n; ++i) list.push_back({-100, static_cast<int16_t>(60 - 20 * i), 0, static_cast<int16_t>(70 - 20 * i), 0, 0x7FFF, -1, action});
        options(list);
    }

    // The held list, built through the world objects' own reset and add calls so that links, node
    // use and kind counts are the real ones; runs of one kind must be together (each add puts its
    // kind's run first, so they go in from the back).
    void hold(const std::vector<int16_t>& kinds) {
        run(func_80028468);
        for (auto k = kinds.rbegin(); k != kinds.rend(); ++k) run(func_80029C8C, {int32_t{*k}});
        run(func_80029ED8);
    }
    // The i-th node of the list (0 = the head), 0 past its end.
    uint32_t node(uint32_t i) const {
        uint32_t n = game::kWorldListHead;
        for (uint32_t s = 0; s < i && n != 0; ++s) n = peek<uint32_t>(n + game::WorldObject::next.offset);
        return n;
    }
    bool listed(uint32_t object) const {
        for (uint32_t n = node(1), guard = 0; n != 0 && guard < game::kWorldObjectNodes; n = peek<uint32_t>(n + game::WorldObject::next.offset), ++guard) {
            if (n == object) return true;
        }
        return false;
    }
    // Texts queued since the window opened (a restart empties the ring but not this count).
    int16_t queued() const { return game::MessagePendingCount(rdram); }

    void show(int16_t mode, int16_t sub_mode) {
        game::MenuShownMode(rdram) = int32_t{mode};
        game::MenuShownSubMode(rdram) = int32_t{sub_mode};
    }
    void stick(float x, float y) {
        poke<float>(game::LatchedPad0StickX.addr, x);
        poke<float>(game::LatchedPad0StickY.addr, y);
    }
    void press(uint16_t buttons) { poke<uint16_t>(game::LatchedPad0Pressed.addr, buttons); }
    uint16_t flags() { return game::MenuScreenFlags(rdram); }
    void fill_heap(std::vector<uint32_t>& taken) {
        for (uint32_t size : {65536u, 4096u, 256u, 16u}) {
            for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {size}))) != 0;) taken.push_back(b);
        }
    }
    void free_all(const std::vector<uint32_t>& taken) {
        for (uint32_t b : taken) run(SysMem_Free, {b});
    }
    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }

    game::testing::RomBuilder rom{0x800000};

private:
    uint32_t next_text_ = 0;
    std::map<uint32_t, std::string> texts_;
};

#endif
