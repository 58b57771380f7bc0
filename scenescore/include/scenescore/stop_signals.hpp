#pragma once
// SIGINT and SIGTERM during a run: the progress bar is cleared and the
// worker processes are stopped before the program ends the way the signal
// ends it.

namespace scenescore {

// The stop signals go to the main thread only: the library's threads are
// started here with them blocked, so that a handler never clears the bar
// while the main thread draws it. Not for a parent of worker processes,
// which must not start the library's threads before it forks.
void keepStopSignalsOnThisThread();

// Installs the handler for both signals; a signal ignored by whoever
// started us stays ignored.
void installStopHandlers();

}  // namespace scenescore
