// Layer categories of parts, kept per part for the session.
#include "docushow/layers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "docu/part.h"

namespace {

// Keeps a list of categories per part tag in one session-wide map, which the calls reach through
// the current root part. Creating adds an entry or overwrites the one of that name, reading copies
// it out, and emptying clears just its mask. "ALL" is never stored: listing and reading make it
// up, and creating refuses the name.
struct Category {
    std::string name;
    std::string description;
    std::array<unsigned char, LAYER_MASK_BYTES> mask{};
};

std::map<tag_t, std::vector<Category>>& Categories() {
    static std::map<tag_t, std::vector<Category>> categories;
    return categories;
}

constexpr const char* kAll = "ALL";
constexpr int kLayers = 256;

// Looks at the first 32 bytes alone, so a mask with bits set just in byte 32 or later counts as
// having no layers.
bool HasLayer(const unsigned char mask[LAYER_MASK_BYTES]) {
    return std::any_of(mask, mask + kLayers / 8, [](unsigned char b) { return b != 0; });
}

// The pointer goes into the part's vector, so a later push_back may invalidate it. Looking up a
// part for the first time adds an empty list for it.
Category* Find(tag_t part, const char* name) {
    for (Category& c : Categories()[part])
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

int base_Layer_CreateCategoryList(int include_all, int /*flags*/, std::vector<std::string>* names) {
    names->clear();
    const tag_t part = CONTEXT_ask_root_part();
    if (part == NULL_TAG) return LAYER_ERR_no_root_part;
    if (include_all == 1) names->push_back(kAll);
    for (const Category& c : Categories()[part]) names->push_back(c.name);
    return 0;
}

int base_Layer_AskCategory(const char* name, char description[LAYER_MAX_DESCRIPTION + 1],
                           unsigned char mask[LAYER_MASK_BYTES]) {
    // Both outputs are cleared before any check, so a failed call leaves an empty text and a zero
    // mask.
    description[0] = '\0';
    std::fill(mask, mask + LAYER_MASK_BYTES, 0);
    const tag_t part = CONTEXT_ask_root_part();
    if (part == NULL_TAG) return LAYER_ERR_no_root_part;
    if (name && std::strcmp(name, kAll) == 0) {
        std::fill(mask, mask + kLayers / 8, 0xFF);
        return 0;
    }
    const Category* c = name ? Find(part, name) : nullptr;
    if (!c) return LAYER_ERR_unknown_category;
    if (!HasLayer(c->mask.data())) return LAYER_ERR_zero_layers;
    // strncpy writes no terminator when the text fills all 270 characters, hence the explicit one
    // at index 270.
    std::strncpy(description, c->description.c_str(), LAYER_MAX_DESCRIPTION);
    description[LAYER_MAX_DESCRIPTION] = '\0';
    std::copy(c->mask.begin(), c->mask.end(), mask);
    return 0;
}

int base_Layer_CreateCategory(const char* name, const char* description, const unsigned char mask[LAYER_MASK_BYTES]) {
    const tag_t part = CONTEXT_ask_root_part();
    if (part == NULL_TAG) return LAYER_ERR_no_root_part;
    if (!name || !*name || std::strcmp(name, kAll) == 0) return LAYER_ERR_bad_name;
    if (!mask || !HasLayer(mask)) return LAYER_ERR_zero_layers;
    Category* c = Find(part, name);
    if (!c) {
        Categories()[part].push_back(Category{name, "", {}});
        // Fetched after the push_back, which may have moved the entries.
        c = &Categories()[part].back();
    }
    c->description = std::string(description ? description : "").substr(0, LAYER_MAX_DESCRIPTION);
    std::copy(mask, mask + LAYER_MASK_BYTES, c->mask.begin());
    return 0;
}

void base_Layer_EmptyCategory(const char* name) {
    const tag_t part = CONTEXT_ask_root_part();
    if (Category* c = part && name ? Find(part, name) : nullptr) c->mask.fill(0);
}
