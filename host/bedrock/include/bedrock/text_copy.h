// Copies of UTF-8 texts (TEXT_s) that outlive the call that gave them, and their
// conversion to the process locale's encoding for printing.
#pragma once

#include "bedrock/text.h"

// A copy of the text in one block of the memory manager (the record and its
// bytes), freed with SM_free. A null text gives null; a text whose bytes are null
// gives a copy of the empty text.
TEXT_s* TEXT_copy(const TEXT_s* text);
// Marks a copy as persistent memory. This memory manager frees nothing by itself,
// so persistent blocks are ordinary ones: the mark changes nothing.
void TEXT_mm_mark_persistent(TEXT_s* text);
// The text in the encoding of the process locale (LC_CTYPE): a new string released
// with TEXT_free_locale. Characters the locale cannot represent become '?'. A null
// text gives the empty string.
char* TEXT_to_locale(const TEXT_s* text);
void TEXT_free_locale(char* text);
