// Projection of positions onto a face of the kernel: along a direction (the
// first hit inside the face, trying the line the other way when the first try
// finds nothing), onto the face point nearest to the line, or onto the face's
// boundary point nearest to the line. Positions are in part units; the uv
// pairs are the face's surface parameters. A context made once per face serves
// any number of projections.
#pragma once

#include "bedrock/om.h"
#include "tvkernel/tvkernel.h"

// The projection context of one face.
struct POINT_surface_data_s {
    tag_t face;                                // the face entity
    TK_ENTITY_t kernelFace;                    // its kernel face
    TK_ENTITY_t surface;                       // the face's surface
    TK_UVBOX_s uvBox;                          // u low, v low, u high, v high
    bool isBox;                                // the face is exactly its uv box
    TK_FACE_contains_vectors_o_s containment;  // one uv pair, set per test
    int loopCount;                             // loops of the face
    TK_ENTITY_t* loops;                        // the loops (kernel memory)
    void* spare;                               // null
};

// A new context of the face; null for face 0 and for a face without kernel face
// (noted "Unable to find Tavrid face from surface %d"), or whose kernel face
// answers no surface, box or loops. Released with POINT_free_surface_data.
POINT_surface_data_s* POINT_init_surface_data(tag_t face);
// Releases a context (null allowed).
void POINT_free_surface_data(POINT_surface_data_s* data);

// Whether the uv pair lies inside the face (its boundary included): against the
// uv box, widened by POINT_UV_BOX_MARGIN, for a face that is its box with one
// loop; otherwise by the kernel's containment test.
bool POINT_surface_data_contains(POINT_surface_data_s* data, const double uv[2]);
// Parameters within this of a box face's box are inside it: round-off of the
// kernel's parameters on the face's edges.
inline constexpr double POINT_UV_BOX_MARGIN = 1e-10;
// Length of the kernel line of a projection along a direction, in kernel
// lengths from the point: the largest distance a projection reaches.
inline constexpr double POINT_PROJECTION_REACH = 1000.0;

// The first point where the line from `point` along `direction` meets the
// face's surface within the reach, when that point lies inside the face; when
// it does not (or there is none), the same with the direction reversed. True
// with the point and its uv pair; false with both cleared (also for a null
// context, a zero direction or values that are not finite). Nothing is raised.
bool POINT_project_to_surface(POINT_surface_data_s* data, const double point[3], const double direction[3],
                              double out_point[3], double out_uv[2]);
// The projection along the direction; when it fails, the point of the face's
// surface nearest to the (unbounded) line, when it lies inside the face.
bool POINT_project_to_closest_on_surface(POINT_surface_data_s* data, const double point[3], const double direction[3],
                                         double out_point[3], double out_uv[2]);
// The point of the face's edges nearest to the line through `point` along
// `direction` (a segment reaching POINT_PROJECTION_REACH kernel lengths each
// way), with its face parameters. Edges whose query fails are passed over;
// false with cleared outputs when none answers or the face parameters of the
// chosen point cannot be found.
bool POINT_project_to_surface_boundary(POINT_surface_data_s* data, const double point[3], const double direction[3],
                                       double out_point[3], double out_uv[2]);
