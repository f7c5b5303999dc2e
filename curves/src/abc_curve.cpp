// Constraint-defined lines and arcs (curves/abc_curve.h): the definition's
// constraints, ends and support plane as the solves read them, its methods and the
// evaluation (the other sources are listed in abc_curve_internal.h).
//
// Meaning of the constraints as this library solves them: a point constraint
// (type 1) fixes an end of the curve (end type 0 the start, 1 the end, 3 an arc's
// centre, another end type a point the arc passes through between its ends); a
// direction (types 2 to 4) makes a line run along it; a tangency (type 5) makes a
// curve touch a line or an arc (a line touching a line lies on it); a normal
// (type 6) makes a line meet a line at a right angle, pass through an arc's centre
// or run along a plane's normal; an angle (type 7) turns a line by its value
// (degrees) from a reference line about the support plane's normal; a length
// (type 8) is an arc's radius and a diameter (type 13) its diameter. A point,
// direction or reference line whose constraint asks for projection is taken along
// the support plane's normal onto the plane.
#include "curves/abc_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "abc_curve_internal.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "curves/ABC.h"
#include "curves/arc_services.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "solidshape/abc_geometry.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "curve_internal.h"

using namespace Orvo;
using namespace curves::abc;

namespace curves::abc {

int TypeOf(tag_t tag) { return RM_is_entity(tag) ? RM_ask_entity_type(tag) : 0; }

Plane PlaneOf(tag_t plane) {
    Plane p;
    if (plane == NULL_TAG) return p;
    ABC_SUPPORT_PLANE_ask_point(plane, p.origin);
    ABC_SUPPORT_PLANE_ask_matrix(plane, p.matrix);
    std::copy(p.matrix + 6, p.matrix + 9, p.normal);
    p.known = true;
    return p;
}

std::vector<Constraint> ConstraintsOf(const CURVE_ABC_parms* parms) {
    std::vector<Constraint> out;
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (c == nullptr) continue;
        Constraint k;
        k.index = i;
        k.type = c->GetConType();
        k.end = c->GetEndTypeElem(0);
        k.project = c->GetProject();
        k.geometry = c->GetReferringGeometry();
        c->ask_value(&k.value);
        out.push_back(k);
    }
    return out;
}

bool PointOf(const Constraint& c, const Plane& plane, double p[3]) {
    if (TypeOf(c.geometry) != ES_POINT_TYPE) return false;
    ES_ask_coordinates_of_point(c.geometry, p);
    if (c.project && plane.known) CPROJ_point_vec_plane(p, plane.normal, plane.origin, plane.normal, p);
    return true;
}

End EndOf(const CURVE_ABC_parms* parms, int index) {
    End e;
    const EXTN_DATA* x = parms->GetExtnDataElem(index);
    if (x == nullptr) return e;
    x->ask_value(&e.value);
    e.limited = x->GetLimitingEntity() != NULL_TAG;
    e.byValue = !e.limited;
    return e;
}

[[noreturn]] void LineNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_LINE_NOT_SOLVED, "Line could not be solved successfully");
}
[[noreturn]] void ArcNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_ARC_NOT_SOLVED, "Arc could not be solved successfully");
}

void ArcPoint(const double matrix[9], const double record[6], double angle, double out[3]) {
    const double local[3] = {record[2] + record[5] * std::cos(angle), record[3] + record[5] * std::sin(angle),
                             record[4]};
    ABC_xform_point(matrix, local, out);
}

double AngleOf(const double matrix[9], const double record[6], const double p[3]) {
    const double x = Math::Dot(matrix, p) - record[2], y = Math::Dot(matrix + 3, p) - record[3];
    return std::atan2(y, x);
}

bool FrameOf(const Plane& plane, Plane2* frame) {
    if (!plane.known) return false;
    std::copy(plane.origin, plane.origin + 3, frame->origin);
    std::copy(plane.matrix, plane.matrix + 9, frame->rows);
    return true;
}

}  // namespace curves::abc

namespace {

// A condemned curve (neither a promotion nor asleep) is alive while it is solved,
// as the user's curves are, and condemned again afterwards unless it is then,
// however the solve ends.
class AliveWhileSolved {
public:
    explicit AliveWhileSolved(tag_t curve)
        : m_curve(curve),
          m_revived(RM_ask_condemned_state(curve) && !PROM_is_object_a_promotion(curve) && !RM_ask_sleep_state(curve)) {
        if (m_revived) RM_uncondemn_entity(curve);
    }
    ~AliveWhileSolved() {
        if (m_revived && TAG_ask_pointer_of_tag(m_curve) && !RM_ask_condemned_state(m_curve))
            RM_condemn_entity_quick(m_curve);
    }
    AliveWhileSolved(const AliveWhileSolved&) = delete;
    AliveWhileSolved& operator=(const AliveWhileSolved&) = delete;

private:
    tag_t m_curve;
    bool m_revived;
};

// The touching points go into the first help vector of their constraints.
void ABC_update_help_data_in_parms(CURVE_ABC_parms* parms, const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        CONSTRAINT* c = parms->GetConstraintsElem(t.index);
        double help[6] = {0, 0, 0, 0, 0, 0};
        int type = 0;
        c->ask_help_data(help);
        c->ask_help_data_type(&type);
        std::copy(t.point, t.point + 3, help);
        c->set_help_data(type | 1, help);
    }
}

}  // namespace

namespace Orvo {

void CURVE_ABC_parms::get_constraints(int* count, CONSTRAINT*** list) const {
    *count = GetConstraintsLength();
    if (list == nullptr) return;
    *list = static_cast<CONSTRAINT**>(SM_alloc(sizeof(CONSTRAINT*) * std::max(*count, 1)));
    int n = 0;
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (CONSTRAINT* c = GetConstraintsElem(i)) (*list)[n++] = c;
    *count = n;
}

void CURVE_ABC_parms::set_constraints(int count, CONSTRAINT** list) {
    const int first = GetConstraintsLength();
    SetConstraintsLength(first + count);
    for (int i = 0; i < count; ++i) SetConstraintsElem(first + i, list[i]);
}

void CURVE_ABC_parms::init_abc_parms(tag_t, int, CONSTRAINT**, PLANE_DATA*, EXTN_DATA*, bool, bool) {}

void CURVE_ABC_parms::get_plane_data(PLANE_DATA** data) const { *data = GetPlaneData(); }
void CURVE_ABC_parms::set_plane_data(PLANE_DATA*) {}

void CURVE_ABC_parms::get_extn_data(EXTN_DATA** out) const {
    out[0] = GetExtnDataElem(0);
    out[1] = GetExtnDataElem(1);
}

void CURVE_ABC_parms::set_extn_data(EXTN_DATA* const* in) {
    SetExtnDataElem(0, in[0]);
    SetExtnDataElem(1, in[1]);
}

bool CURVE_ABC_parms::is_arc_flipped() const { return GetIsArcFlipped(); }
void CURVE_ABC_parms::set_arc_flipped(bool flipped) { SetIsArcFlipped(flipped); }

bool CURVE_ABC_parms::HasFutureData() const {
    for (int i = 0; i < 2; ++i)
        if (const EXTN_DATA* x = GetExtnDataElem(i); x && x->GetLimitingGeometry() != NULL_TAG) return true;
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (const CONSTRAINT* c = GetConstraintsElem(i); c && c->GetGeometry() != NULL_TAG) return true;
    return false;
}

void CURVE_ABC_parms::implement_allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                             OM::MethodicObject* referent, bool* allow) {
    if (referrer == nullptr) return;
    const int classId = referrer->GetClassId();
    if (classId == CONSTRAINTClassId || classId == EXTN_DATAClassId) {
        referrer->allow_delete(referrer, attribute, referent, allow);
    } else if (classId == PLANE_DATAClassId && referent != nullptr) {
        // The support plane cannot go while the curve is defined on it.
        const int type = TypeOf(OM_ask_object_tag(referent));
        if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) *allow = false;
    }
}

void CURVE_ABC_parms::implement_traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                   OM::MethodicObject* referent, bool* traverse) {
    if (referrer != nullptr && referrer->GetClassId() == CONSTRAINTClassId)
        referrer->traverse_on_delete(referrer, attribute, referent, traverse);
}

void CURVE_ABC_parms::implement_fixup_xfered_object(OM::MethodicObject*, OM_xfer_data_s*) {
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = GetConstraintsElem(i);
        const tag_t geometry = c ? c->GetReferringGeometry() : NULL_TAG;
        if (RM_is_entity(geometry) && RM_ask_got_dumb_state(geometry)) RM_set_got_dumb_state(geometry, false);
    }
}

SO_evaluate_status_t CURVE_ABC_parms::evaluate_curve_parms(SO_update_mode_t mode, tag_t curve, tag_t* new_curve) {
    if (HasFutureData())
        ERROR_raise(__FILE__, __LINE__, ABC_ERR_FUTURE_VERSION, "%s is from a future version",
                    OM_ask_class_name(GetClassId()));
    *new_curve = curve;
    const int type = TypeOf(curve);
    if (type != ES_LINE_TYPE && type != ES_ARC_TYPE) return SO_evaluate_ok;
    const bool line = type == ES_LINE_TYPE;
    const AliveWhileSolved alive(curve);

    // A support plane that could not be brought up to date leaves the curve as it
    // was: checked before anything is written.
    PLANE_DATA* data = GetPlaneData();
    const tag_t stored = data ? data->GetPlane() : NULL_TAG;
    if (stored != NULL_TAG && RM_ask_out_of_date_state(stored))
        ERROR_exception(__FILE__, __LINE__, ABC_ERR_PLANE_FAILED,
                        line ? "Line could not be solved successfully" : "Arc could not be solved successfully");
    tag_t plane = stored;
    const bool inferred = data != nullptr && (mode != SO_update_mode_initial || stored == NULL_TAG) &&
                          infer_support_plane(&plane);
    const Plane support = PlaneOf(plane);

    std::vector<Touch> touches;
    bool solved = false;
    if (line)
        SolveLine(this, curve, support, &touches, &solved);
    else
        SolveArc(this, curve, new_curve, support, &touches, &solved);

    // What the solve found goes back into the definition: the touching points, and
    // the support plane it was solved on (the solvers need one, which only a plane
    // record gives).
    if (solved) {
        ABC_update_help_data_in_parms(this, touches);
        double record[12];
        std::copy(support.matrix, support.matrix + 9, record);
        std::copy(support.origin, support.origin + 3, record + 9);
        data->set_old_plane_matrix(record);
    }
    // An inferred plane replaces the stored one, which goes when it was made for
    // the curve and nothing else uses it: repeated inferences leave no planes behind.
    if (inferred && plane != stored) {
        data->set_plane(plane);
        if (stored != NULL_TAG) curves::DeleteWhenMadeAndUnused(stored);
    }
    return SO_evaluate_ok;
}

bool CURVE_ABC_parms::infer_support_plane(tag_t* plane) {
    ABC_constraint_list list;
    OM_tag_map copies;
    ABC_get_constraints_from_parms(this, &copies, &list);
    const bool differ = ABC_match_copied_geometry_types(&list, &copies);
    const int counted = InferenceCount(list);
    tag_t found = NULL_TAG;
    // A given plane stays, unless the plain copies changed type under a datum plane.
    if (*plane == NULL_TAG || (differ && TypeOf(*plane) == DPLANE_TYPE))
        for (int i = 1; i <= counted && found == NULL_TAG; ++i) found = ABC_infer_plane(&list, i);
    for (CURVE_ABC_constraint_s* r : list.items) SM_free(r);
    if (found == NULL_TAG) return false;
    *plane = found;
    return true;
}

bool CURVE_ABC_parms::ask_state_of_defining_entities() const {
    SO* owner = AskOwner();
    const bool qv75 = owner != nullptr && SO_is_qv75_version_set(OM_ask_object_tag(owner));
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = GetConstraintsElem(i);
        const tag_t geometry = c ? c->GetReferringGeometry() : NULL_TAG;
        if (!RM_is_entity(geometry) || !(RM_ask_out_of_date_state(geometry) || RM_ask_got_dumb_state(geometry)))
            continue;
        if (!qv75) return true;
        // With the qv75 version only geometry of no feature, or of a feature
        // without parameters, counts.
        const tag_t feature = MODL_ask_feature_of_rm_entity(geometry);
        if (feature == NULL_TAG || FREC_ask_parms_of_frec(feature) == NULL_TAG) return true;
    }
    return false;
}

}  // namespace Orvo
