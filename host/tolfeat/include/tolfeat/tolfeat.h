// The tolerancing application's objects that the older build's tolerance-feature
// axes and frames read: datum reference frames (a datum, with the origin, axis
// direction and frame axes the application constructs for it) and tolerance
// features (the plane through the feature's faces, and whether the feature can
// give a frame now). The host has no tolerancing application: tests create and
// edit the objects here; an edit logs the object changed.
//
// The application neither unitises nor checks what it answers: tests may set a
// zero direction or frame axes that are not orthonormal, and the callers must
// refuse them.
#pragma once

#include "bedrock/om.h"

inline constexpr int TOLFEAT_ERR_BAD_DATA = 2720001;

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

extern int TOL_FEAT_datumClassId;
extern int TOL_FEAT_featureClassId;

// A datum reference frame.
class TOL_FEAT_datum : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId originAttId, directionAttId, xAttId, yAttId;
    double m_origin[3];
    double m_direction[3];
    double m_x[3];
    double m_y[3];

protected:
    friend struct Docu::ClassAccess;
    TOL_FEAT_datum(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~TOL_FEAT_datum() override = default;
};

// A tolerance feature: the plane through its faces, and whether it is
// suppressed (then it gives no frame).
class TOL_FEAT_feature : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId pointAttId, normalAttId, suppressedAttId;
    double m_point[3];
    double m_normal[3];
    OM::Logical m_suppressed;

    // Whether the feature cannot give a frame now.
    virtual bool cannot_give_frame() const;

protected:
    friend struct Docu::ClassAccess;
    TOL_FEAT_feature(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~TOL_FEAT_feature() override = default;
};

}  // namespace Orvo

// What a datum reference frame answers (vectors stored as given).
struct TOL_FEAT_datum_data_s {
    double origin[3];
    double direction[3];
    double x[3];
    double y[3];
};

// ---- The application's side (tests call them) ----

// Non-finite data raise TOLFEAT_ERR_BAD_DATA and make or change nothing.
tag_t TOL_FEAT_create_datum(tag_t part, const TOL_FEAT_datum_data_s& data);
void TOL_FEAT_set_datum(tag_t datum, const TOL_FEAT_datum_data_s& data);
tag_t TOL_FEAT_create_feature(tag_t part, const double point[3], const double normal[3]);
void TOL_FEAT_set_feature(tag_t feature, const double point[3], const double normal[3], bool suppressed);
// Gives an entity back its permission to update more than once.
void TOL_FEAT_allow_multiple_update(tag_t entity);

// ---- Queries the definitions make ----
// Each answers true and fills its outputs when the datum is a datum reference
// frame and every other parent named is set (any tag; the construction is the
// application's: it answers the datum's origin with its direction, or its
// frame). False (outputs untouched) otherwise.
bool TOL_FEAT_axis_drf_datum(tag_t datum, double origin[3], double direction[3]);
bool TOL_FEAT_axis_drf_axis(tag_t datum, tag_t axis, double origin[3], double direction[3]);
bool TOL_FEAT_axis_drf_axis_axis(tag_t datum, tag_t axis, tag_t axis2, double origin[3], double direction[3]);
bool TOL_FEAT_axis_drf_xform(tag_t datum, tag_t xform, double origin[3], double direction[3]);
bool TOL_FEAT_axis_drf_xform_xform(tag_t datum, tag_t xform, tag_t xform2, double origin[3], double direction[3]);
bool TOL_FEAT_axis_drf_xform_axis(tag_t datum, tag_t xform, tag_t axis, double origin[3], double direction[3]);
bool TOL_FEAT_xform_drf_datum(tag_t datum, int infer, double origin[3], double x[3], double y[3]);
bool TOL_FEAT_xform_drf_axis(tag_t datum, int infer, tag_t axis, double origin[3], double x[3], double y[3]);
bool TOL_FEAT_xform_drf_axis_axis(tag_t datum, int infer, tag_t axis, tag_t axis2, double origin[3], double x[3],
                                  double y[3]);
bool TOL_FEAT_xform_drf_xform(tag_t datum, int infer, tag_t xform, double origin[3], double x[3], double y[3]);
bool TOL_FEAT_xform_drf_xform_xform(tag_t datum, int infer, tag_t xform, tag_t xform2, double origin[3], double x[3],
                                    double y[3]);
bool TOL_FEAT_xform_drf_xform_axis(tag_t datum, int infer, tag_t xform, tag_t axis, double origin[3], double x[3],
                                   double y[3]);

// Whether the entity may update again (true until it is disallowed).
bool TOL_FEAT_ask_allow_multiple_update(tag_t entity);
void TOL_FEAT_disallow_multiple_update(tag_t entity);

// The plane through the feature's faces: its point and normal (as set). False for
// an object that is no tolerance feature or a null face set.
bool TOL_FEAT_ask_plane_through_feature(const Orvo::OM::Object* feature, const Orvo::OM::Object* face_set,
                                        double point[3], double normal[3]);
