// Helpers the measurement definitions share.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "bedrock/om.h"
#include "core/input_checks.h"
#include "docu/so.h"

namespace Orvo {
class MEASURE_obj_parms;
}

namespace Orvo::Scalars {

// Whether the object is an entity of this type and subtype (false for a null or
// dead tag and for anything that is no entity).
bool HasTypeAndSubtype(tag_t object, int type, int subtype);
// The entity type of an object, of an occurrence's prototype for an occurrence of
// an entity; 0 for anything that is no entity (a part occurrence, a set).
int EntityTypeOf(tag_t object);
// The reference index of a defining attribute's value among the definition's
// parents (the index the object manager reports for it); -1 when absent.
int ParentIndexOf(const SO_parms* parms, tag_t value);
// Registers a failed paste of `source` (made as far as `target`) for `reason`
// and answers `result`.
int PasteFailed(tag_t source, tag_t target, int reason, int result);
// A length of `measured`'s part in the units of `scalar`'s part: times
// 0.03937007874015748 into a part of inches, 25.4 into any other, when the two
// parts' units differ.
double LengthInUnitsOf(tag_t scalar, tag_t measured, double length);
// Whether the feature record that owns the scalar (MEASURE_get_owning_frec_of_so)
// is suppressed; false when none owns it.
bool OwningFeatureSuppressed(tag_t scalar);
// The object whose application transform (MEASURE_ask_asmo_transform) places
// `object` for the analysis application: a smart object that is no occurrence
// stands for the occurrence of the first geometry under it
// (MEASURE_traverse_to_geometry); 0 when it has none. Any other object stands
// for itself.
tag_t ApplicationPlacedObject(tag_t object);
// Whether a top object other than `except` refers to the object.
bool ReferredToByOthers(tag_t object, tag_t except);

// Whether the tag names a live entity in the condemned state.
bool Condemned(tag_t tag);
// The scalar's definition when it is of `classId` exactly; raises
// SCALAR_ERR_WRONG_CLASS for another definition or none (and the scalar errors
// for a tag that is no scalar).
SO_parms* DefinitionOrRaise(tag_t scalar, int classId);
// Sets a new definition on an existing scalar: `create` makes a new scalar of the
// same class with the new inputs (given the existing scalar's tag for its part)
// and its definition moves into the scalar, whose dimensionality becomes the new
// one's (a new value type may measure another quantity); the former transforms
// in `doomed` are logged for deletion; the scalar is updated as after a
// replacement and logged for an interpart change. One undo mark: when `create`
// refuses its input, nothing has changed.
void ReplaceDefinition(tag_t scalar, SO_update_option_t option, const std::vector<tag_t>& doomed,
                       const std::function<tag_t(tag_t)>& create);

// The former transforms of a set-based definition that a new definition with
// `transforms` (`count` of them, or none) lets go: those condemned that do not
// occur among the new ones.
std::vector<tag_t> DoomedMeasuredTransforms(const MEASURE_obj_parms* former, int count, const tag_t transforms[]);

// An assembly-context transform from the work occurrence to `object` (an
// occurrence, or a plain object of the part holding the work occurrence: the
// path then runs up from the work occurrence). 0 for a plain object when there
// is no work occurrence.
tag_t TransformFromWorkOccurrence(tag_t object);
// The transform through which a pasted measurement reads the copy of one of its
// objects: TransformFromWorkOccurrence (copy) when the copy's prototype (the copy
// itself when it is no occurrence) is not loaded or lies in another part than
// `target`; 0 otherwise (the prototype is read as it is), and 0 for no copy.
tag_t PastedObjectTransform(tag_t copy, tag_t target);

// A measured object of a definition as DeleteMeasuredLink sees it: the attribute
// holding it and the one holding its transform (null for an object that has
// none: a point or a direction).
struct MeasuredSlot {
    const OM::AttributeId* object;
    const OM::AttributeId* xform;
};
// A parent of the measurement `parms` is deleted (delete_so_link). A live tag of
// the scalar's own part can only be a transform (when `transforms` is set): the
// slots holding it let go of it. Any other tag: each slot whose object is that
// tag or the tombstone lets go of it; its transform, or else the object itself,
// is logged for deletion when nothing else refers to it, and the scalar's
// tombstone-reference state is cleared. The transform of a cleared object is
// cleared with it, so that the definition keeps no reference to what it logged
// for deletion. When no slot matched, the host's SO_delete_modeling_ref
// decides. True when the definition let go of something; the scalar is then
// logged for an interpart change.
bool DeleteMeasuredLink(SO_parms* parms, tag_t deleted, std::initializer_list<MeasuredSlot> slots, bool transforms);

// Keeps a two-object definition's transforms aside for a copy and puts them back on every
// way out (the source keeps its transforms whatever the copy does).
template <class Parms>
class TransformsSetAside {
public:
    explicit TransformsSetAside(Parms* parms)
        : m_parms(parms), m_xform0(parms->GetXform0()), m_xform1(parms->GetXform1()) {
        m_parms->SetXform0(NULL_TAG);
        m_parms->SetXform1(NULL_TAG);
    }
    ~TransformsSetAside() { Restore(); }
    TransformsSetAside(const TransformsSetAside&) = delete;
    TransformsSetAside& operator=(const TransformsSetAside&) = delete;
    void Restore() {
        if (m_restored) return;
        m_parms->SetXform0(m_xform0);
        m_parms->SetXform1(m_xform1);
        m_restored = true;
    }

private:
    Parms* m_parms;
    tag_t m_xform0, m_xform1;
    bool m_restored = false;
};

}  // namespace Orvo::Scalars
