#include <random>
#include <string>
#include <vector>

#include "game/world/world_objects.h"
#include "game/world/world_save_image.h"
#include "world/world_test_support.h"

using namespace game;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

namespace {

constexpr uint32_t kPayload = 0x80310000;

class SaveImageTest : public WorldTest {
protected:
    SaveImageTest() {
        CurrentAreaId.set(rdram, 9, 9);  // no saved area is on screen
        poke_bytes(kPayload, Bytes(128, 0xEE));
    }
    Bytes write() {
        run(func_80028F74, {kPayload});
        return peek_bytes(kPayload + kWorldImageOffset, kWorldImageSize);
    }
    void read(const Bytes& image) {
        poke_bytes(kPayload + kWorldImageOffset, image);
        run(func_80028B94, {kPayload});
    }
    static Bytes image(Bytes head) {
        head.resize(kWorldImageSize, 0);
        return head;
    }
    float x_of(size_t i) { return peek<float>(nth(i) + WorldObject::x.offset); }
    float y_of(size_t i) { return peek<float>(nth(i) + WorldObject::y.offset); }
};

TEST_F(SaveImageTest, ExamplesBothWays) {
    // Nothing at all.
    EXPECT_EQ(write(), image({0x80, 0x80, 0x80, 0x80}));
    read(image({0x80, 0x80, 0x80, 0x80}));
    EXPECT_TRUE(list().empty());

    // Held 3, 3, 7 and one object of kind 5 at x = 20 in area (1, 2).
    for (int16_t k : {7, 3, 3}) add_held(k);
    create(1, 2, 5, 20.0f, 33.0f);
    ASSERT_EQ(list(), (Names{"3", "3", "7", "5@1,2"}));
    const Bytes want = image({0x03, 0x03, 0x07, 0x80, 0x85, 0x14, 0x80, 0x80});
    EXPECT_EQ(write(), want);
    read(want);
    EXPECT_EQ(list(), (Names{"3", "3", "7", "5@1,2"}));
    EXPECT_EQ(x_of(3), 20.0f);
    EXPECT_EQ(y_of(3), -200.0f);
    EXPECT_EQ(HeldListCursor(rdram), kWorldListHead);
    // The reader rebuilds the held list in pool order from node 1.
    EXPECT_EQ(nth(0), WorldObjectPool.at(1));
    EXPECT_EQ(nth(2), WorldObjectPool.at(3));
    // Only +10..+99 of the payload belong to the image.
    EXPECT_EQ(peek_bytes(kPayload, kWorldImageOffset), Bytes(kWorldImageOffset, 0xEE));
    EXPECT_EQ(peek<uint8_t>(kPayload + 100), 0xEE);
}

TEST_F(SaveImageTest, XIsStoredAsATruncatedClampedByte) {
    struct Row {
        float x;
        uint8_t stored;
        float read_back;
    };
    for (const Row& r : {Row{300.0f, 127, 127.0f}, Row{-10.7f, 0xF6, -9.0f}, Row{5.9f, 5, 5.0f}, Row{-300.0f, 0x81, -126.0f},
                         Row{0.0f, 0, 0.0f}}) {
        SCOPED_TRACE(r.x);
        run(func_80028468);
        create(1, 1, 4, r.x);
        const Bytes w = write();
        EXPECT_EQ(w[0], 0x84);
        EXPECT_EQ(w[1], r.stored);
        read(w);
        EXPECT_EQ(x_of(0), r.read_back);
    }
}

// An object of an area that is not saved may sort before a saved group (one in (1, 4), which
// the prune keeps, before (2, 1)): the groups after it are still written.
TEST_F(SaveImageTest, GroupsAfterAnUnsavedAreaAreStillWritten) {
    create(1, 1, 2, 1.0f);
    create(1, 4, 9, 4.0f);
    create(2, 1, 6, -3.0f);
    create(2, 1, 7, 2.0f);
    create(3, 5, 8);
    EXPECT_EQ(write(), image({0x82, 0x01, 0x80, 0x80, 0x86, 0xFD, 0x07, 0x02}));
}

// Non-negative x only: a negative one comes back one greater (stored saves rely on that).
TEST_F(SaveImageTest, RandomRoundTrips) {
    std::mt19937 rng(47);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        run(func_80028468);
        const int held = static_cast<int>(rng() % 12);
        for (int i = 0; i < held; ++i) add_held(static_cast<int16_t>(1 + rng() % 41));
        const int placed = static_cast<int>(rng() % 20);
        for (int i = 0; i < placed; ++i) {
            const auto& area = kSavedAreas[rng() % 4];
            create(area[0], area[1], static_cast<int16_t>(1 + rng() % 41), static_cast<float>(rng() % 128) + 0.5f);
        }
        const Names before = list();
        const Bytes first = write();
        read(first);
        EXPECT_EQ(list(), before);
        EXPECT_EQ(write(), first);
    }
}

// Images no writer makes: held kinds above 41, ninety bytes with no end, seventy held objects, a
// group object of a kind above 41. The reader builds what fits, and writes nothing outside the
// pool, its tables and the image. A refused group object still ends its group where it would
// have, so the later groups keep their own objects.
TEST_F(SaveImageTest, DamagedImagesAreRestoredWithinThePool) {
    const uint32_t kPoolEnd = WorldObjectPool.end();
    struct Row {
        const char* what;
        Bytes bytes;
        size_t held;
        Names placed;  // the objects lying in areas, in list order
    };
    Bytes above(kWorldImageSize, 0);
    for (uint32_t i = 0; i < 20; ++i) above[i] = static_cast<uint8_t>(i % 2 == 0 ? 44 + i : 3);
    Bytes endless(kWorldImageSize, 5);
    Bytes seventy(kWorldImageSize, 0);
    for (uint32_t i = 0; i < 70; ++i) seventy[i] = 9;
    Bytes groups_endless(kWorldImageSize, 0x85);
    // (1, 1): kind 44, refused; (1, 2): kind 3; (1, 3): empty; (2, 1): kind 4.
    const Bytes refused_in_group = image({0xAC, 0x05, 0x83, 0x07, 0x80, 0x84, 0x02, 0x80});
    for (const Row& r : {Row{"kinds above 41", above, 10, {}}, Row{"no terminator", endless, 69, {}},
                         Row{"70 held", seventy, 69, {}},
                         Row{"groups without end", groups_endless, 0, {"5@1,1", "5@1,2", "5@1,3", "5@2,1"}},
                         Row{"a refused kind in a group", refused_in_group, 0, {"3@1,2", "4@2,1"}}}) {
        SCOPED_TRACE(r.what);
        poke<uint32_t>(kPoolEnd, 0xA5A5A5A5u);
        poke<uint32_t>(0x801A1B44, 0x80123456u);
        poke<uint16_t>(0x801A1B48, 0);
        poke<uint16_t>(0x801A1B16, 0x1234);
        poke<uint8_t>(kPayload + 100, 0xEE);
        read(r.bytes);
        const Names got = list();
        size_t held = 0;
        Names placed;
        for (const std::string& n : got) {
            if (n.find('@') == std::string::npos) ++held;
            else placed.push_back(n);
        }
        EXPECT_EQ(held, r.held);
        EXPECT_EQ(placed, r.placed);
        EXPECT_LE(got.size(), kWorldObjectNodes - 1);
        EXPECT_EQ(peek<uint32_t>(kPoolEnd), 0xA5A5A5A5u);
        EXPECT_EQ(peek<uint32_t>(0x801A1B44), 0x80123456u);
        EXPECT_EQ(peek<uint16_t>(0x801A1B48), 0);
        EXPECT_EQ(peek<uint16_t>(0x801A1B16), 0x1234);
        EXPECT_EQ(peek<uint8_t>(kPayload + 100), 0xEE);
        EXPECT_EQ(peek_bytes(kPayload + kWorldImageOffset, kWorldImageSize), r.bytes) << "the reader leaves the image";
    }
}

// More objects than 90 bytes hold: the writer stops at the last whole object and never passes
// +99.
TEST_F(SaveImageTest, WriterStopsAtTheLastWholeObject) {
    for (int i = 0; i < 40; ++i) create(1, 1, 3, 1.0f);
    for (int i = 0; i < 20; ++i) create(2, 1, 4, 2.0f);
    const Bytes w = write();
    EXPECT_EQ(peek<uint8_t>(kPayload + 100), 0xEE);
    EXPECT_EQ(w[0], 0x83);
    // 40 objects of (1, 1), then the markers of (1, 2) and (1, 3), then (2, 1) as far as it fits.
    EXPECT_EQ(w[80], 0x80);
    EXPECT_EQ(w[81], 0x80);
    EXPECT_EQ(w[82], 0x84);
    EXPECT_EQ(w[88], 0x04);
    EXPECT_EQ(w[89], 0x02);
    read(w);
    EXPECT_EQ(list().size(), 44u);
}

}  // namespace
