// The minimum-distance records of two curves, as the curve-length library offers
// them to intersection records: every place where the curves come within a
// tolerance of each other (docusolid/min_distance.h tells what a record holds).
#pragma once

#include "bedrock/om_class.h"
#include "docusolid/min_distance.h"

// The places where the curve entities `first` and `second` come within
// `tolerance` (part units) of each other, ordered along `first`, each with the
// point on `first`, the distance and both normalised parameters. *records (freed
// with MIN_free_records) and *count. 0 success (possibly none), 1 a tag without a
// curve, a tolerance that is negative or not finite, or a missing output.
int TRCRV_min_object_object(tag_t first, tag_t second, double tolerance, int* count, MIN_record_s** records);
