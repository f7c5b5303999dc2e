// The kernel curves of a virtual blend curve: where the two construction
// faces of a blend meet, the trim interval on that curve ordered along the
// side that passes the blend, and the interval mapped onto the host curve made
// from it.
//
// Kernel curves are made in kernel units; every kernel entity made on the way
// and not handed out is deleted before the call returns.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo::WireFrame {

class BlendEdgeCurve {
public:
    // The kernel curve where the surfaces of the two faces meet, and its
    // interval. When the first face's body is a solid and sets of faces are
    // given (as lists, or as tag sets), the intersection is bounded by the
    // kernel boxes of the blend face, both faces and every face of the sets,
    // grown by 5% about their centre (unbounded again when the bounded one
    // finds nothing). Of several curves the one
    // nearest the blend face's mid-point is kept and the others are deleted.
    // *status is 3190136 and the result 0 when the surfaces do not meet or no
    // curve comes near the mid-point.
    static int ConstructEdgeCurve(tag_t blend, const tag_t faces[2], const std::vector<std::vector<tag_t>>& sets,
                                  double range[2], int* status);
    static int ConstructEdgeCurve(tag_t blend, const tag_t faces[2], int setCount, Orvo::OM::Set** sets,
                                  double range[2], int* status);
    // The same, raising a non-zero status with its text.
    static int ConstructEdgeCurve(tag_t blend, const tag_t faces[2], const std::vector<std::vector<tag_t>>& sets,
                                  double range[2]);
    static int ConstructEdgeCurve(tag_t blend, const tag_t faces[2], int setCount, Orvo::OM::Set** sets,
                                  double range[2]);
    // The kernel curve where two kernel faces meet (bounded by both), reduced
    // to the one nearest the blend face's mid-point; raises 3190136 when the
    // faces do not meet.
    static int ConstructEdgeCurve(tag_t blend, const int kernelFaces[2], double range[2]);

    // Orders the interval t of the kernel curve, in the kernel's interface
    // parameters (ki). On a closed curve the interval runs along the arc that
    // passes the blend face's mid-point, through the seam when that arc does.
    // *swapped: ki starts at the image of t[1] rather than t[0] (left as it was
    // for an interval that is the whole period, whose ki is t unconverted).
    static void GetKiCurveRange(tag_t blend, int curve, const double t[2], double ki[2], bool* swapped);

    // The trim interval t of the kernel curve on the new host curve: its range
    // (s, s + span), or reversed when the kernel curve's point at t[0] lies
    // nearer the host curve's end. *periodic when the host curve is closed;
    // out is then not written.
    static void UpdateCurveRange(int curve, const double t[2], tag_t newCurve, double out[2], bool* periodic);

    // The blend face's mid-point in kernel units.
    static void BlendMidPoint(tag_t blend, double point[3]);
    // The nearest of the local minima of the distance from the position to the
    // kernel curve (a later one nearer by more than the blend tolerance wins),
    // by the kernel's range type: its distance and the curve parameter there;
    // false when the kernel finds none.
    static bool NearestOnCurve(int curve, const double position[3], int rangeType, double* distance, double* parameter);

    // The distance from a kernel-unit position to a kernel face or edge and the
    // parameters of the nearest point on it (u, v on a face; t in parameters[0]
    // on an edge); false, with the distance kUnmeasuredDistance and the
    // parameters untouched, when the kernel finds none.
    static bool DistanceToTopology(int topology, const double position[3], double* distance, double parameters[2]);
    // The nearest approach of a kernel curve to a kernel face: the distance and
    // the curve parameter there; false as above.
    static bool NearestApproachOfCurve(int face, int curve, double* distance, double* parameter);
};

}  // namespace Orvo::WireFrame
