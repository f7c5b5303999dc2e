// Ellipse entities of the interactive curve commands, made from a placed record.
// The conic entity classes are the library's: its conic family installs the maker
// when it loads, as the class table installs the maker of kcrvev.
#pragma once

#include "bedrock/om.h"

// The record of an ellipse placed in a plane: centre x and y, the semi-major and
// semi-minor radius, the start and end angles and the rotation of the major axis
// from the plane's X axis (radians), centre z. The centre is relative to the plane.
struct K0671_ellipse_s {
    double centre_x;
    double centre_y;
    double major;
    double minor;
    double start;
    double end;
    double rotation;
    double centre_z;
};

// Makes the ellipse entity in the work part: `rows` are the nine values (rows X,
// Y, Z) of the plane's matrix and `matrix` the matrix entity holding them, which
// the ellipse then shares (0: a new matrix entity is made of `rows`). Answers 0
// and the entity's tag, or non-zero with the tag 0 and nothing made.
using K0671_ellipse_maker_t = int (*)(const K0671_ellipse_s* record, const double rows[9], tag_t matrix,
                                      tag_t* ellipse);
void K0671_set_ellipse_maker(K0671_ellipse_maker_t maker);

// The ellipse entity of a record through the installed maker. The record must
// hold finite values, radii with 0 < minor <= major and start < end with the
// arc at most one turn; `rows` must be finite (null: the absolute axes). An
// ellipse that cannot be made, or no maker, leaves *ellipse 0.
void k0671(const K0671_ellipse_s* record, const double rows[9], tag_t matrix, tag_t* ellipse);
