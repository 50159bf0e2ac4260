// Frames drawn through the port shell and the renderer under the run's Xvfb display (lavapipe,
// validation layer on, synchronisation checked too): what reaches guest memory and what the
// window shows.
#include <gtest/gtest.h>

#include <initializer_list>

#include "harness_driver.h"

namespace {

// Runs the scenario and checks it passed with its notes printed and the validation layer silent.
void expect_clean_run(const char* scenario, std::initializer_list<const char*> notes) {
    harness::TempDir dir;
    const harness::RunResult r = harness::run_window_scenario(scenario, dir.path(), HARNESS_TEST_OUTPUT_DIR, true);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    for (const char* note : notes) EXPECT_TRUE(r.contains(note)) << note << "\n" << r.output;
    EXPECT_FALSE(r.contains("validation error")) << r.output;
}

}  // namespace

TEST(ShellFrames, ScriptedFrameReachesGuestMemoryAndTheWindow) {
    expect_clean_run("shell_scripted_frame", {"[frame] guest memory checked", "[frame] window checked"});
}

TEST(ShellFrames, GameGraphicsObjectsFrameReadBack) {
    expect_clean_run("shell_game_gfx_objects", {"[game] graphics objects checks done", "[game] last frame read back"});
}

TEST(ShellFrames, GameResourcesSpriteAndLitModelReadBack) {
    expect_clean_run("shell_game_resources",
                     {"[game] resources checks done", "[game] sprite frame read back", "[game] model frame read back"});
}

TEST(ShellFrames, GameWindowTypedTextAndPanelsReadBack) {
    expect_clean_run("shell_game_window", {"[window] game_window_panels read back: 0 pixels differ",
                                           "[window] game_window_text read back: 0 pixels differ", "[window] window checks done"});
}

// The area's two layers read back inside their camera's scissor, every pixel against the layer
// data, and nothing of the second layer outside it.
TEST(ShellFrames, GameAreaEnteredFromTheMapReadBack) {
    expect_clean_run("shell_game_areas", {"[areas] A left through the screen capture into area (3, 1)", "[areas] area frame read back",
                                          "[areas] area frame: 0 pixels differ, 0 outside the scissor show the second layer",
                                          "[areas] checks done"});
}

// The buy page read back at chosen pixels: the highlight rectangle, the preview cube and the
// background around them.
TEST(ShellFrames, GameMenuBuyPageReadBack) {
    expect_clean_run("shell_game_menu", {"[menu] buy page read back", "[menu] buy page: 0 pixels differ",
                                         "[menu] the shop closed by steps 11-14", "[menu] checks done"});
}

// The character carries a world object to a new place: its patch in a frame after the drop is the
// patch of a frame before the walk, moved with it, and the area shows where it lay.
TEST(ShellFrames, GameCharacterCarriedObjectReadBack) {
    expect_clean_run("shell_game_character", {"[character] the dropped object came to rest at x", "[character] frames read back",
                                              "0 pixels differ; 0 at the old place", "[character] checks done"});
}

// F1 opens the developer interface over the scripted frame and F1 again closes it: the editor's
// dark colours at chosen pixels, the rest of the picture untouched, and the first picture back.
TEST(ShellFrames, InspectorOpensWithF1OverThePictureAndClosesAgain) {
    expect_clean_run("shell_inspector", {"[inspector] picture before F1 read back", "[inspector] editor shown",
                                         "[inspector] outside the editor unchanged", "[inspector] F1 again restored the picture"});
}
