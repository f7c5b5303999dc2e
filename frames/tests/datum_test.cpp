// Datum axes and datum planes: new entities and their records, class checks,
// readers through occurrences, transforms (smart ones left alone), display
// settings, the normal against the matrix, copies in a paste, and save and load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_check.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DAXIS.h"
#include "frames/DPLANE.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "planar/sket.h"
#include "show/datum_plane_grids.h"
#include "show/display_changes.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"
#include "timeline/cmcp.h"
#include "timeline/datum_features.h"
#include "timeline/face_features.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::ExpectNear3;

namespace {

// A datum-axis definition that keeps what is stored: enough to make an axis smart.
class FixedAxisParms : public Orvo::DAXIS_parms {
public:
    static inline int classId = 0;
    SO_update_status_t update_so(SO_update_mode_t) override { return SO_update_unchanged; }
    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) FixedAxisParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(FixedAxisParms); }
    static void Register() {
        static const char* const names[] = {"TestDatums", "Test::Datums"};
        static Orvo::OM::ClassRegistrant registrant("Test::FixedAxisParms", 0, nullptr, &classId, 900,
                                                    Orvo::OM::kClassSubObject, 0, nullptr, "Orvo::DAXIS_parms",
                                                    "Test::Datums", 2, names, 1, &Create, &Size, nullptr, nullptr);
    }

private:
    FixedAxisParms(int id, void* omData) : Orvo::DAXIS_parms(id, omData) {}
};

class Datums : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SO_init_modules();
        MATRIX_init_module();
        DAXIS_init_module();
        DPLANE_init_module();
    }
    testsupport::ScratchPart scratch{"datums.prt"};
    const tag_t part = scratch.Tag();
};

TEST_F(Datums, ANewAxisRunsAlongXAndReadsThroughOccurrences) {
    const tag_t axis = DAXIS__create(part, -1);
    EXPECT_EQ(RM_ask_entity_type(axis), 196);
    EXPECT_TRUE(RM_ask_condemned_state(axis));
    double s[3], e[3];
    DAXIS_ask_end_points(axis, s, e);
    ExpectNear3(s, 0, 0, 0, 0);
    ExpectNear3(e, 1, 0, 0, 0);
    ExpectNear3(DAXIS_ask_direction(axis).data(), 1, 0, 0, 0);

    const tag_t placed = DAXIS_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, {1, 2, 7});
    MTX3_s flat;
    MTX3_identity(&flat);
    const tag_t level = DPLANE_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, flat);
    EXPECT_TRUE(RM_ask_alive_state(placed));
    ExpectNear3(DAXIS_ask_point(placed).data(), 1, 2, 3, 0);
    ExpectNear3(DAXIS_ask_direction(placed).data(), 0, 0, 1, 0);
    // An occurrence moved by 10 along X: points carried, flags read from the prototype.
    DAXIS_set_axis_index(placed, 4);
    tag_t assembly = NULL_TAG;
    PART_create_part(testsupport::TempPath("datums_assembly.prt").c_str(), PART_UNITS_MM, &assembly);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, placed, 10.0);
    ExpectNear3(DAXIS_ask_point(occurrence).data(), 11, 2, 3, 1e-15);
    ExpectNear3(DAXIS_ask_direction(occurrence).data(), 0, 0, 1, 1e-15);
    EXPECT_EQ(DAXIS_ask_axis_index(occurrence), 4);
    // An occurrence turned a quarter about X carries the directions along.
    const double turn[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const tag_t turnedPart = testsupport::PlaceInAssembly(assembly, part, turn, "turned");
    const tag_t turned = OCC_establish_occurrence(turnedPart, placed);
    ExpectNear3(DAXIS_ask_point(turned).data(), 1, -3, 2, 1e-15);
    ExpectNear3(DAXIS_ask_direction(turned).data(), 0, -1, 0, 1e-15);
    const tag_t turnedPlane = OCC_establish_occurrence(turnedPart, level);
    ExpectNear3(DPLANE_ask_direction(turnedPlane).data(), 0, -1, 0, 1e-15);
    PART_close(assembly);

    const tag_t plane = DPLANE__create(part, -1);
    const std::string text = testsupport::RaisedText(660008, [&] { DAXIS_ask_point(plane); });
    EXPECT_NE(text.find("is not of class DAXIS_c"), std::string::npos);
}

TEST_F(Datums, AxisDisplaySettingsAndResizing) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, {1, 5, 7});
    struct {
        bool csys, marked;
        double scale, length;
    } const cases[] = {{false, false, 3.0, 1.4}, {true, false, 3.0, 0.7 * 3.0}, {false, true, 3.0, 1.2 * 3.0}};
    DAXIS_set_fixed_flag(axis, true);
    for (const auto& c : cases) {
        DAXIS_set_datum_csys_axis(axis, c.csys);
        DAXIS_set_sop_ai_axis(axis, c.marked);
        DAXIS_set_display_scale_factor(axis, c.scale);
        EXPECT_DOUBLE_EQ(Orvo::OM::TagToPointer<Orvo::DAXIS>(axis)->AskFixedAxisLength(), c.length);
    }
    // A resized end of 0 keeps the ends; of 10 puts the end 10 from the start, of
    // -5 puts it 5 behind the start; the start stays.
    DAXIS_update_display_points(axis);
    double s[3], e[3];
    DAXIS_ask_end_points(axis, s, e);
    ExpectNear3(s, 1, 2, 3, 0);
    ExpectNear3(e, 1, 5, 7, 0);
    DAXIS_set_resized_distance_at_end(axis, 10.0);
    EXPECT_EQ(DAXIS_ask_resized_distance_at_end(axis), 10.0);
    DAXIS_update_display_points(axis);
    DAXIS_ask_end_points(axis, s, e);
    ExpectNear3(s, 1, 2, 3, 0);
    ExpectNear3(e, 1, 8, 11, 1e-14);
    DAXIS_set_resized_distance_at_end(axis, -5.0);
    DAXIS_update_display_points(axis);
    DAXIS_ask_end_points(axis, s, e);
    ExpectNear3(e, 1, -1, -1, 1e-14);
    DAXIS_setAxisOfCSYSOfActiveSketch(axis, true);
    EXPECT_TRUE(DAXIS_isAxisOfCSYSOfActiveSketch(axis));
    // The fixed length is for fixed axes: asking an axis that is not fails the
    // assertion when checking.
    // Unchecked, the length is answered all the same; checked, a fixed axis answers.
    DAXIS_set_fixed_flag(axis, false);
    {
        const testsupport::CheckingLevel unchecked(0);
        EXPECT_DOUBLE_EQ(Orvo::OM::TagToPointer<Orvo::DAXIS>(axis)->AskFixedAxisLength(), 1.2 * 3.0);
    }
    const testsupport::CheckingLevel checked(1);
    DAXIS_set_fixed_flag(axis, true);
    EXPECT_DOUBLE_EQ(Orvo::OM::TagToPointer<Orvo::DAXIS>(axis)->AskFixedAxisLength(), 1.2 * 3.0);
    DAXIS_set_fixed_flag(axis, false);
    EXPECT_EQ(testsupport::CodeOf([&] { Orvo::OM::TagToPointer<Orvo::DAXIS>(axis)->AskFixedAxisLength(); }),
              Orvo::Error::kAssertionFailedCode);
}

// Writing the end points marks the axis modified.
TEST_F(Datums, WritingTheEndsMarksTheAxisModified) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    auto* object = Orvo::OM::TagToPointer<Orvo::DAXIS>(axis);
    testsupport::ClearModified(object);
    DAXIS_set_end_points(axis, {1, 0, 0}, {1, 0, 2});
    EXPECT_TRUE(object->AskStatus() & RM_STATUS_MODIFIED);
}

// The internal setters write the datum they are given, also one with a
// definition (where the public setters assert at checking level above 0); the
// class is still checked, so another object is never written; readers of both
// forms answer the same, through occurrences too.
TEST_F(Datums, InternalSettersWriteSmartDatumsAndCheckTheClass) {
    FixedAxisParms::Register();
    const tag_t axis = DAXIS__create(part, FixedAxisParms::classId);
    ASSERT_TRUE(SO_is_so(axis));
    const tag_t plane = DPLANE__create(part, -1);
    {
        const testsupport::CheckingLevel checking(1);
        DAXIS__set_fixed_flag(axis, true);
        DAXIS__set_datum_csys_axis(axis, true);
        DAXIS__set_display_scale_factor(axis, 2.5);
        DAXIS__set_resized_distance_at_start(axis, -1.5);
        DAXIS__set_resized_distance_at_end(axis, 4.0);
        DAXIS__set_axis_index(axis, 7);
        EXPECT_NE(testsupport::CodeOf([&] { DAXIS_set_axis_index(axis, 8); }), 0);
    }
    EXPECT_TRUE(DAXIS__ask_fixed_flag(axis) && DAXIS_ask_fixed_flag(axis));
    EXPECT_TRUE(DAXIS__is_datum_csys_axis(axis) && DAXIS_is_datum_csys_axis(axis));
    EXPECT_EQ(DAXIS__ask_display_scale_factor(axis), 2.5);
    EXPECT_EQ(DAXIS__ask_resized_distance_at_start(axis), -1.5);
    EXPECT_EQ(DAXIS__ask_resized_distance_at_end(axis), 4.0);
    EXPECT_EQ(DAXIS__ask_axis_index(axis), 7);
    EXPECT_EQ(DAXIS_ask_axis_index(axis), 7);
    // A non-finite value is refused and the stored one kept.
    EXPECT_EQ(testsupport::CodeOf([&] { DAXIS__set_display_scale_factor(axis, NAN); }), DAXIS_ERR_INVALID_INPUT);
    EXPECT_EQ(DAXIS__ask_display_scale_factor(axis), 2.5);

    DPLANE__set_fixed_flag(plane, true);
    DPLANE__set_datum_csys_plane(plane, true);
    DPLANE__set_display_scale_factor(plane, 3.0);
    EXPECT_TRUE(DPLANE__ask_fixed_flag(plane) && DPLANE__is_datum_csys_plane(plane));
    EXPECT_EQ(DPLANE__ask_display_scale_factor(plane), 3.0);
    DPLANE_set_point(plane, {1, 2, 3});
    tag_t assembly = NULL_TAG;
    PART_create_part(testsupport::TempPath("datums_internal_assembly.prt").c_str(), PART_UNITS_MM, &assembly);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, plane, 10.0);
    ExpectNear3(DPLANE__ask_point(occurrence).data(), 11, 2, 3, 1e-15);
    ExpectNear3(DPLANE__ask_center_point(occurrence).data(), 10.5, 0.5, 0, 1e-15);
    ExpectNear3(DPLANE__ask_direction(occurrence).data(), 0, 0, 1, 1e-15);
    EXPECT_EQ(DPLANE__ask_display_scale_factor(occurrence), 3.0);
    EXPECT_TRUE(DPLANE__ask_fixed_flag(occurrence) && DPLANE_is_datum_csys_plane(occurrence));
    // An occurrence answers its prototype's matrix.
    const MTX3_s own = DPLANE_ask_matrix(plane), seen = DPLANE_ask_matrix(occurrence);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(seen.m[i], own.m[i]) << i;
    // The slave-sketch mark and the flip option set or read through the
    // occurrence are the prototype's.
    DPLANE_setSketchPlaneOfSlaveCSYS(occurrence, 1);
    EXPECT_EQ(DPLANE_isSketchPlaneOfSlaveCSYS(plane), 1);
    EXPECT_EQ(DPLANE_isSketchPlaneOfSlaveCSYS(occurrence), 1);
    DPLANE_set_flip_normal_option(plane, true);
    EXPECT_TRUE(DPLANE_ask_flip_normal_option(occurrence));
    PART_close(assembly);

    // Each internal setter refuses an object of the other class, writing nothing.
    const std::function<void()> wrong[] = {
        [&] { DAXIS__set_fixed_flag(plane, true); },           [&] { DAXIS__set_datum_csys_axis(plane, true); },
        [&] { DAXIS__set_display_scale_factor(plane, 1); },    [&] { DAXIS__set_resized_distance_at_start(plane, 1); },
        [&] { DAXIS__set_resized_distance_at_end(plane, 1); }, [&] { DAXIS__set_axis_index(plane, 1); },
        [&] { DPLANE__set_fixed_flag(axis, false); },          [&] { DPLANE__set_datum_csys_plane(axis, false); },
        [&] { DPLANE__set_display_scale_factor(axis, 1); },    [&] { DPLANE__set_point(NULL_TAG, {}); },
        [&] { DPLANE_ask_point(NULL_TAG); }};
    for (const auto& call : wrong) EXPECT_EQ(testsupport::CodeOf(call), 660008);
    EXPECT_TRUE(DAXIS__ask_fixed_flag(axis));
    EXPECT_EQ(DPLANE__ask_display_scale_factor(plane), 3.0);
}

// The validity check reports each corner off the plane with its deviation, at
// severity 1. A
// plane made on a frame keeps the unit square at z = 0 as its corners, so one
// made at z = 10 fails its own check on all four; corners moved onto it pass.
TEST_F(Datums, ValidityCheckOfTheCorners) {
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 10}, identity);
    RM_check_result_s result = RM_check_entity(plane);
    EXPECT_EQ(result.status, 5);
    ASSERT_EQ(result.messages.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(result.messages[static_cast<std::size_t>(i)].find("corner points [" + std::to_string(i) + "]"),
                  std::string::npos);
        EXPECT_NE(result.messages[static_cast<std::size_t>(i)].find("the deviation is -10.0000000000."),
                  std::string::npos)
            << result.messages[static_cast<std::size_t>(i)];
    }
    // Each is a message of severity 1.
    OM_check_control_s control;
    {
        const Orvo::OM::CheckScope scope(&control);
        Orvo::OM::TagToPointer<Orvo::DPLANE>(plane)->check_validity(&control);
    }
    EXPECT_EQ(control.severities, std::vector<int>(4, 1));
    const double corners[4][3] = {{0, 0, 10}, {1, 0, 10}, {1, 1, 10}, {0, 1, 10.5}};
    DPLANE_set_end_points(plane, corners);
    result = RM_check_entity(plane);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_NE(result.messages[0].find("[3]"), std::string::npos);
    const double onPlane[4][3] = {{0, 0, 10}, {1, 0, 10}, {1, 1, 10}, {0, 1, 10}};
    DPLANE_set_end_points(plane, onPlane);
    EXPECT_EQ(RM_check_entity(plane).status, 0);
}

// A grid laid over a plane follows its corners when one of them moves beyond the
// length tolerance (the first that does decides; here the last), not when all stay
// within it; the corners are written either way. The plane's highlight reaches the
// grid's selection lines, and the grid shows below the plane in the navigator.
TEST_F(Datums, GridsOfAPlaneFollowItsCornersHighlightAndNavigator) {
    const tag_t plane = DPLANE__create(part, -1);
    const double square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const tag_t grid = SKELETON_CreateDatumPlaneGrid(plane, square, 0.25);
    const double tol = EQ_ask_length_tolerance();
    const auto gridCorner = [grid](int i) {
        double c[4][3];
        SKELETON_AskDatumPlaneGridCorners(grid, c);
        return std::vector<double>(c[i], c[i] + 3);
    };
    const auto updates = [] {
        int n = 0;
        for (const auto& change : Orvo::Show::DisplayChanges()) n += change.call == "SKELETON_UpdateDatumPlaneGrid";
        return n;
    };
    Orvo::Show::ClearDisplayChanges();

    double near[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (auto& corner : near) corner[0] += 0.5 * tol;
    DPLANE_set_end_points(plane, near);
    EXPECT_EQ(updates(), 0);
    EXPECT_EQ(gridCorner(1), (std::vector<double>{1, 0, 0}));
    double stored[4][3];
    DPLANE_ask_end_points(plane, stored);
    EXPECT_EQ(stored[1][0], near[1][0]);

    const double moved[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2 * tol}};
    DPLANE_set_end_points(plane, moved);
    EXPECT_EQ(updates(), 1);
    EXPECT_EQ(gridCorner(3), (std::vector<double>{0, 1, 2 * tol}));
    EXPECT_EQ(gridCorner(1), (std::vector<double>{1, 0, 0}));

    DSS_highlight_context_s context;
    context.mode = 0;
    static_cast<Orvo::DPLANE*>(TAG_ask_pointer_of_tag(plane))->highlight(&context);
    EXPECT_EQ(context.entities, (std::vector<tag_t>{plane, grid}));

    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(plane);
    DOCUNAV_clear_folder(navigator);
    static_cast<Orvo::SO*>(navigator)->get_navigator_substructure(navigator);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(navigator), std::vector<tag_t>{grid});
    const tag_t bare = DPLANE__create(part, -1);
    Orvo::OM::Object* bareFolder = TAG_ask_pointer_of_tag(bare);
    DOCUNAV_clear_folder(bareFolder);
    static_cast<Orvo::SO*>(bareFolder)->get_navigator_substructure(bareFolder);
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(bareFolder).empty());
}

// Every writer of a plane's record or matrix marks it modified: a new matrix
// too, whether its rows go into the plane's own matrix or replace a shared one.
TEST_F(Datums, WritingAPlaneMarksItModified) {
    const tag_t plane = DPLANE__create(part, -1);
    auto* object = Orvo::OM::TagToPointer<Orvo::DPLANE>(plane);
    const double corners[4][3] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    MTX3_s turned;
    MTX3_init(x, y, &turned);
    const std::pair<const char*, std::function<void()>> writers[] = {
        {"point",
         [&] {
             DPLANE_set_point(plane, {1, 2, 3});
         }},
        {"internal point",
         [&] {
             DPLANE__set_point(plane, {3, 2, 1});
         }},
        {"normal",
         [&] {
             DPLANE_set_direction(plane, {0, 1, 0});
         }},
        {"internal normal",
         [&] {
             DPLANE__set_direction(plane, {0, 0, 1});
         }},
        {"corners", [&] { DPLANE_set_end_points(plane, corners); }},
        {"internal corners", [&] { DPLANE__set_end_points(plane, corners); }},
        {"own matrix", [&] { DPLANE_set_matrix(plane, turned); }},
        {"shared matrix", [&] {
             tag_t shared = NULL_TAG;
             MTX3_s identity;
             MTX3_identity(&identity);
             ES_create_matrix_in_part(part, identity.m, ES_MATRIX_NEW, &shared);
             ES_set_matrix_of_entity(plane, shared);
             ES_set_matrix_of_entity(DPLANE__create(part, -1), shared);
             testsupport::ClearModified(object);
             DPLANE_set_matrix(plane, turned);
             EXPECT_NE(ES_ask_matrix_tag_of_entity(plane), shared);
         }}};
    for (const auto& [what, write] : writers) {
        testsupport::ClearModified(object);
        write();
        EXPECT_TRUE(object->AskStatus() & RM_STATUS_MODIFIED) << what;
    }
}

// The sketch library reads a datum plane (and an occurrence of one, carried into
// the assembly) as its point, unit normal and four display corners.
TEST_F(Datums, TheSketchLibraryReadsAPlanesPointNormalAndCorners) {
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    MTX3_s frame;
    MTX3_init(x, y, &frame);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {5, 0, 0}, frame);
    DPLANE__set_direction(plane, {2, 0, 0});
    tag_t assembly = NULL_TAG;
    PART_create_part(testsupport::TempPath("datums_sketch_assembly.prt").c_str(), PART_UNITS_MM, &assembly);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, plane, 10.0);
    for (const auto& [tag, dx] : {std::pair{plane, 0.0}, std::pair{occurrence, 10.0}}) {
        SKET_plane_s read{};
        ASSERT_TRUE(SKET_ask_plane(tag, &read));
        ExpectNear3(read.point, 5 + dx, 0, 0, 1e-15);
        ExpectNear3(read.normal, 1, 0, 0, 1e-15);
        ASSERT_EQ(read.extent_count, 4);
        const double square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 4; ++i) ExpectNear3(read.extent[i], square[i][0] + dx, square[i][1], square[i][2], 1e-15);
    }
    PART_close(assembly);
}

TEST_F(Datums, ANewPlaneAndItsMatrixAgainstItsNormal) {
    const tag_t plane = DPLANE__create(part, -1);
    EXPECT_EQ(RM_ask_entity_type(plane), 197);
    // Eighteen reals: point, normal and the corners of the unit square in order.
    ASSERT_EQ(rm503(plane, RM_REAL_DATA_CODE), 18);
    const auto record = [plane] {
        std::vector<double> r(18);
        rm403(plane, RM_REAL_DATA_CODE, 1, 18, r.data());
        return r;
    };
    EXPECT_EQ(record(), (std::vector<double>{0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    ExpectNear3(DPLANE_ask_center_point(plane).data(), 0.5, 0.5, 0, 0);
    // The point goes into reals 1-3 and the normal, as given, into 4-6; nothing else moves.
    DPLANE_set_point(plane, {4, 5, 6});
    DPLANE_set_direction(plane, {0, 0, 2});
    EXPECT_EQ(record(), (std::vector<double>{4, 5, 6, 0, 0, 2, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    DPLANE__set_point(plane, {7, 8, 9});
    DPLANE__set_direction(plane, {0, 0, 3});
    EXPECT_EQ(record(), (std::vector<double>{7, 8, 9, 0, 0, 3, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    // The corners go into reals 7-18 in order.
    const double square[4][3] = {{1, 2, 9}, {3, 2, 9}, {3, 4, 9}, {1, 4, 9}};
    DPLANE__set_end_points(plane, square);
    EXPECT_EQ(record(), (std::vector<double>{7, 8, 9, 0, 0, 3, 1, 2, 9, 3, 2, 9, 3, 4, 9, 1, 4, 9}));
    const double unit[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    DPLANE__set_end_points(plane, unit);
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, 1, 0);
    EXPECT_DOUBLE_EQ(DPLANE_ask_datum_csys_plane_size(1.0), 0.35);
    // A stored normal against the matrix's Z turns Y and Z over and keeps X.
    DPLANE_set_direction(plane, {0, 0, -3});
    const MTX3_s m = DPLANE_ask_matrix(plane);
    const double want[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-15) << i;
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, -1, 0);

    // Made on a frame: point, normal and matrix from it, corners the unit square.
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    MTX3_s frame;
    MTX3_init(x, y, &frame);
    const tag_t placed = DPLANE_create_doubles(part, SO_update_within_modeling, {5, 0, 0}, frame);
    ExpectNear3(DPLANE_ask_direction(placed).data(), 1, 0, 0, 0);
    ExpectNear3(DPLANE_ask_point(placed).data(), 5, 0, 0, 0);
    double corners[4][3];
    DPLANE_ask_end_points(placed, corners);
    ExpectNear3(corners[2], 1, 1, 0, 0);
    // Its normal turned against the frame's Z (here X): Y and Z turn over, X stays.
    DPLANE_set_direction(placed, {-1, 0, 0});
    const MTX3_s turned = DPLANE_ask_matrix(placed);
    const double wantTurned[9] = {0, 1, 0, 0, 0, -1, -1, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(turned.m[i], wantTurned[i], 1e-15) << i;
    // Rows that are not orthonormal fail the assertion when checking; without
    // checking they are refused with 660015. Either way no plane is made.
    const MTX3_s skewed = {{1, 0, 0, 0.5, 1, 0, 0, 0, 1}};
    const std::size_t objects = OM_ask_object_count();
    for (const int level : {0, 1}) {
        const testsupport::CheckingLevel checking(level);
        EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_create_doubles(part, SO_update_within_modeling, {}, skewed); }),
                  level > 0 ? Orvo::Error::kAssertionFailedCode : ES_ERR_NOT_ORTHONORMAL);
        EXPECT_EQ(OM_ask_object_count(), objects) << level;
    }
}

TEST_F(Datums, TransformsMoveDumbDatumsAndLeaveSmartOnes) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const tag_t plane = DPLANE__create(part, -1);
    // A quarter turn about Z, then a move by (0, 0, 2).
    MTX4_s t;
    const double rows[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1};
    std::copy(rows, rows + 16, t.m);
    DAXIS_transform(axis, &t);
    double s[3], e[3];
    DAXIS_ask_end_points(axis, s, e);
    ExpectNear3(s, 0, 0, 2, 1e-15);
    ExpectNear3(e, 0, 1, 2, 1e-15);
    const tag_t offAxis = DAXIS_create_doubles(part, SO_update_within_modeling, {1, 0, 0}, {2, 0, 0});
    DAXIS_transform(offAxis, &t);
    DAXIS_ask_end_points(offAxis, s, e);
    ExpectNear3(s, 0, 1, 2, 1e-15);
    ExpectNear3(e, 0, 2, 2, 1e-15);
    DPLANE_transform(plane, &t);
    ExpectNear3(DPLANE_ask_point(plane).data(), 0, 0, 2, 1e-15);
    const MTX3_s m = DPLANE_ask_matrix(plane);
    ExpectNear3(m.m, 0, 1, 0, 1e-15);  // X turned onto Y
    // The normal is turned as stored; each corner is carried.
    double normal[3];
    rm403(plane, RM_REAL_DATA_CODE, 4, 3, normal);
    ExpectNear3(normal, 0, 0, 1, 1e-15);
    double corners[4][3];
    DPLANE_ask_end_points(plane, corners);
    const double carried[4][3] = {{0, 0, 2}, {0, 1, 2}, {-1, 1, 2}, {-1, 0, 2}};
    for (int i = 0; i < 4; ++i) ExpectNear3(corners[i], carried[i][0], carried[i][1], carried[i][2], 1e-15);

    // A shear leaves the unit rows out of square: refused, the plane untouched.
    MTX4_s shear = t;
    shear.m[1] = 0.5;
    const double before[3] = {DPLANE_ask_point(plane).x, DPLANE_ask_point(plane).y, DPLANE_ask_point(plane).z};
    DPLANE_ask_end_points(plane, corners);
    const double corner[3] = {corners[1][0], corners[1][1], corners[1][2]};
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_transform(plane, &shear); }), ES_ERR_NOT_ORTHONORMAL);
    ExpectNear3(DPLANE_ask_point(plane).data(), before[0], before[1], before[2], 0);
    DPLANE_ask_end_points(plane, corners);
    ExpectNear3(corners[1], corner[0], corner[1], corner[2], 0);
    // The slave-coordinate-system mark is a datum plane's only.
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_setSketchPlaneOfSlaveCSYS(axis, 1); }), DPLANE_ERR_NOT_A_DPLANE);

    // Smart datums stay where their definitions put them.
    const tag_t smartPlane = DPLANE_create_extract(part, SO_update_within_modeling, plane, NULL_TAG);
    const Point3 placedAt = DPLANE_ask_point(smartPlane);
    DPLANE_transform(smartPlane, &t);
    ExpectNear3(DPLANE_ask_point(smartPlane).data(), placedAt.x, placedAt.y, placedAt.z, 0);
    FixedAxisParms::Register();
    const tag_t smartAxis = DAXIS__create(part, FixedAxisParms::classId);
    ASSERT_TRUE(SO_is_so(smartAxis));
    DAXIS_transform(smartAxis, &t);
    DAXIS_ask_end_points(smartAxis, s, e);
    ExpectNear3(e, 1, 0, 0, 0);
}

TEST_F(Datums, CopiesAndPartFilesKeepTheirGeometryAndSettings) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, {4, 5, 6});
    DAXIS_set_display_scale_factor(axis, 3.0);
    DAXIS_set_fixed_flag(axis, true);
    DAXIS_set_datum_csys_axis(axis, true);
    DAXIS_set_resized_distance_at_start(axis, 1.5);
    DAXIS_set_resized_distance_at_end(axis, 2.5);
    const double x[3] = {1, 0, 0}, y[3] = {0, 0, 1};
    MTX3_s frame;
    MTX3_init(x, y, &frame);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {7, 8, 9}, frame);
    DPLANE_set_fixed_flag(plane, true);
    DPLANE_set_datum_csys_plane(plane, true);
    DPLANE_set_display_scale_factor(plane, 2.5);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    tag_t axisCopy = NULL_TAG, planeCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, axis, &axisCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, plane, &planeCopy), 0);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), axis), axisCopy);
    CMCP_delete_closure(closure);
    double s[3], e[3];
    DAXIS_ask_end_points(axisCopy, s, e);
    ExpectNear3(s, 1, 2, 3, 0);
    ExpectNear3(e, 4, 5, 6, 0);
    EXPECT_EQ(DAXIS_ask_display_scale_factor(axisCopy), 3.0);
    EXPECT_TRUE(DAXIS_ask_fixed_flag(axisCopy));
    EXPECT_TRUE(DAXIS_is_datum_csys_axis(axisCopy));
    EXPECT_EQ(DAXIS_ask_resized_distance_at_start(axisCopy), 1.5);
    EXPECT_EQ(DAXIS_ask_resized_distance_at_end(axisCopy), 2.5);
    ExpectNear3(DPLANE_ask_point(planeCopy).data(), 7, 8, 9, 0);
    ExpectNear3(DPLANE_ask_direction(planeCopy).data(), 0, -1, 0, 1e-15);
    EXPECT_TRUE(DPLANE_ask_fixed_flag(planeCopy));
    EXPECT_TRUE(DPLANE_is_datum_csys_plane(planeCopy));
    EXPECT_EQ(DPLANE_ask_display_scale_factor(planeCopy), 2.5);
    const MTX3_s copiedFrame = DPLANE_ask_matrix(planeCopy);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(copiedFrame.m[i], frame.m[i]) << i;

    const std::string path = testsupport::TempPath("datums_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    const tag_t loaded = PART_open(path.c_str());
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 197, &state);
    const tag_t again = RM_next_entity_of_type(loaded, 197, &state);
    ASSERT_NE(again, NULL_TAG);
    ExpectNear3(DPLANE_ask_point(again).data(), 7, 8, 9, 0);
    EXPECT_TRUE(DPLANE_ask_fixed_flag(again));
    char* journal = Orvo::OM::TagToPointer<Orvo::DPLANE>(again)->ask_journal_class_name();
    EXPECT_STREQ(journal, "DatumPlane");
    SM_free(journal);
    PART_close(loaded);
    std::remove(path.c_str());
}

}  // namespace

// A datum shows the icon of the feature that owns it, unless that feature has none or
// is a datum coordinate system; in the navigator a datum coordinate system feature
// goes into the datum's folder, a feature of the datum's own kind does not.
TEST_F(Datums, FeatureIconsAndNavigatorEntriesOfOwningFeatures) {
    const struct {
        tag_t datum;
        const char* own;
        const char* ownKind;
        const char* absoluteKind;
    } cases[] = {{DAXIS__create(part, -1), "datumaxis", FEATURE_TYPE_DATUM_AXIS, FEATURE_TYPE_ABSOLUTE_DATUM_AXIS},
                 {DPLANE__create(part, -1), "datumplane", FEATURE_TYPE_DATUM_PLANE, FEATURE_TYPE_ABSOLUTE_DATUM_PLANE}};
    auto icon = [](tag_t datum) {
        char* name = static_cast<Orvo::SO*>(TAG_ask_pointer_of_tag(datum))->ask_icon_name();
        std::string text = name ? name : "(null)";
        SM_free(name);
        return text;
    };
    auto folder = [](tag_t datum) {
        Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(datum);
        DOCUNAV_clear_folder(navigator);
        static_cast<Orvo::SO*>(navigator)->get_navigator_substructure(navigator);
        return DOCUNAV_ask_objects_of_folder(navigator);
    };
    int stamp = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(icon(c.datum), c.own);
        EXPECT_EQ(folder(c.datum), std::vector<tag_t>{});
        for (const char* kind : {c.ownKind, c.absoluteKind, FEATURE_TYPE_DATUM_CSYS}) {
            const tag_t datum = c.datum == cases[0].datum ? DAXIS__create(part, -1) : DPLANE__create(part, -1);
            const tag_t feature = FREC_create_typed(part, stamp++, kind);
            FREC_add_output(feature, datum);
            EXPECT_EQ(icon(datum), c.own) << kind;  // the feature has no icon yet
            FREC_set_icon_name(feature, "feature_icon");
            const bool csys = kind == FEATURE_TYPE_DATUM_CSYS;
            EXPECT_EQ(icon(datum), csys ? c.own : "feature_icon") << kind;
            EXPECT_EQ(folder(datum), csys ? std::vector<tag_t>{feature} : std::vector<tag_t>{}) << kind;
        }
    }
}

// The public setters are for planes without definition: on a smart plane the
// matrix setter fails its assertion when checking (without checking it writes);
// a plain plane takes it.
TEST_F(Datums, APlanesPublicSetterIsForAPlainPlane) {
    MTX3_s flat;
    MTX3_identity(&flat);
    const tag_t plain = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, flat);
    const tag_t smart = DPLANE_create_extract(part, SO_update_within_modeling, plain, NULL_TAG);
    {
        const testsupport::CheckingLevel unchecked(0);
        EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_set_point(smart, {0, 0, 4}); }), 0);
        EXPECT_EQ(DPLANE_ask_point(smart).z, 4.0);
    }
    const testsupport::CheckingLevel checked(1);
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    MTX3_s turned;
    MTX3_init(x, y, &turned);
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_set_matrix(plain, turned); }), 0);
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_set_matrix(smart, turned); }), Orvo::Error::kAssertionFailedCode);
}
