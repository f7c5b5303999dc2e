// The geometry query context: the homogeneous point transform over numera's 4x4
// point mapping (one implementation of the clamped division), and the carrying
// of points, directions and boxes between a prototype's space and the caller's.
#include "entity/geometry_context.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "instances/occ_tavrid.h"
#include "numera/mtx.h"
#include "numera/vector.h"

namespace Orvo::Geometry {

// The curve constructors carry their points through this function too, so a change here also moves
// their poles, centres and line ends.
Math::Point3 TransformPointHomogeneous(const MTX4_s& m, const Math::Point3& p) {
    Math::Point3 out;
    MTX4_transform_point(&m, p.data(), out.data());
    return out;
}

namespace {

MTX4_s Identity() {
    MTX4_s m;
    MTX4_identity(&m);
    return m;
}

}  // namespace

// A null transform stands for the identity. The matrix is copied, so the caller's need not outlive
// the context.
ContextData::ContextData(tag_t contextObject, MTX4_s* const transform, Factory::QueryMode mode)
    : m_contextObject(contextObject), m_queryMode(mode), m_specifiedTransform(transform ? *transform : Identity()) {
    // All 16 entries are checked here, so a NaN or an infinity is reported at construction instead
    // of spreading through later products.
    if (!Math::AllFinite(m_specifiedTransform.m, 16))
        ERROR_raise(__FILE__, __LINE__, GEOMETRY_ERR_INVALID_INPUT,
                    "The specified transform of a query context is not finite");
}

ContextData& ContextData::operator=(const ContextData& other) {
    if (this == &other) return *this;
    m_contextObject = other.m_contextObject;
    m_queryMode = other.m_queryMode;
    m_specifiedTransform = other.m_specifiedTransform;
    return *this;
}

ContextData::~ContextData() = default;

tag_t ContextData::GetPrototypeOfContextObject() const {
    return IsContextObjectAnOccurrence() ? OCC_ask_prototype_of_occ(m_contextObject) : m_contextObject;
}

bool ContextData::IsContextObjectAnOccurrence() const { return OCC_is_occurrence(m_contextObject); }

// Folds both stages of TransformPoint into one matrix. For an object that is not an occurrence,
// the specified transform is the whole map.
MTX4_s ContextData::GetCombinedTransform() const {
    if (!IsContextObjectAnOccurrence()) return m_specifiedTransform;
    MTX4_s occurrence;
    OCC_ask_transform_of_occurrence(m_contextObject, occurrence.m);
    // The occurrence first, then the specified transform: the map of TransformPoint.
    MTX4_s combined;
    MTX4_multiply(&occurrence, &m_specifiedTransform, &combined);
    return combined;
}

Math::Point3 ContextData::TransformPoint(const Math::Point3& point) const {
    Math::Point3 p = point;
    if (IsContextObjectAnOccurrence()) OCC_transform_point(point.data(), m_contextObject, p.data());
    return TransformPointHomogeneous(m_specifiedTransform, p);
}

Math::Vector3 ContextData::TransformDirection(const Math::Vector3& direction) const {
    Math::Vector3 d = direction;
    if (IsContextObjectAnOccurrence()) OCC_transform_direction(direction.data(), m_contextObject, d.data());
    MTX4_transform_vector(&m_specifiedTransform, d.data(), d.data());
    return d;
}

void ContextData::TransformBox(double* box) const {
    if (IsContextObjectAnOccurrence()) {
        // The occurrence service takes and gives BOX3_s (min x, max x, min y, ...):
        // the box is handed over in that layout and taken back in its own.
        const double box3[6] = {box[0], box[3], box[1], box[4], box[2], box[5]};
        double moved[6];
        OCC_transform_box(box3, m_contextObject, moved);
        // The box keeps its minimum corner in entries 0 to 2 and its maximum in 3 to 5: {0, 1, 2,
        // 10, 11, 12} goes over as {0, 10, 1, 11, 2, 12}, and this line restores the order.
        const double back[6] = {moved[0], moved[2], moved[4], moved[1], moved[3], moved[5]};
        for (int i = 0; i < 6; ++i) box[i] = back[i];
    }
    for (double* corner : {box, box + 3}) MTX4_transform_point(&m_specifiedTransform, corner, corner);
}

Math::Point3 ContextData::UnTransformPoint(const Math::Point3& point) const {
    MTX4_s inverse;
    if (!MTX4_invert(&m_specifiedTransform, &inverse)) {
        RDEBUG_REFUSAL("MTX4_invert", "the specified transform of the query context is singular or not finite");
        ERROR_raise(__FILE__, __LINE__, GEOMETRY_ERR_SINGULAR_TRANSFORM,
                    "The specified transform of the query context cannot be inverted");
    }
    // TransformPoint applies the specified transform last, so its inverse goes first here and the
    // occurrence is undone after it.
    const Math::Point3 p = TransformPointHomogeneous(inverse, point);
    if (!IsContextObjectAnOccurrence()) return p;
    Math::Point3 prototype;
    OCC_untransform_point(p.data(), m_contextObject, prototype.data());
    return prototype;
}

// Multiplies by the transpose of the combined linear part, which is its inverse when that part is
// a rotation, so nothing has to be inverted. A quarter turn about z (m[1] = -1, m[4] = 1) carries
// (1, 0, 0) to (0, 1, 0), and this brings (0, 1, 0) back to (1, 0, 0).
Math::Vector3 ContextData::UnTransformDirection(const Math::Vector3& direction) const {
    const MTX4_s c = GetCombinedTransform();
    const double* m = c.m;
    const double x = direction.x;
    const double y = direction.y;
    const double z = direction.z;
    return {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z};
}

double ContextData::GetTvToQvUnitsScaleForPrototype() const {
    double factors[2];
    PART_ask_tv_scale_factors(GetPrototypeOfContextObject(), factors);
    return factors[0];
}

double ContextData::GetTvToQvUnitsScaleForContextObject() const {
    double factors[2];
    PART_ask_tv_scale_factors(m_contextObject, factors);
    return factors[0];
}

// The scale is read from m[15] alone, as a divisor: a length of 10 under an m[15] of 0.5 becomes
// 20.
double ContextData::ScaleLength(double length) const { return length / MTX4_clamp_w(GetCombinedTransform().m[15]); }

Math::Point3 ContextData::TransformTvPointToQvUnits(const Math::Point3& point) const {
    const double s = GetTvToQvUnitsScaleForContextObject();
    Math::Point3 p = point;
    if (IsContextObjectAnOccurrence()) OCC_transform_tavrid_point(point.data(), m_contextObject, 1.0 / s, p.data());
    // Scaling comes before the specified transform, so that transform's translation is not
    // multiplied by s. With s = 1000 and no occurrence, (1, 2, 3) reaches it as (1000, 2000,
    // 3000).
    p = {p.x * s, p.y * s, p.z * s};
    return TransformPointHomogeneous(m_specifiedTransform, p);
}

}  // namespace Orvo::Geometry
