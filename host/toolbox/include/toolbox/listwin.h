// Output of the listing window beyond plain lines: a device that is opened and
// closed around a report, labelled values and separators. Each call writes one
// line to the window's kept lines (toolbox/listing.h). Labels are user-text tokens
// and are translated (nat110, so "##42Normal" lists as "Normal"); the value
// follows the label after one blank. Reals are written with ten significant
// digits ("%.10g"), a negative zero as 0.
#pragma once

#include "toolbox/listing.h"

// Opens the window for a report (it shows the lines written while open); close
// ends the report. Opens and closes nest; a close without an open does nothing.
void BASE_LISTWIN_open_device();
void BASE_LISTWIN_close_device();
// Whether a report has the window open.
bool base_ListWin_IsOpen();

// A separator line. This host has one separator style, whatever the argument.
void base_ListWin_OutputSep(int style);
// "<label> <value>".
void base_ListWin_OutputReal(const char* label, double value);
void base_ListWin_OutputInteger(const char* label, int value);
// "<label> <text>"; a null text is empty.
void base_ListWin_OutputString(const char* label, const char* text);
// A point or vector in work and absolute coordinates:
// "<label> WCS (x, y, z) Absolute (x, y, z)".
void base_ListWin_OutputPoint(const char* label, const double work[3], const double absolute[3]);

// The separator line that base_ListWin_OutputSep writes.
inline constexpr const char* BASE_LISTWIN_SEPARATOR = "----------------------------------------";
