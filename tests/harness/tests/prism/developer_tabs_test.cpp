// The developer interface's tabs on the real application's window, on an X server of the test's
// own (so no other window test can take the pointer or the keyboard focus, and the folder chooser
// opens there too): driven with xdotool, checked by what the application reports and by
// screenshots (lavapipe, validation on).
#include <gtest/gtest.h>

#include "harness_driver.h"
#include "tezo_test/x_server.h"

namespace {

// One run goes through the Debugger, Textures and Configuration tabs in turn, and later steps
// build on the state earlier ones leave. F4 switches two things at once, pausing and texture
// replacement: the first press resumes and turns replacements off, the second pauses and turns
// them on again, which the pack loaded later needs to show on the rectangle. Likewise View Draw
// Call goes back to -1 and the free camera is unchecked before the next steps judge the picture.
TEST(DeveloperTabs, DebuggerTexturesAndConfigurationDrivenWithThePointerAndKeys) {
    // Has to exist before the run, which is given its display, and stays in scope until the test
    // returns.
    tezo_test::XServer x;
    harness::TempDir dir;
    const harness::RunResult r = harness::run_window_scenario("shell_developer_tabs", dir.path(), HARNESS_TEST_OUTPUT_DIR, false, x.display());
    ASSERT_EQ(r.exit_status, 0) << r.output;
    // Each note is searched for in the whole output, so the loop shows that every step was
    // reported but not in which order.
    for (const char* note : {"[tabs] the perspective frame is shown", "[tabs] F1 opened the interface", "[tabs] the Debugger tab is selected",
                             "[tabs] Pause (F4) clicked: paused",
                             "[tabs] while paused the new frames are not interpreted and the picture is presented on",
                             "[tabs] F4 resumed and turned replacements off", "[tabs] resumed: the new frames are drawn",
                             "[tabs] F4 paused again and turned replacements on", "[tabs] View Draw Call set to 0",
                             "[tabs] only call 0 is drawn", "[tabs] View Draw Call back to -1",
                             "[tabs] a right click on the overlap opened the popup",
                             "[tabs] hovering the popup's first entry tints the fill and not the triangles",
                             "[tabs] hovering the popup's second entry tints the triangles halfway to the hover colour and not the fill",
                             "[tabs] a click outside closed the popup and the tint went", "[tabs] Free Camera Enabled checked",
                             "[tabs] a middle-button drag moved the triangles", "[tabs] Free Camera unchecked: the triangles are back",
                             "[tabs] Resume (F4) clicked: display lists interpreted again",
                             "[tabs] no pack is loaded and the rectangle shows its own texture", "[tabs] the Textures tab is selected",
                             "[tabs] \"Load directory\" opened the folder chooser and Escape closed it",
                             "[tabs] Escape loaded nothing: no pack, the rectangle's own texture", "[tabs] a pack naming the cache's",
                             "[tabs] the pack's folder typed into the folder chooser answered it",
                             "[tabs] the typed folder is loaded as the one replacement pack", "[tabs] the textured rectangle shows the replacement",
                             "[tabs] the Configuration tab is selected",
                             "[tabs] Filtering set to Linear", "[tabs] the configuration file holds the new filtering",
                             "[tabs] linear filtering changed the picture"}) {
        EXPECT_TRUE(r.contains(note)) << note << "\n" << r.output;
    }
    // A message from the validation layer fails the test even if every step reported success.
    EXPECT_FALSE(r.contains("validation error")) << r.output;
}

}  // namespace
