// Core: editor state, start-up, the main loop, keystroke editing, status line.
#pragma once
#include <cstdint>

// Start-up followed by the main loop; returns only through the platform's
// exit (the confirmed Esc).
void run_program();
