// Parameters classes of the curve features that other libraries ask about by
// class: law splines and helixes. A feature record names its parameters object
// (FREC_ask_parms of libtimeline); these classes carry no data here, only their kind.
#pragma once

extern int SPLINE_LAW_feature_parmsClassId;
extern int HELIX_feature_parmsClassId;
