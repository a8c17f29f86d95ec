#pragma once
// A desktop session ends its programs with SIGTERM (or SIGHUP, or Ctrl+C in a terminal): the
// game then closes its window as if the player had, so the window's state is kept. A game that
// cannot answer within QUIT_GRACE_SECONDS, its main thread held up by something, is ended all the
// same: every save replaces its file whole, so ending it at any moment loses nothing.
namespace nookery {

inline constexpr unsigned QUIT_GRACE_SECONDS = 5;

// Call first, before anything that could block: from then on these signals end the game.
void end_on_termination_signals();
// Call once the application exists: a signal then closes its windows and quits its event loop,
// also a signal that came before.
void close_windows_on_termination_signals();
// Whether such a signal came: an event loop started after it would not see the quit.
bool termination_asked();

}  // namespace nookery
