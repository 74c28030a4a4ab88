// The console driver's stages, for the program's own main and for the other
// programs that drive the same reader and writer (the benchmark probes, the
// fuzz target).
#pragma once

#include <cstdint>

// Points the reader, the writer and the fault messages at these file
// descriptors and forgets any earlier fault. What each one is (a regular
// file, a pipe, a terminal) decides whether finished blocks go out before a
// read, whether unread input is given back, and whether a failed write is
// cut back to whole blocks.
void open_console(int in, int out, int err);

// Reads the scenario count; 0 after a fault.
int32_t read_scenario_count();

// Reads scenario number i into the input tables; false after a fault of the
// input, which has then been reported naming scenario i, or of the output.
bool read_scenario(int32_t i);

// Queues the block of scenario i with the count in res; i is 1 after
// open_console and one more at each call.
void write_block(int32_t i);

// When standard input may wait for a writer (a pipe, a terminal), writes the
// queued blocks now, so that their reader need not wait for whatever comes
// next; from a regular file it leaves them queued.
void send_blocks();

// Writes what is queued and gives unread input back to a regular file; the
// exit status: 0, or 1 after any fault.
int close_console();
