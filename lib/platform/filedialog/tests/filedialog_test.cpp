/*
 * Exercises the file dialog layer in three situations: with no display, with a test hook
 * answering, and with the real chooser. The first two run in the test process and require that GTK
 * has not been started there. The real chooser therefore runs in a forked child, which reports
 * each result through one pipe and waits on a second until the parent has dealt with the window.
 * Environment variables and the hook are process-wide, so each test puts back what it changes in
 * this process.
 */
#include "filedialog/filedialog.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tezo_test/folder_chooser.h"
#include "tezo_test/x_server.h"

namespace {

// Removes the display for one test and puts it back.
struct NoDisplay {
    std::string display, wayland;
    // The flags tell a variable that was set but empty from one that was absent, so the destructor
    // restores only what existed.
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
    // Holds only while no earlier test in this process has opened a real chooser, since nothing
    // resets that state.
    EXPECT_FALSE(filedialog::toolkitStarted());
    filedialog::quit();
    EXPECT_FALSE(filedialog::ready());
}

TEST(FileDialogLayer, WithoutADisplayEveryChooserFailsWithAnEmptyPath) {
    NoDisplay noDisplay;
    filedialog::init();
    const filedialog::Filter filters[1] = {{"JSON", "json"}};
    // A stale value before each call shows that the path is cleared even when the dialog fails.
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
    // The hook refers to this test's local vectors, so it has to be removed before they go out of
    // scope.
    filedialog::setTestHook([&](filedialog::Kind kind, const std::vector<filedialog::Filter> &filters) {
        kinds.push_back(kind);
        for (const auto &f : filters) shown.push_back(std::string(f.name) + "|" + f.extensions);
        // The path given along with Cancel must be dropped, which the empty path after saveDialog
        // checks.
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
    // Open passes two filters, save passes the first only and the folder chooser none, which makes
    // three entries.
    EXPECT_EQ(shown, (std::vector<std::string>{"Image Files|dds,png", "JSON|json", "Image Files|dds,png"}));
    EXPECT_FALSE(filedialog::toolkitStarted());
}

// The real chooser on an X server of the test's own, answered with the keyboard: Escape cancels
// with an empty path, and a folder typed into the location field is chosen. Each chooser's window
// is gone once it has answered, while its process does nothing more with GTK. GTK runs in a child
// process: once started it stays bound to its display for the life of the process.
TEST(FileDialogChooser, EscapeCancelsAndATypedFolderIsChosen) {
    tezo_test::XServer x;
    // The process id in the name keeps parallel runs from sharing or deleting each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("filedialog_chooser_" + std::to_string(::getpid())) / "chosen_folder";
    std::filesystem::create_directories(folder);
    // results carries the child's answers to the parent; go carries the parent's permission to
    // continue.
    int results[2], go[2];
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(results[0]);
        ::close(go[1]);
        // Has to be set before the first dialog, because GTK binds to the display when it starts.
        setenv("DISPLAY", x.display().c_str(), 1);
        // Keeps GTK's settings in memory, so the user's stored settings are neither read nor
        // changed.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        filedialog::init();
        bool written = true;
        for (int n = 0; n < 2; n++) {
            std::string path = "stale";
            const filedialog::Result result = filedialog::pickFolder(path);
            // Each answer is one line of result number, bar and path: a cancelled chooser gives
            // "1|" and a chosen folder "0|" followed by its path.
            const std::string line = std::to_string(int(result)) + "|" + path + "\n";
            written = written && ::write(results[1], line.data(), line.size()) == ssize_t(line.size());
            // Idle until the test has seen the window go.
            char byte;
            // Blocks until the parent sends a byte. If the parent closes the pipe instead, read
            // returns 0 and the child leaves the loop.
            if (::read(go[0], &byte, 1) != 1) break;
        }
        ::_exit(written ? 0 : 1);
    }
    ::close(results[1]);
    ::close(go[0]);
    // The parent needs the test server's display too while it answers the choosers; the old value
    // is copied because setenv may invalidate the pointer from getenv.
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", x.display().c_str(), 1);
    std::string failures;
    for (const std::string &typed : {std::string(), folder.string()}) {
        const std::string failure = tezo_test::answer_folder_chooser(typed);
        if (!failure.empty()) {
            failures += failure + "; ";
            break;
        }
        // One byte releases the child from its read, so the next chooser opens only after this one
        // has been handled.
        ASSERT_EQ(::write(go[1], "g", 1), 1);
    }
    if (display.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", display.c_str(), 1);
    }
    // A chooser left open would hold the child for ever.
    if (!failures.empty()) ::kill(child, SIGKILL);
    ::close(go[1]);
    // Reading ends when no write end is left open, which is why the parent closed its copy of
    // results[1] after the fork. Draining the pipe before waitpid also means the child cannot be
    // stuck on a full one.
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(results[0], buffer, sizeof buffer)) > 0) report.append(buffer, size_t(n));
    ::close(results[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::remove_all(folder.parent_path());
    EXPECT_EQ(failures, "");
    // A killed child fails this check as well, since it did not exit by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, std::to_string(int(filedialog::Result::Cancel)) + "|\n" + std::to_string(int(filedialog::Result::Okay)) + "|" +
                          folder.string() + "\n");
}

} // namespace
