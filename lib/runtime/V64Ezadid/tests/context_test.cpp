#include <v64ezadid/context.h>

#include <gtest/gtest.h>

namespace {

using V64Ezadid::Context;

TEST(RecompilerContext, StartsEmptyWithReferenceValidationSkipped) {
    Context c;
    EXPECT_TRUE(c.sections.empty());
    EXPECT_TRUE(c.functions.empty());
    EXPECT_TRUE(c.skip_validating_reference_symbols);
    EXPECT_FALSE(c.all_reference_sections_relocatable);
    EXPECT_FALSE(c.use_lookup_for_all_function_calls);
    EXPECT_FALSE(c.trace_mode);
}

TEST(RecompilerContext, DependenciesKeepTheirPerDependencyMapsInStep) {
    Context c;
    EXPECT_TRUE(c.add_dependency("base"));
    EXPECT_FALSE(c.add_dependency("base"));
    EXPECT_TRUE(c.add_dependency("other"));
    ASSERT_EQ(c.dependencies.size(), 2u);
    EXPECT_EQ(c.dependencies_by_name.at("other"), 1u);
    EXPECT_EQ(c.dependency_events_by_name.size(), 2u);
    EXPECT_EQ(c.dependency_imports_by_name.size(), 2u);
}

TEST(RecompilerContext, DependencyEventsAreSharedAndCheckedAgainstTheDependencyCount) {
    Context c;
    c.add_dependency("base");
    size_t first = 99, second = 99, bad = 77;
    ASSERT_TRUE(c.add_dependency_event("on_frame", 0, first));
    ASSERT_TRUE(c.add_dependency_event("on_frame", 0, second));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(c.dependency_events.size(), 1u);
    EXPECT_FALSE(c.add_dependency_event("on_frame", 1, bad));
    EXPECT_EQ(bad, 77u);
    EXPECT_EQ(c.dependency_events.size(), 1u);
}

TEST(RecompilerContext, RepeatedEventAndImportNamesReferToTheLaterEntry) {
    Context c;
    c.add_event_symbol("ready");
    c.add_event_symbol("ready");
    ASSERT_EQ(c.event_symbols.size(), 2u);
    EXPECT_EQ(c.reference_symbols_by_name.at("ready").section_index, V64Ezadid::SectionEvent);
    EXPECT_EQ(c.reference_symbols_by_name.at("ready").symbol_index, 1u);

    c.add_dependency("lib");
    c.add_import_symbol("f", 0);
    c.add_import_symbol("f", 0);
    ASSERT_EQ(c.import_symbols.size(), 2u);
    EXPECT_EQ(c.dependency_imports_by_name[0].at("f"), 1u);
    EXPECT_EQ(c.import_symbols[1].base.section_index, V64Ezadid::SectionImport);
    EXPECT_EQ(c.import_symbols[1].dependency_index, 0u);
}

TEST(RecompilerContext, AMovedFromContextIsEmptyAndUsable) {
    Context a;
    a.add_dependency("lib");
    a.sections.emplace_back();
    a.skip_validating_reference_symbols = false;
    a.trace_mode = true;
    Context b(std::move(a));
    EXPECT_EQ(b.dependencies.size(), 1u);
    EXPECT_FALSE(b.skip_validating_reference_symbols);
    EXPECT_TRUE(a.dependencies.empty());  // NOLINT(bugprone-use-after-move): the state is defined
    EXPECT_TRUE(a.sections.empty());
    EXPECT_TRUE(a.skip_validating_reference_symbols);
    EXPECT_FALSE(a.trace_mode);
    EXPECT_TRUE(a.add_dependency("lib"));

    Context c;
    c = std::move(b);
    EXPECT_EQ(c.sections.size(), 1u);
    EXPECT_TRUE(b.sections.empty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
