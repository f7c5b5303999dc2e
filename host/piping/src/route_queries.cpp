// Dependency queries over the part's smart objects.
#include "piping/route_queries.h"

#include <algorithm>
#include <vector>

#include "docu/so.h"

// Tells whether the object depends on the curve at any depth, by searching its whole ancestor
// list; a null curve or non-smart object gives false before that list is built.
bool ROUTE_is_descendent_of_parent(tag_t curve, tag_t object) {
    if (curve == NULL_TAG || !SO_is_so(object)) return false;
    const std::vector<tag_t> ancestors = SO_ask_parents(object,
                                                        SO_PARENTS_SMART | SO_PARENTS_PLAIN | SO_PARENTS_ALL_ANCESTORS);
    return std::find(ancestors.begin(), ancestors.end(), curve) != ancestors.end();
}
