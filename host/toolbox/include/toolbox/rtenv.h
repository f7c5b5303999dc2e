// The run-time environment the host runs in: 2 batch (no user interface), 3 a
// program of the host's own, 5 interactive. Interactive sessions pick objects
// on the screen, so some services read their picks and help points in drawing
// or work coordinates there.
#pragma once

inline constexpr int RTENV_BATCH = 2;
inline constexpr int RTENV_PROGRAM = 3;
inline constexpr int RTENV_INTERACTIVE = 5;

// The current environment; RTENV_BATCH until set.
int RTENV_ask_env();
// Sets the environment (the host at start-up; tests). Answers the former one.
int RTENV_set_env(int environment);
