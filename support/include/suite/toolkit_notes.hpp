#pragma once
// Toolkit notes that tell a user nothing, kept off standard error by every
// program with windows (the video tools through runGuarded, VisageFind at
// its own start-up).

#include <string>

namespace suite {

// The window toolkit (Qt, under the library's windows) writes notes on
// standard error that tell a user nothing about the program:
// "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '...'" whenever a
// program runs without a desktop session (as root, say), and "This plugin
// does not support propagateSizeHints()" for every window on the offscreen
// platform. True for exactly these messages.
bool isDroppedToolkitNote(const std::string& message);

// Installs a toolkit message handler that drops those notes and passes
// every other message to the handler that was in place. Idempotent; to be
// called before the first window.
void quietToolkitNotes();

}  // namespace suite
