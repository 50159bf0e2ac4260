// Presets and libraries as JSON: the library rules, the vector and integer forms, each kind's
// defaults and exact round trips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_lights.h"
#include "prism/presets/preset_material.h"
#include "prism/presets/preset_scene.h"
#include "prism/presets/preset_library_json.h"

namespace Prism {
namespace {

// A preset kind small enough to see what the library did: its value is one number.
class Tagged : public PresetBase {
public:
    int tag = 0;
    // A false from the base is passed on, which tells the library to skip the element. A missing
    // tag reads 0, while a tag of the wrong type makes value() throw.
    bool readJson(const json &j) override {
        if (!PresetBase::readJson(j)) return false;
        tag = j.value("tag", 0);
        return true;
    }
    bool writeJson(json &j) const override {
        if (!PresetBase::writeJson(j)) return false;
        j["tag"] = tag;
        return true;
    }
};

// Reduces a library to names and numbers, so one comparison covers a missing, an extra and a
// changed preset alike.
std::map<std::string, int> tags(const PresetLibrary<Tagged> &library) {
    std::map<std::string, int> out;
    for (const auto &[name, preset] : library.presets) out[name] = preset.tag;
    return out;
}

// Reading merges into what the library already holds: presets the file does not name stay, and
// those it names are replaced. Each case therefore starts from a filled or empty `before`.
TEST(PresetLibraryJson, ReadingRules) {
    struct Case {
        const char *name;
        std::map<std::string, int> before;
        const char *file;
        std::map<std::string, int> after;
    };
    const Case cases[] = {
        {"merges: kept, added and replaced", {{"b", 1}, {"c", 2}}, R"({"presets":[{"name":"a","tag":3},{"name":"c","tag":4}]})",
         {{"a", 3}, {"b", 1}, {"c", 4}}},
        {"the last element of a name wins", {}, R"({"presets":[{"name":"a","tag":1},{"name":"a","tag":2}]})", {{"a", 2}}},
        {"an empty name is skipped, later ones read", {}, R"({"presets":[{"name":"","tag":1},{"name":"b","tag":2}]})", {{"b", 2}}},
        {"a missing name is skipped like an empty one", {}, R"({"presets":[{"tag":1},{"name":"b","tag":2}]})", {{"b", 2}}},
        {"null presets read nothing", {{"a", 1}}, R"({"presets":null})", {{"a", 1}}},
        {"no presets key reads nothing", {{"a", 1}}, R"({"other":[{"name":"x"}]})", {{"a", 1}}},
        {"an object's values are elements", {}, R"({"presets":{"k1":{"name":"z","tag":5},"k2":{"name":"y","tag":6}}})",
         {{"y", 6}, {"z", 5}}},
    };
    for (const Case &c : cases) {
        PresetLibrary<Tagged> library;
        for (const auto &[name, tag] : c.before) library.presets[name].tag = tag;
        library.readJson(json::parse(c.file));
        EXPECT_EQ(tags(library), c.after) << c.name;
    }
}

// Elements are stored one by one as they are read, so an error part-way keeps those before it and
// drops the one that failed. A caller that must not end up half filled has to read into a separate
// library.
TEST(PresetLibraryJson, WrongShapesRaiseTheLibrarysErrorsKeepingWhatWasRead) {
    struct Case {
        const char *name;
        const char *file;
        std::map<std::string, int> kept;
    };
    const Case cases[] = {
        {"top level not an object", "[1]", {}},
        {"an element not an object", R"({"presets":[{"name":"a","tag":1},7]})", {{"a", 1}}},
        {"presets a number", R"({"presets":5})", {}},
        {"a name not a string", R"({"presets":[{"name":"a","tag":1},{"name":3}]})", {{"a", 1}}},
        {"enabled not a boolean", R"({"presets":[{"name":"a","enabled":1}]})", {}},
    };
    for (const Case &c : cases) {
        PresetLibrary<Tagged> library;
        EXPECT_THROW(library.readJson(json::parse(c.file)), json::type_error) << c.name;
        EXPECT_EQ(tags(library), c.kept) << c.name;
    }
}

TEST(PresetLibraryJson, WritingInNameOrderWithSortedKeys) {
    // Filled out of order on purpose: the presets come out as "a", "ab", "b", and the keys inside
    // each one are sorted as well.
    PresetLibrary<Tagged> library;
    library.presets["b"].tag = 2;
    library.presets["a"].tag = 1;
    library.presets["ab"].enabled = false;
    json written;
    library.writeJson(written);
    EXPECT_EQ(written.dump(), R"({"presets":[{"enabled":true,"name":"a","tag":1},{"enabled":false,"name":"ab","tag":0},)"
                              R"({"enabled":true,"name":"b","tag":2}]})");

    // Starts as null and must stay null, which is why saving an empty library gives a file that
    // holds just null.
    json untouched;
    PresetLibrary<Tagged>().writeJson(untouched);
    EXPECT_TRUE(untouched.is_null()) << "an empty library writes nothing";
}

TEST(PresetBaseJson, EnabledIsReadAndWritten) {
    // Constructed with enabled true, so the first read below really switches it off and does not
    // just leave a value alone.
    Tagged preset;
    EXPECT_TRUE(preset.readJson(json::object()));
    EXPECT_FALSE(preset.enabled) << "a missing \"enabled\" reads false";
    EXPECT_TRUE(preset.readJson(json{{"enabled", true}}));
    EXPECT_TRUE(preset.enabled);
    json written;
    // The qualified call bypasses the override in PresetScene, so only what the base itself writes
    // ends up in the value.
    PresetScene().PresetBase::writeJson(written);
    EXPECT_EQ(written, (json{{"enabled", true}}));
}

TEST(PresetVectorJson, ElementsAreNumbersOrBooleans) {
    EXPECT_EQ(json::parse("[1, 2, 3]").get<float3>(), float3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(json::parse("[true, false, 0.5, 7]").get<float4>(), float4(1.0f, 0.0f, 0.5f, 7.0f));
    EXPECT_EQ(json::parse("[1, 2, 3, 4]").get<float3>(), float3(1.0f, 2.0f, 3.0f)) << "a fourth element of a float3 is ignored";
    // The three elements are stored by the JSON library as signed, unsigned and floating-point
    // numbers, and each kind has to convert. The middle one, 2^64 - 1, rounds to 2^64 as a float.
    EXPECT_EQ(json::parse("[-1, 18446744073709551615, 1e30]").get<float3>(), float3(-1.0f, 18446744073709551615.0f, 1e30f));

    // Filled with 9 so that the slot never reached stays recognisable after the throw.
    float3 partial(9.0f);
    EXPECT_THROW(json::parse("[1, 2]").get_to(partial), json::out_of_range);
    EXPECT_EQ(partial, float3(1.0f, 2.0f, 9.0f)) << "the two elements read before the missing one are stored";
    // A null inside the array is refused like a string and does not pass as 0.
    for (const char *bad : {"5", "{}", "[1, \"2\", 3]", "[1, null, 3]", "null"}) {
        float3 v;
        EXPECT_THROW(json::parse(bad).get_to(v), json::type_error) << bad;
    }

    const float3 odd(0.1f, 0.0f, -2.0f);
    // Elements are stored as doubles, which hold any float exactly, so even 0.1f comes back as the
    // very same value.
    const json written = odd;
    EXPECT_TRUE(written.is_array() && written[0].is_number_float());
    EXPECT_EQ(written.get<float3>(), odd);
}

// A number no float holds would read as an infinity and save as null, losing the library on its
// next load: every float field refuses it with the JSON library's out_of_range error naming the
// key. Numbers that round into the float range read as they round.
TEST(PresetFloatJson, NumbersBeyondTheFloatRangeAreRefused) {
    // Each reader puts one JSON value into one float field and returns what was stored, so both
    // tables below can run against every kind of field.
    struct Reader {
        const char *name;
        const char *key; // named in the error; null where no key is known
        std::function<float(const json &)> read;
    };
    // The vector readers place the value in different components, y, x, w and z, with plain zeros
    // around it, so the check is not tied to the first element.
    const Reader readers[] = {
        {"scene number", "tonemapWhite",
         [](const json &v) {
             PresetScene s;
             s.readJson(json{{"tonemapWhite", v}});
             return s.tonemapWhite;
         }},
        {"scene vector", "ambientBaseColor",
         [](const json &v) {
             PresetScene s;
             s.readJson(json{{"ambientBaseColor", json::array({0, v, 0})}});
             return s.ambientBaseColor.y;
         }},
        {"light number", "attenuationRadius",
         [](const json &v) {
             interop::PointLight l;
             interop::from_json(json{{"attenuationRadius", v}}, l);
             return l.attenuationRadius;
         }},
        {"light vector", "position",
         [](const json &v) {
             interop::PointLight l;
             interop::from_json(json{{"position", json::array({v, 0, 0})}}, l);
             return l.position.x;
         }},
        {"material record number", "roughnessFactor",
         [](const json &v) {
             PresetMaterial m;
             m.readJson(json{{"description", {{"roughnessFactor", v}}}});
             return m.description.roughnessFactor;
         }},
        {"material record float4", "diffuseColorMix",
         [](const json &v) {
             PresetMaterial m;
             m.readJson(json{{"description", {{"diffuseColorMix", json::array({0, 0, 0, v})}}}});
             return m.description.diffuseColorMix.w;
         }},
        {"material number", "lightScale",
         [](const json &v) {
             PresetMaterial m;
             // The empty description is needed because readJson returns false for a material
             // without one.
             m.readJson(json{{"description", json::object()}, {"lightScale", v}});
             return m.lightScale;
         }},
        {"vector on its own", nullptr, [](const json &v) { return json::array({0, 0, v}).get<float3>().z; }},
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const float floatMax = std::numeric_limits<float>::max();
    struct Accepted {
        const char *text;
        float expected;
    };
    // The border lies half a step above the largest float, near 3.40282357e38: 3.4028235e38 still
    // rounds down to that float, while 3.4028236e38 is refused. At the other end 1e-50 is smaller
    // than any float above zero and becomes 0, which is not an error.
    const Accepted accepted[] = {
        {"3.4028234663852886e38", floatMax},
        {"-3.4028235e38", -floatMax}, // the usual eight-digit spelling rounds to the largest float
        {"1e-50", 0.0f},
        {"true", 1.0f},
        {"18446744073709551615", 18446744073709551615.0f},
    };
    // JSON text cannot spell NaN or an infinity; a document built in memory can hold them.
    const json refused[] = {json::parse("1e39"), json::parse("-1e39"), json::parse("3.4028236e38"), json(inf), json(-inf), json(nan)};
    for (const Reader &r : readers) {
        for (const Accepted &a : accepted) EXPECT_EQ(r.read(json::parse(a.text)), a.expected) << r.name << ": " << a.text;
        for (const json &v : refused) {
            // Caught by hand and not with EXPECT_THROW, because the message is checked too. An
            // exception of another type is not caught here and fails the test.
            try {
                const float read = r.read(v);
                // Reached only if the reader accepted the value. It records a failure and lets the
                // remaining values run.
                ADD_FAILURE() << r.name << ": " << v.get<double>() << " read as " << read;
            } catch (const json::out_of_range &e) {
                const std::string what = e.what();
                EXPECT_NE(what.find("outside the range of a float"), std::string::npos) << r.name << ": " << what;
                if (r.key != nullptr) {
                    EXPECT_NE(what.find(std::string("\"") + r.key + "\""), std::string::npos) << r.name << ": " << what;
                }
            }
        }
    }
}

// Casting a double to an integer type that cannot hold it is undefined in C++, so the reader has
// to sort out large, negative and NaN values before it converts.
TEST(PresetIntegerJson, AnyNumberBecomesAnUnsignedIntegerWithoutUndefinedConversions) {
    struct Case {
        const char *name;
        json value;
        uint64_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Integers keep their bits, so -2 becomes 2^64 - 2. Floats lose their fraction first, so -1.5
    // becomes -1 and then all ones. 18446744073709549568 is 2^64 - 2048, the largest double below
    // 2^64, and still converts exactly. From there on the result is INT64_MAX and not UINT64_MAX.
    const Case cases[] = {
        {"unsigned", json(uint64_t(4294967301u)), 4294967301u},
        {"negative integer: two's complement", json(int64_t(-2)), ~uint64_t(1)},
        {"float in range: its integer part", json(7.9), 7},
        {"float just below 2^64", json(18446744073709549568.0), 18446744073709549568u},
        {"float beyond 2^64 saturates", json(1e300), uint64_t(INT64_MAX)},
        {"negative float through its integer part", json(-1.5), ~uint64_t(0)},
        {"huge negative float saturates", json(-1e300), uint64_t(INT64_MIN)},
        {"NaN is 0", json(nan), 0},
    };
    // Accepting booleans must not change how numbers convert, so both modes run over the same
    // table.
    for (const Case &c : cases) {
        EXPECT_EQ(PresetJson::toUnsigned(c.value), c.expected) << c.name;
        EXPECT_EQ(PresetJson::toUnsigned(c.value, PresetJson::Booleans::Accepted), c.expected) << c.name;
    }
    // The string "1" is not parsed as a number, and the last entry, a null, does not read as 0.
    // Both modes refuse all four.
    for (const json &bad : {json("1"), json::array(), json::object(), json()}) {
        EXPECT_THROW(PresetJson::toUnsigned(bad), json::type_error);
        EXPECT_THROW(PresetJson::toUnsigned(bad, PresetJson::Booleans::Accepted), json::type_error);
    }
    // Keys and masks take booleans as 0 and 1; the light and material records do not.
    EXPECT_EQ(PresetJson::toUnsigned(json(true), PresetJson::Booleans::Accepted), 1u);
    EXPECT_THROW(PresetJson::toUnsigned(json(true)), json::type_error);
    // The same rule seen through the key reader, which also takes a tmemHashes array with fewer
    // than eight entries.
    EXPECT_EQ(json::parse(R"({"tmemHashes":[true],"otherModeL":true})").get<DrawCallKey>().otherModeL, 1u);
}

TEST(PresetIntegerJson, FieldsKeepTheirLowBits) {
    // 4294967298 = 2^32 + 2, 4294967301 = 2^32 + 5; floats where integers are read.
    struct Case {
        const char *number;
        uint32_t expected;
    };
    // Values go through 64 bits and then lose the upper half. 1e300 saturates to
    // 0x7FFFFFFFFFFFFFFF, whose low half is 0xFFFFFFFF; -1.5 becomes -1, all ones; 3.75 becomes 3.
    const Case cases[] = {{"4294967298", 2}, {"4294967301", 5}, {"1e300", 0xFFFFFFFFu}, {"-1.5", 0xFFFFFFFFu}, {"3.75", 3}};
    // The same number is read as a field of a light, a material record, a key and a mask, so all
    // four readers are held to one rule.
    for (const Case &c : cases) {
        const json number = json::parse(c.number);
        interop::PointLight light;
        interop::from_json(json{{"groupBits", number}}, light);
        EXPECT_EQ(light.groupBits, c.expected) << c.number;
        interop::ExtraParams params;
        interop::from_json(json{{"enabledAttributes", number}, {"lightGroupMaskBits", number}}, params);
        EXPECT_EQ(params.enabledAttributes, c.expected) << c.number;
        EXPECT_EQ(params.lightGroupMaskBits, c.expected) << c.number;
        const DrawCallKey key = json{{"combineL", number}, {"geometryMode", number}}.get<DrawCallKey>();
        EXPECT_EQ(key.combineL, c.expected) << c.number;
        EXPECT_EQ(key.geometryMode, c.expected) << c.number;
        const DrawCallMask mask = json{{"otherModeH", number}}.get<DrawCallMask>();
        EXPECT_EQ(mask.otherModeH, c.expected) << c.number;
    }
    interop::ExtraParams params;
    interop::from_json(json{{"enabledAttributes", std::numeric_limits<double>::quiet_NaN()}}, params);
    EXPECT_EQ(params.enabledAttributes, 0u);
    EXPECT_THROW(interop::from_json(json{{"enabledAttributes", true}, {"x", 1}}, params), json::type_error)
        << "\"enabledAttributes\" holding a boolean is not a number";
}

// A preset made in code and a preset read from an empty object differ: most keys read as 0 or off
// when missing. A field that the writer left out would therefore change its value on a save and a
// load.
TEST(PresetSceneJson, ConstructorAndReadDefaultsDiffer) {
    const PresetScene made;
    PresetScene read;
    ASSERT_TRUE(read.readJson(json::object()));
    struct Row {
        const char *key;
        float made, read;
        // A pointer to member lets one loop check the same field in both presets.
        float PresetScene::*field;
    };
    const Row rows[] = {
        {"ambientLightIntensity", 0.03f, 0.03f, &PresetScene::ambientLightIntensity},
        {"giDiffuseStrength", 1.5f, 0.0f, &PresetScene::giDiffuseStrength},
        {"giBackgroundStrength", 0.5f, 0.0f, &PresetScene::giBackgroundStrength},
        {"tonemapExposure", 0.35f, 0.0f, &PresetScene::tonemapExposure},
        {"tonemapWhite", 1.05f, 0.0f, &PresetScene::tonemapWhite},
        {"tonemapBlack", 0.0f, 0.0f, &PresetScene::tonemapBlack},
        {"minLuminance", 0.3f, 0.0f, &PresetScene::minLuminance},
        {"luminanceRange", 0.0f, 0.0f, &PresetScene::luminanceRange},
        {"lumaUpdateTime", 1.1f, 0.0f, &PresetScene::lumaUpdateTime},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(made.*r.field, r.made) << r.key;
        EXPECT_EQ(read.*r.field, r.read) << r.key;
    }
    EXPECT_TRUE(made.enabled);
    EXPECT_TRUE(made.estimateAmbientLight);
    EXPECT_EQ(made.ambientBaseColor, float3(0.03f));
    EXPECT_EQ(made.ambientNoGIColor, float3(0.03f));
    EXPECT_EQ(made.eyeLightDiffuseColor, float3(0.008f));
    EXPECT_EQ(made.eyeLightSpecularColor, float3(0.004f));
    EXPECT_FALSE(read.enabled);
    // Together with ambientLightIntensity this keeps its constructor value when the key is
    // missing, unlike "enabled", which reads false.
    EXPECT_TRUE(read.estimateAmbientLight);
    for (const float3 &c : {read.ambientBaseColor, read.ambientNoGIColor, read.eyeLightDiffuseColor, read.eyeLightSpecularColor}) {
        EXPECT_EQ(c, float3(0.0f));
    }

    PresetScene wrong;
    EXPECT_THROW(wrong.readJson(json{{"tonemapWhite", "bright"}}), json::type_error);
    // The number 1 is not taken for true: flags must be JSON booleans.
    EXPECT_THROW(wrong.readJson(json{{"estimateAmbientLight", 1}}), json::type_error);
    EXPECT_THROW(wrong.readJson(json::array()), json::type_error);
}

TEST(PresetLightsJson, ReadDefaultsAndLightElements) {
    interop::PointLight light;
    // An empty object makes from_json fill in every field checked below with its read default.
    interop::from_json(json::object(), light);
    EXPECT_EQ(light.position, float3(0.0f));
    // The default points straight down with a length of 10, so a direction read from a file cannot
    // be taken for a unit vector.
    EXPECT_EQ(light.direction, float3(0.0f, -10.0f, 0.0f));
    EXPECT_EQ(light.diffuseColor, float3(1.0f));
    EXPECT_EQ(light.attenuationRadius, 500.0f);
    EXPECT_EQ(light.pointRadius, 5.0f);
    EXPECT_EQ(light.spotFalloffCosine, 1.0f);
    EXPECT_EQ(light.spotMaxCosine, 1.0f);
    EXPECT_EQ(light.specularColor, float3(0.5f));
    EXPECT_EQ(light.shadowOffset, 5.0f);
    EXPECT_EQ(light.attenuationExponent, 1.0f);
    EXPECT_EQ(light.flickerIntensity, 0.0f);
    EXPECT_EQ(light.groupBits, 1u);

    PresetLights preset;
    // Five elements give two lights. The one with an empty name is skipped before its description
    // is looked at, as the string there would otherwise raise a type error; the one without a name
    // is skipped too.
    ASSERT_TRUE(preset.readJson(json::parse(R"({"lights":[
        {"name":"a","description":{"pointRadius":1},"enabled":true},
        {"name":"a","description":{"pointRadius":2}},
        {"name":"","description":"never read"},
        {"description":{"pointRadius":3},"enabled":true},
        {"name":"b","enabled":true}]})")));
    ASSERT_EQ(preset.lights.size(), 2u);
    EXPECT_EQ(preset.lights["a"].description.pointRadius, 2.0f) << "the later element of a name wins";
    // The second "a" replaces the first as a whole. Nothing is merged, so the first one's
    // "enabled" does not carry over.
    EXPECT_FALSE(preset.lights["a"].enabled) << "a light without \"enabled\" is off";
    EXPECT_EQ(preset.lights["b"].description.attenuationRadius, 500.0f) << "no description: the record's read defaults";
    EXPECT_TRUE(preset.lights["b"].enabled);

    PresetLights none;
    // A missing "lights" key and a null one differ: the first rejects the preset, the second is a
    // preset with no lights.
    EXPECT_FALSE(none.readJson(json{{"enabled", true}})) << "no \"lights\": skipped by the library";
    EXPECT_TRUE(none.readJson(json{{"lights", nullptr}}));
    EXPECT_TRUE(none.lights.empty());
    EXPECT_THROW(none.readJson(json::parse(R"({"lights":[3]})")), json::type_error);
    EXPECT_THROW(none.readJson(json::parse(R"({"lights":[{"name":"x","description":[]}]})")), json::type_error);
}

TEST(PresetMaterialJson, ConstructorAndReadDefaults) {
    const PresetMaterial made;
    const interop::ExtraParams zero = zeroExtraParams();
    EXPECT_TRUE(made.enabled);
    // A byte comparison also covers the reserved word and any field that has no check of its own
    // here.
    EXPECT_EQ(std::memcmp(&made.description, &zero, sizeof(zero)), 0) << "all 108 bytes zero";
    EXPECT_TRUE(made.lightPresetName.empty());
    EXPECT_EQ(made.lightScale, 1.0f);
    EXPECT_EQ(made.lightPrimColorTint + made.lightPrimAlphaAttenuation + made.lightEnvColorTint + made.lightEnvAlphaAttenuation, 0.0f);
    EXPECT_TRUE(made.interpolationEnabled);

    PresetMaterial read;
    // Set beforehand to show that reading clears the reserved word and does not keep what was
    // there.
    read.description.reserved = 9.0f;
    ASSERT_TRUE(read.readJson(json{{"description", json::object()}}));
    // Everything missing reads as zero except these four fields, which read as 1.
    interop::ExtraParams expected = zero;
    expected.specularColor = float3(1.0f);
    expected.specularExponent = 1.0f;
    expected.solidAlphaMultiplier = 1.0f;
    expected.shadowAlphaMultiplier = 1.0f;
    EXPECT_EQ(std::memcmp(&read.description, &expected, sizeof(expected)), 0) << "read defaults, the reserved word zero";
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.lightScale, 1.0f);
    EXPECT_TRUE(read.interpolationEnabled);

    PresetMaterial without;
    EXPECT_FALSE(without.readJson(json::object())) << "a material needs its description";
    PresetMaterialLibrary library;
    // readJson returns false for "m", so the library leaves it out without an error and goes on to
    // "n".
    library.readJson(json::parse(R"({"presets":[{"name":"m"},{"name":"n","description":{}}]})"));
    EXPECT_EQ(library.presets.count("m"), 0u);
    EXPECT_EQ(library.presets.count("n"), 1u);

    PresetMaterial keep;
    keep.description.roughnessFactor = 0.25f;
    // uvDetailScale is valid and selfLight is not. The 2 must not reach the preset, so nothing is
    // stored until the whole record has been read.
    EXPECT_THROW(keep.readJson(json::parse(R"({"description":{"uvDetailScale":2,"selfLight":"x"}})")), json::type_error);
    EXPECT_EQ(keep.description.roughnessFactor, 0.25f) << "a failure inside the record leaves it unchanged";
    EXPECT_EQ(keep.description.uvDetailScale, 0.0f);
}

TEST(PresetDrawCallJson, KeysMasksAndOlderForms) {
    PresetDrawCall filter;
    // In the "filter" form one object supplies both key and mask. The "key" and "mask" objects
    // beside it are not used, but materialPresetName still is.
    ASSERT_TRUE(filter.readJson(json::parse(
        R"({"filter":{"tmemHashes":[5],"enabledAttributes":256},"key":{"combineL":1},"mask":{"attribute":1},"materialPresetName":"m"})")));
    EXPECT_EQ(filter.key.tmemHashes[0], 5u);
    EXPECT_EQ(filter.key.combineL, 0u) << "\"key\" is ignored beside \"filter\"";
    DrawCallMask all = DrawCallMask::defaultAll();
    // enabledAttributes 256 is 0x100 and lands in the mask's attribute, not the 1 from the ignored
    // "mask". The rest of the mask is defaultAll.
    all.attribute = 0x100;
    EXPECT_EQ(filter.mask, all);
    EXPECT_EQ(filter.materialPresetName, "m");

    // The older names win over the newer ones beside them. "textureHashes" sets all eight slots to
    // ~0 whatever it holds, and "combine" packs two fields in 64 bits: 4294967298 is 1 * 2^32 + 2,
    // giving combineH 1 and combineL 2, not 9.
    const DrawCallKey older = json::parse(R"({"textureHashes":[1],"tmemHashes":[2],"combine":4294967298,"combineL":9})").get<DrawCallKey>();
    for (uint64_t h : older.tmemHashes) EXPECT_EQ(h, ~0ull);
    EXPECT_EQ(older.combineL, 2u);
    EXPECT_EQ(older.combineH, 1u);

    const DrawCallKey long_ = json::parse(R"({"tmemHashes":[1,2,3,4,5,6,7,8,9,10]})").get<DrawCallKey>();
    EXPECT_EQ(long_.tmemHashes[7], 8u) << "entries past the eighth are ignored";
    EXPECT_THROW(json::parse(R"({"tmemHashes":{"a":1}})").get<DrawCallKey>(), json::type_error);
    EXPECT_THROW(json::parse(R"({"otherModeL":"1"})").get<DrawCallKey>(), json::type_error);

    PresetDrawCall bare;
    // Key and mask are changed first, so the checks show that reading an object without them
    // resets both to their defaults.
    bare.key.combineL = 7;
    bare.mask.attribute = 1;
    ASSERT_TRUE(bare.readJson(json::object()));
    EXPECT_EQ(bare.key, DrawCallKey());
    EXPECT_EQ(bare.mask, DrawCallMask());
    EXPECT_TRUE(bare.matches(DrawCallKey())) << "no key and mask: matches every call";
}

// Every kind written and read back is the same preset, and the writer's keys are the ones listed.
TEST(PresetJsonRoundTrip, EveryKindReadsBackExactly) {
    PresetSceneLibrary scenes;
    PresetScene &s = scenes.presets["s"];
    s.enabled = false;
    s.estimateAmbientLight = false;
    // Values with no short exact decimal form, such as 0.1f and 1e-7f, show whether the text keeps
    // enough digits.
    s.ambientBaseColor = float3(0.1f, 1e-7f, -3.0f);
    s.tonemapWhite = 0.3333333f;
    s.lumaUpdateTime = 1e30f;

    PresetLightsLibrary lights;
    PresetLights &l = lights.presets["two"];
    interop::PointLight d;
    d.position = float3(1.5f, -2.25f, 0.1f);
    d.direction = float3(0.0f, -1.0f, 0.0f);
    d.diffuseColor = float3(0.7f);
    d.attenuationRadius = 123.456f;
    d.groupBits = 0xFFFFFFFFu;
    l.lights["x"] = {d, true};
    // Changed after "x" was stored, so only "y" flickers, and d still equals the description of
    // "y" when the two are compared byte by byte below.
    d.flickerIntensity = 0.2f;
    l.lights["y"] = {d, false};
    // Has no lights at all, yet must be written with a "lights" key, because the reader rejects a
    // preset that lacks one.
    lights.presets["none"].enabled = false;

    PresetMaterialLibrary materials;
    PresetMaterial &m = materials.presets["m"];
    m.description.uvDetailScale = 0.123f;
    m.description.diffuseColorMix = float4(0.1f, 0.2f, 0.3f, 0.4f);
    // The top and bottom bits are both set, so a detour through a signed or a float type would
    // show.
    m.description.lightGroupMaskBits = 0x80000001u;
    m.description.enabledAttributes = (1u << 18) | 1u;
    m.lightPresetName = "two";
    m.lightScale = 2.5f;
    m.lightEnvAlphaAttenuation = 0.75f;
    m.interpolationEnabled = false;

    PresetDrawCallLibrary draws;
    PresetDrawCall &p = draws.presets["p"];
    // All 64 bits set cannot pass through a double unchanged, so this slot shows that hashes are
    // written as integers.
    p.key.tmemHashes[0] = ~0ull;
    p.key.tmemHashes[3] = 42;
    p.key.combineH = 0xFFFFFFFFu;
    p.key.otherModeL = 0x30;
    p.mask = DrawCallMask::defaultAll();
    p.materialPresetName = "m";

    // Writes a library, turns it into text, reads that into a fresh library and writes it again.
    // Comparing the two documents needs no equality operator on the presets, and going through
    // text brings number formatting into the test.
    const auto roundTrip = [](const auto &library) {
        json written;
        library.writeJson(written);
        // decltype gives a const reference here, so both are stripped to get a library that can be
        // filled.
        std::remove_cvref_t<decltype(library)> read;
        read.readJson(json::parse(written.dump(4)));
        json again;
        read.writeJson(again);
        return std::make_pair(written, again);
    };
    // Equal documents do not prove that a field was written at all, since one missing from both
    // would go unnoticed. The key counts and field checks below cover that.
    for (const auto &[first, second] : {roundTrip(scenes), roundTrip(lights), roundTrip(materials), roundTrip(draws)}) {
        EXPECT_EQ(first, second);
    }

    json sceneJson;
    s.writeJson(sceneJson);
    // Two flags, four colours and nine numbers. The name is not among them, because the library
    // adds it and not the preset.
    EXPECT_EQ(sceneJson.size(), 15u);
    PresetScene sceneBack;
    sceneBack.readJson(sceneJson);
    EXPECT_EQ(sceneBack.ambientBaseColor, s.ambientBaseColor);
    EXPECT_EQ(sceneBack.lumaUpdateTime, s.lumaUpdateTime);
    EXPECT_FALSE(sceneBack.enabled);

    json lightsJson;
    lights.writeJson(lightsJson);
    PresetLightsLibrary lightsBack;
    lightsBack.readJson(lightsJson);
    ASSERT_EQ(lightsBack.presets.count("none"), 1u) << "a light preset without lights survives a save and a load";
    EXPECT_TRUE(lightsBack.presets["none"].lights.empty());
    const PresetLights::Light &y = lightsBack.presets["two"].lights["y"];
    EXPECT_EQ(std::memcmp(&y.description, &d, sizeof(d)), 0);
    EXPECT_FALSE(y.enabled);
    // Index 1 is "two", as presets are written in name order and "none" comes first; its light 0
    // is "x".
    EXPECT_EQ(lightsJson["presets"][1]["lights"][0].size(), 3u) << "name, description, enabled";
    EXPECT_EQ(lightsJson["presets"][1]["lights"][0]["description"].size(), 12u);

    json materialJson;
    m.writeJson(materialJson);
    // These are enabled, the description, the light preset's name, the scale, four tint and
    // attenuation values, and the interpolation flag.
    EXPECT_EQ(materialJson.size(), 9u);
    EXPECT_EQ(materialJson["description"].size(), 19u);
    PresetMaterial materialBack;
    materialBack.readJson(materialJson);
    EXPECT_EQ(std::memcmp(&materialBack.description, &m.description, sizeof(m.description)), 0);
    EXPECT_EQ(materialBack.lightPresetName, "two");
    EXPECT_EQ(materialBack.lightEnvAlphaAttenuation, 0.75f);
    EXPECT_FALSE(materialBack.interpolationEnabled);

    json drawJson;
    p.writeJson(drawJson);
    // Only slots 0 and 3 were set, but the array is written at full length so that an entry's
    // position still tells its slot.
    EXPECT_EQ(drawJson["key"]["tmemHashes"].size(), 8u) << "written with all eight slots";
    PresetDrawCall drawBack;
    drawBack.readJson(drawJson);
    EXPECT_EQ(drawBack.key, p.key);
    EXPECT_EQ(drawBack.mask, p.mask);
    EXPECT_EQ(drawBack.materialPresetName, "m");
}

} // namespace
} // namespace Prism
