// Shared by the sources of constraint-defined lines and arcs (curves/abc_curve.h):
//   abc_curve.cpp        the definition: its constraints, ends and support plane as
//                        the solves read them, its methods and the evaluation
//   abc_line_solve.cpp   lines: the methods by constraint set and the line solver
//   abc_arc_solve.cpp    arcs: about a centre, through three points, the arc solver
//   abc_limits.cpp       extensions up to a limiting entity
//   abc_create.cpp       creation from a recipe, with the scalars of its values
//   abc_recipe.cpp       recipes of a definition or a plain curve, plane inference
// The damped least squares of both solvers is in abc_damped_least_squares.h. File-local
// helpers of each source stay in its anonymous namespace.
#pragma once

#include <algorithm>
#include <vector>

#include "bedrock/om.h"
#include "curves/ABC.h"
#include "curves/abc_curve.h"
#include "numera/vector.h"
#include "solidshape/abc_recipe.h"

namespace curves::abc {

// The entity type of a tag, 0 for anything that is no entity.
int TypeOf(tag_t tag);

// ---- The definition as the solves read it -------------------------------------------

struct Plane {
    bool known = false;
    double origin[3] = {0, 0, 0};
    double normal[3] = {0, 0, 1};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows X, Y, Z (the normal)
};

Plane PlaneOf(tag_t plane);

struct Constraint {
    int index = 0;  // in the definition's array
    int type = 0;
    int end = 0;
    bool project = false;
    tag_t geometry = NULL_TAG;
    double value = 0;
};

std::vector<Constraint> ConstraintsOf(const Orvo::CURVE_ABC_parms* parms);

// A touching point a solve found for the tangency (type 5) at `index`.
struct Touch {
    int index = 0;
    double point[3] = {0, 0, 0};
};

// The point of a point constraint, taken onto the support plane when asked; false
// when its geometry is no point.
bool PointOf(const Constraint& c, const Plane& plane, double p[3]);

// Extension of one end: its value, and whether it extends by that value.
struct End {
    double value = 0;
    bool byValue = false;
    bool limited = false;
};

End EndOf(const Orvo::CURVE_ABC_parms* parms, int index);

[[noreturn]] void LineNotSolved();
[[noreturn]] void ArcNotSolved();

// The arc of the record at the angle, absolute.
void ArcPoint(const double matrix[9], const double record[6], double angle, double out[3]);
// Angle of an absolute point about the record's centre in the matrix's plane.
double AngleOf(const double matrix[9], const double record[6], const double p[3]);

// The support plane's frame, in which both solvers work.
struct Plane2 {
    double origin[3];
    double rows[9];  // X, Y, Z
    void To2(const double p[3], double out[2]) const {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        out[0] = Orvo::Math::Dot(rows, d);
        out[1] = Orvo::Math::Dot(rows + 3, d);
    }
    void To3(const double p[2], double out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] = origin[k] + p[0] * rows[k] + p[1] * rows[3 + k];
    }
    // A vector's components along the frame's X and Y.
    void VectorTo2(const double v[3], double out[2]) const {
        out[0] = Orvo::Math::Dot(rows, v);
        out[1] = Orvo::Math::Dot(rows + 3, v);
    }
};

// The frame of the support plane: its origin, and rows X, Y, Z about its normal.
bool FrameOf(const Plane& plane, Plane2* frame);

// ---- The solves and their limits (abc_line_solve.cpp, abc_arc_solve.cpp, abc_limits.cpp)

// Solves and writes the line on the support plane; the touching points of a
// solve go to `touches`, and `solved` says whether the constraint solver ran.
void SolveLine(Orvo::CURVE_ABC_parms* parms, tag_t line, const Plane& plane, std::vector<Touch>* touches, bool* solved);
// Solves and writes the arc as SolveLine does the line.
void SolveArc(Orvo::CURVE_ABC_parms* parms, tag_t arc, tag_t* newArc, const Plane& plane, std::vector<Touch>* touches,
              bool* solved);

// What a limited end writes back once the curve is written: the intersection
// parameters and the extension it came to.
struct LimitResult {
    bool limited = false;
    double parms[2] = {0, 0};
    double value = 0;
};

// Writes the limited ends' intersection parameters and extension values.
void StoreLimits(Orvo::CURVE_ABC_parms* parms, const LimitResult results[2]);
// Extends the line's limited ends to their limiting entities: each end goes to the
// crossing nearest it (shortening the line when the crossing lies inside).
void ABC_extend_line_by_limiting_entity(Orvo::CURVE_ABC_parms* parms, const Plane& plane, double tol, const double u[3],
                                        double start[3], double end[3], LimitResult results[2]);
// Extends the arc's limited ends (by the user's order: with `flipped` the start is
// the record's end) to the crossing nearest each, turning either way by at most a
// half turn. The value is the extension in degrees, the parameters the arc's angle
// there and the entity's own.
void ABC_extend_arc_by_limiting_entity(Orvo::CURVE_ABC_parms* parms, const double matrix[9], double record[6],
                                       bool flipped, LimitResult results[2]);

// ---- Creation and recipes (abc_create.cpp, abc_recipe.cpp) ---------------------------

inline constexpr int kLengthUnit = 0;  // measure type of lengths
inline constexpr int kAngleUnit = 7;   // measure type of angles
inline constexpr int kLengthDimensionality = 1;
inline constexpr int kAngleDimensionality = 5;

// Keys of the scalars an earlier version of a curve hands to its re-creation:
// 0 and 1 the extensions' values, 2 to 6 the values of constraint types 7, 8, 9,
// 11 and 13; -1 for a type that has none.
inline constexpr int kStartExtensionKey = 0, kEndExtensionKey = 1;
int ScalarKeyOf(int type);

// The records an inference reads: all but values (types 8 and 13) and tangencies
// (type 5) other than to a point between the ends (end type 2).
bool CountsForInference(const CURVE_ABC_constraint_s& r);
int InferenceCount(const ABC_constraint_list& list);

}  // namespace curves::abc
