// "CurveCollection": lines, infinite lines and arcs made in a part, and the walk
// over its lines, arcs, conics and splines. The creators call their family's
// creator directly: no input is taken off the delete log and no update
// protection is asked for.
#include <cmath>

#include "automation/ja_curve_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_spline_collection.h"
#include "automation/jax_common.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "core/undoable.h"
#include "curves/WireFrame_Line.h"
#include "curves/curve_extract.h"
#include "curves/virtual_blend_curves.h"
#include "curves/line_definitions.h"
#include "curves/smart_composite.h"
#include "docu/part.h"
#include "docu/update.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sket_ref.h"
#include "planar/skt_arc.h"
#include "show/show.h"
#include "show/show_through.h"

namespace {

// The entity types the curve collection walks, in order.
constexpr int kCurveTypes[] = {3, 5, 6, 9};
constexpr int kCurveTypeCount = 4;

void Regenerate(tag_t object) {
    if (!UPDATE_is_update_in_progress()) DSS_REGEN_regen_object(object);
}

bool Coincide(const Orvo::Math::Point3& a, const Orvo::Math::Point3& b) {
    int flag = 1;
    h302(a.data(), b.data(), &flag);
    return flag != 0;
}

// An arc of the radius and angles around the centre (absolute coordinates) in
// the plane of the matrix; the end angle comes after the start within one turn.
int ArcCore(tag_t part, const Orvo::Math::Point3& center, tag_t matrix, double radius, double startAngle,
            double endAngle, tag_t* arc) {
    if (int code = JA__check_arc_radius(radius)) return code;
    if (int code = JA__check_arc_angles(startAngle, endAngle)) return code;
    double start = h002(startAngle, Orvo::Math::kTwoPi);
    double end = h002(endAngle, Orvo::Math::kTwoPi);
    if (end < start + Orvo::Numera::kAngleTolerance) end += Orvo::Math::kTwoPi;
    MTX3_s m;
    MATRIX_ask_matrix(matrix, &m);
    double data[6] = {start, end, 0, 0, 0, radius};
    JA__in_matrix_axes(m, center.data(), data + 2);
    ES_create_arc_in_part(part, data, matrix, arc);
    Regenerate(*arc);
    return 0;
}

// The infinite line through two points, marked as a sketch reference object.
int InfiniteLine(tag_t object, const Orvo::Math::Point3& first, const Orvo::Math::Point3& second, tag_t* infiniteline) {
    *infiniteline = NULL_TAG;
    if (!(Orvo::Math::Distance(first.data(), second.data()) > EQ_ask_length_tolerance()))
        return JA_ERR_INFINITE_LINE_POINTS;
    Orvo::WireFrame::InfiniteLine* made = Orvo::WireFrame::InfiniteLineFactory::CreateFromPoints(
        PART_ask_part_of_object(object), first, second);
    if (!made) return JA_ERR_NO_INFINITE_LINE;
    *infiniteline = OM_ask_object_tag(made);
    if (*infiniteline == NULL_TAG) return JA_ERR_NO_INFINITE_LINE;
    SKET_set_ref_bit_state(*infiniteline, true);
    Regenerate(*infiniteline);
    return 0;
}

}  // namespace

int JAX_CURVES_create_line(tag_t object, const Orvo::Math::Point3* startPoint, const Orvo::Math::Point3* endPoint,
                           tag_t* line) {
    Orvo::WireFrame::Line* made = Orvo::WireFrame::LineFactory::create_from_points(PART_ask_part_of_object(object),
                                                                                   *startPoint, *endPoint);
    *line = OM_ask_object_tag(made);
    Regenerate(*line);
    return 0;
}

int JAX_CURVES_create_line(tag_t object, tag_t startPoint, tag_t endPoint, tag_t* line) {
    *line = NULL_TAG;
    if (startPoint == NULL_TAG) return JA_ERR_NULL_START;
    if (endPoint == NULL_TAG) return JA_ERR_NULL_END;
    *line = LINE_create_two_points(object, SO_update_within_modeling, startPoint, endPoint);
    Regenerate(*line);
    return 0;
}

int JAX_CURVES_create_infinite_line(tag_t object, const Orvo::Math::Point3* startPoint,
                                    const Orvo::Math::Point3* endPoint, tag_t* infiniteline) {
    return InfiniteLine(object, *startPoint, *endPoint, infiniteline);
}

int JAX_CURVES_create_paired_infinite_line(tag_t object, tag_t line, tag_t* infiniteline) {
    *infiniteline = NULL_TAG;
    if (line == NULL_TAG) return JA_ERR_NULL_START;
    OM_check_tag_class(__FILE__, __LINE__, line, Orvo::WireFrame::Line::ThisClassId);
    const auto* given = Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(line);
    if (!given) return JA_ERR_NO_INFINITE_LINE;
    Orvo::Math::Point3 start, end;
    given->ask_end_points(start, end);
    tag_t made = NULL_TAG;
    if (const int result = InfiniteLine(object, start, end, &made); result != 0) return result;
    auto* paired = Orvo::OM::TagToPointerOrNull<Orvo::WireFrame::InfiniteLine>(made);
    if (!paired) return JA_ERR_NO_INFINITE_LINE;
    paired->SetPairedSegment(line);
    DSS_ATTR_set_show_through(&line, 1, true);
    *infiniteline = made;
    return 0;
}

int JAX_CURVES_create_arc(tag_t object, const Orvo::Math::Point3* startPoint, const Orvo::Math::Point3* pointOn,
                          const Orvo::Math::Point3* endPoint, bool alternateSolution, bool* startAndEndGotFlipped,
                          tag_t* arc) {
    *arc = NULL_TAG;
    if (Coincide(*startPoint, *endPoint) || Coincide(*endPoint, *pointOn) || Coincide(*startPoint, *pointOn))
        return JA_ERR_ARC_POINTS_COINCIDE;
    int result = 0;
    if (int code = skt126(PART_ask_part_of_object(object), startPoint->data(), pointOn->data(), endPoint->data(),
                          alternateSolution, &result, arc))
        return code;
    if (*arc == NULL_TAG) return JA_ERR_NO_ARC;
    if (startAndEndGotFlipped) *startAndEndGotFlipped = result == 2;
    DSS_REGEN_regen_object(*arc);
    return 0;
}

int JAX_CURVES_create_arc(tag_t object, const Orvo::Math::Point3* startPoint, const Orvo::Math::Point3* pointOn,
                          const Orvo::Math::Point3* endPoint, bool alternateSolution, tag_t* arc) {
    return JAX_CURVES_create_arc(object, startPoint, pointOn, endPoint, alternateSolution, nullptr, arc);
}

int JAX_CURVES_create_arc(tag_t object, const Orvo::Math::Point3* center, tag_t matrix, double radius,
                          double startAngle, double endAngle, tag_t* arc) {
    if (matrix == NULL_TAG) return JA_ERR_NULL_MATRIX;
    return ArcCore(PART_ask_part_of_object(object), *center, matrix, radius, startAngle, endAngle, arc);
}

// The plane's matrix from the two directions: Y is made perpendicular to X when
// the two do not make a frame as given; directions that make none are refused.
// Radius and angles are tested before the matrix is made, and the matrix and the
// arc are made together: a refused arc leaves no matrix behind.
int JAX_CURVES_create_arc(tag_t object, const Orvo::Math::Point3* center, const Orvo::Math::Vector3* xDirection,
                          const Orvo::Math::Vector3* yDirection, double radius, double startAngle, double endAngle,
                          tag_t* arc) {
    if (int code = JA__check_arc_radius(radius)) return code;
    if (int code = JA__check_arc_angles(startAngle, endAngle)) return code;
    const tag_t part = PART_ask_part_of_object(object);
    MTX3_s m;
#ifdef FIGUR_OLDER_BUILD
    // The older build makes no fallback: the directions go to the repair as
    // given, which refuses (raises) a zero x or a y along it.
    MTX3_init_no_check(xDirection->data(), yDirection->data(), &m);
#else
    if (!MTX3_init(xDirection->data(), yDirection->data(), &m)) {
        const Orvo::Math::Vector3 y = Orvo::Math::Cross(Orvo::Math::Cross(*xDirection, *yDirection), *xDirection);
        if (!MTX3_init(xDirection->data(), y.data(), &m)) return JA_ERR_NULL_END;
    }
#endif
    if (!MTX3_is_ortho_normal(&m)) MTX3_ortho_normalize(&m);
    return Orvo::Core::RunUndoable([&] {
        tag_t matrix = NULL_TAG;
        ES_create_matrix_in_part(part, m.m, ES_MATRIX_NEW, &matrix);
        return ArcCore(part, *center, matrix, radius, startAngle, endAngle, arc);
    });
}

// The walk keeps the place of the type it is in in word 1 of the state.
int JAX_CURVES_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    std::uint32_t& index = state->words[1];
    if (*tag == NULL_TAG) index = 0;
    while (index < kCurveTypeCount) {
        if (int code = JAUTL_PART__type_enumerate(part, kCurveTypes[index], tag, state)) return code;
        if (*tag != NULL_TAG) return 0;
        ++index;
    }
    return 0;
}

namespace {

// The blend face and the update option of the virtual blend curves, tested in
// this order before anything is made.
constexpr int kNoBlendFace = 3190140;
constexpr int kBlendUpdateOption = 3190141;
// An update option outside the four the smart composite curves take.
constexpr int kCompositeUpdateOption = 1520050;
constexpr int kLastUpdateOption = 3;

int CheckBlend(JA_SMART_OBJECT_update_option updateOption, tag_t blendface) {
    if (blendface == NULL_TAG) return kNoBlendFace;
    if (updateOption < 0 || updateOption > kLastUpdateOption) return kBlendUpdateOption;
    return 0;
}

constexpr const char* kCompositeFailed = "Unable to create Smart Composite Curve from given input";

// The update option of a smart composite curve: 0 to 3, else 1520050.
SO_update_option_t CompositeOption(JA_SMART_OBJECT_update_option updateOption) {
    if (updateOption < 0 || updateOption > kLastUpdateOption)
        ERROR_raise(__FILE__, __LINE__, kCompositeUpdateOption, "%s", ERROR_decode(kCompositeUpdateOption));
    return static_cast<SO_update_option_t>(updateOption);
}

// Runs the creation of a smart composite curve; whatever it raises goes on with
// its own code and the creators' one message.
template <class Body>
tag_t CreateComposite(Body&& body) {
    try {
        return body();
    } catch (const Orvo::Error::Exception& e) {
        ERROR_severe(__FILE__, __LINE__, e.askCode(), "%s", kCompositeFailed);
    } catch (const std::exception& e) {
        Orvo::Error::Severe holder;
        ERROR_severe(__FILE__, __LINE__, holder.Convert(e).askCode(), "%s", kCompositeFailed);
    }
}

}  // namespace

int JAX_CURVES_create_virtual_blend_curve(tag_t part, JA_SMART_OBJECT_update_option updateOption, tag_t blendface,
                                          double tolerance, tag_t* virtualblendcurve) {
    *virtualblendcurve = NULL_TAG;
    if (const int refused = CheckBlend(updateOption, blendface)) return refused;
    return Orvo::WireFrame::CreateVirtualBlendCurve(part, static_cast<SO_update_option_t>(updateOption), blendface,
                                                    tolerance, virtualblendcurve);
}

int JAX_CURVES_create_virtual_centerline_curve(tag_t part, JA_SMART_OBJECT_update_option updateOption, tag_t blendface,
                                               double tolerance, tag_t* virtualcenterlinecurve) {
    *virtualcenterlinecurve = NULL_TAG;
    if (const int refused = CheckBlend(updateOption, blendface)) return refused;
    return Orvo::WireFrame::CreateVirtualCenterlineCurve(part, static_cast<SO_update_option_t>(updateOption), blendface,
                                                         tolerance, virtualcenterlinecurve);
}

int JAX_CURVES_create_smart_composite_curve(tag_t object, tag_t section, JA_SMART_OBJECT_update_option updateOption,
                                            double tolerance, tag_t* smartcompositecurve) {
    *smartcompositecurve = NULL_TAG;
    *smartcompositecurve = CreateComposite(
        [&] { return CreateSmartCompositeCurve(object, section, CompositeOption(updateOption), tolerance); });
    return 0;
}

int JAX_CURVES_create_smart_composite_curve(tag_t object, tag_t curve, JA_SMART_OBJECT_update_option updateOption,
                                            tag_t* smartcompositecurve) {
    *smartcompositecurve = NULL_TAG;
    *smartcompositecurve = CreateComposite(
        [&] { return CreateSmartCompositeCurveFromCurve(object, curve, CompositeOption(updateOption)); });
    return 0;
}

// The update option is passed on without a range test; nothing is taken off the
// delete log and no protection is asked for.
int JAX_CURVES_create_extracted_curve(tag_t object, tag_t curveToExtract, int type, int subtype, tag_t xform,
                                      double tolerance, JA_SMART_OBJECT_update_option updateOption,
                                      tag_t* extractedCurve) {
    *extractedCurve = NULL_TAG;
    *extractedCurve = CURVE_create_extract(object, static_cast<SO_update_option_t>(updateOption), curveToExtract, type,
                                           subtype, xform, tolerance);
    return 0;
}

// "SplineCollection": the splines of a part found by journal identifier and walked.
int JAX_SPLINE_find_object(tag_t object, const TEXT_s* journalIdentifier, tag_t* spline) {
    return JA__find_entity(object, journalIdentifier, ES_BCURVE_TYPE, -1, spline);
}

#ifdef FIGUR_OLDER_BUILD
// The older build takes the identifier as 8-bit text, whose bytes are looked up as
// they are.
int JAX_SPLINE_find_object(tag_t object, const char* journalIdentifier, tag_t* spline) {
    const TEXT_s text{journalIdentifier};
    return JAX_SPLINE_find_object(object, &text, spline);
}
#endif

int JAX_SPLINE_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_BCURVE_TYPE, tag, state);
}
