#pragma once
// A desktop session ends its programs with SIGTERM (or SIGHUP, or Ctrl+C in a terminal): the
// game then closes its window as if the player had, so the window's state is kept.
namespace nookery {

// Call once, after the application exists.
void close_windows_on_termination_signals();

}  // namespace nookery
