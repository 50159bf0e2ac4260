// Warnings of the game code: stderr, prefixed "[WARN] ", as the whole system reports them.
#ifndef GAME_KIT_LOG_H
#define GAME_KIT_LOG_H

namespace game {

[[gnu::format(printf, 1, 2)]] void warn(const char* format, ...);

// A condition the game cannot go on from: the message on stderr ("[FATAL] "), then exit 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fatal(const char* format, ...);

// Number of warnings printed so far (tests check that a refusal was reported).
unsigned long warning_count();

}  // namespace game

#endif
