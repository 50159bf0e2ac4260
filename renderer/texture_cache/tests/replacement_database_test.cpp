// The pack database: reading and writing "prism.json", hash strings, wildcard filters and
// entry edits.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "prism/texture_cache/replacement_database.h"

namespace Prism {
namespace {

using json = nlohmann::json;

// Parsing and conversion both happen here, so a caller can see either one's exception.
ReplacementDatabase read(const char *text) { return json::parse(text).get<ReplacementDatabase>(); }

// A file with no configuration object gets hash version 5 and a half shift, while a present but
// empty object gets 1 and no shift. Absence of the object and absence of its fields are therefore
// different cases. An operation name that is not known reads as Preload, though a missing one
// reads as Stream.
TEST(ReplacementDatabase, ConfigurationDefaultsDependOnWhatTheFileSays) {
    struct Case {
        const char *text;
        // Unsigned, so the saturated lower end is 0: -1e300 reads as 0, and 3.9 as 3.
        uint32_t hashVersion;
        ReplacementShift shift;
        ReplacementOperation operation;
        ReplacementAutoPath autoPath;
    } cases[] = {
        {R"({"textures":[]})", 5, ReplacementShift::Half, ReplacementOperation::Stream, ReplacementAutoPath::Prism},
        {R"({"configuration":{}})", 1, ReplacementShift::None, ReplacementOperation::Stream, ReplacementAutoPath::Prism},
        {R"({"configuration":{"configurationVersion":3}})", 1, ReplacementShift::Half, ReplacementOperation::Stream, ReplacementAutoPath::Prism},
        {R"({"configuration":{"hashVersion":4,"defaultOperation":"stall","defaultShift":"none","autoPath":"rice"}})", 4, ReplacementShift::None,
         ReplacementOperation::Stall, ReplacementAutoPath::Rice},
        {R"({"configuration":{"defaultOperation":"sometimes","autoPath":7}})", 1, ReplacementShift::None, ReplacementOperation::Preload,
         ReplacementAutoPath::Prism},
        // Integers written as floats: the integer part, saturated rather than undefined.
        {R"({"configuration":{"hashVersion":3.9,"configurationVersion":1e300}})", 3, ReplacementShift::Half, ReplacementOperation::Stream,
         ReplacementAutoPath::Prism},
        {R"({"configuration":{"hashVersion":-1e300}})", 0, ReplacementShift::None, ReplacementOperation::Stream, ReplacementAutoPath::Prism},
    };
    for (const Case &c : cases) {
        const ReplacementDatabase db = read(c.text);
        EXPECT_EQ(db.configuration.hashVersion, c.hashVersion) << c.text;
        EXPECT_EQ(db.configuration.defaultShift, c.shift) << c.text;
        EXPECT_EQ(db.configuration.defaultOperation, c.operation) << c.text;
        EXPECT_EQ(db.configuration.autoPath, c.autoPath) << c.text;
        // The version in memory is 3 whatever the file held, even when it held none or 1e300. The
        // file's own number shows only in the defaults chosen above.
        EXPECT_EQ(db.configuration.configurationVersion, 3u) << c.text;
    }
}

TEST(ReplacementDatabase, EntriesAndFiltersReadAndWriteBack) {
    const ReplacementDatabase db = read(R"({
        "configuration": {"configurationVersion": 2},
        "textures": [
            {"path": "a", "hashes": {"prismv1": "00000000000000ab"}},
            {"path": "b", "hashes": {"prism": "cd", "prismv1": "ef", "rice": "R"}, "operation": "stall", "shift": "none"},
            {"hashes": {"prism": "cd"}, "operation": 2, "shift": "what"}
        ],
        "operationFilters": [{"wildcard": "chars\\*.png", "operation": "preload"}, {"wildcard": "x"}],
        "shiftFilters": [{"wildcard": "*.dds", "shift": "none"}, {"wildcard": "y"}],
        "extraFiles": ["readme.txt"],
        "unknown": 1
    })");
    ASSERT_EQ(db.textures.size(), 3u);
    // "prismv1" fills the prism hash when the entry has no "prism" key.
    EXPECT_EQ(db.textures[0].hashes.prism, "00000000000000ab");
    EXPECT_EQ(db.textures[0].operation, ReplacementOperation::Auto);
    // With both keys present "prism" wins, so "ef" is ignored.
    EXPECT_EQ(db.textures[1].hashes.prism, "cd");
    // A value that is no known name does not become Auto as a missing one does: the number 2 gives
    // Preload, and the shift "what" gives None.
    EXPECT_EQ(db.textures[2].operation, ReplacementOperation::Preload);
    EXPECT_EQ(db.textures[2].shift, ReplacementShift::None);
    // The later entry of one hash wins.
    EXPECT_EQ(db.hashToTextureIndex.at(0xcd), 2u);
    // Backslashes in a wildcard become slashes on reading, so the filter can match paths written
    // with slashes.
    EXPECT_EQ(db.operationFilters[0].wildcard, "chars/*.png");
    // A filter without a value gets a concrete one, Stream here and Half for shifts, where a
    // texture entry would get Auto.
    EXPECT_EQ(db.operationFilters[1].operation, ReplacementOperation::Stream);
    EXPECT_EQ(db.shiftFilters[1].shift, ReplacementShift::Half);

    const json written = db;
    EXPECT_EQ(written["configuration"]["configurationVersion"], 3);
    // Auto is written by leaving the key out, which reads back as Auto at the end of this test.
    EXPECT_FALSE(written["textures"][0].contains("operation"));
    EXPECT_FALSE(written["textures"][0].contains("shift"));
    // The hash read from "prismv1" is written under "prism" and the old key is gone; an empty
    // "rice" is still written.
    EXPECT_EQ(written["textures"][0]["hashes"], (json{{"prism", "00000000000000ab"}, {"rice", ""}}));
    EXPECT_EQ(written["shiftFilters"][0], (json{{"shift", "none"}, {"wildcard", "*.dds"}}));
    EXPECT_FALSE(written.contains("unknown"));
    const ReplacementDatabase again = written.get<ReplacementDatabase>();
    // Writing is stable: reading the written form and writing it again changes nothing.
    EXPECT_EQ(json(again), written);
    EXPECT_EQ(again.textures[0].operation, ReplacementOperation::Auto);
}

TEST(ReplacementDatabase, WrongKindsAreTheLibrarysTypeErrors) {
    // Each text is valid JSON, so the parse succeeds and the conversion throws. A null hash
    // version is an error too, although a missing one takes its default.
    for (const char *text : {R"([])", R"({"configuration":[]})", R"({"textures":{}})", R"({"textures":[{"path":1}]})",
                             R"({"textures":[{"hashes":{"prism":2}}]})", R"({"extraFiles":[3]})", R"({"configuration":{"hashVersion":"5"}})",
                             R"({"configuration":{"hashVersion":null}})", R"({"operationFilters":[{"wildcard":[]}]})"}) {
        EXPECT_THROW(read(text), json::type_error) << text;
    }
}

// "?" takes exactly one character and "*" any run, empty or with slashes in it. In "axxbyyc" the
// two stars of "a*b*c" take "xx" and "yy"; in "abcx" the final "x" is left over, so there is no
// match. Letter case counts. "*a" on "bbba" needs the star to grow past the first characters.
TEST(ReplacementDatabase, WildcardsMatchWholePaths) {
    struct Case {
        const char *wildcard, *path;
        bool match;
    } cases[] = {
        {"?", "a", true},      {"?", "", false},           {"?", "ab", false},      {"a*b*c", "abc", true}, {"a*b*c", "axxbyyc", true},
        {"a*b*c", "abcx", false}, {"*", "", true},         {"", "", true},          {"", "a", false},       {"A*", "a.png", false},
        {"ui/*", "ui/x/y.png", true}, {"*.dds", "a/b.dds", true}, {"**", "", true}, {"*a", "bbba", true},   {"*a", "bbab", false},
    };
    for (const Case &c : cases) EXPECT_EQ(ReplacementDatabase::wildcardMatch(c.wildcard, c.path), c.match) << c.wildcard << " ~ " << c.path;
}

TEST(ReplacementDatabase, OperationsResolveThroughTheLastMatchingFilter) {
    ReplacementDatabase db;
    db.configuration.defaultOperation = ReplacementOperation::Stream;
    // "ui/a.png" matches both filters and takes Preload from the second; "b.png" matches only the
    // first.
    db.operationFilters = {{"*", ReplacementOperation::Stall}, {"ui/*", ReplacementOperation::Preload}};
    EXPECT_EQ(db.resolveOperation("ui/a.png", ReplacementOperation::Auto), ReplacementOperation::Preload);
    EXPECT_EQ(db.resolveOperation("b.png", ReplacementOperation::Auto), ReplacementOperation::Stall);
    // An operation other than Auto is kept and the filters are not consulted.
    EXPECT_EQ(db.resolveOperation("b.png", ReplacementOperation::Stream), ReplacementOperation::Stream);
    std::swap(db.operationFilters[0], db.operationFilters[1]);
    EXPECT_EQ(db.resolveOperation("ui/a.png", ReplacementOperation::Auto), ReplacementOperation::Stall);
    db.shiftFilters = {{"*.dds", ReplacementShift::None}};
    // The entry starts with Stream and Half beside its Auto values. Resolving must replace them:
    // "*.dds" gives None and "*" gives Stall.
    std::unordered_map<uint64_t, ReplacementResolvedPath> paths{{1, {0, 1, "a.dds", ReplacementOperation::Stream, ReplacementOperation::Auto,
                                                                      ReplacementShift::Half, ReplacementShift::Auto}}};
    db.resolveShifts(paths);
    db.resolveOperations(paths);
    EXPECT_EQ(paths[1].shift, ReplacementShift::None);
    EXPECT_EQ(paths[1].operation, ReplacementOperation::Stall);
}

TEST(ReplacementDatabase, HashStringsExtensionsAndEdits) {
    // The argument's type sets the width, 16 digits for 64 bits and 8 for 32, so a cast at the
    // call changes the string.
    EXPECT_EQ(ReplacementDatabase::hashToString(uint64_t(0xABC)), "0000000000000abc");
    EXPECT_EQ(ReplacementDatabase::hashToString(uint32_t(0xABC)), "00000abc");
    // Text without leading hex digits gives 0 and no error, so the result alone cannot tell it
    // from a hash of 0.
    EXPECT_EQ(ReplacementDatabase::stringToHash("zz"), 0u);
    EXPECT_EQ(ReplacementDatabase::stringToHash("ABC"), 0xABCu);
    // A "0x" prefix is accepted and reading stops at the first character that is not a hex digit.
    EXPECT_EQ(ReplacementDatabase::stringToHash("0x1f junk"), 0x1Fu);
    // The extension is compared without regard to case here, while isExtensionKnown below takes
    // ".dds" and refuses ".DDS".
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("Tex/Stone.PNG"), "Tex/Stone");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a.bmp"), "a.bmp");
    EXPECT_TRUE(ReplacementDatabase::isExtensionKnown(".dds"));
    EXPECT_FALSE(ReplacementDatabase::isExtensionKnown(".DDS"));
    EXPECT_TRUE(ReplacementDatabase::endsWith("abc", ""));

    ReplacementDatabase db;
    ReplacementTexture t;
    t.path = "a";
    t.hashes.prism = "10";
    EXPECT_EQ(db.addReplacement(t), 0u);
    t.path = "b";
    // The same hash again overwrites the entry in place and returns its index, so the database
    // keeps one entry for 0x10.
    EXPECT_EQ(db.addReplacement(t), 0u);
    EXPECT_EQ(db.textures.size(), 1u);
    EXPECT_EQ(db.getReplacement(0x10).path, "b");
    // An unknown hash gives a default entry, with operation Auto and an empty path.
    EXPECT_EQ(db.getReplacement(uint64_t(0x11)).operation, ReplacementOperation::Auto);
    t.hashes.prism = "20";
    // Replaces the entry found under the first hash, and lookups follow: "10" finds nothing
    // afterwards and "20" finds the entry.
    db.fixReplacement("10", t);
    EXPECT_EQ(db.getReplacement("10").path, "");
    EXPECT_EQ(db.getReplacement("20").path, "b");
    // No entry has this hash, so nothing is changed and, above all, nothing is added.
    db.fixReplacement("99", t);
    EXPECT_EQ(db.textures.size(), 1u);
}

} // namespace
} // namespace Prism
