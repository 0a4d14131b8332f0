// The clock on row 1 while a data screen (A, C, F, L, J, N) is open: HH:MM:SS in columns
// 72-79, refreshed from the console's idle hook while a screen waits for a key. Only the
// characters change; the attribute written before (0x85) stays.
#pragma once

namespace tarnik {

void clock_start();
// Safe to call when the clock is not running.
void clock_stop();
bool clock_running();

// Writes the time once (what every idle moment does while the clock runs).
void clock_tick();

}  // namespace tarnik
