// The angles of an arc's ends (docutools/arc_angles.h).
#include "docutools/arc_angles.h"

#include "numera/numbered.h"
#include "numera/vector.h"

// Maps the ends and centre through the matrix, then takes each end's angle about the centre in
// degrees.
void k0528(const double start[3], const double end[3], double record[6], const double matrix[9]) {
    double s[3], e[3], c[3];
    h100(start, matrix, s);
    h100(end, matrix, e);
    h100(record + 2, matrix, c);
    record[0] = h053(s[1] - c[1], s[0] - c[0]) * Orvo::Math::kDegreesPerRadian;
    record[1] = h053(e[1] - c[1], e[0] - c[0]) * Orvo::Math::kDegreesPerRadian;
    // The mapped centre replaces the caller's, so a second call on this record would map it again.
    for (int k = 0; k < 3; ++k) record[2 + k] = c[k];
}
