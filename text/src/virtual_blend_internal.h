// What the sharp edge and the centerline of a blend share inside the family:
// terminal objects, the evaluation with its translation of errors, creation and
// the definition of a curve by class.
#pragma once

#include <functional>
#include <vector>

#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "text/blend_faces.h"

namespace Orvo::WireFrame {

// A terminal object that has met nothing yet: entity 0, type 0, parameter 0,
// distance not measured.
inline TerminalObject* EmptyTerminal() { return TerminalObjectFactory::Object(NULL_TAG, 0, 0.0, kUnmeasuredDistance); }

// Copies entity, type, parameter and distance.
inline void CopyTerminal(const TerminalObject* from, TerminalObject* to) {
    to->SetEntity(from->GetEntity());
    to->SetIntersectionType(from->GetIntersectionType());
    to->SetParam(from->GetParam());
    to->SetDistance(from->GetDistance());
}

// The code of an offset face that cannot be made (the centerline of a blend on
// a B-surface), and the range of codes the centerline's creation answers.
inline constexpr int kOffsetFaceFailed = 4010008;
inline constexpr int kFirstOffsetError = 4010002;

// Finds the construction faces by the character test, rewrites the stored ones
// when they changed and hands out a copy when asked; their count.
int StoreConstructionFaces(VirtualBlendEdgeParms* parms, BlendFaces::CharacterTest test, tag_t** faces);

// The kernel curve of a virtual blend curve over the face pair and its
// interval; 0 when there is none.
using KernelCurveBuilder =
    std::function<int(tag_t blend, const tag_t pair[2], int setCount, Orvo::OM::Set** sets, double range[2])>;

// The evaluation shared by the sharp edge and the centerline: construction
// faces, trim sets, the kernel curve the builder gives, the trims, the host
// curve over the trimmed piece.
void EvaluateBlendCurvePipeline(VirtualBlendEdgeParms* parms, tag_t* new_curve, bool centerline,
                                const KernelCurveBuilder& build);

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
