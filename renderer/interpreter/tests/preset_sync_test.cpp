// Presets at the full sync: every call keyed and looked up in the draw-call library, matched
// materials applied to its extra parameters, their light presets' lights placed at the call, and
// the light presets' own lights added unplaced.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imgui_host.h"
#include "interpreter_fixture.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism::test {
namespace {

TEST(DrawCallKeyFromDrawCall, TilesCombinerAndModes) {
    DrawData dd;
    dd.callTiles.resize(16);
    for (uint32_t t = 0; t < dd.callTiles.size(); t++) dd.callTiles[t].tmemHashOrID = 0x100 + t;
    dd.callTiles[3].tileCopyUsed = true; // a framebuffer copy: its id is no texture
    dd.callTiles[5].tmemHashOrID = 0;
    DrawCall call;
    call.colorCombiner[0] = 0x11;
    call.colorCombiner[1] = 0x22;
    call.otherModeL = 0x33;
    call.otherModeH = 0x44;
    call.geometryMode = 0x55;

    struct Case {
        const char *name;
        uint32_t tileIndex, tileCount;
        uint64_t expected[8];
    };
    const Case cases[] = {
        {"no tiles", 0, 0, {}},
        {"two tiles", 0, 2, {0x100, 0x101}},
        {"a copy and an empty tile stay zero in their slots", 2, 4, {0x102, 0, 0x104, 0}},
        {"twelve tiles key their first eight", 4, 12, {0x104, 0, 0x106, 0x107, 0x108, 0x109, 0x10A, 0x10B}},
        {"tiles past the draw data key as none", 14, 5, {0x10E, 0x10F}},
    };
    for (const Case &c : cases) {
        call.tileIndex = c.tileIndex;
        call.tileCount = c.tileCount;
        const DrawCallKey key = DrawCallKey::fromDrawCall(call, dd, nullptr);
        for (int i = 0; i < 8; i++) EXPECT_EQ(key.tmemHashes[i], c.expected[i]) << c.name << " slot " << i;
        EXPECT_EQ(key.combineL, 0x11u);
        EXPECT_EQ(key.combineH, 0x22u);
        EXPECT_EQ(key.otherModeL, 0x33u);
        EXPECT_EQ(key.otherModeH, 0x44u);
        EXPECT_EQ(key.geometryMode, 0x55u);
        EXPECT_EQ(key.zero, 0u);
    }

    // A call whose first tile is a copy matches a texture preset made from its own key.
    call.tileIndex = 3;
    call.tileCount = 2;
    PresetDrawCall own;
    own.key = DrawCallKey::fromDrawCall(call, dd, nullptr);
    own.mask = DrawCallMask::defaultAll();
    ASSERT_EQ(own.key.tmemHashes[0], 0u);
    EXPECT_TRUE(own.matches(own.key));
}

constexpr uint32_t TwoCycle = 1u << 20, ForceBlend = 1u << 14, ZCompareUpdate = 0x30, DecalZ = 3u << 10;
constexpr uint32_t StandardBlend = (1u << 22) | (1u << 20); // memory colour times one minus alpha in both cycles

// The full-sync frame: pair 0 a fill without depth, pair 1 two textured triangle calls with depth
// (the second with another combiner), then a decal call. Primitive and environment colours set.
struct PresetFrame : InterpreterFixture {
    TextureCache cache{nullptr, nullptr, 1, nullptr};
    static constexpr uint32_t Color = 0x100000, Depth = 0x140000, Texels = 0x180000;

    PresetFrame() : InterpreterFixture(2u << 20) {
        state->ext.textureCache = &cache;
        RDP &r = rdp();
        for (uint32_t a = 0; a < 0x1000; a++) image.w8(Texels + a, uint8_t(a * 7 + 1));
        r.setScissor(0, 0, 0, 320 * 4, 240 * 4);
        r.setColorImage(0, 2, 320, Depth);
        r.setOtherMode(3u << 20, 0);
        r.setFillColor(0xFFFCFFFC);
        r.fillRect(0, 0, 319 * 4, 239 * 4);
        r.setColorImage(0, 2, 320, Color);
        r.setDepthImage(Depth);
        r.setOtherMode(TwoCycle, ZCompareUpdate | StandardBlend | ForceBlend);
        r.setCombine((1u << 20) | (2u << 5));
        r.setPrimColor(0, 0, 0x80FF40C0);
        r.setEnvColor(0x20406080);
        r.setTextureImage(0, 2, 32, Texels);
        r.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        r.loadTile(7, 0, 0, 31 * 4, 15 * 4);
        r.setTile(0, 0, 2, 8, 0, 0, 2, 2, 0, 0, 0, 0);
        r.setTileSize(0, 0, 0, 31 * 4, 15 * 4);
        const float4 p[6] = {{10, 10, 0.5f, 1}, {40, 10, 0.5f, 1}, {10, 30, 0.5f, 1}, {40, 10, 0.5f, 1}, {40, 30, 0.5f, 1}, {10, 30, 0.5f, 1}};
        const float2 t[6] = {{0, 0}, {31, 0}, {0, 15}, {31, 0}, {31, 15}, {0, 15}};
        const float4 c[6] = {};
        r.drawTris(2, p, t, c, 0, 0);
        r.setCombine((1u << 20));
        r.drawTris(1, p, t, c, 0, 0);
        r.setOtherMode(TwoCycle, ZCompareUpdate | DecalZ | StandardBlend | ForceBlend);
        r.drawTris(1, p, t, c, 0, 0);
    }
    // The scene pair's calls recorded before the full sync (the last is still open).
    std::vector<GameCall *> sceneCalls() {
        std::vector<GameCall *> calls;
        FramebufferPair &pair = workload().fbPairs[1];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            for (uint32_t g = 0; g < pair.projections[j].gameCallCount; g++) calls.push_back(&pair.projections[j].gameCalls[g]);
        }
        return calls;
    }
    std::vector<const GameCall *> syncedCalls() const {
        std::vector<const GameCall *> calls;
        for (uint32_t p = 0; p < submitted->fbPairCount; p++) {
            for (const CallView &v : callsOf(submitted->fbPairs[p])) calls.push_back(v.game);
        }
        return calls;
    }
};

// What the full sync resets a call's extra parameters to.
interop::ExtraParams resetParams(bool decal, bool depth, float rspLightDiffuseMix = 0.0f, uint32_t enabledAttributes = 0) {
    interop::ExtraParams params;
    params.rspLightDiffuseMix = rspLightDiffuseMix;
    params.enabledAttributes = enabledAttributes;
    if (decal) {
        params.depthOrderBias = 0.02f;
        params.depthDecalBias = 0.02f;
    } else if (!depth) {
        params.selfLight = float3(1.0f);
        params.lightGroupMaskBits = 0;
    }
    return params;
}

// Every field of the record by name, so a difference says which.
void expectParams(const interop::ExtraParams &actual, const interop::ExtraParams &expected, const std::string &where) {
    static_assert(sizeof(interop::ExtraParams) == 108, "a new field belongs in the lists below");
    struct FloatField {
        const char *name;
        float interop::ExtraParams::*field;
    };
    const FloatField floats[] = {
        {"rspLightDiffuseMix", &interop::ExtraParams::rspLightDiffuseMix},
        {"reserved", &interop::ExtraParams::reserved},
        {"ignoreNormalFactor", &interop::ExtraParams::ignoreNormalFactor},
        {"uvDetailScale", &interop::ExtraParams::uvDetailScale},
        {"reflectionFactor", &interop::ExtraParams::reflectionFactor},
        {"reflectionFresnelFactor", &interop::ExtraParams::reflectionFresnelFactor},
        {"roughnessFactor", &interop::ExtraParams::roughnessFactor},
        {"refractionFactor", &interop::ExtraParams::refractionFactor},
        {"shadowCatcherFactor", &interop::ExtraParams::shadowCatcherFactor},
        {"specularExponent", &interop::ExtraParams::specularExponent},
        {"solidAlphaMultiplier", &interop::ExtraParams::solidAlphaMultiplier},
        {"shadowAlphaMultiplier", &interop::ExtraParams::shadowAlphaMultiplier},
        {"depthOrderBias", &interop::ExtraParams::depthOrderBias},
        {"depthDecalBias", &interop::ExtraParams::depthDecalBias},
        {"shadowRayBias", &interop::ExtraParams::shadowRayBias},
    };
    for (const FloatField &f : floats) EXPECT_EQ(actual.*f.field, expected.*f.field) << where << ": " << f.name;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(actual.specularColor[i], expected.specularColor[i]) << where << ": specularColor " << i;
        EXPECT_EQ(actual.selfLight[i], expected.selfLight[i]) << where << ": selfLight " << i;
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(actual.diffuseColorMix[i], expected.diffuseColorMix[i]) << where << ": diffuseColorMix " << i;
    EXPECT_EQ(actual.lightGroupMaskBits, expected.lightGroupMaskBits) << where << ": lightGroupMaskBits";
    EXPECT_EQ(actual.enabledAttributes, expected.enabledAttributes) << where << ": enabledAttributes";
}

// With empty libraries the preset steps leave what they could change as the full sync sets it:
// each call's extra parameters (both copies) and interpolation flag, the frame's and every
// projection's lights. Only the draw-call library's record of keys already resolved grows.
TEST(PresetFullSync, EmptyLibrariesChangeNothing) {
    PresetFrame f;
    // A light-value override and attributes the calls carry in: kept by the reset, so visible to
    // a preset step that would touch them.
    f.state->overrideLightValue = true;
    f.state->lightValueOverride = 0.625f;
    const auto recorded = f.sceneCalls();
    ASSERT_EQ(recorded.size(), 2u);
    recorded[0]->callDesc.extraParams.enabledAttributes = 0x5A5A5u;
    recorded[1]->callDesc.extraParams.enabledAttributes = 1u << 18;
    f.state->fullSync();
    ASSERT_NE(f.submitted, nullptr);
    const Workload &w = *f.submitted;
    const auto calls = f.syncedCalls();
    ASSERT_EQ(calls.size(), 4u);
    ASSERT_EQ(w.drawData.extraParams.size(), 4u) << "one record per call";
    const interop::ExtraParams expected[4] = {resetParams(false, false, 0.625f), resetParams(false, true, 0.625f, 0x5A5A5u),
                                              resetParams(false, true, 0.625f, 1u << 18), resetParams(true, true, 0.625f)};
    for (size_t i = 0; i < 4; i++) {
        const std::string call = "call " + std::to_string(i);
        expectParams(w.drawData.extraParams[i], expected[i], call + " (draw data)");
        expectParams(calls[i]->callDesc.extraParams, expected[i], call);
        EXPECT_TRUE(calls[i]->interpolationEnabled) << call;
    }
    EXPECT_TRUE(w.pointLights.empty());
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        for (uint32_t j = 0; j < w.fbPairs[p].projectionCount; j++) {
            EXPECT_EQ(w.fbPairs[p].projections[j].pointLightCount, 0u) << "pair " << p << " projection " << j;
        }
    }
    // Every call was keyed: four distinct states, each resolved to no material.
    const PresetDrawCallLibrary &draws = f.state->presetDrawCalls;
    EXPECT_EQ(draws.searchedKeyMap.size(), 4u);
    for (const auto &[hash, searched] : draws.searchedKeyMap) EXPECT_TRUE(searched);
    EXPECT_TRUE(draws.keyMaterialMap.empty());
    EXPECT_TRUE(draws.materialCache.empty());
    EXPECT_TRUE(draws.materialIndexMap.empty());
}

TEST(PresetFullSync, MaterialsAndLightsOverTheRealLibraries) {
    PresetFrame f;
    State &s = *f.state;
    // Both presets pick out the calls that test and update depth: the three of the scene pair.
    const auto depthCalls = [](PresetDrawCall &p, const char *material) {
        p.key.otherModeL = ZCompareUpdate;
        p.mask = {ZCompareUpdate, 0, 0, DrawCallMask::OtherMode};
        p.materialPresetName = material;
    };
    depthCalls(s.presetDrawCalls.presets["a"], "first");
    depthCalls(s.presetDrawCalls.presets["b"], "second");
    PresetDrawCall &off = s.presetDrawCalls.presets["c"];
    depthCalls(off, "third");
    off.enabled = false;

    PresetMaterial &first = s.presetMaterials.presets["first"];
    first.enabled = false; // a matched material applies whatever its own switch says
    first.description.uvDetailScale = 2.0f;
    first.description.depthDecalBias = 0.5f;
    first.description.shadowRayBias = 9.0f;
    first.description.enabledAttributes = (1u << MaterialAttribute::UVDetailScale) | (1u << MaterialAttribute::DepthDecalBias) | (1u << 12);
    first.interpolationEnabled = false;
    first.lightPresetName = "lamp";
    first.lightScale = 2.0f;
    first.lightPrimColorTint = 0.5f;
    first.lightPrimAlphaAttenuation = 0.25f;
    first.lightEnvColorTint = 0.75f;
    first.lightEnvAlphaAttenuation = 1.0f;
    PresetMaterial &second = s.presetMaterials.presets["second"];
    second.description.uvDetailScale = 7.0f;
    second.description.solidAlphaMultiplier = 3.0f;
    second.description.enabledAttributes = (1u << MaterialAttribute::UVDetailScale) | (1u << MaterialAttribute::SolidAlphaMultiplier);
    s.presetMaterials.presets["third"].description.enabledAttributes = ~0u;

    // "lamp" is switched off as a preset: it adds no unplaced lights, but the material still
    // places its enabled light. "sky" adds its enabled light unplaced.
    interop::PointLight lampLight;
    lampLight.position = float3(1.0f, 2.0f, 3.0f);
    lampLight.attenuationRadius = 10.0f;
    lampLight.diffuseColor = float3(1.0f, 0.5f, 0.25f);
    lampLight.specularColor = float3(0.5f);
    lampLight.groupBits = 7;
    PresetLights &lamp = s.presetLights.presets["lamp"];
    lamp.enabled = false;
    lamp.lights["on"] = {lampLight, true};
    lamp.lights["off"] = {lampLight, false};
    interop::PointLight skyLight;
    skyLight.position = float3(-5.0f, 0.0f, 0.0f);
    PresetLights &sky = s.presetLights.presets["sky"];
    sky.lights["sun"] = {skyLight, true};
    sky.lights["moon"] = {skyLight, false};

    // The second scene call is drawn with a world transform.
    float4x4 world;
    world[3] = float4(100.0f, 200.0f, 300.0f, 1.0f);
    DrawData &dd = f.drawData();
    dd.worldTransforms.push_back(world);
    const auto calls = f.sceneCalls();
    ASSERT_EQ(calls.size(), 2u);
    calls[1]->callDesc.minTransformIndex = calls[1]->callDesc.maxTransformIndex = uint16_t(dd.worldTransforms.size() - 1);

    s.fullSync();
    ASSERT_NE(f.submitted, nullptr);
    const Workload &w = *f.submitted;
    const auto synced = f.syncedCalls();
    ASSERT_EQ(synced.size(), 4u);

    // The fill has no depth: no preset picks it out.
    expectParams(synced[0]->callDesc.extraParams, resetParams(false, false), "call 0");
    EXPECT_TRUE(synced[0]->interpolationEnabled);
    for (size_t i = 1; i < 4; i++) {
        interop::ExtraParams expected = resetParams(i == 3, true);
        expected.solidAlphaMultiplier = 3.0f; // only "second" sets it
        expected.uvDetailScale = 2.0f;        // "a" is applied last and prevails
        expected.depthDecalBias = 0.5f;       // bit 18; bit 12 selects nothing
        expectParams(synced[i]->callDesc.extraParams, expected, "call " + std::to_string(i));
        expectParams(w.drawData.extraParams[i], expected, "call " + std::to_string(i) + " (draw data)");
        EXPECT_FALSE(synced[i]->interpolationEnabled) << "call " << i;
    }

    // The unplaced light first, then one placed light for each of the three scene calls.
    ASSERT_EQ(w.pointLights.size(), 4u);
    EXPECT_EQ(std::memcmp(&w.pointLights[0], &skyLight, sizeof(skyLight)), 0);
    const float4 prim = synced[1]->callDesc.rdpParams.primColor, env = synced[1]->callDesc.rdpParams.envColor;
    EXPECT_FLOAT_EQ(prim.x, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(env.w, 128.0f / 255.0f);
    const float3 translations[3] = {float3(0.0f), float3(100.0f, 200.0f, 300.0f), float3(0.0f)};
    for (size_t i = 0; i < 3; i++) {
        const interop::PointLight &light = w.pointLights[1 + i];
        EXPECT_EQ(light.position, float3(2.0f, 4.0f, 6.0f) + translations[i]) << i;
        EXPECT_FLOAT_EQ(light.attenuationRadius, 20.0f * (1.0f + 0.25f * (prim.w - 1.0f)) * (1.0f + 1.0f * (env.w - 1.0f))) << i;
        for (int ch = 0; ch < 3; ch++) {
            const float tint = (1.0f + 0.5f * (prim[ch] - 1.0f)) * (1.0f + 0.75f * (env[ch] - 1.0f));
            EXPECT_FLOAT_EQ(light.diffuseColor[ch], lampLight.diffuseColor[ch] * tint) << i << " channel " << ch;
            EXPECT_FLOAT_EQ(light.specularColor[ch], 0.5f * tint) << i << " channel " << ch;
        }
        EXPECT_EQ(light.groupBits, 7u);
        EXPECT_EQ(light.pointRadius, lampLight.pointRadius);
    }
    EXPECT_EQ(s.presetDrawCalls.materialCache.size(), 2u) << "\"third\" belongs to a disabled preset";
}

// The debugger's "Create draw call mod" prompts the draw-call editor with a call's key; the preset
// confirmed in the editor, given a material, applies to that call at the next full sync.
TEST(PresetFullSync, APromptedPresetsMaterialAppliesAtTheNextFullSync) {
    DrawCallKey keys[4];
    {
        PresetFrame first;
        first.state->fullSync();
        const auto calls = first.syncedCalls();
        ASSERT_EQ(calls.size(), 4u);
        for (int i = 0; i < 4; i++) keys[i] = DrawCallKey::fromDrawCall(calls[i]->callDesc, first.submitted->drawData, &first.cache);
    }
    const DrawCallKey &key = keys[2];
    PresetFrame f;
    State &s = *f.state;
    imgui_host::Host host;
    PresetDrawCallLibraryInspector &editor = s.drawCallLibraryInspector;
    const auto draw = [&] { host.frame([&] { editor.inspectLibrary(s.presetDrawCalls, nullptr, f.cache); }); };
    editor.promptForNew(key);
    draw();
    draw();
    std::snprintf(editor.newPresetName, sizeof(editor.newPresetName), "from the debugger");
    imgui_host::Host::press(imgui_host::Host::id("New preset name", {"OK"}));
    draw();
    ASSERT_EQ(s.presetDrawCalls.presets.count("from the debugger"), 1u);
    PresetMaterial shiny;
    shiny.description.specularExponent = 42.0f;
    shiny.description.enabledAttributes = 1u << MaterialAttribute::SpecularExponent;
    s.presetMaterials.presets["shiny"] = shiny;
    s.presetDrawCalls.presets["from the debugger"].materialPresetName = "shiny";
    s.presetDrawCalls.clearCache();
    s.fullSync();
    const auto calls = f.syncedCalls();
    ASSERT_EQ(calls.size(), 4u);
    const PresetDrawCall &made = s.presetDrawCalls.presets["from the debugger"];
    EXPECT_EQ(made.key, key);
    EXPECT_EQ(made.mask, DrawCallMask::defaultAll());
    EXPECT_EQ(calls[2]->callDesc.extraParams.specularExponent, 42.0f);
    // Every call the preset matches takes the material, and only those.
    for (int i = 0; i < 4; i++) EXPECT_EQ(calls[i]->callDesc.extraParams.specularExponent == 42.0f, made.matches(keys[i])) << "call " << i;
    EXPECT_FALSE(made.matches(keys[0])) << "the fill keeps its own state";
}

} // namespace
} // namespace Prism::test
