#include "scenarios/press_handshake.h"

#include <gtest/gtest.h>

namespace {

// A game that samples the pad once every `frame_steps` steps of the scenario's checker and
// counts a press where a sample holds the button and the one before did not.
struct SlowGame {
    int frame_steps;
    int step = 0;
    bool holds = false;
    int presses = 0;

    void sample(bool button_down) {
        if (++step % frame_steps != 0) return;
        if (button_down && !holds) ++presses;
        holds = button_down;
    }
};

// However many checker steps a game frame takes, every press the checker makes whenever the last
// one is done reaches the game as a press of its own.
TEST(HarnessPressHandshake, EveryPressIsNewToAGameReadingThePadOnceAFrame) {
    for (const int frame_steps : {1, 2, 3, 15, 40}) {
        SlowGame game{frame_steps};
        harness::PressHandshake press;
        int made = 0;
        bool down = false;
        for (int i = 0; i < 200 * frame_steps; ++i) {
            down = press.step(game.holds);
            if (press.idle() && made < 5) {
                press.press();
                ++made;
                down = press.step(game.holds);
            }
            game.sample(down);
        }
        EXPECT_TRUE(press.idle()) << frame_steps << " steps a frame";
        EXPECT_EQ(game.presses, made) << frame_steps << " steps a frame";
    }
}

// A press under way is not restarted: the button stays down until the game has seen it.
TEST(HarnessPressHandshake, StaysDownUntilTheGameHoldsItAndUpUntilItLetsGo) {
    harness::PressHandshake press;
    EXPECT_FALSE(press.step(false));
    press.press();
    EXPECT_TRUE(press.step(false));
    press.press();
    EXPECT_TRUE(press.step(false));
    EXPECT_FALSE(press.step(true));
    EXPECT_FALSE(press.idle());
    press.press();
    EXPECT_FALSE(press.step(true));
    EXPECT_FALSE(press.step(false));
    EXPECT_TRUE(press.idle());
}

}  // namespace
