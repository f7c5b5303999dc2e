// Helpers shared by the curve sources: class-checked access to line and arc
// entities, and the arc reversal that CURVE_reverse calls.
#pragma once

#include "bedrock/om.h"
#include "core/input_checks.h"
#include "docu/work_part_scope.h"
#include "numera/types.h"

namespace Orvo {
class ARC;
class CONIC;
class RM_entity;
namespace WireFrame {
class Line;
}
}  // namespace Orvo

namespace curves {

// Makes a part the work part while it lives (docu/work_part_scope.h).
using WorkPartScope = CONTEXT_work_part_scope;

// The object of a tag as class T (or a subclass): 660008 "%s %u is not of class
// <cName>" for any other object or a dead tag, whatever the checking level.
Orvo::OM::Object* ObjectOfClass(tag_t tag, int classId, const char* cName);
template <class T>
T* OfClass(tag_t tag, const char* cName) {
    return static_cast<T*>(ObjectOfClass(tag, T::ThisClassId, cName));
}

// A parent a curve's creator is given is refused (660008, as the reader of that
// kind refuses it) before the curve is made when it is missing or of another
// kind; an optional one may be null.
inline constexpr int kWrongParentCode = 660008;
inline void RequireParent(tag_t tag, Orvo::Core::InputKind kind) {
    Orvo::Core::RequireInput(tag, kind, kWrongParentCode);
}
inline void RequireOptionalParent(tag_t tag, Orvo::Core::InputKind kind) {
    Orvo::Core::RequireOptionalInput(tag, kind, kWrongParentCode);
}

// The line or arc of a tag; 660008 "%s %u is not of class LINE_c" (ARC_c) for
// any other object or a dead tag.
Orvo::WireFrame::Line* LineOf(tag_t tag);
Orvo::ARC* ArcOf(tag_t tag);
// The arc or conic of a tag; 660008 "%s %u is not of class CONIC_c" otherwise.
Orvo::CONIC* ConicOf(tag_t tag);

// A condemned plain arc of the record in the arc's part, on the arc's own matrix
// when it has these rows, else on a matrix of the part with them (made when none).
tag_t NewArcFor(tag_t arc, const double matrix[9], const double record[6]);
// The same through the arc factory, with the arc's condemned and occurrenceable
// states carried over.
tag_t NewArcLikeFor(tag_t arc, const double matrix[9], const double record[6]);
// Logs the object for deletion when it was made for a constraint-defined curve
// (on the hidden layer) and no object refers to it any more
// (constraint_curve_records.cpp).
void DeleteWhenMadeAndUnused(tag_t tag);
// Widens the view box by the point as the view maps it; false (the box
// unchanged) for a point that is not finite or cannot be boxed (arc_display.cpp).
bool AddPointThroughView(const MTX4_s* view, const double p[3], BOX3_s* box);
// Reverses a plain arc in place (see CURVE_reverse).
void ReverseArc(tag_t arc);
// Replaces the orientation matrix of an arc or conic by the one turned half a turn
// about its X axis (its Y and Z rows negated): relative y and z change sign.
void TurnMatrixHalfAboutX(tag_t entity);

// Whether the tag is an arc without extent (a radius within the length
// tolerance, or start and end angle within Numera::kAngleTolerance), which has no
// evaluator.
bool IsDegenerateArc(tag_t tag);
// A plain copy of such an arc in the work part: its record, with a new matrix of
// the same rows.
tag_t CopyDegenerateArc(tag_t arc);

// Whether p -> A p + t is the identity within Numera::kMatrixTolerance in every element.
bool IsIdentityTransform(const MTX3_s& a, const double t[3]);
// Carries the orientation matrix of an arc or conic by the rigid motion
// p -> A p + t: a new matrix entity of the entity's part, whose rows are A times
// the old ones, replaces the old one (which goes when nothing else uses it).
// `shift` receives how the relative coordinates of the entity's points change:
// each relative point q becomes q + shift (shift = M' t, M' the new matrix).
void TurnMatrixOfEntity(tag_t entity, const MTX3_s& a, const double t[3], double shift[3]);

// Start-up of the curves' reference caches (WireFrame_Curve_ReferenceCache.cpp).
void RegisterReferenceCache();

// Stores the entity's subtype, logged for undo; a value beyond the record's
// range (a short) is refused with DOCU_ERR_BAD_ARGUMENT and nothing changes.
void StoreEntitySubtype(Orvo::RM_entity* entity, int subtype);

// Hands the sketch constraints of a line segment that is going to the infinite
// lines paired with it, while the segment is still in its sketches.
void HandConstraintsToPairedLines(tag_t segment);

}  // namespace curves
