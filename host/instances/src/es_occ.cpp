// The entity services' names of the occurrence checks, over the occurrence
// services.
#include "instances/es_occ.h"

#include "instances/occ.h"

tag_t es__ftn_find_prototype_of_occ(tag_t tag) { return OCC_ask_prototype_of_occ(tag); }

tag_t ES__find_prototype_of_occ(tag_t tag) { return es__ftn_find_prototype_of_occ(tag); }

void ES__reject_occurrence(tag_t tag) { es__ftn_reject_occurrence(tag); }
