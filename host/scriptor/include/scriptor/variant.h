// The manager's variant record: a value of one of a few kinds that automation
// methods pass and return. Callers treat it through the functions below; only its
// kind word and its value have fixed places (bytes 0 and 8).
#pragma once

#include <cstdint>

#include "bedrock/om.h"

// Kinds of value a variant holds. No kind owns memory, so a variant is copied and
// dropped without freeing anything.
inline constexpr int SCRIPTOR_VARIANT_INT = 0;
inline constexpr int SCRIPTOR_VARIANT_DOUBLE = 1;
inline constexpr int SCRIPTOR_VARIANT_LOGICAL = 2;
inline constexpr int SCRIPTOR_VARIANT_TAG = 3;
inline constexpr int SCRIPTOR_VARIANT_EMPTY = 5;

struct SCRIPTOR_variant_s {
    std::int32_t kind;
    std::int32_t reserved;
    union {
        std::int64_t integer;  // int and logical (0 or 1)
        double real;
        tag_t tag;
    } value;
};
static_assert(sizeof(SCRIPTOR_variant_s) == 16, "the variant record is 16 bytes");

// Makes the variant empty.
void SCRIPTOR_init_variant(SCRIPTOR_variant_s* variant);
// Copies the source's kind and value into the destination.
void SCRIPTOR_copy_variant(const SCRIPTOR_variant_s* source, SCRIPTOR_variant_s* destination);
// The value as text, a new string the caller frees with SM_free: an int as "%d", a
// double as "%g", a logical as "true" or "false", a tag as "tag <n>", an empty
// variant as "empty", an unknown kind as "kind <n>".
char* SCRIPTOR_ask_string_of_variant(const SCRIPTOR_variant_s* variant);

// Builders of variants for callers and tests.
SCRIPTOR_variant_s SCRIPTOR_int_variant(int value);
SCRIPTOR_variant_s SCRIPTOR_double_variant(double value);
