// Measurement features: a feature record whose parameters
// (Orvo::MEASURE_feature_parms) tell the kind of measurement, and whose
// outputs are the measurement's scalars and the expressions that read them, in
// the order the measurement made them. The scalars of one mass-property
// feature read one computation of the mass properties.
#pragma once

#include "bedrock/om.h"

enum MEASURE_feature_kind_t : int {
    MEASURE_FEATURE_other = 0,
    MEASURE_FEATURE_mass_property = 1,
};

extern int MEASURE_feature_parmsClassId;

// A new measurement feature of the part at the time stamp: a record with
// parameters of the kind and the outputs (count tags, none null) in order.
// Raises SOLIDSHAPE_ERR_bad_measure_feature, making nothing, for a kind
// outside MEASURE_feature_kind_t, a negative count or a null output.
tag_t MEASURE_create_feature(tag_t part, int time_stamp, int kind, int count, const tag_t outputs[]);
// The measurement feature that made the expression (the first record among
// whose outputs it is, when that is a measurement feature); 0 when none.
tag_t MEASURE_ask_frec_of_measure_exp(tag_t expression);
// Whether the record is a live measurement feature of the mass-property kind.
bool MEASURE_is_mass_property_frec(tag_t record);
// The scalars of a measurement feature: its outputs that are smart objects, in
// output order. The count, and the list in host memory (SM_free; null when
// none, and for anything but a measurement feature).
int MEASURE__ask_so_of_frec(tag_t record, tag_t** scalars);

enum : int {
    SOLIDSHAPE_ERR_bad_measure_feature = 2660040,
};
