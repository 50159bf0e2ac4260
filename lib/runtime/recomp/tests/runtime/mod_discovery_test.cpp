/*
 * Fills folders with good, broken and misleading mods and checks which of them a ModContext opens
 * and which error it gives for the others. Each scan runs on a context that ModFolder has
 * prepared; it returns the failures, prints what it opens or skips, and leaves the opened mods in
 * the context for the lookups that follow. Zip members are also read directly through a file
 * handle, with the largest allocation watched. Embedded mods are registered before the scan, which
 * then settles clashes between them and the folder.
 */
#include "mod_test_util.h"

#include <gtest/gtest.h>

#include "tezo_test/allocation_watch.h"

#include <algorithm>
#include <map>

namespace {

using namespace recomp_test;
using recomp::mods::ModContext;
using recomp::mods::ModContentTypeId;
using recomp::mods::ModOpenError;
using tezo_test::ZipMember;

// Keys the failures by file name, so that the comparison does not depend on the order in which the
// folder is listed. Two failures with the same file name would leave just the later one.
std::map<std::string, std::pair<ModOpenError, std::string>> failures_by_name(
    const std::vector<recomp::mods::ModOpenErrorDetails>& failures) {
    std::map<std::string, std::pair<ModOpenError, std::string>> out;
    for (const auto& f : failures) out[f.mod_path.filename().string()] = {f.error, f.error_param};
    return out;
}

TEST(ModContext, StartsWithTheCodeAndPatchContentTypesAndTheNrmContainer) {
    ModContext c;
    ASSERT_EQ(c.content_types.size(), 2u);
    EXPECT_EQ(c.content_types[0].content_filename, "mod_syms.bin");
    EXPECT_EQ(c.content_types[1].content_filename, "patch.bps");
    // The patch type's id is its place in content_types, index 1.
    EXPECT_EQ(c.rom_patch_content_type_id.value, 1u);
    EXPECT_TRUE(c.container_types.contains(".nrm"));
    EXPECT_EQ(c.loaded_game_index, recomp::mods::no_index);

    // Refused because ".nrm" is already taken; the dot is added by the call. The name after it
    // ends in the same extension and is refused as well.
    EXPECT_FALSE(c.register_container_type("nrm", {}, true));
    EXPECT_FALSE(c.register_container_type("offline.nrm", {}, true));
    // With two content types the valid ids are 0 and 1, so 2 names none.
    EXPECT_FALSE(c.register_container_type("zip", {ModContentTypeId{2}}, true));
    // An empty extension is accepted and stored as a lone dot.
    EXPECT_TRUE(c.register_container_type("", {}, true));
    EXPECT_TRUE(c.container_types.contains("."));

    c.register_game("tezo");
    // Registering a game again keeps its index, so "other" gets 1 and not 2.
    c.register_game("tezo");
    c.register_game("other");
    EXPECT_EQ(c.mod_game_ids.at("tezo"), 0u);
    EXPECT_EQ(c.mod_game_ids.at("other"), 1u);
    EXPECT_EQ(c.get_mod_order_index("nobody"), recomp::mods::no_index);
    EXPECT_EQ(c.get_mod_id(7), "");  // out of range: empty
}

TEST(ModDiscovery, ScansAFolderOfGoodBrokenHostileAndForeignMods) {
    ModFolder folder;
    // Carries two thumbnails to show which is preferred; the DDS one is expected below.
    write_zip_mod(folder.mods / "zipped.nrm", mod_manifest("zipped"),
                  {{"mod_syms.bin", "x", {}}, {"thumb.png", "PNG", {}}, {"thumb.dds", "DDS", {}}});
    write_folder_mod(folder.mods / "loose", mod_manifest("loose"));
    write_text(folder.mods / "notes.txt", "hello");
    // The extension is compared with its case, so this is no mod.
    write_zip_mod(folder.mods / "upper.NRM", mod_manifest("upper"));
    // For std::filesystem a name that is just a dot and letters has no extension, so this is
    // skipped even though its contents are a valid mod.
    write_zip_mod(folder.mods / ".nrm", mod_manifest("dotfile"));
    write_text(folder.mods / "broken.nrm", "this is not a zip");
    // A zip keeps its directory at the end, so the first half of one cannot be opened.
    write_bytes(folder.mods / "truncated.nrm", [] {
        auto z = tezo_test::make_zip({{"mod.json", mod_manifest("truncated").dump(), {}}});
        z.resize(z.size() / 2);
        return z;
    }());
    write_zip_mod(folder.mods / "foreign.nrm", mod_manifest("foreign", "other_game"));
    // The manifest has to lie at the root under its exact name. The members here and in the next
    // two zips do not match it and count as missing.
    write_zip_members(folder.mods / "no_manifest.nrm", {{"sub/mod.json", mod_manifest("sub").dump(), {}}});
    write_zip_members(folder.mods / "climbing.nrm", {{"../mod.json", mod_manifest("climbing").dump(), {}}});
    write_zip_members(folder.mods / "rooted.nrm", {{"/mod.json", mod_manifest("rooted").dump(), {}}});
    // The claimed size is far above the real one, so the member cannot be read whole. That counts
    // as a missing manifest, not as one that fails to parse.
    write_zip_members(folder.mods / "liar.nrm", {{"mod.json", mod_manifest("liar").dump(), 0xFFFFFFF0u}});
    // These ids would act as a parent folder or a nested path if used as file names. The refused
    // id comes back as the error's parameter.
    write_zip_mod(folder.mods / "dotdot.nrm", mod_manifest(".."));
    write_zip_mod(folder.mods / "slash.nrm", mod_manifest("a/b"));
    write_zip_members(folder.mods / "bad_json.nrm", {{"mod.json", "{", {}}});
    std::filesystem::create_symlink(folder.mods / "zipped.nrm", folder.mods / "link_to_zip.nrm");
    // Points at nothing, so it is skipped as a non-mod instead of being reported as a failure.
    std::filesystem::create_symlink(folder.mods / "gone.nrm", folder.mods / "dangling.nrm");

    ModContext c;
    folder.prepare(c);
    testing::internal::CaptureStdout();
    const auto failures = failures_by_name(c.scan_mod_folder(folder.mods));
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("Opening mod zipped\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Opening mod loose\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Skipping non-mod notes.txt\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Skipping non-mod upper.NRM\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Skipping non-mod .nrm\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Skipping non-mod dangling.nrm\n"), std::string::npos) << out;

    using E = ModOpenError;
    // Skipped entries are absent here, and the maps are compared as a whole, so reporting one of
    // them as a failure would fail the test.
    const std::map<std::string, std::pair<E, std::string>> expected = {
        {"broken.nrm", {E::InvalidZip, ""}},
        {"truncated.nrm", {E::InvalidZip, ""}},
        {"foreign.nrm", {E::DifferentGame, "other_game"}},
        {"no_manifest.nrm", {E::MissingManifest, ""}},
        {"climbing.nrm", {E::MissingManifest, ""}},
        {"rooted.nrm", {E::MissingManifest, ""}},
        {"liar.nrm", {E::MissingManifest, ""}},
        {"dotdot.nrm", {E::InvalidModId, ".."}},
        {"slash.nrm", {E::InvalidModId, "a/b"}},
        {"bad_json.nrm", {E::ManifestParseFailed, ""}},
    };
    // The link and the zip share an id: whichever the folder lists first opens, the other is a
    // duplicate.
    auto with_duplicate = expected;
    const std::string duplicate = failures.contains("link_to_zip.nrm") ? "link_to_zip.nrm" : "zipped.nrm";
    with_duplicate[duplicate] = {E::DuplicateMod, "zipped"};
    EXPECT_EQ(failures, with_duplicate);

    ASSERT_EQ(c.num_opened_mods(), 2u);
    // Looked up by id, because the index depends on the order of the folder listing.
    const size_t zipped = c.opened_mods_by_id.at("zipped");
    const auto& mod = c.opened_mods[zipped];
    EXPECT_EQ(mod.thumbnail, (std::vector<uint8_t>{'D', 'D', 'S'}));
    ASSERT_EQ(mod.mod_content_types.size(), 1u);
    // mod_syms.bin makes it a code mod, the content type at index 0.
    EXPECT_EQ(mod.mod_content_types[0].value, 0u);
    EXPECT_FALSE(mod.runtime_toggleable);  // code is not toggleable at run time
    EXPECT_TRUE(c.opened_mods[c.opened_mods_by_id.at("loose")].runtime_toggleable);
    EXPECT_EQ(c.get_mod_id_from_filename("loose"), "loose");
    // The lookup takes the bare file name; the full path finds nothing.
    EXPECT_EQ(c.get_mod_id_from_filename(folder.mods / "loose"), "");

    // A new scan starts from nothing.
    std::filesystem::remove(folder.mods / "loose" / "mod.json");
    testing::internal::CaptureStdout();
    const auto second = failures_by_name(c.scan_mod_folder(folder.mods));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(second.at("loose").first, E::MissingManifest);
    EXPECT_EQ(c.num_opened_mods(), 1u);
}

// A member is read whole or not at all, and the size its headers claim sizes no buffer: the
// fuzzed container behind this claimed 64 MiB over three stored bytes and cost a 64 MiB buffer.
TEST(ModDiscovery, ZipMembersAreReadWholeAndClaimedSizesAllocateNothing) {
    const std::string png(3000, 'P');
    // The third field is the size the headers claim, where one is given. The names say how it
    // differs from the stored bytes: more than the 3 of "PNG", 2000 where 3000 are stored, or
    // close to 4 GiB.
    const auto zip = tezo_test::make_zip({{"mod.json", "{}", {}},
                                          {"claims_more.png", "PNG", 0x04000803u},
                                          {"claims_less.png", png, 2000u},
                                          {"beyond_the_cap.png", "PNG", 0xFFFFFFF0u}});
    ModOpenError error{};
    const recomp::mods::ZipModFileHandle handle(std::span<const uint8_t>(zip), error);
    ASSERT_EQ(error, ModOpenError::Good);
    bool exists = false;
    EXPECT_EQ(handle.read_file("mod.json", exists), (std::vector<uint8_t>{'{', '}'}));
    EXPECT_TRUE(exists);
    // A member with a false size must look just like one that is absent. On the first round exists
    // is still true from mod.json, so the call has to clear it.
    for (const char* name : {"claims_more.png", "claims_less.png", "beyond_the_cap.png", "absent.png"}) {
        SCOPED_TRACE(name);
        // Reset for each name, so opening the zip and reading the other members do not count.
        tezo_test::reset_largest_allocation();
        EXPECT_TRUE(handle.read_file(name, exists).empty());
        EXPECT_FALSE(exists);
        EXPECT_LT(tezo_test::largest_allocation.load(), size_t{1} << 20);
    }
}

TEST(ModDiscovery, AMissingFolderOpensNothingAndEmbeddedModsYieldToFolderMods) {
    ModFolder folder;
    const std::vector<uint8_t> embedded = tezo_test::make_zip({{"mod.json", mod_manifest("shared").dump(), {}}});
    const std::vector<uint8_t> embedded_only = tezo_test::make_zip({{"mod.json", mod_manifest("inside").dump(), {}}});
    const std::vector<uint8_t> garbage{1, 2, 3};
    ModContext c;
    folder.prepare(c);
    // A folder that does not exist is no failure; there is simply nothing to open.
    EXPECT_TRUE(c.scan_mod_folder(folder.dir.path() / "absent").empty());
    EXPECT_EQ(c.num_opened_mods(), 0u);

    write_folder_mod(folder.mods / "shared", mod_manifest("shared"));
    // The same id as the folder mod. The folder's copy is opened and the embedded one is dropped
    // without a duplicate error, so junk is the one failure.
    c.register_embedded_mod("shared", embedded);
    c.register_embedded_mod("inside", embedded_only);
    c.register_embedded_mod("junk", garbage);
    testing::internal::CaptureStdout();
    const auto failures = c.scan_mod_folder(folder.mods);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(failures.size(), 1u);
    // An embedded mod has no file, so its failure carries the name it was registered under.
    EXPECT_EQ(failures[0].mod_path, std::filesystem::path("junk"));
    EXPECT_EQ(failures[0].error, ModOpenError::InvalidZip);
    EXPECT_EQ(c.num_opened_mods(), 2u);
    EXPECT_EQ(c.get_mod_filename("shared"), folder.mods / "shared");
    // Opened from memory, so its path is empty.
    EXPECT_EQ(c.get_mod_filename("inside"), std::filesystem::path());
}

TEST(ModDiscovery, ErrorTextsAndDetails) {
    EXPECT_EQ(recomp::mods::error_to_string(ModOpenError::DuplicateMod), "Duplicate mod found");
    // A value outside the known errors still gives a text, with its number in it.
    EXPECT_EQ(recomp::mods::error_to_string(static_cast<ModOpenError>(99)), "Unknown mod opening error: 99");

    ModFolder folder;
    auto manifest = mod_manifest("detailed");
    manifest["description"] = "long";
    manifest["short_description"] = "short";
    manifest["version"] = "0.10.0-beta";
    manifest["dependencies"] = {"base:1.0.0"};
    manifest["enabled_by_default"] = false;
    write_folder_mod(folder.mods / "detailed", manifest);
    write_folder_mod(folder.mods / "plain", mod_manifest("plain"));
    ModContext c;
    folder.prepare(c);
    // A game the context knows but no mod here belongs to, for the filter checks at the end.
    c.register_game("other");
    testing::internal::CaptureStdout();
    c.scan_mod_folder(folder.mods);
    testing::internal::GetCapturedStdout();

    const auto details = c.get_details_for_mod("detailed");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->display_name, "detailed!");
    EXPECT_EQ(details->version.to_string(), "0.10.0-beta");
    // With both descriptions given, the long one is returned.
    EXPECT_EQ(details->description, "long");
    ASSERT_EQ(details->dependencies.size(), 1u);
    EXPECT_FALSE(details->enabled_by_default);
    EXPECT_TRUE(details->runtime_toggleable);
    EXPECT_FALSE(c.get_details_for_mod("nobody").has_value());
    // An empty game id means no filter. An id that was never registered gives an empty list
    // instead of falling back to all mods.
    EXPECT_EQ(c.get_all_mod_details("").size(), 2u);
    EXPECT_EQ(c.get_all_mod_details("tezo").size(), 2u);
    EXPECT_TRUE(c.get_all_mod_details("other").empty());
    EXPECT_TRUE(c.get_all_mod_details("never_registered").empty());
}

}  // namespace
