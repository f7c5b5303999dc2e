// Linked features: features that copy geometry from another part (extracted
// bodies, faces, regions, curves, points and datums, mirror bodies, linked hole
// packages, promotions, ...). Their parameters are LINKED_FEATURE_PARMS objects,
// which answer the link's role queries (linked, broken, acknowledged, inactive,
// held, position independent, source objects, link transforms) and the queries
// of their feature kind.
//
// This host has no feature families of its own: a caller (a test) makes the
// parameters, fills their state and kind, and hangs them on a feature record
// (FREC_set_parms). The state is the stand-in's; it is saved with the part, so a
// broken link stays broken after the part is opened again.
#pragma once

#include "bedrock/om.h"
#include "timeline/refs.h"

// Kinds of linked feature. Each predicate below accepts the kinds named beside it.
enum LINKED_FEATURE_kind_t : int {
    LINKED_FEATURE_other = 0,           // a linked feature of no kind asked about here
    LINKED_FEATURE_copy_body = 1,       // extracted (copied) body: COPY_BODY_is_copy_frec
    LINKED_FEATURE_mirror_body = 2,     // mirror body: a copy-body feature and MIRROR_is_mirror_frec
    LINKED_FEATURE_extract_face = 3,    // face extract: a copy-body feature and EXTRACT_is_face_frec
    LINKED_FEATURE_extract_region = 4,  // region extract: a copy-body feature and EXTRACT_is_region_frec
    LINKED_FEATURE_extract = 5,         // extract of other geometry: EXTRACT_is_extract_frec
    LINKED_FEATURE_extract_curve = 6,   // extracted curve: EXTRACT_is_extract_frec, curve parameters
    LINKED_FEATURE_extract_point = 7,   // extracted point: EXTRACT_is_extract_frec, point parameters
    LINKED_FEATURE_extract_string = 8,  // string extract: EXTRACT_is_extract_frec (linkable when flagged)
    LINKED_FEATURE_datum_extract = 9,   // extracted datum
    LINKED_FEATURE_datum_csys = 10,     // datum coordinate system (DATUM_CSYS_is_pilo)
    LINKED_FEATURE_sketch_extract = 11,
    LINKED_FEATURE_linked_hole_package = 12,
    LINKED_FEATURE_promotion = 13,             // PROM_FEAT_is_prom_frec
    LINKED_FEATURE_geometric_expression = 14,  // GEXP_is_gexp_frec
    LINKED_FEATURE_wrap_geometry = 15,         // GWRAP_is_wrap_geometry_feature
    LINKED_FEATURE_extract_exterior = 16,      // XX_is_extract_exterior_feature
    LINKED_FEATURE_curves = 17,                // ModlCurve_is_curves_frec (curve-extract parameters)
};

// State bits of a link.
enum LINKED_FEATURE_state_t : int {
    LINKED_FEATURE_linked = 0x1,
    LINKED_FEATURE_broken = 0x2,
    LINKED_FEATURE_acknowledged = 0x4,
    LINKED_FEATURE_inactive = 0x8,
    LINKED_FEATURE_held = 0x10,
    LINKED_FEATURE_position_independent = 0x20,
    // The feature record itself reports an interpart link (copy bodies and linked
    // hole packages count as extractions only then).
    LINKED_FEATURE_record_interpart = 0x40,
    // A string extract whose link may be kept (EXTRACT_string_is_linkable_string).
    LINKED_FEATURE_linkable_string = 0x80,
    // The second of the two states of a copy body (its timestamp feature stands).
    LINKED_FEATURE_copy_body_second_state = 0x100,
    // A copy body with a prototype body present.
    LINKED_FEATURE_prototype_present = 0x200,
};

namespace Orvo {

class LINKED_FEATURE_PARMS : public FEATURE_PARMS {
public:
    static int& ThisClassId;
    static OM::AttributeId kindAttId, stateAttId, inactive_reasonAttId, nameAttId, sourcesAttId, xformsAttId,
        defining_bodyAttId, mirror_planeAttId, mirror_plane_xformAttId, mirror_body_xformAttId, seed_faceAttId,
        bodyAttId, timestamp_featureAttId, cached_dataAttId;

    // The role queries of a linked feature.
    virtual bool IsLinked() const;
    virtual bool IsBroken() const;
    virtual bool IsAcknowledged() const;
    // With the inactive reason (0 when active).
    virtual bool IsInactive(int* reason) const;
    virtual bool IsHeld() const;
    // The position independence of copy-body, extract, datum-extract, sketch-extract
    // and linked-hole-package parameters.
    virtual bool IsPositionIndependent() const;
    // New sets of the source objects and of the transforms that position them; the
    // caller deletes them (OM_delete_object).
    virtual OM::Set* AskSourceObjects() const;
    virtual OM::Set* AskLinkXforms() const;

    int m_kind;
    int m_state;
    int m_inactiveReason;
    char* m_name;
    OM::VarArray m_sources;
    OM::VarArray m_xforms;
    tag_t m_definingBody;      // copy body: the body it copies (0 when missing)
    tag_t m_mirrorPlane;       // mirror body: its plane (0 when missing)
    tag_t m_mirrorPlaneXform;  // and the plane's transform
    tag_t m_mirrorBodyXform;   // the mirror body's own transform
    tag_t m_seedFace;          // face and region extracts: the seed face (0 when missing)
    tag_t m_body;              // the feature's body object (its output body or curve)
    tag_t m_timestampFeature;  // the feature whose time stamp the link follows
    tag_t m_cachedData;        // cached data of a broken link (libdocusolid's), 0 when none

protected:
    friend struct Docu::ClassAccess;
    LINKED_FEATURE_PARMS(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~LINKED_FEATURE_PARMS() override = default;
};

}  // namespace Orvo

extern int LINKED_FEATURE_PARMSClassId;

// ---- Making and filling linked features ---------------------------------------------

// A new feature record of the part at the time stamp with new linked parameters of
// the kind and name, linked (state LINKED_FEATURE_linked) and with no sources.
tag_t LINKED_FEATURE_create(tag_t part, int time_stamp, LINKED_FEATURE_kind_t kind, const char* name);
// The linked parameters of a feature record (null for any other record or tag).
Orvo::LINKED_FEATURE_PARMS* LINKED_FEATURE_ask_parms(tag_t record);
void LINKED_FEATURE_set_state(tag_t record, int state, int inactive_reason = 0);
// Appends a source object with the transform that positions it (0: none).
void LINKED_FEATURE_add_source(tag_t record, tag_t source, tag_t xform);
// Sets one of the tag attributes of the parameters (defining body, mirror plane, ...).
void LINKED_FEATURE_set_tag(tag_t record, const Orvo::OM::AttributeId& attribute, tag_t value);

// ---- Queries of the feature framework -----------------------------------------------

// The parameters of a feature record (0 when none).
tag_t FREC_ask_parms_of_frec(tag_t record);
// The feature that made an object (the first feature record among whose outputs it
// is); a feature record is its own feature.
tag_t MODL_ask_parent_frec(tag_t object);
// The feature records of a part, in time-stamp order (host memory); the count.
int FREC_ask_frecs_of_part(tag_t part, tag_t** records);
// The feature's name as the user sees it, at most `size` - 1 characters: the name
// of its linked parameters, else for a record with a type name (a datum feature)
// the type name and time stamp, "DATUM_CSYS(2)", else "".
void get_proper_feature_name(tag_t record, char* name, int size);

// Kind predicates (false for anything that is no feature with linked parameters).
bool COPY_BODY_is_copy_frec(tag_t record);
bool MIRROR_is_mirror_frec(tag_t record);
bool EXTRACT_is_extract_frec(tag_t record);
bool EXTRACT_is_face_frec(tag_t record);
bool EXTRACT_is_region_frec(tag_t record);
bool EXTRACT_string_is_linkable_string(tag_t record);
bool GWRAP_is_wrap_geometry_feature(tag_t record);
bool XX_is_extract_exterior_feature(tag_t record);
bool ModlCurve_is_curves_frec(tag_t record);
bool PROM_FEAT_is_prom_frec(tag_t record);
bool GEXP_is_gexp_frec(tag_t record);
// A datum coordinate system placed independently of its source's position.
bool DATUM_CSYS_is_pilo(tag_t record);
// An extract feature (EXTRACT_is_extract_frec) that is position independent.
bool EXTRACT_is_extracted_pilo(tag_t record);
// The body a copy-body feature copies; 0 when missing or no copy body.
tag_t COPY_BODY_ask_defining_body(tag_t record);
// The feature's body object (its output body or curve), 0 when none.
tag_t FREC_ask_body_eid_p(tag_t record);
// Interpart link feature types, as the copy of linked datums asks them: a linked
// datum coordinate system (whose axes and planes come with it), and an extracted
// datum whose body object is a datum axis (entity type 196) or a datum plane
// (197); 0 for every other linked feature and anything that is no linked feature.
enum RIPL_feature_type_t : int {
    RIPL_FEATURE_other = 0,
    RIPL_FEATURE_datum_csys = 7,
    RIPL_FEATURE_datum_axis = 8,
    RIPL_FEATURE_datum_plane = 9,
};
int Ripl_ask_feature_type(tag_t record);
// The curves of a string extract: the live outputs of its record, in host memory (the
// caller frees the array); none for any other feature.
int EXTRACT_string_ask_curves(tag_t record, tag_t** curves);
// The last feature that made or changed a smart object (here the feature that made
// it: this host keeps no later edits); 0 when none. The two flags are accepted
// without effect.
tag_t SO_ask_terminal_frec(tag_t object, int flag1, int flag2);
// The feature before a feature record in its part's timeline (the nearest lower
// time stamp), 0 for the first one or anything but a feature record.
tag_t FREC_ask_previous_frec(tag_t record);
// Whether a feature's link is broken (false for anything but a linked feature).
bool RIPL_is_link_broken(tag_t record);
// Link data of a linked feature, written whole (a zero count with null arrays
// clears it; nothing for anything but a linked feature). The general form: the
// sources and the transforms that position them (`xforms` may be null).
void RIPL_set_link_data(tag_t record, int count, const tag_t* sources, const tag_t* xforms);
// A region extract: the sources with their transforms and the seed face; the
// flag keeps the seed face when set.
void RIPL_set_link_region_data(tag_t record, int count, const tag_t* sources, const tag_t* xforms, tag_t seed_face,
                               bool keep_seed_face);
// A mirror body: the body it mirrors and the mirror plane, each with its transform.
void RIPL_set_link_mirror_data(tag_t record, tag_t body, tag_t body_xform, tag_t plane, tag_t plane_xform);
// An extracted point: the linked point and its transform (0: no source).
void RIPL_set_linked_pt_point(tag_t record, tag_t point, tag_t xform);
// Clears the broken (dumb) and inactive marks of an extract feature's link, and
// its inactive reason; anything but a linked feature is left alone.
void EXTRACT_clear_extract_dumb_inactive_bits(tag_t record);
namespace Orvo::Assy::Ripl::InfoUtils {
// Whether the feature is an interpart feature (its linked parameters are linked).
bool IsIP(tag_t record);
}  // namespace Orvo::Assy::Ripl::InfoUtils
