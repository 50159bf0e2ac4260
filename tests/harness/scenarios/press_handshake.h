// A button press a scenario makes on a pad that the game reads once a frame, however many
// retraces its frames take: the button stays down until the game's controller record holds it,
// then up until the record has let it go. Only then may the next press start, so every press is
// a new one to the game; a button let go for less than a frame would read as held throughout.
#ifndef HARNESS_PRESS_HANDSHAKE_H
#define HARNESS_PRESS_HANDSHAKE_H

namespace harness {

class PressHandshake {
public:
    // Starts a press; ignored while one is still under way.
    void press() {
        if (phase_ == Phase::kIdle) phase_ = Phase::kDown;
    }
    // True once the last press has been seen down and then up by the game.
    bool idle() const { return phase_ == Phase::kIdle; }
    // Whether the button is to be down now, from what the game's record holds.
    bool step(bool game_holds) {
        if (phase_ == Phase::kDown && game_holds) phase_ = Phase::kUp;
        if (phase_ == Phase::kUp && !game_holds) phase_ = Phase::kIdle;
        return phase_ == Phase::kDown;
    }

private:
    enum class Phase { kIdle, kDown, kUp };
    Phase phase_ = Phase::kIdle;
};

}  // namespace harness

#endif
