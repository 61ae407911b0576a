#pragma once

// The longest gap between two runs of the event loop that a device job keeping the window
// painted may leave, in ms of the thread's own time (see EventLoopGaps). A job that holds the
// window instead stands still for a whole wait: seconds (a reply's, SQLite's own 5 s for a file
// another program holds, the read-off's 15 s for it). A painted job turns its loop every few
// tens of ms; a busy machine stretches that by what it blocks the thread for, not by seconds.
// The bound sits between the two, so that it holds on a loaded machine and still fails a held
// window. A commit's disk flush, which other programs' writes can stretch to seconds, is the
// disk's time: these tests keep the history file in memory (their build sets TMPDIR).
constexpr int heldWindowMs = 1000;
