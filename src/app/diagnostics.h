#pragma once

#include <QByteArray>

// The viewer writes a few diagnostic lines to standard output for whoever watches it;
// nobody has to, and the output may go away while the viewer runs (a reader at the
// other end of a pipe that ended).

// Makes a write to an output that went away fail instead of ending the process.
void ignore_broken_pipe();

// Writes text to standard output at once, best-effort: what cannot be written is lost.
void write_diagnostic(const QByteArray &text);
