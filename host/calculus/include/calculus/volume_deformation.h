// Volume deformations of space that carry given points to given targets: a
// direct-manipulation free-form deformation over a box. A trivariate B-spline
// lattice spans the box; the lattice displacements are those of least norm
// that move every given point exactly onto its target, and any point p of the
// box maps to p + sum of N(p) times the displacements. Nothing given to move
// maps every point onto itself.
//
// The lattice adapts to the points: along each axis it is clamped on the box's
// range, with a knot between each two neighbouring distinct coordinates of the
// points, so that the lattice can carry any number of distinct points exactly
// wherever they lie in the box (however small their spread against the box).
#pragma once

struct EVM_trivariate_def_s;

// Builds the deformation of the box (min x, y, z, max x, y, z; widened to hold
// the points) that carries old_points[i] to new_points[i] (count points of three
// doubles each). The fixed arguments of the call form mean here:
//   degree            degree of the lattice along each axis (1 to 5; the call form passes 2);
//   dimension         dimension of the points (3 only);
//   unused_pair       accepted and not read (the call form passes 0.0254, 0.5);
//   unused_direction  accepted and not read (the call form passes 0, 0, -1);
//   scale             fraction of the displacements carried (the call form passes 1.0);
//   tolerance         largest distance left between a carried point and its
//                     target (the call form passes 1e-9), within which the
//                     solve is refined;
//   kind_and_steps    {0: least-norm lattice displacements (the only kind),
//                     the number of refinement steps allowed (the call form passes 6)}.
// *definition receives the deformation (freed with EVM_free_trivariate_def), or
// null when refused (bad arguments, coincident points given different targets,
// a point that cannot be carried within the tolerance). *largest_miss receives
// the largest distance left between a carried point and its target and
// *lattice_size the number of lattice points. Returns 0, or 1 when refused.
int FFD_create_volume_deformation_2(const double box[6], int degree, int dimension, const double unused_pair[2],
                                    const double unused_direction[3], double scale, double tolerance,
                                    const int kind_and_steps[2], int count, const double* old_points,
                                    const double* new_points, EVM_trivariate_def_s** definition, double* largest_miss,
                                    int* lattice_size);

// The deformed position of a point of the box into out (out may be the
// point). `unused` is passed null; *displacement_size (may be null) receives
// the length of the point's move. 0, or 1 for a point outside the box, a point
// that is not finite, or no definition.
int FFD_apply_volume_deformation_to_point(const double point[3], const double* unused,
                                          const EVM_trivariate_def_s* definition, double out[3],
                                          double* displacement_size);

// Frees the definition and clears the pointer (null accepted).
void EVM_free_trivariate_def(EVM_trivariate_def_s** definition);
