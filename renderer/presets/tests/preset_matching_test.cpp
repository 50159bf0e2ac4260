// Matching draw-call keys against presets, and the library's cache of resolved keys.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

#include <xxhash.h>

#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_library_json.h"

namespace Prism {
namespace {

// Builds draw-call keys and presets by hand and checks them at three levels: the bytes of a key,
// the rules by which a preset accepts a key, and the library's lookup from a key to cached
// materials. The lookup relies on the other two, since it files its answer under the key's hash
// and asks the presets only the first time. Later edits to presets therefore stay unseen until
// clearCache, while updateMaterialInCache changes a material already copied. The three constants
// are distinct and non-zero because a zero hash stands for no texture.
constexpr uint64_t A = 0xA1, B = 0xB2, C = 0xC3;

// Hashes go into the slots in the order given, zeros included, so a test can leave a gap on
// purpose. Slots not named keep the default zero. The list must not be longer than tmemHashes, as
// the loop does not check.
DrawCallKey keyOf(std::initializer_list<uint64_t> hashes, uint32_t combineL = 0, uint32_t combineH = 0, uint32_t otherModeL = 0,
                  uint32_t otherModeH = 0, uint32_t geometryMode = 0) {
    DrawCallKey k;
    size_t i = 0;
    for (uint64_t h : hashes) k.tmemHashes[i++] = h;
    k.combineL = combineL;
    k.combineH = combineH;
    k.otherModeL = otherModeL;
    k.otherModeH = otherModeH;
    k.geometryMode = geometryMode;
    return k;
}

// The attribute bits choose what is compared, and the three mode masks choose which bits of a mode
// count. The masks default to all ones, so a test that gives only an attribute asks for modes
// equal in every bit.
PresetDrawCall presetOf(const DrawCallKey &key, uint64_t attribute, uint32_t otherModeL = ~0u, uint32_t otherModeH = ~0u,
                        uint32_t geometryMode = ~0u) {
    PresetDrawCall p;
    p.key = key;
    p.mask = {otherModeL, otherModeH, geometryMode, attribute};
    return p;
}

TEST(DrawCallKeyLayout, ImageIsHashedAndComparedWhole) {
    DrawCallKey a = keyOf({A}, 1, 2, 3, 4, 5);
    DrawCallKey b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&a);
    // Eight 64-bit hashes and five 32-bit words make 64 + 20 = 84 bytes, and four more round the
    // key up to a multiple of eight. They are hashed with the rest, so stray values there would
    // give equal keys different hashes.
    EXPECT_EQ(bytes[84] | bytes[85] | bytes[86] | bytes[87], 0) << "the last four bytes stay zero";
    // Slot 7 is the last one, so this difference is missed if the comparison or the hash stops
    // early.
    b.tmemHashes[7] = 1;
    EXPECT_FALSE(a == b);
    EXPECT_NE(a.hash(), b.hash());
}

// Keys are hashed and compared as raw bytes, and a new preset (as an editor or a library load
// makes it) must compare nothing: both rest on the defaults being all zero.
TEST(PresetDrawCallDefaults, KeyAndMaskAreAllZero) {
    alignas(DrawCallKey) unsigned char storage[sizeof(DrawCallKey)];
    // Memory that happened to be zero would hide a field without a default, so the storage starts
    // with a non-zero pattern in every byte.
    std::memset(storage, 0xA5, sizeof(storage));
    // There are no parentheses after the type on purpose to be kept: with them, the language may
    // zero the whole object before construction, and a missing default would go unnoticed.
    const DrawCallKey *fresh = new (storage) DrawCallKey;
    for (size_t i = 0; i < sizeof(storage); i++) EXPECT_EQ(storage[i], 0) << "key byte " << i;
    EXPECT_EQ(fresh->hash(), XXH3_64bits(storage, sizeof(storage)));

    const PresetDrawCall preset;
    // The storage was just shown to be all zero, so it serves as the reference for the key inside
    // a default preset.
    EXPECT_EQ(std::memcmp(&preset.key, storage, sizeof(storage)), 0);
    // The mask has padding after its 32-bit words: field by field.
    EXPECT_EQ(preset.mask.otherModeL, 0u);
    EXPECT_EQ(preset.mask.otherModeH, 0u);
    EXPECT_EQ(preset.mask.geometryMode, 0u);
    EXPECT_EQ(preset.mask.attribute, 0u);
    EXPECT_TRUE(preset.materialPresetName.empty());
    // The preset's own key is all zero, yet it accepts an empty key, one with a gap between its
    // hashes and one filled with ones, because no attribute bit is set.
    for (const DrawCallKey &k : {DrawCallKey(), keyOf({A, 0, B}, 1, 2, 3, 4, 5), keyOf({~0ull}, ~0u, ~0u, ~0u, ~0u, ~0u)}) {
        EXPECT_TRUE(preset.matches(k));
    }
}

TEST(PresetDrawCallMatching, EdgeCases) {
    struct Case {
        const char *name;
        PresetDrawCall preset;
        DrawCallKey key;
        bool matches;
    };
    const uint64_t T = DrawCallMask::Texture, Cb = DrawCallMask::Combine, O = DrawCallMask::OtherMode, G = DrawCallMask::GeometryMode;
    // Textures are compared as sets of non-zero hashes: {A, B, A} equals {A, B}, and {0, A} equals
    // {A}. The older combine number 8589934593 is 2 * 2^32 + 1, so it splits into a low word of 1
    // and a high word of 2; the key (1, 9) passes on the low word and (9, 9) fails on both. Modes
    // are compared only in the masked bits: geometry 0x201 against 0x200 under mask 0x200 passes,
    // since both leave 0x200.
    const Case cases[] = {
        // Textures: order and repeats do not matter; every hash of either side must be on the other.
        {"textures in another order", presetOf(keyOf({A, B}), T), keyOf({B, A}), true},
        {"textures repeated", presetOf(keyOf({A, B}), T), keyOf({A, B, A}), true},
        {"a texture the preset lacks", presetOf(keyOf({A}), T), keyOf({A, B}), false},
        {"a texture the key lacks", presetOf(keyOf({A, B}), T), keyOf({A}), false},
        {"a copy tile in slot 0 matches its own hashes", presetOf(keyOf({0, A}), T), keyOf({0, A}), true},
        {"a copy tile in slot 0 matches the hash where it sits", presetOf(keyOf({A}), T), keyOf({0, A}), true},
        {"a zero between hashes", presetOf(keyOf({A, 0, B}), T), keyOf({B, A}), true},
        {"a hash past a zero still counts", presetOf(keyOf({A}), T), keyOf({A, 0, C}), false},
        {"older texture hashes never match", presetOf(json::parse(R"({"textureHashes":[]})").get<DrawCallKey>(), T), keyOf({A}), false},
        {"an older filter compares its attributes under full mode masks",
         [] {
             // 161 is 0xA1, the value of A. The filter names no mode masks, so reading it has to
             // supply full ones.
             PresetDrawCall p;
             p.readJson(json::parse(R"({"filter":{"tmemHashes":[161],"otherModeL":1,"enabledAttributes":768}})"));
             return p;
         }(),
         keyOf({A}, 0, 0, 1), true},
        {"an older filter: one other-mode bit differs",
         [] {
             // The same filter meets a key whose mode is 3 instead of 1. They differ in one bit,
             // which only a mask covering that bit can notice; a mask left at zero would accept
             // this key.
             PresetDrawCall p;
             p.readJson(json::parse(R"({"filter":{"tmemHashes":[161],"otherModeL":1,"enabledAttributes":768}})"));
             return p;
         }(),
         keyOf({A}, 0, 0, 3), false},
        {"an older combine number: its low word equal",
         presetOf(json::parse(R"({"combine":8589934593})").get<DrawCallKey>(), Cb), keyOf({}, 1, 9), true},
        {"an older combine number: both words differ",
         presetOf(json::parse(R"({"combine":8589934593})").get<DrawCallKey>(), Cb), keyOf({}, 9, 9), false},
        {"textures not compared", presetOf(keyOf({A}), Cb | O | G), keyOf({B}), true},
        // Combine: one equal word passes.
        {"combine both words equal", presetOf(keyOf({}, 1, 2), Cb), keyOf({}, 1, 2), true},
        {"combine first word equal", presetOf(keyOf({}, 1, 2), Cb), keyOf({}, 1, 9), true},
        {"combine second word equal", presetOf(keyOf({}, 1, 2), Cb), keyOf({}, 9, 2), true},
        {"combine both words differ", presetOf(keyOf({}, 1, 2), Cb), keyOf({}, 8, 9), false},
        // Other modes under their masks.
        {"other mode bits 4-5 equal", presetOf(keyOf({}, 0, 0, 0x30), O, 0x30, 0), keyOf({}, 0, 0, 0xFFFFFF3F | 0x30, 0xFFFF), true},
        {"other mode bit 4 differs", presetOf(keyOf({}, 0, 0, 0x30), O, 0x30, 0), keyOf({}, 0, 0, 0x20), false},
        {"other mode high under a full mask", presetOf(keyOf({}, 0, 0, 0, 5), O), keyOf({}, 0, 0, 0, 4), false},
        {"geometry mode under its mask", presetOf(keyOf({}, 0, 0, 0, 0, 0x200), G, 0, 0, 0x200), keyOf({}, 0, 0, 0, 0, 0x201), true},
        {"geometry mode differs in a masked bit", presetOf(keyOf({}, 0, 0, 0, 0, 0x200), G, 0, 0, 0x200), keyOf({}, 0, 0, 0, 0, 0), false},
        // Masks.
        {"an all-zero mask matches every key", presetOf(keyOf({A}, 1, 2, 3, 4, 5), 0, 0, 0, 0), keyOf({B}, 6, 7, 8, 9, 10), true},
        {"attribute bits beside the four do nothing", presetOf(keyOf({A}, 1, 2), ~(T | Cb | O | G)), keyOf({B}, 6, 7), true},
        {"defaultAll: the same state", PresetDrawCall{presetOf(keyOf({A}, 1, 2, 3, 4, 5), ~0ull)}, keyOf({A}, 1, 2, 3, 4, 5), true},
        {"defaultAll: one mode bit differs", presetOf(keyOf({A}, 1, 2, 3, 4, 5), ~0ull), keyOf({A}, 1, 2, 3, 4, 4), false},
    };
    // The two defaultAll cases get their mask from presetOf with all attribute bits set. This line
    // ties that mask to the real defaultAll.
    EXPECT_EQ(DrawCallMask::defaultAll(), (DrawCallMask{~0u, ~0u, ~0u, ~0ull}));
    for (const Case &c : cases) EXPECT_EQ(c.preset.matches(c.key), c.matches) << c.name;
}

// Draw-call presets refer to materials by name, so a lookup needs both libraries. Each test gives
// its materials different uvDetailScale values, which serve as tags showing which material was
// copied.
struct Libraries {
    PresetDrawCallLibrary draws;
    PresetMaterialLibrary materials;

    PresetMaterial &material(const std::string &name, float uvDetailScale) {
        PresetMaterial &m = materials.presets[name];
        m.description.uvDetailScale = uvDetailScale;
        return m;
    }
    // With the default attribute of 0 the preset accepts any key. The assignment replaces the
    // whole preset, so the material name has to be set after it.
    PresetDrawCall &preset(const std::string &name, const std::string &material, uint64_t attribute = 0, const DrawCallKey &key = {}) {
        PresetDrawCall &p = draws.presets[name];
        p = presetOf(key, attribute);
        p.materialPresetName = material;
        return p;
    }
    // The cached materials' uvDetailScale values, in the order they are applied.
    std::vector<float> find(const DrawCallKey &key) {
        std::vector<float> out;
        // The indices point into draws.materialCache, not into the material library, and the
        // lookup may add entries to that cache before it returns.
        for (uint32_t index : draws.findMaterialsInCache(key, materials)) {
            EXPECT_LT(index, draws.materialCache.size());
            out.push_back(draws.materialCache[index].description.uvDetailScale);
        }
        return out;
    }
};

TEST(PresetDrawCallLibraryCache, FindsMaterialsInReverseNameOrder) {
    Libraries l;
    l.material("M1", 1.0f);
    l.material("M2", 2.0f);
    l.preset("a", "M1");
    l.preset("b", "M2");
    // Preset "b" gives M2 with 2 and "a" gives M1 with 1. Materials are applied in list order, so
    // the last one has the final say.
    EXPECT_EQ(l.find(keyOf({A})), (std::vector<float>{2.0f, 1.0f})) << "\"b\" first, so \"a\" prevails";

    // The key is already resolved, so without this the new preset "c" would not be seen.
    l.draws.clearCache();
    l.preset("c", "M1");
    // Presets c, b, a name M1, M2, M1. The list has three entries, two of them the same index,
    // while the cache holds two materials.
    EXPECT_EQ(l.find(keyOf({A})), (std::vector<float>{1.0f, 2.0f, 1.0f}));
    EXPECT_EQ(l.draws.materialCache.size(), 2u) << "a material named twice is copied once";
}

TEST(PresetDrawCallLibraryCache, ResolvesEachKeyOnce) {
    struct Case {
        // Each case fills a new pair of libraries through its setUp function, so no cached answer
        // carries over from one case to the next.
        const char *name;
        std::function<void(Libraries &)> setUp;
        std::vector<float> found;
        size_t cachedMaterials;
    };
    const Case cases[] = {
        {"an empty library finds nothing", [](Libraries &) {}, {}, 0},
        {"a disabled preset never contributes",
         [](Libraries &l) {
             l.material("M", 1.0f);
             l.preset("a", "M").enabled = false;
         },
         {},
         0},
        {"an unknown material adds no entry",
         [](Libraries &l) {
             l.material("M", 1.0f);
             l.preset("a", "missing");
         },
         {},
         0},
        {"a preset that does not match",
         [](Libraries &l) {
             l.material("M", 1.0f);
             l.preset("a", "M", DrawCallMask::Texture, keyOf({B}));
         },
         {},
         0},
        {"the material's own enabled is not consulted",
         [](Libraries &l) {
             // Only the draw-call preset's enabled flag decides whether it contributes, so the
             // material is found although its own flag is off.
             l.material("M", 3.0f).enabled = false;
             l.preset("a", "M");
         },
         {3.0f},
         1},
    };
    for (const Case &c : cases) {
        Libraries l;
        c.setUp(l);
        const DrawCallKey key = keyOf({A});
        EXPECT_EQ(l.find(key), c.found) << c.name;
        // A key is recorded even when it finds nothing, so a draw call without a preset does not
        // search the whole library again each time.
        EXPECT_EQ(l.draws.searchedKeyMap.size(), 1u) << c.name << ": the key is resolved";
        EXPECT_TRUE(l.draws.searchedKeyMap.at(key.hash())) << c.name;
        // A material is copied only when an enabled, matching preset names it and it exists, so
        // the first four cases leave the cache empty.
        EXPECT_EQ(l.draws.materialCache.size(), c.cachedMaterials) << c.name;
        EXPECT_EQ(l.find(key), c.found) << c.name << ": the second call gives the same answer";
        EXPECT_EQ(l.draws.searchedKeyMap.size(), 1u) << c.name;
    }
}

TEST(PresetDrawCallLibraryCache, ChangesTakeEffectAfterClearCache) {
    Libraries l;
    l.material("M1", 1.0f);
    l.material("M2", 2.0f);
    l.preset("a", "M1");
    const DrawCallKey key = keyOf({A});
    EXPECT_EQ(l.find(key), (std::vector<float>{1.0f}));

    // Both ways of changing the answer are tried at once: another material for the preset, and a
    // new value in the material it used before.
    l.draws.presets["a"].materialPresetName = "M2";
    l.materials.presets["M1"].description.uvDetailScale = 5.0f;
    EXPECT_EQ(l.find(key), (std::vector<float>{1.0f})) << "a resolved key keeps its answer";

    // M1 was copied at the first lookup, so its copy takes the new 5. M2 was not, and the call
    // adds no entry for it. The key still leads to M1 although the preset now names M2, because an
    // update does not resolve keys again.
    l.draws.updateMaterialInCache("M1", l.materials.presets["M1"]);
    l.draws.updateMaterialInCache("M2", l.materials.presets["M2"]);
    EXPECT_EQ(l.find(key), (std::vector<float>{5.0f})) << "the cached copy follows an update; an uncached name is ignored";
    EXPECT_EQ(l.draws.materialCache.size(), 1u);

    l.draws.clearCache();
    EXPECT_TRUE(l.draws.searchedKeyMap.empty());
    // With the key forgotten, the lookup asks preset "a" again and follows its new name to M2,
    // whose value is 2.
    EXPECT_EQ(l.find(key), (std::vector<float>{2.0f}));
}

} // namespace
} // namespace Prism
