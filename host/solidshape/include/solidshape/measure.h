// The modelling library's single measurements: minimum distance between two
// components (part occurrences), maximum distance and directional clearance
// between two objects, and the component queries the distance scalars ask. All
// over the kernel's placed distances (tvkernel/measure.h). Objects are solid
// entities (bodies, faces, edges) linked to kernel entities, occurrences of them
// (measured where the occurrence places the prototype) or part occurrences
// (every solid body of the part, where the occurrence places the part). Points
// are in the root part's coordinates and units.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Whether a part occurrence's part holds a solid body. The flag is passed on by
// callers and not read.
bool MEASURE__any_solids_in_component(tag_t component, bool flag);
// Whether the component is measured exactly: its part's bodies are kernel bodies
// (every component this host makes). False for anything that is no part occurrence.
bool MEASURE__is_component_exact(tag_t component, bool flag);
// The minimum distance between the solid bodies of two part occurrences, with the
// two bodies that are nearest (prototype solid entities) and the two points. 0, or
// a kernel or query error code (1022 when a component has no solid body). `exact`
// is accepted for the interface's sake: every measurement here is exact.
int MEASURE_distance_between_components(tag_t component0, tag_t component1, bool flag, bool exact, double* distance,
                                        tag_t bodies[2], double point0[3], double point1[3]);
// The two points at the largest distance between the objects, each object first
// moved by its matrix (row-major 4x4, part units; null for none). The data
// pointers must be null. 0, or an error code (1023 bad input).
int JAUTL_SINGLE_MEASURE_ask_maximum_dist(tag_t object0, const void* data0, const MTX4_s* matrix0, tag_t object1,
                                          const void* data1, const MTX4_s* matrix1, bool flag, double point0[3],
                                          double point1[3]);
// The clearance of object0 from object1 along `vector`: how far object0 moves
// along it (type 1), against it (type 2) or the nearer of the two ways (type 3)
// before it touches object1; the points are where it touches (on object0 before
// the move, and on object1). Rays from the meshes of both objects: accurate to
// the meshes' deflection. 0, or an error code (1023 bad input, 1022 the objects
// never meet that way).
int JAUTL_SINGLE_MEASURE_ask_clearance_dist(int type, tag_t object0, const void* data0, tag_t object1,
                                            const void* data1, bool flag, const double vector[3], double point0[3],
                                            double point1[3]);

// Mass properties of solid bodies (their occurrences measured where they are
// placed) of a uniform density (mass per cubic part length), into 47 results:
// [0] surface area, [1] volume, [2] mass, [3..5] the centroid, [6..14] the
// inertia tensor about the centroid (row by row, mass times length squared),
// [40] the radius of gyration about the centroid (sqrt of the mean of the squared
// distance), the others 0; part lengths of the root part. The analysis type,
// unit system, accuracy type and statistics are the interface's: the accuracy is
// accuracies[0] when positive (the integration's relative error), and the
// statistics are zeroed. 0 (and *error 0), or an error code (also in *error):
// PX_ERROR_bad_value for bad input, PX_ERROR_no_kernel_entity for a body without
// kernel body, a kernel error when the kernel cannot measure.
int INFO_SAN_ask_mass_props_3d(int count, const tag_t* bodies, int analysisType, int unitSystem, double density,
                               int accuracyType, const double accuracies[11], double results[47], double statistics[13],
                               int* error);
