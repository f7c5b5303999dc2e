// The sketch variables (dimensions and constraints) of sketch geometry. This host
// has no sketcher: tests give geometry its variables.
#pragma once

#include <vector>

#include "bedrock/om.h"

// How many variables the geometry has; 0 for none.
int ES_count_all_sketvars_of_geo(tag_t geometry);
// The variable i (1 to the count) of the geometry; the null tag outside.
tag_t ES_find_one_sketvar_of_geo(tag_t geometry, int i);
// 1 when the variable is shown (a live variable given to some geometry), else 0.
int es8315a(const tag_t* variable);

// Test hook: the geometry's variables (an empty list takes them away).
void ES_set_sketvars_of_geo(tag_t geometry, const std::vector<tag_t>& variables);
