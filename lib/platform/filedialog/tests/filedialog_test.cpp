#include "filedialog/filedialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Removes the display for one test and puts it back.
struct NoDisplay {
    std::string display, wayland;
    bool hadDisplay = false, hadWayland = false;
    NoDisplay() {
        if (const char *d = std::getenv("DISPLAY")) display = d, hadDisplay = true;
        if (const char *w = std::getenv("WAYLAND_DISPLAY")) wayland = w, hadWayland = true;
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~NoDisplay() {
        if (hadDisplay) setenv("DISPLAY", display.c_str(), 1);
        if (hadWayland) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    }
};

TEST(FileDialogLayer, InitMarksReadyWithoutStartingTheToolkit) {
    ASSERT_TRUE(filedialog::init());
    EXPECT_TRUE(filedialog::ready());
    EXPECT_FALSE(filedialog::toolkitStarted());
    filedialog::quit();
    EXPECT_FALSE(filedialog::ready());
}

TEST(FileDialogLayer, WithoutADisplayEveryChooserFailsWithAnEmptyPath) {
    NoDisplay noDisplay;
    filedialog::init();
    const filedialog::Filter filters[1] = {{"JSON", "json"}};
    std::string path = "stale";
    EXPECT_EQ(filedialog::pickFolder(path), filedialog::Result::Error);
    EXPECT_TRUE(path.empty());
    path = "stale";
    EXPECT_EQ(filedialog::openDialog(filters, 1, path), filedialog::Result::Error);
    EXPECT_TRUE(path.empty());
    path = "stale";
    EXPECT_EQ(filedialog::saveDialog(filters, 1, path), filedialog::Result::Error);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(filedialog::toolkitStarted());
    filedialog::quit();
}

TEST(FileDialogLayer, TestHookAnswersWithTheKindAndFilters) {
    std::vector<filedialog::Kind> kinds;
    std::vector<std::string> shown;
    filedialog::setTestHook([&](filedialog::Kind kind, const std::vector<filedialog::Filter> &filters) {
        kinds.push_back(kind);
        for (const auto &f : filters) shown.push_back(std::string(f.name) + "|" + f.extensions);
        if (kind == filedialog::Kind::Save) return filedialog::Answer{filedialog::Result::Cancel, "/ignored"};
        return filedialog::Answer{filedialog::Result::Okay, "/chosen/path"};
    });
    const filedialog::Filter filters[2] = {{"Image Files", "dds,png"}, {"JSON", "json"}};
    std::string path;
    EXPECT_EQ(filedialog::openDialog(filters, 2, path), filedialog::Result::Okay);
    EXPECT_EQ(path, "/chosen/path");
    EXPECT_EQ(filedialog::saveDialog(filters, 1, path), filedialog::Result::Cancel);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(filedialog::pickFolder(path), filedialog::Result::Okay);
    filedialog::setTestHook({});
    EXPECT_EQ(kinds, (std::vector<filedialog::Kind>{filedialog::Kind::Open, filedialog::Kind::Save, filedialog::Kind::PickFolder}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Image Files|dds,png", "JSON|json", "Image Files|dds,png"}));
    EXPECT_FALSE(filedialog::toolkitStarted());
}

} // namespace
