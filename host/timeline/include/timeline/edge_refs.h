// The timeline's references to edges, beside those to faces (timeline/refs.h).
//
// An edge reference ties an edge of the part (a solid edge entity linked to a
// kernel edge, or a curve standing for an edge) to the feature record that made
// it, and optionally to the face on whose side the feature saw it (the side
// picks the edge's fin). Features that are built on the edge record their use:
// the face references of the faces they made from it (a blend's faces use the
// edges they round), and, for a feature that keeps a copy of the edge's curve, a
// snapshot curve per feature. Edge references are saved with the part, and
// every change to them is undone with the object manager's undo.
//
// Queries of a tag that names no live edge reference answer "none".
#pragma once

#include "bedrock/om.h"
#include "timeline/cm_list.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class EDGE_REFERENCE : public OM::TaggedObject {
public:
    static int& ThisClassId;
    // The edge entity (or curve) and the record that made it.
    static OM::AttributeId edgeAttId;
    static OM::AttributeId recordAttId;
    // The face entity on whose side the edge was seen; 0 for none.
    static OM::AttributeId faceAttId;
    // The face references that use the edge reference.
    static OM::AttributeId used_byAttId;
    // The curve snapshots: the feature record that keeps each, and the curve.
    static OM::AttributeId snapshot_recordsAttId;
    static OM::AttributeId snapshot_curvesAttId;
    tag_t m_edge;
    tag_t m_record;
    tag_t m_face;
    OM::VarArray m_usedBy;
    OM::VarArray m_snapshotRecords;
    OM::VarArray m_snapshotCurves;

    // The live face references that use this edge reference, in the order their
    // use was recorded, each once.
    CM_LIST_t GetUsedbyFrefList() const;

protected:
    friend struct Docu::ClassAccess;
    EDGE_REFERENCE(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~EDGE_REFERENCE() override = default;
};

}  // namespace Orvo

extern int EDGE_REFERENCEClassId;

// A new edge reference in the part of the edge entity, made by the record, seen
// from the face entity (0 for no side). 0 for a null edge.
tag_t EREF_create(tag_t edge_entity, tag_t record, tag_t face_entity);
// Records that the face reference uses the edge reference (once).
void EREF_add_used_by_fref(tag_t edge_reference, tag_t face_reference);
// Records the curve a feature keeps of the edge (a later call for the same
// record replaces its curve).
void EREF_add_curve_snapshot(tag_t edge_reference, tag_t record, tag_t curve);

// The edge entity or curve of an edge reference; 0 when none.
tag_t EREF_ask_zw_eid_of_eref(tag_t edge_reference);
// The record that made the referenced edge; 0 when none.
tag_t EREF_ask_frec_of_eref(tag_t edge_reference);
// Whether the edge reference names a solid edge entity.
bool EREF_is_solid_eref(tag_t edge_reference);
// The kernel edge of a solid edge reference; 0 when its entity has none.
int EREF_ask_edge_of_eref(tag_t edge_reference);
// The kernel fin of the referenced edge on the side of its face (the edge's
// first fin when it was seen from no face, or from a face it does not bound);
// 0 without a kernel edge.
int EREF_ask_fin_of_eref(tag_t edge_reference);
// The edge reference of an edge entity (or curve); 0 when none.
tag_t EREF_ask_eref_of_entity(tag_t entity);
// The edge reference of a kernel edge (through its edge entity); 0 when none.
tag_t EREF_find_eref_of_edge(int kernel_edge);
// The snapshot curve the record keeps of the edge; 0 when none (or when the
// curve is gone).
tag_t EREF_find_curve_snapshot(tag_t edge_reference, tag_t record);
// Whether a live face reference uses the edge reference.
bool EREF_is_eref_used(tag_t edge_reference);
