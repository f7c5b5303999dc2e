// Definitions of the curve features of this library that other libraries ask
// about by class: law splines and helixes. A feature record names its definition
// (FEATURE_RECORD::ask_feature_parms of libtimeline); these classes carry no data
// here, only their kind.
#pragma once

#include "bedrock/om.h"

extern int SPLINE_LAW_feature_parmsClassId;
extern int HELIX_feature_parmsClassId;
