// Measurements of component sets (instances/cset.h): the solids a set holds and
// the minimum distance between the solids of two sets. A set holds the solid
// bodies of every part occurrence it covers (its members and the components
// below them), each where its occurrence places it. Points are in the root
// part's coordinates and units.
#pragma once

#include "bedrock/om.h"

// The number of solid bodies the set holds into *count. 0, or PX_ERROR_bad_value
// for a tag that is no component set or a null count (*count 0 then). The flag is
// passed on by callers and not read.
int MEASURE__get_number_of_solid_in_cset(tag_t set, bool flag, int* count);
// The minimum distance between the solids of two component sets, with the two
// nearest bodies (prototype solid entities) and the two points. 0, or
// PX_ERROR_bad_value (no set, null outputs), PX_ERROR_no_result (a set without
// solid), or the first error of a component measurement: a set is measured
// whole or not at all, never by the part of it that could be measured. The
// outputs are zero unless 0 is returned. `flag` and `exact` are accepted for the
// interface's sake (every measurement here is exact).
int MEASURE_distance_between_component_sets(tag_t set0, tag_t set1, bool flag, bool exact, double* distance,
                                            tag_t bodies[2], double point0[3], double point1[3]);
