// Face-axis lines: the axis segment of cylinders, cones and tori (a torus's
// extreme lies inside its face), lengthened or bare, the refusals, the queries,
// the failed update of a line whose face is gone and the cleanup at load.
#include <gtest/gtest.h>

#include "bedrock/error.h"

#include <cmath>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/WireFrame_Line.h"
#include "curves/curve_extract.h"
#include "curves/line_definitions.h"
#include "curves/line_face_axis.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sket_ref.h"
#include "testsupport/assembly.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

using Orvo::Math::Point3;

namespace {

constexpr double kTol = 1e-6;

class FaceAxisLines : public testsupport::CurvePartTest {
protected:
    // The host face of the kernel body's face of the class (the first one).
    tag_t FaceOf(int body, TK_CLASS_t cls) {
        PX_create_body_entities(part, body);
        if (const int face = testsupport::FaceOfClass(body, cls)) return pxlook(face);
        ADD_FAILURE() << "no face of class " << cls;
        return NULL_TAG;
    }
    static void Ends(tag_t line, double e[6]) { ES_ask_coordinates_of_line(line, e); }
};

// Axis A through L (part lengths): the line's ends lie on it, at the given
// positions along A, the first end first.
void ExpectOnAxis(tag_t line, const double l[3], const double a[3], double from, double to) {
    double e[6];
    ES_ask_coordinates_of_line(line, e);
    for (int k = 0; k < 2; ++k) {
        double d[3] = {e[3 * k] - l[0], e[3 * k + 1] - l[1], e[3 * k + 2] - l[2]};
        const double along = Orvo::Math::Dot(d, a);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i] - along * a[i], 0, kTol) << "end " << k << " off the axis";
        EXPECT_NEAR(along, k == 0 ? from : to, kTol) << "end " << k;
    }
}

TEST_F(FaceAxisLines, CylinderConeAndTorusGiveTheirAxisSpanLengthenedByATenthOrBare) {
    const double k = pxsfac.part_to_kernel;
    // A tilted frame at (3, -2, 5) mm.
    double axis[3] = {1, 2, 2}, ref[3] = {2, -1, 0};
    Orvo::Math::Unit(axis, 0, axis);
    Orvo::Math::Unit(ref, 0, ref);
    const double at[3] = {3, -2, 5};
    const TK_AXIS2_sf_s frame{
        {{at[0] * k, at[1] * k, at[2] * k}}, {{axis[0], axis[1], axis[2]}}, {{ref[0], ref[1], ref[2]}}};
    struct Case {
        const char* name;
        int body;
        TK_CLASS_t cls;
        double low, high;  // the face's span along the axis from the frame's origin (mm)
    };
    int cyl = 0, cone = 0, torusSurf = 0, torus = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * k, 20 * k, &frame, &cyl), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_cone(6 * k, 12 * k, 0.3, &frame, &cone), TK_ERROR_no_errors);
    // A torus patch whose crest (v = pi/2) and trough (v = -pi/2) lie inside it.
    TK_TORUS_sf_s tsf{frame, 10 * k, 3 * k};
    ASSERT_EQ(TK_TORUS_create(&tsf, &torusSurf), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(torusSurf, TK_UVBOX_s{{0.2, -2.0, 2.5, 2.0}}, &torus), TK_ERROR_no_errors);
    const Case cases[] = {
        {"cylinder", cyl, TK_CLASS_cyl, 0, 20},
        {"cone", cone, TK_CLASS_cone, 0, 12},
        {"torus", torus, TK_CLASS_torus, -3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t face = FaceOf(c.body, c.cls);
        const tag_t line = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
        const tag_t bare = LINE_create_face_axis_no_extension(part, SO_update_within_modeling, face);
        const double h = c.high - c.low;
        ExpectOnAxis(line, at, axis, c.high + 0.1 * h, c.low - 0.1 * h);
        ExpectOnAxis(bare, at, axis, c.high, c.low);
        EXPECT_TRUE(LINE_is_axis_line(line));
        EXPECT_TRUE(LINE_is_axis_line(bare));
        EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(bare)));  // the bare creator has no such choice
        MTX4_s m;
        EXPECT_EQ(LINE_ask_prototype_face_axis(bare, &m), face);
        EXPECT_TRUE(MTX4_is_identity(&m, 0));
        EXPECT_EQ(LINE_ask_face_axis(line), face);
        RM_display_data_s display{};
        RM_ask_display_data(line, &display);
        EXPECT_EQ(display.font, 4);
    }
}

TEST_F(FaceAxisLines, RefusalsAndQueries) {
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10 * k, 10 * k, 10 * k, &frame, &block), TK_ERROR_no_errors);
    const tag_t planar = FaceOf(block, TK_CLASS_plane);
    const std::string message = testsupport::RaisedText(
        1520028, [&] { LINE_create_face_axis(part, SO_update_within_modeling, planar, true); });
    EXPECT_NE(message.find("is not Cylinder nor a Cone Nor a Torus Nor a Revolve"), std::string::npos) << message;
    double ends[6] = {0, 0, 0, 1, 1, 1};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(part, ends, &plain);
    // Refused with the host's text of a face that is no solid face.
    const char* hostText = ERROR_decode(4010005);
    ASSERT_TRUE(hostText && *hostText);
    const std::string refused = testsupport::RaisedText(
        1520038, [&] { LINE_create_face_axis_no_extension(part, SO_update_within_modeling, plain); });
    EXPECT_NE(refused.find(hostText), std::string::npos) << refused;
    EXPECT_FALSE(LINE_is_axis_line(plain));
    EXPECT_EQ(LINE_ask_face_axis(plain), NULL_TAG);

    int cyl = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2 * k, 5 * k, &frame, &cyl), TK_ERROR_no_errors);
    const tag_t side = FaceOf(cyl, TK_CLASS_cyl);
    const tag_t line = LINE_create_face_axis(part, SO_update_within_modeling, side, false);
    EXPECT_FALSE(IsIpParentCMLoadRequired(SO_ask_parms(line)));
    // Asked to require its parent's part, the line keeps the requirement.
    const tag_t required = LINE_create_face_axis(part, SO_update_within_modeling, side, true);
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(required)));
    char* name = static_cast<Orvo::WireFrame::LineParms*>(SO_ask_parms(line))->ask_user_class_name();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Centerline");
    SM_free(name);

    // The name the user sees: the definition's when it gives one, else the curve
    // base's, prefixed for a reference curve of a sketch.
    auto userName = [](tag_t t) {
        char* text = Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(t)->ask_user_class_name();
        std::string copy = text ? text : "(null)";
        SM_free(text);
        return copy;
    };
    EXPECT_EQ(userName(line), "Centerline");
    EXPECT_EQ(userName(plain), "Line");
    tag_t points[2] = {};
    for (int i = 0; i < 2; ++i) ES_create_point_in_part(part, ends + 3 * i, &points[i]);
    const tag_t between = LINE_create_two_points(part, SO_update_within_modeling, points[0], points[1]);
    EXPECT_EQ(userName(between), "Line");
    EXPECT_FALSE(LINE_is_axis_line(between));  // a smart line of another definition
    {
        // With checking on, its definition is refused as no face-axis definition.
        const testsupport::CheckingLevel checking(1);
        EXPECT_EQ(testsupport::CodeOf([&] { LINE_ask_prototype_face_axis(between, nullptr); }),
                  Orvo::OM::kBadObjectError);
    }
    SKET_set_ref_bit_state(plain, true);
    EXPECT_EQ(userName(plain), "Reference Line");

    // A face whose kernel body is gone has no axis.
    int gone = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2 * k, 5 * k, &frame, &gone), TK_ERROR_no_errors);
    const tag_t goneFace = FaceOf(gone, TK_CLASS_cyl);
    ASSERT_EQ(TK_ENTITY_delete(1, &gone), TK_ERROR_no_errors);
    double s[3], e[3];
    const std::string dead =
        testsupport::RaisedText(1520028, [&] { LineAskFaceAxisEndPoints(part, goneFace, s, e); });
    EXPECT_NE(dead.find("Cannot compute line because face [" + std::to_string(goneFace) + "] is not alive"),
              std::string::npos)
        << dead;
}

// A face of a faceted body is handed to the registered facet creator, which
// makes the line for the part; the line then reads the face as any other (a
// faceted face has no kernel face here, so its update fails and nothing is left).
// Without a creator the face is refused; the bare line has no facet case.
tag_t g_facetPart = NULL_TAG;
int g_facetCalls = 0;
tag_t MakeFacetAxisLine(tag_t part) {
    g_facetPart = part;
    ++g_facetCalls;
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    return LINE__create(part, Orvo::WireFrame::LineFaceAxisParmsClassId, ends);
}

TEST_F(FaceAxisLines, AFacetedFaceGoesToTheRegisteredCreator) {
    const tag_t facet = testsupport::TypedEntity<ES_FACET_BODY_TYPE>::Create(part, 4);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] { LINE_create_face_axis(part, SO_update_within_modeling, facet, true); }),
              1520038);
    LINE_register_facet_face_axis_creator(MakeFacetAxisLine);
    const std::string text = testsupport::RaisedText(
        1520028, [&] { LINE_create_face_axis(part, SO_update_within_modeling, facet, true); });
    EXPECT_NE(text.find("is not alive"), std::string::npos) << text;
    EXPECT_EQ(g_facetCalls, 1);
    EXPECT_EQ(g_facetPart, part);
    EXPECT_EQ(testsupport::CodeOf(
                  [&] { LINE_create_face_axis_no_extension(part, SO_update_within_modeling, facet); }),
              1520038);
    EXPECT_EQ(g_facetCalls, 1);
    LINE_register_facet_face_axis_creator(nullptr);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A revolved face: a circle's arc spun about Z, its extremes inside the face; a
// transform moves the lengthened line, while the bare line stays in the face
// part's coordinates.
TEST_F(FaceAxisLines, ARevolvedFaceAndATransform) {
    const double k = pxsfac.part_to_kernel;
    // The spin axis runs along Z through (0, 7, 0).
    const TK_CIRCLE_sf_s profile{{{{10 * k, 7 * k, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, 3 * k};
    int circle = 0, spun = 0, sheet = 0;
    ASSERT_EQ(TK_CIRCLE_create(&profile, &circle), TK_ERROR_no_errors);
    const TK_SPUN_sf_s sf{circle, {{{0, 7 * k, 0}}, {{0, 0, 1}}}};
    ASSERT_EQ(TK_SPUN_create(&sf, &spun), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(spun, TK_UVBOX_s{{0, -2, 2, 2}}, &sheet), TK_ERROR_no_errors);
    const tag_t face = FaceOf(sheet, TK_CLASS_spun);
    const tag_t line = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
    const tag_t bare = LINE_create_face_axis_no_extension(part, SO_update_within_modeling, face);
    const double origin[3] = {0, 7, 0}, z[3] = {0, 0, 1};
    ExpectOnAxis(line, origin, z, 3.6, -3.6);
    ExpectOnAxis(bare, origin, z, 3, -3);

    const Point3 up{0, 0, 100};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t xform = XFORM_create_doubles(part, SO_update_within_modeling, &up, &x, &y, 1.0);
    for (tag_t l : {line, bare}) {
        auto* parms = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(l));
        parms->SetXform(xform);
        EXPECT_NE(parms->update_so(SO_update_mode_normal), SO_update_failed);
    }
    ExpectOnAxis(line, origin, z, 103.6, 96.4);
    ExpectOnAxis(bare, origin, z, 3, -3);
}

// The ends are in the lengths of the line's own part, whatever the work part.
TEST_F(FaceAxisLines, AWorkPartOfOtherUnitsScalesNothing) {
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int cyl = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2 * k, 5 * k, &frame, &cyl), TK_ERROR_no_errors);
    const tag_t line = LINE_create_face_axis(part, SO_update_within_modeling, FaceOf(cyl, TK_CLASS_cyl), true);
    const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    ExpectOnAxis(line, origin, z, 5.5, -0.5);
    const tag_t inches = testsupport::NewPart("face_axis_inches", PART_UNITS_INCHES);
    CONTEXT_set_work_part(inches);
    EXPECT_EQ(static_cast<Orvo::WireFrame::LineParms*>(SO_ask_parms(line))->update_so(SO_update_mode_normal),
              SO_update_unchanged);
    ExpectOnAxis(line, origin, z, 5.5, -0.5);
    CONTEXT_set_work_part(part);
    PART_close(inches);
}

// A line whose face is gone fails its update quietly and keeps its ends, marked
// as having become dumb; at load it becomes a plain line. A line with its face
// is condemned at load and removed unless something refers to it.
TEST_F(FaceAxisLines, GoneFacesAndTheCleanupAtLoad) {
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int cyl = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2 * k, 5 * k, &frame, &cyl), TK_ERROR_no_errors);
    const tag_t face = FaceOf(cyl, TK_CLASS_cyl);
    const tag_t orphan = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
    double before[6], after[6];
    Ends(orphan, before);
    auto* parms = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(orphan));
    parms->SetFace(NULL_TAG);
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_failed);
    Ends(orphan, after);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_TRUE(RM_ask_got_dumb_state(orphan));
    // The bare line goes dumb the same way.
    const tag_t bare = LINE_create_face_axis_no_extension(part, SO_update_within_modeling, face);
    auto* bareParms = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(bare));
    bareParms->SetFace(NULL_TAG);
    EXPECT_EQ(bareParms->update_so(SO_update_mode_normal), SO_update_failed);
    EXPECT_TRUE(RM_ask_got_dumb_state(bare));
    parms->PostLoad();
    EXPECT_FALSE(SO_is_so(orphan));
    EXPECT_TRUE(RM_ask_alive_state(orphan));

    const tag_t lone = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
    const tag_t used = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
    CURVE_create_extract(part, SO_update_within_modeling, used, 0, -1, NULL_TAG, 0.0);
    for (tag_t line : {lone, used}) static_cast<Orvo::WireFrame::LineParms*>(SO_ask_parms(line))->PostLoad();
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(lone));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(used));
    EXPECT_FALSE(RM_ask_alive_state(used));

    // A line with no face loses its definition even with a transform; one whose
    // face object is gone loses it only without a transform; a line that is not
    // alive is left as it is.
    const Point3 up{0, 0, 100};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    struct Row {
        const char* what;
        bool noFace, transform, condemned, keepsDefinition, loggedToDelete;
    };
    const Row rows[] = {
        {"no face, a transform", true, true, false, false, false},
        {"face gone, no transform", false, false, false, false, false},
        {"face gone, a transform", false, true, false, true, true},
        {"not alive", false, false, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const tag_t l = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
        auto* lp = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(l));
        if (r.transform) lp->SetXform(XFORM_create_doubles(part, SO_update_within_modeling, &up, &x, &y, 1.0));
        if (r.noFace) lp->SetFace(NULL_TAG);
        if (!r.noFace && !r.condemned) lp->SetFace(OM_ask_tombstone_tag());
        if (r.condemned) RM_condemn_entity_quick(l);
        lp->PostLoad();
        EXPECT_EQ(SO_is_so(l), r.keepsDefinition);
        EXPECT_EQ(UPDATE_is_entity_logged_to_delete(l), r.loggedToDelete);
    }
}

// The cylindrical face of a solid cylinder (radius 2, height 5, axis Z through
// the origin) made in the part; 0 when it cannot be made.
tag_t CylinderFaceIn(tag_t part) {
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int cyl = 0;
    if (TK_BODY_create_solid_cyl(2 * k, 5 * k, &frame, &cyl) != TK_ERROR_no_errors) return NULL_TAG;
    PX_create_body_entities(part, cyl);
    return pxlook(testsupport::FaceOfClass(cyl, TK_CLASS_cyl));
}

// A face of a component seen from the assembly: the line in the assembly is
// carried through an assembly-context transform (the component's placement), the
// bare line stays in the component's coordinates. The face of the line is the
// face's occurrence in the assembly, and, for an occurrence of the line one level
// up, the face's occurrence below the same part occurrence.
TEST_F(FaceAxisLines, AComponentsFaceIsCarriedThroughAnAssemblyContext) {
    testsupport::ScratchPart component("face_axis_component.prt");
    const tag_t face = CylinderFaceIn(component.Tag());
    ASSERT_NE(face, NULL_TAG);
    CONTEXT_set_work_part(part);
    // A quarter turn about Z, then a move to (10, 20, 30).
    const double placement[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const tag_t componentOcc = testsupport::PlaceInAssembly(part, component.Tag(), placement, "C");
    const tag_t faceOcc = OCC_establish_occurrence(componentOcc, face);
    ASSERT_NE(faceOcc, NULL_TAG);
    // The axis of a face occurrence is its prototype's, in the face part's place.
    double start[3], end[3];
    ASSERT_TRUE(LineAskFaceAxisEndPoints(part, faceOcc, start, end));
    const double wantStart[3] = {0, 0, 5}, wantEnd[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(start[i], wantStart[i], kTol) << i;
        EXPECT_NEAR(end[i], wantEnd[i], kTol) << i;
    }

    const tag_t line = LINE_create_face_axis(part, SO_update_within_modeling, faceOcc, true);
    const tag_t bare = LINE_create_face_axis_no_extension(part, SO_update_within_modeling, faceOcc);
    const auto* parms = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(line));
    EXPECT_NE(parms->ask_xform(), NULL_TAG);
    EXPECT_EQ(parms->GetFace(), face);
    const double placed[3] = {10, 20, 30}, origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    ExpectOnAxis(line, placed, z, 5.5, -0.5);
    ExpectOnAxis(bare, origin, z, 5, 0);
    MTX4_s m;
    EXPECT_EQ(LINE_ask_prototype_face_axis(line, &m), face);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], placement[i], kTol) << i;
    EXPECT_EQ(LINE_ask_face_axis(line), faceOcc);
    EXPECT_EQ(LINE_ask_face_axis(bare), faceOcc);

    // A line marked as linked across parts asks the interpart rule: logged for an
    // interpart change but not delayed, it may not update; unmarked, the base answer.
    auto* linked = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(line));
    SO_set_interpart(line, true);
    EXPECT_TRUE(linked->can_so_update(nullptr, nullptr));
    IP_log_for_change(line);
    EXPECT_FALSE(linked->can_so_update(nullptr, nullptr));
    SO_set_interpart(line, false);
    EXPECT_TRUE(linked->can_so_update(nullptr, nullptr));
    SO_set_interpart(line, true);

    // The assembly placed in a top part: the line's occurrence there finds the
    // face's occurrence below the assembly's part occurrence, along the down path.
    testsupport::ScratchPart top("face_axis_top.prt");
    const double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 50, 0, 0, 0, 1};
    const tag_t assemblyOcc = testsupport::PlaceInAssembly(top.Tag(), part, moved, "A");
    const tag_t lineOcc = OCC_establish_occurrence(assemblyOcc, line);
    const tag_t componentInTop = OCC_ask_part_occurrence(OCC_establish_occurrence(
        OCC_find_child_part_occ_of_instance(assemblyOcc, OCC_ask_instance_of_part_occ(componentOcc)), face));
    const tag_t faceInTop = OCC_find_occurrence(componentInTop, face);
    ASSERT_NE(faceInTop, NULL_TAG);
    ASSERT_NE(faceInTop, faceOcc);
    EXPECT_TRUE(LINE_is_axis_line(lineOcc));
    EXPECT_EQ(LINE_ask_face_axis(lineOcc), faceInTop);
    CONTEXT_set_work_part(part);
}

// A line of a component seen through the component's occurrence: without a
// transform its face is mapped into the occurrence's context; with a transform
// that has no assembly context (no down path) the part occurrences from the
// line's own upwards are searched for the face's occurrence.
TEST_F(FaceAxisLines, AnOccurrenceOfAComponentsLineFindsItsFaceBelowItsPartOccurrence) {
    testsupport::ScratchPart component("face_axis_own_component.prt");
    const tag_t face = CylinderFaceIn(component.Tag());
    ASSERT_NE(face, NULL_TAG);
    const tag_t line = LINE_create_face_axis(component.Tag(), SO_update_within_modeling, face, true);
    CONTEXT_set_work_part(part);
    const double placement[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t componentOcc = testsupport::PlaceInAssembly(part, component.Tag(), placement, "C");
    const tag_t lineOcc = OCC_establish_occurrence(componentOcc, line);
    ASSERT_NE(lineOcc, NULL_TAG);

    // The defining face of an occurrence is its prototype's; no matrix need be asked for.
    EXPECT_EQ(LINE_ask_prototype_face_axis(lineOcc, nullptr), face);
    const tag_t mapped = LINE_ask_face_axis(lineOcc);
    EXPECT_NE(mapped, face);
    EXPECT_EQ(mapped, OCC_find_occurrence(componentOcc, face));
    ASSERT_NE(mapped, NULL_TAG);

    const Point3 up{0, 0, 100};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    auto* parms = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(line));
    parms->SetXform(XFORM_create_doubles(component.Tag(), SO_update_within_modeling, &up, &x, &y, 1.0));
    EXPECT_EQ(LINE_ask_face_axis(lineOcc), mapped);
    CONTEXT_set_work_part(part);
}

// A line of one component made on a face of a sibling component, with the
// assembly A holding both as the work context: the transform's down path starts
// in A. An occurrence of the line below an occurrence of A walks up to A's
// occurrence and finds the face's occurrence below that same occurrence of A;
// an occurrence of the line in a part that holds no A falls back on the face's
// occurrence that the transform's context designates. Without a context the search
// walks up from the line's part occurrence.
TEST_F(FaceAxisLines, ALineOccurrenceWalksUpToWhereTheDownPathStarts) {
    testsupport::ThreeLevelAssembly assy;
    assy.Build("face_axis_siblings");
    const tag_t face = CylinderFaceIn(assy.l2);
    ASSERT_NE(face, NULL_TAG);
    const tag_t faceOcc = OCC_establish_occurrence(assy.l2Occ, face);
    CONTEXT_set_work_part(assy.l1);
    CONTEXT_set_work_occ(assy.l1Occ);
    const tag_t line = LINE_create_face_axis(assy.l1, SO_update_within_modeling, faceOcc, true);
    const auto* parms = static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(line));
    ASSERT_NE(parms->ask_xform(), NULL_TAG);
    EXPECT_EQ(OCC_ask_parent_of_instance(XFORM_assy_context_ask_top_of_down_path(parms->ask_xform())), assy.a);
    CONTEXT_set_work_occ(NULL_TAG);

    // A placed in a top part: the line's occurrence lies two levels below A's.
    testsupport::ScratchPart top("face_axis_siblings_top.prt");
    double m[16];
    testsupport::Move(0, 0, 50, m);
    const tag_t aInTop = testsupport::PlaceInAssembly(top.Tag(), assy.a, m, "A");
    const tag_t s1InTop = OCC_find_child_part_occ_of_instance(aInTop, assy.s1InA);
    const tag_t l1InTop = OCC_find_child_part_occ_of_instance(s1InTop, assy.l1InS1);
    const tag_t l2InTop =
        OCC_find_child_part_occ_of_instance(OCC_find_child_part_occ_of_instance(aInTop, assy.s2InA), assy.l2InS2);
    const tag_t faceInTop = OCC_establish_occurrence(l2InTop, face);
    const tag_t lineInTop = OCC_establish_occurrence(l1InTop, line);
    ASSERT_NE(faceInTop, NULL_TAG);
    ASSERT_NE(faceInTop, faceOcc);
    EXPECT_EQ(LINE_ask_face_axis(lineInTop), faceInTop);

    // L1 placed in a part that holds no A: no occurrence of A above the line's.
    testsupport::ScratchPart other("face_axis_siblings_other.prt");
    const tag_t l1InOther = testsupport::PlaceInAssembly(other.Tag(), assy.l1, m, "L1");
    EXPECT_EQ(LINE_ask_face_axis(OCC_establish_occurrence(l1InOther, line)), faceOcc);

    // A transform of no assembly context: the part occurrences from the line's own
    // upwards are searched, so a face of S1, the assembly that holds L1, is found at
    // S1's occurrence, one level above the line's.
    const tag_t upper = CylinderFaceIn(assy.s1);
    ASSERT_NE(upper, NULL_TAG);
    const tag_t plain = LINE_create_face_axis(assy.l1, SO_update_within_modeling, upper, true);
    const Point3 up{0, 0, 100};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    static_cast<Orvo::WireFrame::LineFaceAxisParms*>(SO_ask_parms(plain))
        ->SetXform(XFORM_create_doubles(assy.l1, SO_update_within_modeling, &up, &x, &y, 1.0));
    const tag_t upperInS1 = OCC_establish_occurrence(assy.s1Occ, upper);
    EXPECT_EQ(LINE_ask_face_axis(OCC_establish_occurrence(assy.l1Occ, plain)), upperInS1);

    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    assy.Close();
}

}  // namespace
