// Entity services of matrices and coordinate systems: creation and the matching
// modes of the search, coordinate systems and the work coordinate system, origins
// through occurrences, and the frame of a curve or a face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/callback.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/class_services.h"
#include "core/es_csys.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/es_saved_curve.h"
#include "core/matrix.h"
#include "docu/es.h"
#include "docu/kinema.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "notes/annotations.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/wcs.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"

using testsupport::CodeOf;
using testsupport::ScratchPart;
using Csys = testsupport::TypedEntity<ES_CSYS_TYPE>;

namespace {

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kFlipped[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};  // Z opposite to the identity's
const double kTurned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};    // Z the same as the identity's

class EsMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        MATRIX_init_module();
        Csys::Register();
    }
    ScratchPart scratch{"es_matrix.prt"};
    const tag_t part = scratch.Tag();
};

TEST_F(EsMatrix, ModeThreeAlwaysMakesANewMatrixAndRefusesNonOrthonormalInput) {
    tag_t a = NULL_TAG, b = NULL_TAG;
    EXPECT_EQ(ES_create_matrix_in_part(part, kIdentity, ES_MATRIX_NEW, &a), ES_MATRIX_NEW);
    EXPECT_EQ(ES_create_matrix_in_part(part, kIdentity, ES_MATRIX_NEW, &b), ES_MATRIX_NEW);
    EXPECT_NE(a, b);
    const double skew[9] = {1, 0, 0, 0.1, 1, 0, 0, 0, 1};
    tag_t c = 77;
    EXPECT_EQ(CodeOf([&] { ES_create_matrix_in_part(part, skew, 1, &c); }), ES_ERR_NOT_ORTHONORMAL);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), 2);
    // Mode 1 finds the first with the same Z.
    EXPECT_EQ(ES_create_matrix_in_part(part, kTurned, ES_MATRIX_SAME_Z, &c), ES_MATRIX_SAME_Z);
    EXPECT_EQ(c, a);
    // A search that finds nothing makes a new matrix and answers 3.
    const double sideways[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    tag_t made = NULL_TAG;
    EXPECT_EQ(ES_create_matrix_in_part(part, sideways, ES_MATRIX_OPPOSITE_OR_SAME_Z, &made), ES_MATRIX_NEW);
    EXPECT_NE(made, NULL_TAG);
    EXPECT_NE(made, a);
    EXPECT_NE(made, b);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), 3);
    // The plain creators make a new matrix in the current part every time.
    tag_t d = NULL_TAG, e = NULL_TAG;
    ES_create_matrix(kIdentity, &d);
    es5500(kIdentity, &e);
    EXPECT_NE(d, NULL_TAG);
    EXPECT_NE(e, NULL_TAG);
    EXPECT_NE(d, e);
    EXPECT_NE(d, a);
    EXPECT_EQ(RM_ask_rm_part_of_entity(d), part);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), 5);
}

TEST_F(EsMatrix, ModeTwoTellsOppositeFromSameZ) {
    tag_t flipped = NULL_TAG, found = NULL_TAG;
    ES_create_matrix_in_part(part, kFlipped, ES_MATRIX_NEW, &flipped);
    MTX3_s wanted{};
    std::copy(kIdentity, kIdentity + 9, wanted.m);
    EXPECT_EQ(ES_ask_matrix_exists_in_part(part, &wanted, ES_MATRIX_OPPOSITE_OR_SAME_Z, &found),
              ES_MATRIX_OPPOSITE_OR_SAME_Z);
    EXPECT_EQ(found, flipped);

    ScratchPart otherScratch("es_matrix_same_z.prt");
    tag_t turned = NULL_TAG;
    ES_create_matrix_in_part(otherScratch.Tag(), kTurned, ES_MATRIX_NEW, &turned);
    EXPECT_EQ(ES_ask_matrix_exists_in_part(otherScratch.Tag(), &wanted, ES_MATRIX_OPPOSITE_OR_SAME_Z, &found),
              ES_MATRIX_SAME_Z);
    EXPECT_EQ(found, turned);
    // Nothing of another orientation: 0 and no tag.
    const double sideways[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    std::copy(sideways, sideways + 9, wanted.m);
    EXPECT_EQ(ES_ask_matrix_exists_in_part(part, &wanted, ES_MATRIX_SAME_Z, &found), 0);
    EXPECT_EQ(found, NULL_TAG);
}

TEST_F(EsMatrix, ElementsRawDataAndTheLegacyRecord) {
    tag_t m = NULL_TAG;
    ES_create_matrix_in_part(part, kTurned, ES_MATRIX_NEW, &m);
    double values[9] = {};
    es5510(&m, values);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(values[i], kTurned[i]);
        EXPECT_EQ(ACOM_ask_double(Orvo::Numera::Acom::kMatrixByte + 8 * i), kTurned[i]);
    }
    EXPECT_TRUE(ES__is_real_data_of_matrix(m, kTurned));
    const double near[6] = {kTurned[0] + 5e-11, 1, 0, -1, 0, 0};
    EXPECT_TRUE(ES__is_real_data_of_matrix(m, near));
    const double off[6] = {0, 1, 0, -1, 2e-10, 0};
    EXPECT_FALSE(ES__is_real_data_of_matrix(m, off));
    const double justOff[6] = {0, 1, 0, -1, 1.05e-10, 0};  // only just beyond 1e-10
    EXPECT_FALSE(ES__is_real_data_of_matrix(m, justOff));
}

// ---- Coordinate systems -------------------------------------------------------------------

std::vector<tag_t> g_announced;
void Announce(void* callData, void*) { g_announced.push_back(*static_cast<tag_t*>(callData)); }

class EsCsys : public EsMatrix {
protected:
    void SetUp() override {
        EsMatrix::SetUp();
        CALLBACK_add_to_list(&ES_csys_create_reason, Announce, nullptr);
        g_announced.clear();
    }
    void TearDown() override { CALLBACK_remove_from_list(&ES_csys_create_reason, Announce, nullptr); }
};

TEST_F(EsCsys, CreatedWithOriginMatrixAndWidthOrNotAtAll) {
    const double origin[3] = {1, 2, 3};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, kTurned, &csys);
    EXPECT_EQ(RM_ask_entity_type(csys), ES_CSYS_TYPE);
    EXPECT_EQ(RM_ask_entity_subtype(csys), 0);
    double read[3] = {}, rows[9] = {};
    es4510(&csys, read);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], origin[i]);
    ES_ask_matrix_values_of_entity(csys, rows);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[i], kTurned[i]);
    RM_display_data_s display{};
    RM_ask_display_data(csys, &display);
    EXPECT_EQ(display.width, 2);
    EXPECT_EQ(g_announced, std::vector<tag_t>{csys});

    // A matrix that is not orthonormal is refused before anything is made.
    const double skew[9] = {1, 0, 0, 0.1, 1, 0, 0, 0, 1};
    const int matrices = testsupport::CountOfType(part, ES_MATRIX_TYPE);
    EXPECT_EQ(CodeOf([&] { ES_create_csys(origin, skew, &csys); }), ES_ERR_NOT_ORTHONORMAL);
    EXPECT_EQ(testsupport::CountOfType(part, ES_CSYS_TYPE), 1);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), matrices);

    // Subtype 5 is a plain coordinate system: of the class of subtype 0 (the test
    // class here, the frames' own once the library has started in this process).
    ES__create_csys_of_subtype(origin, kIdentity, 5, &csys);
    EXPECT_EQ(RM_ask_entity_subtype(csys), 5);
    EXPECT_EQ(TAG_ask_pointer_of_tag(csys)->GetClassId(), RM_ask_class_of_type(ES_CSYS_TYPE, 0));
}

TEST_F(EsCsys, OneWorkCoordinateSystemPerPart) {
    const double origin[3] = {0, 0, 0};
    EXPECT_EQ(ES_find_wcs_in_part(part), NULL_TAG);  // none: the search ends
    tag_t matrix = NULL_TAG, wcs = NULL_TAG, plain = NULL_TAG;
    ES_create_matrix_in_part(part, kIdentity, ES_MATRIX_NEW, &matrix);
    ES_create_csys_1(origin, matrix, false, &wcs);
    ES_create_csys_0(origin, matrix, &plain);
    EXPECT_EQ(ES_find_wcs_in_part(part), wcs);
    tag_t fifth = NULL_TAG;
    ES__create_csys_of_subtype(origin, kIdentity, 5, &fifth);

    ES_fixup_csys_in_part(plain);
    EXPECT_EQ(RM_ask_entity_subtype(plain), ES_CSYS_WORK);
    EXPECT_EQ(RM_ask_entity_subtype(wcs), 0);
    EXPECT_EQ(RM_ask_entity_subtype(fifth), 5);  // only the work system is demoted
    EXPECT_EQ(ES_find_wcs_in_part(part), plain);
    EXPECT_FALSE(PART_ask_transient_mod(part));
}

TEST_F(EsCsys, PlacedForTheWorkPartByWhereItsMatrixLies) {
    const double origin[3] = {4, 5, 6};
    tag_t rootMatrix = NULL_TAG, csys = NULL_TAG;
    ES_create_matrix_in_part(part, kTurned, ES_MATRIX_NEW, &rootMatrix);  // the root and work part
    const int subtype = 0;
    const tag_t used = ES_create_csys_in_wkpt(rootMatrix, &subtype, origin, false, &csys);
    EXPECT_NE(used, rootMatrix);  // carried into the work part as a new matrix
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(csys), used);
    EXPECT_TRUE(ES__is_real_data_of_matrix(used, kTurned));

    ScratchPart other("es_csys_other.prt");
    CONTEXT_set_work_part(part);
    tag_t foreign = NULL_TAG;
    ES_create_matrix_in_part(other.Tag(), kIdentity, ES_MATRIX_NEW, &foreign);
    EXPECT_EQ(ES_create_csys_in_wkpt(foreign, &subtype, origin, false, &csys), foreign);
    EXPECT_EQ(RM_ask_rm_part_of_entity(csys), other.Tag());
    double read[3];
    ES_ask_csys_origin(csys, read);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], origin[i]) << i;
}

// In context (the work part placed at x + 10 in the root part): a root-part matrix
// is carried into the work part as a new matrix, and the origin with it; a
// work-part matrix is kept and only the origin carried; another part's changes
// nothing.
TEST_F(EsCsys, PlacedForTheWorkPartInContext) {
    ScratchPart assembly("es_csys_context_assembly.prt");
    ScratchPart other("es_csys_context_other.prt");
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t workOcc = testsupport::PlaceInAssembly(assembly.Tag(), part, shift, "WORK");
    ASSERT_NE(workOcc, NULL_TAG);
    tag_t rootMatrix = NULL_TAG, workMatrix = NULL_TAG, otherMatrix = NULL_TAG;
    ES_create_matrix_in_part(assembly.Tag(), kTurned, ES_MATRIX_NEW, &rootMatrix);
    ES_create_matrix_in_part(part, kTurned, ES_MATRIX_NEW, &workMatrix);
    ES_create_matrix_in_part(other.Tag(), kTurned, ES_MATRIX_NEW, &otherMatrix);
    CONTEXT_set_root_part_quiet(assembly.Tag());
    CONTEXT_set_work_occ(workOcc);
    CONTEXT_set_work_part(part);
    const double origin[3] = {14, 5, 6};
    const int subtype = 0;
    struct Case {
        tag_t matrix;
        bool newMatrix;
        double x;
    } const cases[] = {{rootMatrix, true, 4}, {workMatrix, false, 4}, {otherMatrix, false, 14}};
    for (const Case& c : cases) {
        tag_t csys = NULL_TAG;
        const tag_t used = ES_create_csys_in_wkpt(c.matrix, &subtype, origin, false, &csys);
        EXPECT_EQ(used != c.matrix, c.newMatrix) << c.x;
        EXPECT_EQ(RM_ask_rm_part_of_entity(used), c.newMatrix ? part : RM_ask_rm_part_of_entity(c.matrix));
        EXPECT_EQ(ES_ask_matrix_tag_of_entity(csys), used);
        double read[3];
        ES_ask_csys_origin(csys, read);
        EXPECT_NEAR(read[0], c.x, 1e-12);
        EXPECT_NEAR(read[1], 5, 1e-12);
        EXPECT_NEAR(read[2], 6, 1e-12);
    }
    CONTEXT_set_root_part_quiet(part);
    CONTEXT_set_work_part(part);
}

TEST_F(EsCsys, OriginThroughAnOccurrenceAndRefusedWrites) {
    const double origin[3] = {1, 0, 0};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, kIdentity, &csys);
    ScratchPart assembly("es_csys_assembly.prt");
    const tag_t occ = testsupport::OccurrenceIn(assembly.Tag(), part, csys, 10.0);
    double read[3];
    ES_ask_csys_origin(occ, read);
    EXPECT_EQ(read[0], 11.0);
    EXPECT_NE(CodeOf([&] { es4520(&occ, origin); }), 0);
    const double moved[3] = {7, 8, 9};
    es4520(&csys, moved);
    ES_ask_csys_origin(csys, read);
    EXPECT_EQ(read[2], 9.0);
    // A null tag: the reader's own internal error above checking level 0, the
    // record manager's below.
    const std::string named = "NULL entity passed to csys origin reader (ES_ask_csys_origin)";
    {
        testsupport::CheckingLevel level(1);
        EXPECT_NE(testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] { ES_ask_csys_origin(NULL_TAG, read); })
                      .find(named),
                  std::string::npos);
        es4510(&csys, read);  // a real system is read at any level
        EXPECT_EQ(read[2], 9.0);
    }
    testsupport::CheckingLevel level(0);
    const std::string text = testsupport::TextOf([&] { ES_ask_csys_origin(NULL_TAG, read); });
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find(named), std::string::npos) << text;
}

// Made in the matrix's part with cleared display data and width 2, and announced;
// the work coordinate system takes a matrix of another part as a copy in the root
// part (with a note above checking level 0), one of the root part as it is.
TEST_F(EsCsys, MadeInTheMatrixPartAndWorkSystemsInTheRootPart) {
    const double origin[3] = {1, 2, 3};
    ScratchPart other("es_csys_in_part_other.prt");
    CONTEXT_set_root_part_quiet(part);
    CONTEXT_set_work_part(part);
    tag_t foreign = NULL_TAG, own = NULL_TAG, csys = NULL_TAG;
    ES_create_matrix_in_part(other.Tag(), kTurned, ES_MATRIX_NEW, &foreign);
    ES_create_matrix_in_part(part, kTurned, ES_MATRIX_NEW, &own);
    const int subtype = 0;
    ES_create_csys_in_part(foreign, &subtype, origin, false, &csys);
    EXPECT_EQ(RM_ask_rm_part_of_entity(csys), other.Tag());
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(csys), foreign);
    EXPECT_EQ(testsupport::DisplayDataOf(csys), testsupport::DisplayData(0, 0, 2, 0));
    EXPECT_EQ(g_announced, std::vector<tag_t>{csys});
    EXPECT_FALSE(RM_ask_modified_state(csys));  // setting the matrix of a new system does not mark it

    tag_t work = NULL_TAG;
    const std::string note = testsupport::LogAt(1, [&] { ES_create_csys_1(origin, foreign, false, &work); });
    EXPECT_NE(note.find("Having to build new matrix entity in ES_create_csys_1"), std::string::npos) << note;
    tag_t quiet = NULL_TAG;
    const std::string none = testsupport::LogAt(0, [&] { ES_create_csys_1(origin, foreign, false, &quiet); });
    EXPECT_EQ(none.find("Having to build"), std::string::npos) << none;
    EXPECT_EQ(RM_ask_rm_part_of_entity(work), part);
    EXPECT_EQ(RM_ask_entity_subtype(work), ES_CSYS_WORK);
    EXPECT_FALSE(RM_ask_modified_state(work));
    const tag_t copied = ES_ask_matrix_tag_of_entity(work);
    EXPECT_NE(copied, foreign);
    EXPECT_EQ(RM_ask_rm_part_of_entity(copied), part);
    EXPECT_TRUE(ES__is_real_data_of_matrix(copied, kTurned));
    EXPECT_EQ(std::get<2>(testsupport::DisplayDataOf(work)), 2);
    EXPECT_EQ(std::get<3>(testsupport::DisplayDataOf(work)), 0);
    ES_create_csys_1(origin, own, false, &work);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(work), own);
    EXPECT_EQ(g_announced.size(), 4u);
}

// An origin that is not finite is refused before a root-part matrix is carried
// into the work part: nothing is made.
TEST_F(EsCsys, NonFiniteOriginMakesNothing) {
    const double origin[3] = {0, std::numeric_limits<double>::infinity(), 0};
    tag_t matrix = NULL_TAG, csys = NULL_TAG;
    ES_create_matrix_in_part(part, kIdentity, ES_MATRIX_NEW, &matrix);
    const int subtype = 0;
    EXPECT_NE(CodeOf([&] { ES_create_csys_in_wkpt(matrix, &subtype, origin, false, &csys); }), 0);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), 1);
    EXPECT_EQ(testsupport::CountOfType(part, ES_CSYS_TYPE), 0);
    EXPECT_TRUE(g_announced.empty());
}

// Cylindrical (2) and spherical (3) systems have classes of their own.
TEST_F(EsCsys, ClassesBySubtype) {
    const int cylindrical = testsupport::TypedEntity<99452>::Register();
    const int spherical = testsupport::TypedEntity<99453>::Register();
    RM_set_type_class_mapping(ES_CSYS_TYPE, 2, cylindrical);
    RM_set_type_class_mapping(ES_CSYS_TYPE, 3, spherical);
    const double origin[3] = {0, 0, 0};
    tag_t cyl = NULL_TAG, sph = NULL_TAG;
    ES__create_csys_of_subtype(origin, kIdentity, 2, &cyl);
    ES__create_csys_of_subtype(origin, kIdentity, 3, &sph);
    EXPECT_EQ(TAG_ask_pointer_of_tag(cyl)->GetClassId(), cylindrical);
    EXPECT_EQ(TAG_ask_pointer_of_tag(sph)->GetClassId(), spherical);
    // A cylindrical system is no face: its frame is its matrix's.
    double rows[9] = {}, at[3] = {};
    EXPECT_EQ(ES_ask_csys_of_object(cyl, rows, at), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[i], kIdentity[i]);
}

// Shown at creation: the display word says so and every assembly that already
// shows the part gets the new system's occurrence; not shown: neither.
TEST_F(EsCsys, ShownCoordinateSystemsReachTheAssemblies) {
    ScratchPart assembly("es_csys_shown_assembly.prt");
    const double move[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly.Tag(), part, move, "child");
    ASSERT_NE(partOcc, NULL_TAG);
    CONTEXT_set_root_part_quiet(part);
    CONTEXT_set_work_part(part);
    const double origin[3] = {1, 2, 3};
    tag_t matrix = NULL_TAG, shown = NULL_TAG, hidden = NULL_TAG, work = NULL_TAG;
    ES_create_matrix_in_part(part, kIdentity, ES_MATRIX_NEW, &matrix);
    const int subtype = 0;
    ES_create_csys_in_part(matrix, &subtype, origin, true, &shown);
    ES_create_csys_in_part(matrix, &subtype, origin, false, &hidden);
    ES_create_csys_1(origin, matrix, true, &work);
    for (tag_t csys : {shown, work}) {
        EXPECT_EQ(rmrdsp(csys, 9), 1);
        const tag_t occ = OCC_find_occurrence(partOcc, csys);
        ASSERT_NE(occ, NULL_TAG);
        double read[3];
        ES_ask_csys_origin(occ, read);
        EXPECT_EQ(read[0], 11.0);
    }
    tag_t hiddenWork = NULL_TAG, plain = NULL_TAG;
    ES_create_csys_1(origin, matrix, false, &hiddenWork);
    ES_create_csys_0(origin, matrix, &plain);  // never shown
    for (tag_t csys : {hidden, hiddenWork, plain}) {
        EXPECT_EQ(rmrdsp(csys, 9), 0);
        EXPECT_EQ(OCC_find_occurrence(partOcc, csys), NULL_TAG);
    }
}

// ---- Frames of objects ----------------------------------------------------------------

using BCurveEntity = testsupport::TypedEntity<9>;
tag_t g_planarCurve = NULL_TAG;

// Evaluators of the test's B-curve entities: a quarter circle in z = 0 and a
// twisted rational cubic.
CALC_CURVE_struct_s* TestCurves(unsigned int tag) {
    if (!BCurveEntity::ThisClassId || !RM_is_entity(tag) || RM_ask_entity_type(tag) != 9) return nullptr;
    return ev09p1(tag == g_planarCurve ? testsupport::QuarterCircle() : testsupport::RationalCubic());
}

TEST_F(EsCsys, FrameOfAPlanarCurveOnlyWhenItIsPlanar) {
    EVC_set_curve_resolver(TestCurves);
    g_planarCurve = BCurveEntity::Create(part);
    const tag_t twisted = BCurveEntity::Create(part);
    double matrix[9] = {}, origin[3] = {};
    EXPECT_EQ(ES_ask_csys_of_object(g_planarCurve, matrix, origin), 0);
    EXPECT_NEAR(std::fabs(matrix[8]), 1.0, 1e-12);  // Z along the curve's normal
    EXPECT_NEAR(origin[0], 1.0, 1e-12);             // the start of the curve
    double untouched[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9}, keep[3] = {9, 9, 9};
    EXPECT_EQ(ES_ask_csys_of_object(twisted, untouched, keep), ES_ERR_CURVE_NOT_PLANAR);
    for (double v : untouched) EXPECT_EQ(v, 9.0);
    for (double v : keep) EXPECT_EQ(v, 9.0);
    CLASS_install_host_hooks();
}

TEST_F(EsCsys, FrameOfAFaceAndOfAMotionObject) {
    TK_ENTITY_t body = 0;
    const TK_AXIS2_sf_s basis = testsupport::Frame(0, 0, 0);
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.01, 0.02, &basis, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part, body);
    tag_t planar = NULL_TAG, curved = NULL_TAG;
    double capNormal[3] = {0, 0, 0};
    for (int face : testsupport::FacesOf(body)) {
        const tag_t tag = pxlook(face);
        int type = 0;
        double p[3], n[3];
        CM_get_face_data(tag, &type, p, n);
        (type == 4001 ? planar : curved) = tag;
        if (type == 4001) std::copy(n, n + 3, capNormal);
    }
    ASSERT_NE(planar, NULL_TAG);
    double matrix[9], origin[3];
    EXPECT_EQ(ES_ask_csys_of_object(planar, matrix, origin), 0);
    MTX3_s m;
    std::copy(matrix, matrix + 9, m.m);
    EXPECT_TRUE(MTX3_is_ortho_normal(&m));
    // A right-handed frame whose Z is the cap's own normal, not its reverse.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(matrix[6 + i], capNormal[i], 1e-12) << i;
    // Through an occurrence moved by (10, 0, 0): the point moves, the frame only turns.
    ScratchPart assembly("es_csys_face_assembly.prt");
    const tag_t faceOcc = testsupport::OccurrenceIn(assembly.Tag(), part, planar, 10.0);
    ASSERT_NE(faceOcc, NULL_TAG);
    double moved[9], movedAt[3];
    EXPECT_EQ(ES_ask_csys_of_object(faceOcc, moved, movedAt), 0);
    EXPECT_NEAR(movedAt[0], origin[0] + 10.0, 1e-12);
    EXPECT_NEAR(movedAt[1], origin[1], 1e-12);
    EXPECT_NEAR(movedAt[2], origin[2], 1e-12);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(moved[i], matrix[i], 1e-12) << i;
    EXPECT_EQ(CodeOf([&] { ES_ask_csys_of_object(curved, matrix, origin); }), ES_ERR_NON_PLANAR_FACE);
    // A kernel edge is no face: it is asked for the frame of its matrix, which it lacks.
    const tag_t edge = pxlook(testsupport::EdgesOf(body).front());
    const std::string noFrame =
        testsupport::RaisedText(ES_ERR_NO_FRAME, [&] { ES_ask_csys_of_object(edge, matrix, origin); });
    EXPECT_NE(noFrame.find("of entity type 70"), std::string::npos) << noFrame;
    const tag_t joint = testsupport::TypedEntity<86>::Create(part);
    const tag_t marker = testsupport::TypedEntity<97>::Create(part);
    EXPECT_EQ(CodeOf([&] { ES_ask_csys_of_object(joint, matrix, origin); }), 641139);

    // With a motion application, joints and markers are answered by their own query.
    struct Motion : Orvo::Kinema::ModuleRoot {
        void AskJointFrame(tag_t, double m[9], double o[3]) override { Fill(m, o, 1.0); }
        void AskMarkerFrame(tag_t, double m[9], double o[3]) override { Fill(m, o, 2.0); }
        static void Fill(double m[9], double o[3], double at) {
            const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
            std::copy(rows, rows + 9, m);
            o[0] = o[1] = o[2] = at;
        }
    } motion;
    Part_SetKinemaModuleRoot(&motion);
    const int jointStatus = ES_ask_csys_of_object(joint, matrix, origin);
    const double jointAt = origin[0];
    const int markerStatus = ES_ask_csys_of_object(marker, matrix, origin);
    Part_SetKinemaModuleRoot(nullptr);
    EXPECT_EQ(jointStatus, 0);
    EXPECT_EQ(markerStatus, 0);
    EXPECT_EQ(jointAt, 1.0);
    EXPECT_EQ(origin[0], 2.0);
    EXPECT_EQ(matrix[1], 1.0);
}

// Planes, datum planes, annotations and anything with a matrix, also through an
// occurrence moved by (10, 0, 0); an object without a matrix has no frame.
TEST_F(EsCsys, FramesOfPlanesAnnotationsAndObjectsWithAMatrix) {
    PLANE_init_module();
    DPLANE_init_module();
    CONTEXT_set_work_part(part);
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG, csys = NULL_TAG, matrix = NULL_TAG, point = NULL_TAG;
    ES_create_plane(origin, kTurned, &plane);
    const tag_t datumPlane = DPLANE_create_doubles(part, SO_update_within_modeling, {4, 5, 6},
                                                   MTX3_s{{0, 0, 1, 1, 0, 0, 0, 1, 0}});
    ES_create_csys(origin, kFlipped, &csys);
    const double corner[3] = {7, 8, 9}, width[3] = {1, 0, 0}, height[3] = {0, 1, 0};
    const tag_t note = ANNOT_create_annotation(part, corner, width, height);
    ES_create_matrix_in_part(part, kTurned, ES_MATRIX_NEW, &matrix);
    ES_set_matrix_of_entity(note, matrix);
    ES_create_point_in_part(part, origin, &point);
    struct Case {
        tag_t object;
        double rows[9], at[3];
    } const cases[] = {
        {plane, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 2, 3}},
        {datumPlane, {0, 0, 1, 1, 0, 0, 0, 1, 0}, {4, 5, 6}},
        {note, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {7, 8, 9}},
        {csys, {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 2, 3}},
    };
    ScratchPart assembly("es_csys_frames_assembly.prt");
    for (const Case& c : cases) {
        for (bool throughOccurrence : {false, true}) {
            const tag_t asked = throughOccurrence ? testsupport::OccurrenceIn(assembly.Tag(), part, c.object, 10.0)
                                                  : c.object;
            double rows[9] = {}, at[3] = {};
            ASSERT_EQ(ES_ask_csys_of_object(asked, rows, at), 0) << c.object;
            for (int i = 0; i < 9; ++i) EXPECT_NEAR(rows[i], c.rows[i], 1e-12) << c.object;
            EXPECT_NEAR(at[0], c.at[0] + (throughOccurrence ? 10.0 : 0.0), 1e-12) << c.object;
            EXPECT_NEAR(at[1], c.at[1], 1e-12);
            EXPECT_NEAR(at[2], c.at[2], 1e-12);
        }
    }
    // The annotation's matrix tag goes into the legacy record.
    double rows[9], at[3];
    ES_ask_csys_of_object(note, rows, at);
    EXPECT_EQ(static_cast<tag_t>(ACOM_ask_int(Orvo::Numera::Acom::kCsysTagByte)), matrix);
    EXPECT_EQ(CodeOf([&] { ES_ask_csys_of_object(point, rows, at); }), ES_ERR_NO_FRAME);
    // An entity of an annotation type that is no annotation has no origin to give.
    const tag_t notAnnotation = testsupport::TypedEntity<248>::Create(part);
    EXPECT_EQ(CodeOf([&] { ES_ask_csys_of_object(notAnnotation, rows, at); }), ES_ERR_NOT_ANNOTATION);
}

}  // namespace
