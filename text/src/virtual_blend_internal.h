// What the sharp edge and the centerline of a blend share inside the family:
// terminal objects, the evaluation with its translation of errors, creation and
// the definition of a curve by class.
#pragma once

#include <functional>
#include <vector>

#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "text/blend_faces.h"

namespace Orvo::WireFrame {

// The values of a terminal object. The trim search works on these: the
// evaluation makes no object per candidate, and a definition's terminal
// objects are written only where a value changed.
struct TrimEnd {
    tag_t entity = NULL_TAG;
    IntersectionType_e type{};
    double param = 0.0;
    double distance = kUnmeasuredDistance;
};

// The values of a terminal object, and a new terminal object of the values
// (TrimEnd{}: one that has met nothing yet).
TrimEnd TrimEndOf(const TerminalObject* terminal);
TerminalObject* TerminalOf(const TrimEnd& end);
// A new intersect list of new terminal objects of the values.
IntersectObjects* IntersectListOf(const std::vector<TrimEnd>& ends);

// Writes the values into the terminal object, each only when it differs bit
// for bit: an end that did not move logs nothing for undo.
void StoreTrimEnd(const TrimEnd& end, TerminalObject* terminal);

// Index of the end with the smallest distance (a later one smaller by more
// than the blend tolerance), among those `counts` accepts; -1 when none.
template <class Counts>
int NearestTrimEnd(const std::vector<TrimEnd>& ends, Counts counts) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(ends.size()); ++i) {
        if (!counts(ends[i])) continue;
        if (best < 0 || ends[i].distance < ends[best].distance - kBlendTolerance) best = i;
    }
    return best;
}

// The trim sets of an evaluation: per end of the blend the faces beyond it
// (blends replaced by the faces beneath them), and the end edges.
struct TrimSets {
    std::vector<std::vector<tag_t>> faces, edges;
};

// The trim sets of the definition (none for a closed blend).
TrimSets FindTrimSets(VirtualBlendEdgeParms* parms);

// Where the kernel curve meets the face within the definition's interval:
// one end per crossing, or its nearest approach; none for no result.
std::vector<TrimEnd> CurveMeetsFace(const VirtualBlendEdgeParms& parms, int curve, tag_t face);

// Of the ends where the curve meets the face, the one nearest the blend face;
// false when it meets nothing. Of several, each one's distance is increased by
// its point's distance from the blend face, and the end keeps that total.
bool NearestEndOnFace(const VirtualBlendEdgeParms& parms, int curve, tag_t face, TrimEnd* end);

// The two ends on a face that is both trim sets: false, with nothing, unless
// there are exactly two sets of the same one face; raises 3190135 unless the
// face is met twice, or once on a closed curve.
bool EndsOnSingleFace(const VirtualBlendEdgeParms& parms, int curve, const std::vector<std::vector<tag_t>>& faceSets,
                      TrimEnd ends[2]);

// One end per face of the set, each the nearest of its face; raises 3190135
// when a face is not met.
std::vector<TrimEnd> EndsOnFaceSet(const VirtualBlendEdgeParms& parms, int curve, const std::vector<tag_t>& faces);

// Where the curve passes nearest the edge (type 3); false, with the end met
// nothing (type 0) or the nearest found, when the kernel finds no nearest point.
bool EndAtEdge(int curve, tag_t edge, TrimEnd* end);

// One end per edge of the set, the nearest of them type 4; raises 3190135
// when an edge is not passed. The centerline's form meets edges in one plane
// where it crosses that plane.
std::vector<TrimEnd> EndsAtEdgeSet(int curve, const std::vector<tag_t>& edges);
std::vector<TrimEnd> CenterlineEndsAtEdgeSet(int curve, const std::vector<tag_t>& edges);

// Of each list the nearest end (the object manager's index error for a list
// without a measured one); two crossings outweigh nearest approaches; the
// smallest and largest parameter become ends[0] and ends[1], which are left as
// they are when there are no lists.
void CurveRangeOfLists(const std::vector<std::vector<TrimEnd>>& lists, TrimEnd ends[2]);

// The two ends of the kernel curve from the trim sets: a closed blend keeps its
// whole interval; ends are left as they are when there is nothing to trim by.
void TrimCurve(const VirtualBlendEdgeParms& parms, int curve, const TrimSets& sets, bool centerline, TrimEnd ends[2]);

// The code of an offset face that cannot be made (the centerline of a blend on
// a B-surface), and the range of codes the centerline's creation answers.
inline constexpr int kOffsetFaceFailed = 4010008;
inline constexpr int kFirstOffsetError = 4010002;

// Whether the first evaluation of a new virtual sharp edge (`centerline`
// false) or centerline answers a failure of this code as the creation's
// result, rather than raising it again: the family's codes 3190133 to
// 3190149, and for the centerline also the offset codes 4010002 to 4010008.
bool CreationAnswersCode(bool centerline, int code);

// Finds the construction faces by the character test, rewrites the stored ones
// when they changed and hands out a copy when asked; their count.
int StoreConstructionFaces(VirtualBlendEdgeParms* parms, BlendFaces::CharacterTest test, tag_t** faces);

// The kernel curve of a virtual blend curve over the face pair and its
// interval; 0 when there is none.
using KernelCurveBuilder = std::function<int(tag_t blend, const tag_t pair[2],
                                             const std::vector<std::vector<tag_t>>& faceSets, double range[2])>;

// The evaluation shared by the sharp edge and the centerline: construction
// faces, trim sets, the kernel curve the builder gives, the trims, the host
// curve over the trimmed piece. In the first evaluation the update engine runs
// (while an InPlaceResult names the definition's curve) a line is written into
// the curve itself, which is handed back, rather than into a new entity whose
// data the update would copy into the curve (CURVE_take_line_data).
void EvaluateBlendCurvePipeline(VirtualBlendEdgeParms* parms, tag_t* new_curve, bool centerline,
                                const KernelCurveBuilder& build);

// Names, while it lives, the curve whose first evaluation the update engine
// runs; a curve named by none, or by an outer scope only, gets a new entity.
class InPlaceResult {
public:
    explicit InPlaceResult(tag_t curve) : m_outer(s_curve) { s_curve = curve; }
    ~InPlaceResult() { s_curve = m_outer; }
    InPlaceResult(const InPlaceResult&) = delete;
    InPlaceResult& operator=(const InPlaceResult&) = delete;
    // The curve named; NULL_TAG for none.
    static tag_t Curve() { return s_curve; }

private:
    tag_t m_outer;
    static inline thread_local tag_t s_curve = NULL_TAG;
};

// The stored construction faces in their order.
std::vector<tag_t> VirtualBlendEdgeParmsConstructionFaces(const VirtualBlendEdgeParms* parms);

// Runs the definition's pipeline: success writes type 0 and hands out the
// curve; an error is raised again unchanged in mode 0 (and for an exhausted
// memory manager), translated into the host's codes and words otherwise.
SO_evaluate_status_t EvaluateVirtualBlendCurve(VirtualBlendEdgeParms* parms, SO_update_mode_t mode, tag_t curve,
                                               tag_t* new_curve, bool centerline);

// Creation of a virtual blend curve with a definition of the class: the face
// checks (the kernel face's validity only with testKernelFace), the curve, its
// blend face and the first evaluation by the option; an error of that
// evaluation whose code returnsCode accepts is answered as that code, with the
// new curve rolled back.
int CreateVirtualBlendCurveOfClass(tag_t part, SO_update_option_t option, tag_t face, tag_t* curve, int classId,
                                   bool testKernelFace, bool (*returnsCode)(int));

// The definition of a line, arc, conic or B-curve (the prototype of an entity
// occurrence) that is exactly of the class; null for anything else.
VirtualBlendEdgeParms* VirtualBlendDefinitionOf(tag_t tag, int classId);

// Whether a definition of exactly the class refers to the face (false for a
// face whose kernel face is no blend), and the first curve of such a definition
// that is not logged for deletion.
bool FaceHasVirtualCurveOfClass(tag_t face, int classId);
tag_t FaceAskVirtualCurveOfClass(tag_t face, int classId);

}  // namespace Orvo::WireFrame
