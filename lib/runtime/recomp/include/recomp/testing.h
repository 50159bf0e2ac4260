// Hooks that let tests drive failure paths that a healthy machine never takes.
#ifndef RECOMP_TESTING_H
#define RECOMP_TESTING_H

namespace recomp::testing {

// The next guest-memory reservation of recomp::start fails as if the system refused it.
void fail_next_guest_reservation();

// Runs `hook` once on the saving thread the next time it takes a save-file switch request,
// before it answers: what the hook writes to save memory is then pending exactly as a game
// write that landed between the thread's last batch and the request would be.
void on_next_save_switch(void (*hook)());

}  // namespace recomp::testing

#endif
