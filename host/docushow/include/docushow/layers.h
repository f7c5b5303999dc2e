// Layer categories: named sets of the 256 layers of a part (a mask of 80 bytes, bit
// k of byte k / 8 for layer k + 1, the bytes past 32 unused), each with a
// description of up to 270 characters. The calls work on the root part; every part
// has the category "ALL" of all layers. Categories are kept for the session.
#pragma once

#include <string>
#include <vector>

inline constexpr int LAYER_MASK_BYTES = 80;
inline constexpr int LAYER_MAX_DESCRIPTION = 270;

enum : int {
    LAYER_ERR_no_root_part = 3300001,  // no root part
    LAYER_ERR_unknown_category = 3300002,
    LAYER_ERR_zero_layers = 3300003,  // a category must contain a layer
    LAYER_ERR_bad_name = 3300004,     // null, empty or "ALL"
};

// The names of the root part's categories, "ALL" first when `include_all` is 1, the
// others in the order made; `flags` is accepted without effect. 0 or a code.
int base_Layer_CreateCategoryList(int include_all, int flags, std::vector<std::string>* names);
// The description (up to LAYER_MAX_DESCRIPTION characters and a terminator) and
// mask of a category of the root part: 0, or a code (LAYER_ERR_zero_layers for a
// category whose layers are all gone, which cannot be read).
int base_Layer_AskCategory(const char* name, char description[LAYER_MAX_DESCRIPTION + 1],
                           unsigned char mask[LAYER_MASK_BYTES]);
// Makes (or replaces) a category of the root part: 0, or a code for a bad name or
// a mask without layers.
int base_Layer_CreateCategory(const char* name, const char* description, const unsigned char mask[LAYER_MASK_BYTES]);
// Takes every layer out of a category of the root part (its layers were deleted):
// it stays listed but can no longer be read.
void base_Layer_EmptyCategory(const char* name);
