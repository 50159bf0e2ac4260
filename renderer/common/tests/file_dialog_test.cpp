/*
 * Tests the file dialog wrappers without opening a window, by installing a hook that answers in
 * place of the system chooser, and checks the filter conversion.
 */
#include "prism/common/file_dialog.h"

#include <gtest/gtest.h>

namespace Prism {
namespace {

// Removes the hook on every exit from the test, because it refers to the test's local variables.
struct HookGuard {
    ~HookGuard() { filedialog::setTestHook({}); }
};

TEST(FileDialog, IsOpenOnlyWhileAChooserRunsAndCancelGivesAnEmptyPath) {
    HookGuard guard;
    std::vector<bool> openDuring;
    // The hook holds this by reference, so assigning to it changes the next answer.
    filedialog::Result answer = filedialog::Result::Cancel;
    filedialog::setTestHook([&](filedialog::Kind, const std::vector<filedialog::Filter> &) {
        openDuring.push_back(FileDialog::isOpen.load());
        // The path is filled in for Cancel and Error too, so an empty return shows that the
        // wrapper dropped it.
        return filedialog::Answer{answer, "/packs/one"};
    });
    EXPECT_TRUE(FileDialog::getDirectoryPath().empty());
    EXPECT_FALSE(FileDialog::isOpen.load());
    answer = filedialog::Result::Error;
    EXPECT_TRUE(FileDialog::getOpenFilename({{"RTZ Files", "rtz"}}).empty());
    answer = filedialog::Result::Okay;
    EXPECT_EQ(FileDialog::getSaveFilename({{"JSON", "json"}}), std::filesystem::path("/packs/one"));
    EXPECT_FALSE(FileDialog::isOpen.load());
    EXPECT_EQ(openDuring, (std::vector<bool>{true, true, true}));
}

TEST(FileDialog, ConvertedFiltersPointAtTheFilterTexts) {
    const std::vector<FileFilter> filters = {{"Image Files", "dds,png"}, {"JSON", "json"}};
    const std::vector<filedialog::Filter> items = convertFilters(filters);
    ASSERT_EQ(items.size(), 2u);
    // Addresses are compared, not texts: the items borrow from filters, which must outlive them.
    EXPECT_EQ(items[0].name, filters[0].description.c_str());
    EXPECT_EQ(items[0].extensions, filters[0].extensions.c_str());
    EXPECT_STREQ(items[1].name, "JSON");
    EXPECT_STREQ(items[1].extensions, "json");
}

} // namespace
} // namespace Prism
