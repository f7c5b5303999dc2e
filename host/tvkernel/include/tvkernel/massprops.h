// Mass properties of topologies with OpenCASCADE's global properties: the area
// of faces (and of the faces of bodies), the length of edges, and the volume of
// solid bodies with its centre and its inertia about the centre. Kernel lengths;
// the accuracy is the relative error asked of the integration (0 or less: the
// integration's own default).
#pragma once

#include "tvkernel/tvkernel.h"

// The total area of the faces of the topologies (faces, sheet and solid bodies).
TK_ERROR_t TK_TOPOL_ask_area(int n_topols, const TK_ENTITY_t* topols, double accuracy, double* area);
// The total length of the edges of the topologies (edges, faces, bodies), each
// edge of a topology counted once.
TK_ERROR_t TK_TOPOL_ask_length(int n_topols, const TK_ENTITY_t* topols, double* length);

struct TK_MASS_props_s {
    double area;        // of the bodies' faces
    double volume;      // of the solid bodies
    double centre[3];   // of the volume
    double inertia[9];  // of the volume (unit density) about its centre, row by row
    double gyration;    // sqrt(trace(inertia) / (2 volume)): the mean radius of gyration
};
// The mass properties of solid bodies, each moved by a placement (row-major 3x4,
// kernel lengths; null for none). TK_ERROR_wrong_class for a topology that is no
// solid body.
TK_ERROR_t TK_BODY_ask_mass_props(int n_bodies, const TK_ENTITY_t* bodies, const double* const* placements,
                                  double accuracy, TK_MASS_props_s* props);
