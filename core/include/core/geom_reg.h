// Registries of the measurement callbacks that libraries loaded above this one
// supply: faceted-body measurement and lightweight-representation measurement.
// Each record is accepted once (the first registration wins until unload); the
// forwarders call through it.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Faceted-body measurement, in this order.
struct GEOM_REG_data_s {
    // Distance between two faceted objects: status, the two points and the distance.
    int (*measure_distance)(tag_t first, tag_t second, double points[6], double* distance);
    // The same with a transform for each object; true on success.
    bool (*measure_distance_with_transform)(tag_t first, tag_t second, double points[6], MTX4_s* firstTransform,
                                            MTX4_s* secondTransform);
    bool (*is_facet_body)(tag_t object);
    // Whether a precise solid is available for a faceted object, through five answers.
    bool (*has_avail_solid)(tag_t object, unsigned* solidOccurrence, bool* flag, unsigned* value, unsigned* solid,
                            bool* loaded);
};

// Lightweight-representation measurement, in this order.
struct SOLIDSHAPE_REG_data_s {
    bool (*should_measure_lightweight)(bool flag, tag_t first, tag_t second);
    bool (*compute_min_distance_for_lightweight)(tag_t first, double firstPoint[3], tag_t second, double secondPoint[3],
                                                 double* distance);
};

// Copy the record when none is registered yet; later calls are ignored.
void GEOM_REG_register(const GEOM_REG_data_s* data);
void SOLIDSHAPE_REG_register(const SOLIDSHAPE_REG_data_s* data);

// Forwarders. Above checking level 0 a missing registration is a failed assertion
// "geom_initialized"; at level 0 a missing callback gives the answer of a failed
// measurement (1 or false) instead of a call through a null pointer.
int GEOM_REG_FACET_measure_distance(tag_t first, tag_t second, double points[6], double* distance);
// 0 when the transformed measurement was tried and succeeded, 1 otherwise: it is
// tried for two objects of entity type 139, or when either is a facet body.
int GEOM_REG_FACET_measure_distance_with_transform(tag_t first, tag_t second, double points[6], MTX4_s* firstTransform,
                                                   MTX4_s* secondTransform);
bool GEOM_REG_FACET_has_avail_solid(tag_t object, unsigned* solidOccurrence, bool* flag, unsigned* value,
                                    unsigned* solid, bool* loaded);
// The loaded-solid answer of has_avail_solid, with its solid, or its solid occurrence.
bool GEOM_REG_FACET_has_loaded_solid(tag_t object, unsigned* solid);
bool GEOM_REG_FACET_has_loaded_solid_occurrence(tag_t object, unsigned* solidOccurrence);

bool GEOM_REG_MEASURE_UTILS_should_measure_lightweight(bool flag, tag_t first, tag_t second);
bool GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(tag_t first, double firstPoint[3], tag_t second,
                                                                 double secondPoint[3], double* distance);
