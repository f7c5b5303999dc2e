// The minimum-distance records of two curves (see solidshape/trcrv_min.h): the
// records of the part library's minimum-distance service.
#include "solidshape/trcrv_min.h"

int TRCRV_min_object_object(tag_t first, tag_t second, double tolerance, int* count, MIN_record_s** records) {
    return MIN_object_object(first, second, tolerance, count, records);
}
