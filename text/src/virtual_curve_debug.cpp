// Temporary display of the construction of virtual blend curves.
#include "text/virtual_curve_debug.h"

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "show/display_changes.h"
#include "show/views.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::WireFrame {

namespace {

// Draws the construction of a virtual blend curve in the work view while debug flags ask for it,
// and does nothing otherwise. Points and boxes come in kernel lengths and are scaled to part units
// before drawing, except for the point overload that takes part units directly. Most drawing is
// temporary, but faces are shown by changing their own colour, which ResetDisplay has to undo.
constexpr const char* kShowFlag = "DMX_virtual_edge";
constexpr const char* kCurveOnlyFlag = "DMX_virtual_edge_curve_only";
constexpr int kMarkerKind = 1;

DSS_TEMP_view_s WorkView() {
    DSS_TEMP_view_s view{};
    DSS_TEMP_get_view_spec_from_arg(0, 0, &view);
    return view;
}

}  // namespace

// With a checking level of 0 the flag is not even asked, so both conditions must hold before
// anything is drawn.
bool IVirtualCurveDebug::IsOn() { return MACH__checking_level > 0 && RDEBUG_ask_flag(kShowFlag, true) == 1; }

// The second flag shows the curves alone; points, boxes and sets still need IsOn.
bool IVirtualCurveDebug::IsCurveShown() {
    return MACH__checking_level > 0 && (IsOn() || RDEBUG_ask_flag(kCurveOnlyFlag, true) == 1);
}

void IVirtualCurveDebug::ResetDisplay(tag_t face) {
    if (!IsOn()) return;
    DSS_TEMP_erase_temp_display();
    // Erasing the temporary display does not undo the colours TempDisplayObjects gave to faces, so
    // all faces of the body get the body's colour back. A face that had a colour of its own loses
    // it.
    if (ES_solid_is_a_face(face)) {
        const tag_t body = PX_face_ask_body_sm(face);
        const int colour = ES_read_solid_color(body);
        int count = 0;
        tag_t* faces = nullptr;
        PX_body_ask_faces_sm(body, &count, &faces);
        for (int i = 0; i < count; ++i) BASE_OBJECT_set_color(faces[i], colour);
        SM_free(faces);
    }
    DSS_update_ws_immediate();
}

void IVirtualCurveDebug::TempDisplayObjects(const Orvo::OM::Set* set, int colour) {
    // An empty set must leave here, because the first member is read below.
    if (!IsOn() || set == nullptr || OM_ask_set_size(set) == 0) return;
    tag_t* members = nullptr;
    const int count = OM_ask_set_members(set, &members);
    const DSS_TEMP_view_s view = WorkView();
    // The first member decides for the whole set, so a set is expected to hold only edges or only
    // faces.
    if (ES_solid_is_a_edge(members[0])) {
        for (int i = 0; i < count; ++i)
            DSS_TEMP_display_tavrid(&view, ES_solid_ask_tavrid_tag(members[i]), colour, 1, 1);
    } else if (ES_solid_is_a_face(members[0])) {
        for (int i = 0; i < count; ++i) BASE_OBJECT_set_color(members[i], colour);
    }
    SM_free(members);
    DSS_update_ws_immediate();
}

void IVirtualCurveDebug::TempDisplayCurve(tag_t curve, int colour) {
    if (!IsCurveShown()) return;
    CALC_CURVE_struct_s* evaluator = evcrvu(curve);
    if (evaluator == nullptr) return;
    int status = 0;
    BCURVE_DATA* record = em0960(evaluator, 1, &status);
    // Released before the record is tested, so the evaluator is freed on the failing path too.
    evcrvf(evaluator);
    if (record == nullptr) return;
    CALC_CURVE_struct_s* shown = ev09p1(record);
    if (shown == nullptr) {
        ev0952(record);
        return;
    }
    DSS_TEMP_display_curves(0, colour, 1, 1, 3, 1, &shown);
    evcrvf(shown);
    DSS_update_ws_immediate();
}

void IVirtualCurveDebug::TempDisplayPoint(tag_t, const Orvo::Math::Point3& point, int colour) {
    if (!IsOn()) return;
    DSS_TEMP_display_markers(0, kMarkerKind, colour, CONTEXT_GEOMETRY_ROOT, 1, point.data());
    DSS_update_ws_immediate();
}

void IVirtualCurveDebug::TempDisplayPoint(tag_t tag, const TK_VECTOR_s& point, int colour) {
    if (!IsOn()) return;
    double factors[2];
    PART_ask_tv_scale_factors(tag, factors);
    // The first factor takes kernel lengths to part units: with a factor of 1000, a coordinate of
    // 0.01 becomes 10.
    const Orvo::Math::Point3 inPart{point.coord[0] * factors[0], point.coord[1] * factors[0],
                                    point.coord[2] * factors[0]};
    TempDisplayPoint(tag, inPart, colour);
}

void IVirtualCurveDebug::TempDisplayBox(tag_t face, const double box[6]) {
    if (!IsOn()) return;
    DSS_TEMP_erase_temp_display();
    double factors[2];
    PART_ask_tv_scale_factors(face, factors);
    // Corner i takes the upper bound in x, y, z where bits 0, 1, 2 of i are set.
    double corners[8][3];
    // The box holds the lower x, y, z and then the upper ones. Corner 5 has bits 0 and 2 set, so
    // it takes box[3], box[1] and box[5].
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) corners[i][k] = box[((i >> k) & 1) ? 3 + k : k] * factors[0];
    const DSS_TEMP_view_s view = WorkView();
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) {
            // Setting one clear bit leads to the neighbouring corner along that axis; a bit
            // already set gives j == i and is skipped. Each of the 12 edges is thus drawn once:
            // corner 5 draws only the one to corner 7.
            const int j = i | (1 << k);
            if (j == i) continue;
            const double edge[6] = {corners[i][0], corners[i][1], corners[i][2],
                                    corners[j][0], corners[j][1], corners[j][2]};
            DSS_TEMP_display_polyline(&view, CONTEXT_GEOMETRY_ROOT, 2, edge, 0, 5, 0);
        }
    DSS_update_ws_immediate();
}

}  // namespace Orvo::WireFrame
