// What the axis, the datum axis and the datum plane share in their update: one
// contract for a value made of a point and a unit vector (an axis's direction, a
// plane's normal), the evaluation along an axis object, and the evaluation of an
// extracted copy through its link transform.
#pragma once

#include <functional>

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo::Frames {

// What the update does after the evaluation.
enum class LineVerdict { kFailed, kUnchanged, kWrite };

// The texts of one family: its name in the internal error of an unexpected
// evaluation status and the condition its unit-vector assertion prints.
struct LineFamily {
    const char* name;
    const char* unitAssertion;
};

// The shared contract of the update of a point and a unit vector, after the
// definition evaluated p1, d1 from the stored p0, d0:
// - evaluation status 1 fails the update; any other non-zero status is an
//   internal error "Unexpected evaluate status %d encountered for <name> %u";
// - a value that is not finite fails the update (nothing is written);
// - above checking level 0, |d1| must be 1 within the part's length tolerance;
// - outside the first evaluation (mode 0, which always writes) the value is
//   unchanged when |p1 - p0|^2 <= tol^2 and |d1 - d0|^2 <= 1e-20.
LineVerdict JudgeLineUpdate(const LineFamily& family, tag_t owner, SO_update_mode_t mode, SO_evaluate_status_t status,
                            const Math::Point3& p0, const Math::Vector3& d0, const Math::Point3& p1,
                            const Math::Vector3& d1);

// The point and the direction of an axis object; fails (status 1) when the axis
// is not set, not loaded or no axis, so that a missing parent fails the update
// instead of raising.
SO_evaluate_status_t EvaluateAlongAxis(tag_t axis, Math::Point3* point, Math::Vector3* direction);

// How an extracted definition reads its source's point and unit vector.
struct ExtractSource {
    bool (*isSource)(tag_t);
    Math::Point3 (*askPoint)(tag_t);
    Math::Vector3 (*askVector)(tag_t);
};

// The evaluation of an extracted point and vector: when the interpart rules use
// the definition, the source's values (the point scaled for mixed units; the
// vector reversed when `reverse`), else the stored ones; then, with a link
// transform, the point carried as a homogeneous point and the vector by the upper
// 3x3 block (not renormalised) through the transform's matrix, or through its
// change in this update when the definition is not used. A source that is needed
// and not there fails the evaluation.
SO_evaluate_status_t EvaluateExtracted(const ExtractSource& reader, tag_t owner, tag_t source, tag_t xform,
                                       SO_update_mode_t mode, bool reverse, const Math::Point3& p0,
                                       const Math::Vector3& d0, Math::Point3* p1, Math::Vector3* d1);

// The parents of an extracted datum: the one whose prototype is of `sourceClass`
// (0 if none) and the one that is a transform (0 if none).
void AskExtractParents(tag_t owner, int sourceClass, tag_t* source, tag_t* xform);

// A transform the definition made for its link alone (condemned) that `next`
// replaces and that no object reads through an `xform` attribute any more: it
// is logged for deletion.
void DropReplacedLinkTransform(tag_t old, tag_t next);

// What the extracted definitions of datum axes and datum planes answer alike as
// links, from their source and link transform:
// - whether a save-as moved the source (`IP_detect_save_as`, for a source only);
bool LinkMovedBySaveAs(tag_t source, tag_t xform, tag_t** parents, tag_t** xforms, int* count);
// - whether the owner may update: the interpart rule decides for an interpart
//   object, the base's `answer` otherwise;
bool LinkCanUpdate(tag_t owner, tag_t xform, bool answer);
// - the defining data: one source and one transform, in host memory the caller frees;
int LinkDefiningData(tag_t source, tag_t xform, tag_t** parents, tag_t** xforms);
// - a pruned update: for reason 1 unless the owner was logged for change;
bool LinkPrunesUpdate(tag_t owner, int reason);
// - the object whose user attributes the datum shows: the source's, when set.
OM::Object* LinkUserAttributeSource(tag_t source);

// The end of setting an extracted datum's defining data, once the definition holds
// the new source and transform: the replaced transform dropped when nothing reads
// it, then the owner updated, now or delayed as the interpart rules say. It is
// logged as a set definition before the update runs: an update within modelling
// runs at once, and would otherwise pass the owner by as a link that was not
// logged for change.
void LinkDefiningDataSet(tag_t owner, tag_t replacedXform, tag_t xform, SO_update_option_t option, bool delay);

// The owner carries the user attributes of the link's source from now on: the
// attributes it carried before dropped first when `replacing`, then the source's
// cached on it (a source that is not loaded keeps the copy the owner has), with
// the debug trace naming `where`.
void LinkCarrySourceAttributes(tag_t owner, tag_t source, bool replacing, const char* where);
// The link's source reference resolved (`isSource`): the owner carries the
// attributes of the object it resolved to when that changed or could not be
// compared, and, unless the owner's part is only partly loaded, the feature that
// made the owner takes the object's user name when the object lies in another
// part than the feature.
void LinkSourceResolved(tag_t owner, bool isSource, const OM::ReferenceChangeData& change);

// The part of the copy rule of an extracted datum that the datum axis and the
// datum plane share: while the base copy runs, the definition's `xform` is
// cleared and the source's entry in the copy map names the prototype of the
// source's copy. The guard restores both when it goes, whether the base copy
// returned or raised, so that a failing copy leaves neither the definition
// without its transform nor the map changed.
class ExtractCopyGuard {
public:
    ExtractCopyGuard(OM_tag_map* map, tag_t source, std::function<void(tag_t)> setXform, tag_t xform);
    ~ExtractCopyGuard();
    ExtractCopyGuard(const ExtractCopyGuard&) = delete;
    ExtractCopyGuard& operator=(const ExtractCopyGuard&) = delete;

private:
    OM_tag_map* map_;
    tag_t source_;
    tag_t copied_ = NULL_TAG;
    std::function<void(tag_t)> setXform_;
    tag_t xform_;
};

}  // namespace Orvo::Frames
