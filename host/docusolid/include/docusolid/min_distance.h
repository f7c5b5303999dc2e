// Minimum-distance records of two curve entities: every place where they come
// within a tolerance of each other.
#pragma once

#include "bedrock/om_class.h"

// One place where the objects come near each other: the point on the first,
// the distance there, and the parameters on each object normalised to its range
// (0 its start, 1 its end; start + u * span on its evaluator).
struct MIN_record_s {
    double point[3];
    double distance;
    double parameters[2];
};

// The places where the two curve entities come within `tolerance` (part units)
// of each other: each crossing and touch (as the evaluators' intersection finds
// them) and the closest approach when it is within the tolerance and not one of
// those, ordered along the first object. *records (host memory, freed with
// MIN_free_records) and *count. 0 success (possibly none), 1 a tag has no curve,
// the tolerance is negative or not finite, or an output is null (nothing made).
int MIN_object_object(tag_t first, tag_t second, double tolerance, int* count, MIN_record_s** records);
void MIN_free_records(MIN_record_s* records);
