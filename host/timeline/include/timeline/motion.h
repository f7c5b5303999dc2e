// The motions the move commands of the timeline compute: one coordinate system
// onto another, and a turn about an axis.
#pragma once

// Given each system's three axis rows (X, Y, Z, nine doubles) and origin, writes
// the 4x4 transform (rows-axes layout, origin in column 3) that takes the first
// system onto the second: its origin to the other's origin and its axes to the
// other's axes. *status is 0 on success, and 1 when either set of axes is not
// orthonormal within 1e-10 (the motion is then the identity). Handedness may
// differ: a right-handed system onto a left-handed one is a mirror motion.
void get_rsys_dsys_motion(const double fromAxes[9], const double fromOrigin[3], const double toAxes[9],
                          const double toOrigin[3], double motion[16], int* status);

// The rotation by `degrees` about the axis through `point` along `axis`,
// right-handed about the axis (counter-clockwise seen from its tip), as a 4x4
// transform in the same layout. 0 on success; 1, with the identity, when the
// axis is too short to give a direction or a value is not a finite number.
int get_axis_rota_motion(const double point[3], const double axis[3], double degrees, double motion[16]);
