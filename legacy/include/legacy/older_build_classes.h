// The 23 classes that only the older build carries: definitions of axes,
// directions, points, scalars, frames and splines driven by routing objects and
// tolerance features, and the rule-language link class of assembly components.
// Each registers itself when the library loads, through a static
// <Class>RegistrantHolder (defined in legacy/src/older_build_registration.cpp, in
// registration order; its constructor, with the class's statics and callbacks, in
// the file of the class's application) whose constructor builds the class's
// attribute table once and hands it to the object manager.
// Class names, numbers and attribute numbers are those that stored parts carry.
//
// The attribute members are the object manager's storage: read and write them
// through the attribute identifiers (<attr>AttId) and the object manager's
// typed access.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bedrock/om_class.h"
#include "core/KLINK_geom.h"
#include "frames/AXIS.h"
#include "frames/DIRR.h"
#include "points/POINT.h"
#include "scalars/SCALAR.h"
#include "splines/BCURVE.h"
#include "xforms/XFORM.h"

// What every class of the older build declares besides its attributes: its
// class id, its construction by the object manager and its holder.
#define FIGUR_OLDER_BUILD_CLASS(Class)                                                         \
public:                                                                                        \
    static int& ThisClassId;                                                                   \
                                                                                               \
protected:                                                                                     \
    Class(int classId, void* omData);                                                          \
    ~Class() override;                                                                         \
                                                                                               \
private:                                                                                       \
    friend class Class##RegistrantHolder;                                                      \
    static Orvo::OM::Object* Create##Class##Callback(void* memory, int classId, void* omData); \
    static std::size_t SizeOf##Class##Callback(void* object);

// The transfer record of the fixed-length spline (legacy/fixed_length_spline.h).
struct BCURVE_fixed_length_data_s;

namespace Orvo {

// ---- Axes from a tolerance feature's datum reference frame ----

extern int AXIS_drf_datum_parmsClassId;
class AXIS_drf_datum_parms : public AXIS_parms {
public:
    static OM::AttributeId datumAttId;

    // The axis the tolerancing application constructs for the datum reference
    // frame (legacy/tolerance_features.h).
    SO_evaluate_status_t evaluate_axis_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;
    // Whether the tolerancing application lets the axis update again.
    virtual bool allow_multiple_updates();

protected:
    tag_t datum;
    FIGUR_OLDER_BUILD_CLASS(AXIS_drf_datum_parms)
};

extern int AXIS_drf_xform_parmsClassId;
class AXIS_drf_xform_parms : public AXIS_drf_datum_parms {
public:
    static OM::AttributeId xformAttId;

    SO_evaluate_status_t evaluate_axis_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t xform;
    FIGUR_OLDER_BUILD_CLASS(AXIS_drf_xform_parms)
};

extern int AXIS_drf_two_xforms_parmsClassId;
class AXIS_drf_two_xforms_parms : public AXIS_drf_xform_parms {
public:
    static OM::AttributeId xform2AttId;

    SO_evaluate_status_t evaluate_axis_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t xform2;
    FIGUR_OLDER_BUILD_CLASS(AXIS_drf_two_xforms_parms)
};

extern int AXIS_drf_axis_parmsClassId;
class AXIS_drf_axis_parms : public AXIS_drf_datum_parms {
public:
    static OM::AttributeId axisAttId;

    SO_evaluate_status_t evaluate_axis_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t axis;
    FIGUR_OLDER_BUILD_CLASS(AXIS_drf_axis_parms)
};

extern int AXIS_drf_two_axis_parmsClassId;
class AXIS_drf_two_axis_parms : public AXIS_drf_axis_parms {
public:
    static OM::AttributeId axis2AttId;

    SO_evaluate_status_t evaluate_axis_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t axis2;
    FIGUR_OLDER_BUILD_CLASS(AXIS_drf_two_axis_parms)
};

extern int AXIS_drf_xform_axis_parmsClassId;
class AXIS_drf_xform_axis_parms : public AXIS_drf_datum_parms {
public:
    static OM::AttributeId xformAttId;
    static OM::AttributeId axisAttId;

    SO_evaluate_status_t evaluate_axis_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t xform;
    tag_t axis;
    FIGUR_OLDER_BUILD_CLASS(AXIS_drf_xform_axis_parms)
};

// ---- The fixed-length spline through routing points ----

extern int BCURVE_fixed_length_parmsClassId;
class BCURVE_fixed_length_parms : public BCURVE_parms {
public:
    static OM::AttributeId pointsAttId;
    static OM::AttributeId ext_dirsAttId;
    static OM::AttributeId fwd_ext_magsAttId;
    static OM::AttributeId back_ext_magsAttId;
    static OM::AttributeId lengthAttId;
    static OM::AttributeId slack_dirAttId;
    static OM::AttributeId slack_valueAttId;
    static OM::AttributeId degreeAttId;
    static OM::AttributeId slack_methodAttId;
    static OM::AttributeId methodAttId;
    static OM::AttributeId length_lockedAttId;

    // The spline's definition (legacy/fixed_length_spline.h tells the
    // behaviour). Shorts are answered as integers.
    SO_evaluate_status_t evaluate_curve_parms(SO_update_mode_t mode, tag_t curve, tag_t* new_curve) override;
    // A deleted parent: true, except for the object manager's tombstone tag.
    bool delete_so_link(tag_t parent) override;
    virtual int ask_method() const;
    virtual void set_method(int method);
    virtual int ask_degree() const;
    virtual void set_degree(int degree);
    virtual void ask_points(int* count, tag_t** tags) const;
    virtual void set_points(int count, const tag_t* tags);
    virtual void ask_extension(tag_t point, tag_t* dir, tag_t* fwd, tag_t* back) const;
    virtual void set_extension(tag_t point, tag_t dir, tag_t fwd, tag_t back);
    virtual bool ask_length_locked() const;
    virtual void set_length_locked(bool locked);
    virtual tag_t ask_length() const;
    virtual void set_length(tag_t length);
    virtual tag_t ask_slack_dir() const;
    virtual void set_slack_dir(tag_t dir);
    virtual int ask_slack_method() const;
    virtual void set_slack_method(int method);
    virtual tag_t ask_slack_value() const;
    virtual void set_slack_value(tag_t value);
    virtual void ask_spline_data(::BCURVE_fixed_length_data_s* data) const;
    virtual void set_spline_data(const ::BCURVE_fixed_length_data_s* data);

protected:
    OM::VarArray points;
    OM::VarArray ext_dirs;
    OM::VarArray fwd_ext_mags;
    OM::VarArray back_ext_mags;
    tag_t length;
    tag_t slack_dir;
    tag_t slack_value;
    std::int16_t degree;
    std::int16_t slack_method;
    std::int16_t method;
    OM::Logical length_locked;
    FIGUR_OLDER_BUILD_CLASS(BCURVE_fixed_length_parms)
};

// ---- Directions from routing ports and segments ----

extern int DIRR_from_port_align_parmsClassId;
class DIRR_from_port_align_parms : public DIRR_parms {
public:
    static OM::AttributeId portAttId;
    static OM::AttributeId flipAttId;

    // Along the port's alignment vector, at its position (legacy/routing_definitions.h).
    SO_evaluate_status_t evaluate_dirr_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t port;
    OM::Logical flip;
    FIGUR_OLDER_BUILD_CLASS(DIRR_from_port_align_parms)
};

extern int DIRR_from_segment_end_parmsClassId;
class DIRR_from_segment_end_parms : public DIRR_parms {
public:
    static OM::AttributeId segmentAttId;
    static OM::AttributeId endAttId;
    static OM::AttributeId flipAttId;

    // Along the segment at one of its ends (legacy/routing_definitions.h).
    SO_evaluate_status_t evaluate_dirr_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;
    virtual tag_t ask_segment() const;
    virtual void set_segment(tag_t segment);
    virtual int ask_seg_end() const;
    virtual void set_seg_end(int end);

protected:
    tag_t segment;
    std::int16_t end;
    OM::Logical flip;
    FIGUR_OLDER_BUILD_CLASS(DIRR_from_segment_end_parms)
};

extern int DIRR_from_port_rotate_parmsClassId;
class DIRR_from_port_rotate_parms : public DIRR_parms {
public:
    static OM::AttributeId portAttId;
    static OM::AttributeId flipAttId;

    // Along the port's rotation vector, at its position (legacy/routing_definitions.h).
    SO_evaluate_status_t evaluate_dirr_parms(SO_update_mode_t mode, const Math::Point3* old_point,
                                             const Math::Vector3* old_direction, Math::Point3* new_point,
                                             Math::Vector3* new_direction) override;

protected:
    tag_t port;
    OM::Logical flip;
    FIGUR_OLDER_BUILD_CLASS(DIRR_from_port_rotate_parms)
};

// ---- The rule-language link of assembly components ----

extern int KLINK_componentClassId;
// The link of assembly components ("zw_component" of the application
// "gateway"); its component operations are libinstances' (instances/klink_component.h).
class KLINK_component : public KLINK_geom {
public:
    void ask_kbe_attributes(int* count, int** tokens, int** kinds) override;
    void initialize(IM::Instance* instance) override;
    OM::Object* ask_object_in_part(IM::Instance* instance) override;
    OM::Object* create_zw_object() override;
    virtual void instance_delete();

    FIGUR_OLDER_BUILD_CLASS(KLINK_component)
};

// Makes component links. No state.
class KLINK_componentFactory {
public:
    KLINK_componentFactory() = default;
    KLINK_componentFactory(const KLINK_componentFactory&) = default;
    // Copies nothing.
    KLINK_componentFactory& operator=(const KLINK_componentFactory&) { return *this; }
    // A new link of the instance and the component (init_klink_component).
    // LEGACY_ERR_CLASS_NOT_REGISTERED, nothing made, when the class did not
    // register.
    KLINK_component* klink_component(IM::Instance* instance, OM::VersionedObject* component);
};

// ---- Points from routing segments, positions, ports and offsets ----

extern int POINT_at_segment_end_parmsClassId;
class POINT_at_segment_end_parms : public POINT_extract_parms {
public:
    static OM::AttributeId segmentAttId;
    static OM::AttributeId endAttId;

    // At one end of a route segment (legacy/routing_definitions.h).
    // Follows its routing object at every update: the extract base's pruning
    // (kept for interpart changes) is not taken.
    bool ask_prune_update(int reason) const override;
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                              Math::Point3* position) override;
    int copy(tag_t source, CMCP_closure* closure, tag_t target) override;
    virtual tag_t ask_segment() const;
    virtual void set_segment(tag_t segment);

protected:
    tag_t segment;
    std::int16_t end;
    FIGUR_OLDER_BUILD_CLASS(POINT_at_segment_end_parms)
};

extern int POINT_at_route_pos_parmsClassId;
class POINT_at_route_pos_parms : public POINT_extract_parms {
public:
    static OM::AttributeId routeAttId;

    // At a route position, through the optional frame (legacy/routing_definitions.h).
    // Follows its routing object at every update: the extract base's pruning
    // (kept for interpart changes) is not taken.
    bool ask_prune_update(int reason) const override;
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                              Math::Point3* position) override;
    int copy(tag_t source, CMCP_closure* closure, tag_t target) override;
    int ask_extract_defining_data(tag_t** parents, tag_t** xforms) override;
    virtual tag_t ask_route_object() const;
    virtual void set_route_object(tag_t route);

protected:
    tag_t route;
    FIGUR_OLDER_BUILD_CLASS(POINT_at_route_pos_parms)
};

extern int POINT_on_port_align_parmsClassId;
class POINT_on_port_align_parms : public POINT_extract_parms {
public:
    static OM::AttributeId distanceAttId;

    // On the port's alignment line at the distance (legacy/routing_definitions.h);
    // the port is the inherited `point` attribute.
    // Follows its routing object at every update: the extract base's pruning
    // (kept for interpart changes) is not taken.
    bool ask_prune_update(int reason) const override;
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                              Math::Point3* position) override;
    // The port is no entity: the update permission is the point base's.
    bool can_so_update(OM::Set* const blocking, OM::Set* const pending) override;
    virtual tag_t ask_route_object() const;
    virtual void set_route_object(tag_t port);
    virtual tag_t ask_distance() const;
    virtual void set_distance(tag_t distance);

protected:
    tag_t distance;
    FIGUR_OLDER_BUILD_CLASS(POINT_on_port_align_parms)
};

extern int POINT_route_offset_parmsClassId;
class POINT_route_offset_parms : public POINT_parms {
public:
    static OM::AttributeId max_path_stock_dia_valAttId;
    static OM::AttributeId referenced_exp_varsAttId;
    static OM::AttributeId offset_exp_stringAttId;
    static OM::AttributeId vectorAttId;
    static OM::AttributeId originAttId;

    // Offset from a point along a direction by a routing expression
    // (legacy/routing_definitions.h).
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                              Math::Point3* position) override;
    virtual tag_t ask_origin() const;
    virtual void set_origin(tag_t origin);
    virtual tag_t ask_vector() const;
    virtual void set_vector(tag_t vector);
    // A copy from the host's memory manager (SM_free), null for none.
    virtual char* ask_offset_exp_string() const;
    virtual void set_offset_exp_string(const char* text);
    virtual double ask_max_path_stock_dia_val() const;
    virtual void set_max_path_stock_dia_val(double value);
    virtual bool is_max_stock_dia_referenced() const;
    // Stores the tags of the part expressions the offset string names.
    virtual void sync_referenced_exp_vars();

protected:
    double max_path_stock_dia_val;
    OM::VarArray referenced_exp_vars;
    OM::String offset_exp_string;
    tag_t vector;
    tag_t origin;
    FIGUR_OLDER_BUILD_CLASS(POINT_route_offset_parms)
};

// ---- Scalars from routing ports ----

extern int SCALAR_port_extension_parmsClassId;
class SCALAR_port_extension_parms : public SCALAR_parms {
public:
    static OM::AttributeId portAttId;
    static OM::AttributeId xformAttId;
    static OM::AttributeId back_extensionAttId;

    // The port's extension or back extension (legacy/routing_definitions.h).
    SO_evaluate_status_t evaluate_scalar_parms(SO_update_mode_t mode, double value, double* result) override;
    int ask_extract_defining_data(tag_t** parents, tag_t** xforms) override;
    int copy(tag_t source, CMCP_closure* closure, tag_t target) override;
    // The port meant (see the creator); *frame the stored frame.
    virtual tag_t ask_port(tag_t* frame) const;
    virtual void set_port(tag_t port, tag_t frame);

protected:
    tag_t port;
    tag_t xform;
    OM::Logical back_extension;
    FIGUR_OLDER_BUILD_CLASS(SCALAR_port_extension_parms)
};

// ---- Frames from tolerance features and datum reference frames ----

extern int XFORM_tol_feature_parmsClassId;
class XFORM_tol_feature_parms : public XFORM_parms {
public:
    static OM::AttributeId tolerance_featureAttId;
    static OM::AttributeId face_setAttId;

    // On the plane through the tolerance feature (legacy/tolerance_features.h).
    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;

protected:
    tag_t tolerance_feature;
    tag_t face_set;
    FIGUR_OLDER_BUILD_CLASS(XFORM_tol_feature_parms)
};

extern int XFORM_drf_datum_parmsClassId;
class XFORM_drf_datum_parms : public XFORM_parms {
public:
    static OM::AttributeId datumAttId;
    static OM::AttributeId infer_typeAttId;

    // The frame the tolerancing application constructs for the datum reference
    // frame (legacy/tolerance_features.h).
    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;
    // Whether the tolerancing application lets the frame update again.
    virtual bool allow_multiple_updates();
    virtual int ask_infer_type() const;

protected:
    tag_t datum;
    std::int16_t infer_type;
    FIGUR_OLDER_BUILD_CLASS(XFORM_drf_datum_parms)
};

extern int XFORM_drf_xform_parmsClassId;
class XFORM_drf_xform_parms : public XFORM_drf_datum_parms {
public:
    static OM::AttributeId xformAttId;

    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;

protected:
    tag_t xform;
    FIGUR_OLDER_BUILD_CLASS(XFORM_drf_xform_parms)
};

extern int XFORM_drf_two_xforms_parmsClassId;
class XFORM_drf_two_xforms_parms : public XFORM_drf_xform_parms {
public:
    static OM::AttributeId xform2AttId;

    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;

protected:
    tag_t xform2;
    FIGUR_OLDER_BUILD_CLASS(XFORM_drf_two_xforms_parms)
};

extern int XFORM_drf_axis_parmsClassId;
class XFORM_drf_axis_parms : public XFORM_drf_datum_parms {
public:
    static OM::AttributeId axisAttId;

    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;

protected:
    tag_t axis;
    FIGUR_OLDER_BUILD_CLASS(XFORM_drf_axis_parms)
};

extern int XFORM_drf_two_axis_parmsClassId;
class XFORM_drf_two_axis_parms : public XFORM_drf_axis_parms {
public:
    static OM::AttributeId axis2AttId;

    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;

protected:
    tag_t axis2;
    FIGUR_OLDER_BUILD_CLASS(XFORM_drf_two_axis_parms)
};

extern int XFORM_drf_xform_axis_parmsClassId;
class XFORM_drf_xform_axis_parms : public XFORM_drf_datum_parms {
public:
    static OM::AttributeId xformAttId;
    static OM::AttributeId axisAttId;

    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t mode, const Math::Point3* old_origin,
                                              const Math::Vector3* old_x, const Math::Vector3* old_y, double old_scale,
                                              Math::Point3* new_origin, Math::Vector3* new_x, Math::Vector3* new_y,
                                              double* new_scale) override;

protected:
    tag_t xform;
    tag_t axis;
    FIGUR_OLDER_BUILD_CLASS(XFORM_drf_xform_axis_parms)
};

// A class's holder: its constructor builds the class's attribute table (once: a
// second construction reuses it) and registers the class; its destructor does
// nothing, and the registrant is never destroyed. One static instance per class.
#define FIGUR_OLDER_BUILD_HOLDER(Class)          \
    class Class##RegistrantHolder {              \
    public:                                      \
        Class##RegistrantHolder();               \
                                                 \
    protected:                                   \
        ~Class##RegistrantHolder() {}            \
                                                 \
    private:                                     \
        OM::ClassRegistrant* m_registrant;       \
        static Class##RegistrantHolder s_holder; \
    };

FIGUR_OLDER_BUILD_HOLDER(AXIS_drf_datum_parms)
FIGUR_OLDER_BUILD_HOLDER(AXIS_drf_xform_parms)
FIGUR_OLDER_BUILD_HOLDER(AXIS_drf_two_xforms_parms)
FIGUR_OLDER_BUILD_HOLDER(AXIS_drf_axis_parms)
FIGUR_OLDER_BUILD_HOLDER(AXIS_drf_two_axis_parms)
FIGUR_OLDER_BUILD_HOLDER(AXIS_drf_xform_axis_parms)
FIGUR_OLDER_BUILD_HOLDER(BCURVE_fixed_length_parms)
FIGUR_OLDER_BUILD_HOLDER(DIRR_from_port_align_parms)
FIGUR_OLDER_BUILD_HOLDER(DIRR_from_segment_end_parms)
FIGUR_OLDER_BUILD_HOLDER(DIRR_from_port_rotate_parms)
FIGUR_OLDER_BUILD_HOLDER(KLINK_component)
FIGUR_OLDER_BUILD_HOLDER(POINT_at_segment_end_parms)
FIGUR_OLDER_BUILD_HOLDER(POINT_at_route_pos_parms)
FIGUR_OLDER_BUILD_HOLDER(POINT_on_port_align_parms)
FIGUR_OLDER_BUILD_HOLDER(POINT_route_offset_parms)
FIGUR_OLDER_BUILD_HOLDER(SCALAR_port_extension_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_tol_feature_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_drf_datum_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_drf_xform_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_drf_two_xforms_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_drf_axis_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_drf_two_axis_parms)
FIGUR_OLDER_BUILD_HOLDER(XFORM_drf_xform_axis_parms)

#undef FIGUR_OLDER_BUILD_HOLDER

}  // namespace Orvo

#undef FIGUR_OLDER_BUILD_CLASS

// The classes of the older build, in registration order (superclasses first):
// their registered names and class-id variables.
struct LEGACY_class_s {
    const char* name;
    const int* classId;
};
const LEGACY_class_s* LEGACY_ask_classes(int* count);

// Raises LEGACY_ERR_CLASS_NOT_REGISTERED naming the first class of the older
// build whose class id is 0 (its registration failed at load). Run at start-up.
void LEGACY_check_class_registration();
