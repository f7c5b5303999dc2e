// Line definitions: the update of smart lines (the definition computes two end
// points and writes them into the line itself) and the three methods: a line
// between two point entities, where two planes meet, and along a datum axis; with
// their creators, queries, copy rules and the re-evaluation of lines that
// sketches use after their datum axis or plane was resized.
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sket.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "curve_internal.h"

using namespace Orvo;
using Orvo::Math::Point3;

namespace {

constexpr int kZeroLengthCode = 1520009;
constexpr int kNoIntersectionCode = 1520021;
// Paste failures of the copies of line definitions.
constexpr int kParentNotCopied = 671254;
constexpr int kPlaneNotCopied = 674452;
constexpr int kWrongParentKind = 674256;
constexpr int kAxisNotCopied = 674411;
constexpr int kFaceSubtype = 2;

// The provisional ends of a new smart line, until its first update.
const double kProvisional[6] = {0, 0, 0, 1, 0, 0};

double Distance2(const Point3& a, const Point3& b) { return Math::Distance2(a.data(), b.data()); }

// A line of length above the length tolerance: 0; a shorter one raises the message.
template <class... Args>
SO_evaluate_status_t NonZeroLength(const Point3& start, const Point3& end, const char* message, Args... args) {
    const double tolerance = EQ_ask_length_tolerance();
    if (Distance2(start, end) > tolerance * tolerance) return SO_evaluate_ok;
    ERROR_exception(__FILE__, __LINE__, kZeroLengthCode, message, args...);
}

Point3 PointOf(const double* v) { return {v[0], v[1], v[2]}; }

// The copy of a parent in the paste, 0 when it has none.
tag_t CopyOf(CMCP_closure* closure, tag_t parent) {
    const auto* map = static_cast<const OM_tag_map*>(OM_ask_pointer(closure, CMCP_closure::copy_setAttId));
    return map ? OM_lookup_in_tag_map(map, parent) : NULL_TAG;
}

bool IsOfType(tag_t tag, int type, int subtype = -1) {
    if (!RM_is_entity(tag)) return false;
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(tag, &t, &s);
    return t == type && (subtype == -1 || s == subtype);
}

// Re-evaluates the lines of the definition class that refer to `parent` and that a
// sketch feature uses.
void UpdateSketchLinesOf(tag_t parent, int definitionClassId) {
    OM::Object* object = TAG_ask_pointer_of_tag(parent);
    if (!object) return;
    std::vector<OM::Object*> lines, records;
    OM_ask_referencing_top_objects(object, WireFrame::LineClassId, lines);
    for (OM::Object* line : lines) {
        SO_parms* parms = SO_ask_parms_p(line);
        if (!parms || !OM::IsSubClass(parms->GetClassId(), definitionClassId)) continue;
        OM_ask_referencing_top_objects(line, FEATURE_RECORDClassId, records);
        for (OM::Object* record : records) {
            if (!SKET_is_a_sketch_frec(OM_ask_object_tag(record))) continue;
            SO_evaluate(OM_ask_object_tag(line));
            break;
        }
    }
}

}  // namespace

namespace Orvo::WireFrame {

// The line's points are evaluated and written into the line: no new entity. An
// update after the first that moves neither end beyond the length tolerance
// leaves the line as it is.
SO_update_status_t LineParms::update_so(SO_update_mode_t mode) {
    const tag_t line = AskOwnerTag();
    const double tolerance = EQ_ask_length_tolerance();
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    const Point3 start = PointOf(ends), end = PointOf(ends + 3);
    Point3 newStart, newEnd;
    const SO_evaluate_status_t status = evaluate_line_parms(mode, start, end, &newStart, &newEnd);
    if (status == SO_evaluate_failed) return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for line %u", status, line);
    if (mode != SO_update_mode_initial && Distance2(start, newStart) <= tolerance * tolerance &&
        Distance2(end, newEnd) <= tolerance * tolerance)
        return SO_update_unchanged;
    LINE__set_end_points(line, newStart, newEnd);
    return SO_update_changed;
}

SO_evaluate_status_t LineParms::evaluate_curve_parms(SO_update_mode_t, tag_t, tag_t*) {
    ERROR_internal(__FILE__, __LINE__, "This method should never be invoked");
}

void LineParms::PostLoad() {}

SO_evaluate_status_t LineTwoPointsParms::evaluate_line_parms(SO_update_mode_t, const Point3&, const Point3&,
                                                             Point3* new_start, Point3* new_end) {
    const tag_t from = GetStartPoint(), to = GetEndPoint();
    if (RM_ask_out_of_date_state(from) || RM_ask_out_of_date_state(to)) return SO_evaluate_failed;
    ES_ask_coordinates_of_point(from, new_start->data());
    ES_ask_coordinates_of_point(to, new_end->data());
    return NonZeroLength(*new_start, *new_end, "Length of line between points %u %u is zero", from, to);
}

// A line between points is pruned only when both points' definitions would prune
// their own update.
bool LineTwoPointsParms::ask_prune_update(int reason) const {
    if (!CurveParms::ask_prune_update(reason)) return false;
    bool answer = true;
    for (tag_t point : {GetStartPoint(), GetEndPoint()}) {
        if (!answer) break;
        if (point == NULL_TAG || !TAG_ask_tag_loaded(point)) continue;
        if (SO_parms* parms = SO_ask_parms(point)) answer = parms->ask_prune_update(reason);
    }
    return answer;
}

SO_evaluate_status_t LineTwoPlaneParms::evaluate_line_parms(SO_update_mode_t, const Point3&, const Point3&,
                                                            Point3* new_start, Point3* new_end) {
    const tag_t plane0 = GetPlane0(), plane1 = GetPlane1();
    double ends[6];
    if (SKET_cal_endpts_of_ref_line(plane0, plane1, SO_is_v16_version_set(AskOwnerTag()), ends) != 0)
        ERROR_exception(__FILE__, __LINE__, kNoIntersectionCode, "Cannot intersect planes %u and %u", plane0, plane1);
    *new_start = PointOf(ends);
    *new_end = PointOf(ends + 3);
    return NonZeroLength(*new_start, *new_end, "Length of line would be zero");
}

// The first plane must have become a datum plane, the second a datum plane or a
// planar face.
int LineTwoPlaneParms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t copies[2] = {CopyOf(closure, GetPlane0()), CopyOf(closure, GetPlane1())};
    if (copies[0] == NULL_TAG || copies[1] == NULL_TAG) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kPlaneNotCopied);
        return kParentNotCopied;
    }
    if (!IsOfType(copies[0], DPLANE_TYPE) ||
        !(IsOfType(copies[1], DPLANE_TYPE) || IsOfType(copies[1], PX_SOLID_TYPE, kFaceSubtype))) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kWrongParentKind);
        return kWrongParentKind;
    }
    SO_parms::copy(source, closure, target);
    return 0;
}

SO_evaluate_status_t LineDatumAxisParms::evaluate_line_parms(SO_update_mode_t, const Point3&, const Point3&,
                                                             Point3* new_start, Point3* new_end) {
    DAXIS_ask_end_points(GetDaxis(), new_start->data(), new_end->data());
    return NonZeroLength(*new_start, *new_end, "Length of line would be zero");
}

int LineDatumAxisParms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t copy = CopyOf(closure, GetDaxis());
    if (copy == NULL_TAG) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kAxisNotCopied);
        return kParentNotCopied;
    }
    if (!IsOfType(copy, DAXIS_TYPE)) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kAxisNotCopied);
        return kWrongParentKind;
    }
    SO_parms::copy(source, closure, target);
    return 0;
}

}  // namespace Orvo::WireFrame

// The line is made and updated under one undo mark: a first update that raises
// (coincident points, 1520009) takes the line and its definition back with it.
tag_t LINE_create_two_points(tag_t part, SO_update_option_t option, tag_t start, tag_t end) {
    if (start == end) ERROR_internal(__FILE__, __LINE__, "Point %u used for both start/end point", start);
    curves::RequireParent(start, Core::InputKind::Point);
    curves::RequireParent(end, Core::InputKind::Point);
    return Core::RunUndoable([&] {
        const tag_t line = LINE__create(part, WireFrame::LineTwoPointsParmsClassId, kProvisional);
        auto* parms = static_cast<WireFrame::LineTwoPointsParms*>(SO_ask_parms(line));
        parms->SetStartPoint(start);
        parms->SetEndPoint(end);
        SO_update_called_from_create(line, option);
        return line;
    });
}

void LINE_ask_two_points(tag_t line, tag_t* start, tag_t* end) {
    *start = *end = NULL_TAG;
    if (line == NULL_TAG || !SO_is_so(line)) return;
    SO_parms* parms = SO_ask_parms(line);
    if (!OM::IsSubClass(parms->GetClassId(), WireFrame::LineTwoPointsParmsClassId)) return;
    auto* points = static_cast<WireFrame::LineTwoPointsParms*>(parms);
    *start = points->GetStartPoint();
    *end = points->GetEndPoint();
}

tag_t LINE_create_two_plane(tag_t part, SO_update_option_t option, tag_t plane0, tag_t plane1, double ends[6]) {
    curves::RequireParent(plane0, Core::InputKind::Planar);
    curves::RequireParent(plane1, Core::InputKind::Planar);
    // The caller's points are the provisional ends only beside a sleeping plane,
    // and must be numbers then.
    if (!RM_ask_sleep_state(plane1))
        std::copy(kProvisional, kProvisional + 6, ends);
    else if (!Math::AllFinite(ends, 6))
        ERROR_raise(__FILE__, __LINE__, LINE_ERR_LENGTH, "The provisional ends of a line are not finite");
    return Core::RunUndoable([&] {
        const tag_t line = LINE__create(part, WireFrame::LineTwoPlaneParmsClassId, ends);
        auto* parms = static_cast<WireFrame::LineTwoPlaneParms*>(SO_ask_parms(line));
        parms->SetPlane0(plane0);
        parms->SetPlane1(plane1);
        SO_update_called_from_create(line, option);
        return line;
    });
}

// Checked at every checking level: a line of another definition, or of none, has
// no planes to read.
void LINE_ask_two_planes(tag_t line, tag_t* plane0, tag_t* plane1) {
    SO_parms* parms = SO_ask_parms(line);
    if (!parms || !OM::IsSubClass(parms->GetClassId(), WireFrame::LineTwoPlaneParmsClassId))
        ERROR_raise(__FILE__, __LINE__, OM::kBadObjectError, "Line %u is no line of two planes", line);
    auto* planes = static_cast<WireFrame::LineTwoPlaneParms*>(parms);
    *plane0 = planes->GetPlane0();
    *plane1 = planes->GetPlane1();
}

tag_t LINE_create_daxis(tag_t part, SO_update_option_t option, tag_t daxis) {
    curves::RequireParent(daxis, Core::InputKind::DatumAxis);
    return Core::RunUndoable([&] {
        const tag_t line = LINE__create(part, WireFrame::LineDatumAxisParmsClassId, kProvisional);
        static_cast<WireFrame::LineDatumAxisParms*>(SO_ask_parms(line))->SetDaxis(daxis);
        SO_update_called_from_create(line, option);
        return line;
    });
}

void LINE_daxis_line_update_after_resize(tag_t daxis) {
    UpdateSketchLinesOf(daxis, WireFrame::LineDatumAxisParmsClassId);
}

void LINE_two_plane_line_update_after_resize(tag_t plane) {
    UpdateSketchLinesOf(plane, WireFrame::LineTwoPlaneParmsClassId);
}
