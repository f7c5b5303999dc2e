// Feature records: the steps of a part's timeline, each of which made some of
// the part's entities (its outputs). A feature family derives its record class
// from Orvo::FEATURE_RECORD and answers the feature methods it has (a direction,
// a point).
//
// This host keeps no timeline of its own: records are made by their callers
// (FREC_create, timeline/refs.h, or a family's record class), and the queries
// below answer from the object manager's references (no feature of an entity, an
// empty edge label, where no record says otherwise). A timeline is never rolled
// back, replayed or partly rolled forward here, so those questions are answered
// "no". Records also carry what body and face references ask of them: a time
// stamp, parameters, the bodies they use, and their kind (timeline/refs.h).
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class FEATURE_RECORD : public OM::TaggedObject {
public:
    static int& ThisClassId;
    // The entities the feature made (references), oldest first.
    static OM::AttributeId outputsAttId;
    // Whether the feature is suppressed.
    static OM::AttributeId suppressedAttId;

    // The feature's direction or point (part units); 0 on success, else a code
    // (the base: TIMELINE_ERR_no_feature_data).
    virtual int ask_direction(double direction[3]);
    virtual int ask_point(double point[3]);

    // Position in the part's timeline (later features have larger stamps).
    static OM::AttributeId time_stampAttId;
    // The feature's parameters object (FEATURE_PARMS, timeline/refs.h), 0 when none.
    static OM::AttributeId parmsAttId;
    // The body reference of the feature's tool body, 0 when none.
    static OM::AttributeId tool_bodyAttId;
    // Body references the feature takes as input (its tool among them or not).
    static OM::AttributeId used_bodiesAttId;
    // A meta feature (one that groups or repeats others), an instance feature (a
    // copy made by a pattern), a feature that may be turned into a plain body.
    static OM::AttributeId metaAttId;
    static OM::AttributeId instanceAttId;
    static OM::AttributeId convertibleAttId;
    // The algorithm version the feature was made with (timeline/feature_versions.h).
    static OM::AttributeId algorithm_versionAttId;
    // The edge and face references the feature was built on, in the order they
    // were given (FREC_add_parent, timeline/refs.h).
    static OM::AttributeId parentsAttId;
    // The icon the part navigator shows for the feature, as its maker set it
    // (FREC_set_icon_name, timeline/datum_features.h): for the session only, never
    // saved; it goes with the record when the record is deleted and comes back
    // with it on undo.
    static OM::AttributeId iconAttId;
    // Whether the feature is flexed: evaluated per occurrence of its flexible
    // part rather than once in the part (FLEX_set_flexed_frec); for the session
    // only, like the icon.
    static OM::AttributeId flexedAttId;
    // The application the feature is a slave of (0 none; set by that
    // application, FREC_set_slave_application_id); saved with the record.
    static OM::AttributeId slave_application_idAttId;

    int GetSlaveApplicationId() const;

    OM::VarArray m_outputs;
    bool m_suppressed;
    int m_timeStamp;
    tag_t m_parms;
    tag_t m_toolBody;
    OM::VarArray m_usedBodies;
    bool m_meta;
    bool m_instance;
    bool m_convertible;
    int m_algorithmVersion;
    OM::VarArray m_parents;
    char* m_icon;
    bool m_flexed;
    int m_slaveApplicationId;

protected:
    friend struct Docu::ClassAccess;
    FEATURE_RECORD(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~FEATURE_RECORD() override = default;
};

namespace CM {
// The part whose timeline is being replayed (0 when none): set by the replay for
// its duration and cleared after it.
tag_t GetPartBeingReplayed();
void SetPartBeingReplayed(tag_t part);
}  // namespace CM

}  // namespace Orvo

extern int FEATURE_RECORDClassId;

enum : int {
    TIMELINE_ERR_no_feature_data = 2610010,  // the feature has no direction (point) to give
    TIMELINE_ERR_not_a_feature = 2610011,    // the tag names no live feature record
};

// The feature record that made an entity (the oldest record among whose outputs
// it is); 0 when none did.
tag_t frec_by_eid(tag_t entity);
tag_t MODL_ask_feature_of_rm_entity(tag_t entity);
// The label of an edge: the records that made it, oldest first, at most two;
// returns how many (the rest of `records` is 0).
int EREF_ask_edge_label_of_edge(tag_t edge, tag_t records[2]);

// A feature's own direction or point: 0 and the value, or a non-zero code
// (TIMELINE_ERR_not_a_feature for anything but a live record).
int FMI_invoke_ask_direction(tag_t record, double direction[3]);
int FMI_invoke_ask_point(tag_t record, double point[3]);
// A feature's parents: the live edge and face references it was built on, in
// the order they were given, each once: 0 with the count and the list in host
// memory (SM_free; null when none), or TIMELINE_ERR_not_a_feature (no list) for
// anything but a live record. The flag asks for the parents as references; this
// host keeps them only as references, so it has no effect.
int FMI_invoke_ask_parents(tag_t record, int asReferences, int* count, tag_t** parents);

// The live feature records that refer to the object through any of their
// attributes (its makers among them), in the order the references were made:
// the count, and the list in host memory (SM_free; null when none).
int FREC_ask_referencing_frecs_of_object(tag_t object, tag_t** records);

// Whether a feature is flexed (false for anything but a live record), and
// flexing or unflexing one (nothing for anything but a live record).
bool FLEX_is_flexed_frec(tag_t record);
void FLEX_set_flexed_frec(tag_t record, bool flexed);

// Makes the feature a slave of an application (0: of none); nothing for anything
// but a live record.
void FREC_set_slave_application_id(tag_t record, int application);

// Whether a feature is suppressed (false for anything but a live record).
bool SUP_is_feature_suppressed(tag_t record);
// Whether a part's timeline is being rolled back: never here.
bool FREC_is_rolling_back(tag_t part);
// Whether a feature waits beyond a rolled-back timeline's end: never here.
bool FREC_eligible_for_rollforward(tag_t record);

// Feature links of a curve: one per live feature record among whose outputs the
// curve is, oldest first. A link record names the feature record first; its
// second tag is 0 here (the host keeps no other end of the link).
struct ES_dcurve_link_rec_s {
    tag_t tags[2];
};
int es_dcurve_ask_num_links(tag_t curve);
// Link `index` (from 0) of the curve; both tags 0 for an index without a link.
void es_dcurve_ask_link_rec(tag_t curve, int index, ES_dcurve_link_rec_s* link);

// The surface type of a face (its kernel class: 4001 plane, 4002 cylinder, ...)
// with a point and a direction in part units: for a plane its origin and the
// face's normal (turned with the face's sense), for a surface with an axis a
// point of the axis and the axis direction. 0, or the kernel query's code.
int CM_get_face_data(tag_t face, int* type, double point[3], double normal[3]);
