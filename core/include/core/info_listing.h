// Information about objects written to the listing window: a general block of a
// title and labelled values of mixed kinds, and the listing of a plane (its point
// and normal in work and absolute coordinates and the coefficients of its plane
// equation in both). Exported for the host.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bedrock/om.h"

// A title record: a signed 32-bit character count followed directly by that many
// characters (not terminated).
using C_MSG_PTR = const void*;
// A title record of the text, for callers that build one.
std::vector<char> INFO_make_title_record(std::string_view text);

// Kinds of the entries of a block.
inline constexpr int INFO_KIND_REAL = 2;
inline constexpr int INFO_KIND_REAL_ALSO = 5;  // a real as well
inline constexpr int INFO_KIND_INTEGER = 3;
inline constexpr int INFO_KIND_STRING = 8;  // any other kind lists the label alone
// Characters of a string entry (not terminated).
inline constexpr int INFO_STRING_ENTRY_SIZE = 30;
// The most characters a title or label lists; a longer label's rest is skipped.
inline constexpr int INFO_MAX_TEXT = 99;

// Writes a block: with a non-zero `clear`, the window is cleared first. The title
// line is the record's characters up to and including the second "*", each "*"
// written as a blank, at most INFO_MAX_TEXT of them (an empty line for a count of
// 0 or less). The labels block is the number of labels followed directly by their
// characters, each label ended by a "*" (the caller must end every label so; a
// NUL character ends the block early); each label lists at most INFO_MAX_TEXT
// characters. Per label: without `kinds` the label alone; else by its kind the
// label with its real, integer or string entry (`strings` holds
// INFO_STRING_ENTRY_SIZE characters per entry, of which the first string length
// are listed, that length kept within 0..INFO_STRING_ENTRY_SIZE); an entry whose
// value array is null, or any other kind, lists the label alone. Without a
// labels block only the title is written.
void INFO_display_complex(C_MSG_PTR title, const std::int32_t* labels, const std::int32_t* kinds, const double* reals,
                          const std::int32_t* integers, const char* strings, const std::int32_t* stringLengths,
                          int clear);

// Lists a plane: its point and normal (work and absolute), then the coefficients
// A, B, C, D of A·x + B·y + C·z = D with the unit normal, in work and in absolute
// coordinates. A zero normal lists zero coefficients after a note line
// (INFO_ZERO_NORMAL_NOTE). The window is not cleared. A tag that is not a plane
// lists nothing.
void INFO_plane(tag_t plane);
inline constexpr const char* INFO_ZERO_NORMAL_NOTE = "The plane normal is zero: its coefficients are listed as 0";
