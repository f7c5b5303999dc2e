// Helpers the measurement definitions share.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

namespace Orvo::Scalars {

// Whether the tag names an object: neither null nor the tombstone.
bool Present(tag_t tag);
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
