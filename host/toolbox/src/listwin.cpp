// Labelled values, separators and the open device of the listing window.
#include "toolbox/listwin.h"

#include <cstdio>
#include <string>

#include "bedrock/text.h"

namespace {

// Counts nested opens and never drops below zero. Only base_ListWin_IsOpen reads it: the output
// functions keep their lines whether or not a report is open.
int g_openDepth = 0;

std::string Real(double value) {
    // -0.0 compares equal to 0.0, so this stores a positive zero; otherwise "%.10g" would print
    // "-0".
    if (value == 0.0) value = 0.0;  // a negative zero lists as 0
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

void Labelled(const char* label, const std::string& value) {
    // The blank is added even before an empty value, so a null text under "Name" lists as "Name "
    // with a trailing blank.
    const std::string line = std::string(nat110(label)) + " " + value;
    base_ListWin_OutputLine(line.c_str());
}

}  // namespace

void BASE_LISTWIN_open_device() { ++g_openDepth; }

void BASE_LISTWIN_close_device() {
    // Without the guard a surplus close would leave -1, and the next open would only reach 0 and
    // still count as closed.
    if (g_openDepth > 0) --g_openDepth;
}

bool base_ListWin_IsOpen() { return g_openDepth > 0; }

void base_ListWin_OutputSep(int) { base_ListWin_OutputLine(BASE_LISTWIN_SEPARATOR); }

void base_ListWin_OutputReal(const char* label, double value) { Labelled(label, Real(value)); }

void base_ListWin_OutputInteger(const char* label, int value) { Labelled(label, std::to_string(value)); }

void base_ListWin_OutputString(const char* label, const char* text) { Labelled(label, text ? text : ""); }

void base_ListWin_OutputPoint(const char* label, const double work[3], const double absolute[3]) {
    auto triple = [](const double v[3]) {
        std::string text = "(";
        text += Real(v[0]) + ", " + Real(v[1]) + ", " + Real(v[2]) + ")";
        return text;
    };
    Labelled(label, "WCS " + triple(work) + " Absolute " + triple(absolute));
}
