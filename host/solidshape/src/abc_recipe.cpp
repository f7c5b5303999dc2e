// The recipe of a constraint-defined curve and its constraint records
// (solidshape/abc_recipe.h).
#include "solidshape/abc_recipe.h"

#include <charconv>
#include <cstring>

#include "bedrock/memory.h"
#include "numera/tol.h"

namespace {

// Sets up, fills and releases recipes. ABC_init_recipe_data comes first, since its memset would
// wipe the parts and tolerance that ABC_common_init_recipe_data sets; ABC_clean_recipe_data frees
// the constraint records and then their list.
void InitExtension(CURVE_ABC_extension_s& e) {
    std::memset(&e, 0, sizeof e);
    e.kind = ABC_EXTEND_NONE;
    ABC_set_text(e.exp_text, "0");
}

}  // namespace

void ABC_set_text(char (&field)[ABC_TEXT_SIZE], const char* text) {
    if (text == nullptr) text = "";
    // Longer text is cut so that the terminator still fits.
    const std::size_t n = strnlen(text, ABC_TEXT_SIZE - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// std::to_chars writes no terminator, so one is put where the digits stop.
void ABC_format_value(char (&field)[ABC_TEXT_SIZE], double value) {
    // The shortest round-trip form never comes near the field's size.
    const auto result = std::to_chars(field, field + ABC_TEXT_SIZE - 1, value);
    *result.ptr = '\0';
}

void ABC_init_recipe_data(CURVE_ABC_create_data_s* recipe) {
    if (recipe == nullptr) return;
    // A constraints pointer already held is overwritten without being freed, so a recipe in use
    // must be cleaned first.
    std::memset(static_cast<void*>(recipe), 0, sizeof *recipe);
    InitExtension(recipe->start);
    InitExtension(recipe->end);
    recipe->constraints = new ABC_constraint_list;
}

void ABC_common_init_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t part) {
    if (recipe == nullptr) return;
    recipe->exp_part = part;
    recipe->point_part = part;
    recipe->distance_tol = TOLER_ask_distance_tol();
}

void ABC_clean_recipe_data(CURVE_ABC_create_data_s* recipe) {
    if (recipe == nullptr || recipe->constraints == nullptr) return;
    for (CURVE_ABC_constraint_s* c : recipe->constraints->items) SM_free(c);
    delete recipe->constraints;
    // Cleared so that a second clean does nothing.
    recipe->constraints = nullptr;
}

CURVE_ABC_constraint_s* ABC_init_constraint() {
    auto* c = static_cast<CURVE_ABC_constraint_s*>(SM_alloc(sizeof(CURVE_ABC_constraint_s)));
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    return c;
}
