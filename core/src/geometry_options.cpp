// The settings of the geometry queries and the factory of their default objects.
#include "core/geometry_options.h"

#include <cmath>

#include "bedrock/error.h"
#include "numera/tol.h"

namespace Orvo::Geometry {

// Without a base the tolerances are read from srfc1 at construction, so a later change there does
// not reach an existing object. With a base its three values are taken as they stand, with no new
// check.
Options::Options(const Options* base)
    : m_algorithmVersion(base ? base->m_algorithmVersion : kAlgorithmVersionDefault),
      m_distanceTolerance(base ? base->m_distanceTolerance : srfc1.distance_tolerance),
      m_angularTolerance(base ? base->m_angularTolerance : srfc1.angular_tolerance) {}

Options::Options(const Options& other) = default;

// Members are assigned by hand, whereas the copy constructor above is defaulted. A new field in
// the class is picked up by that constructor but has to be added here as well.
Options& Options::operator=(const Options& other) {
    if (this == &other) return *this;
    m_algorithmVersion = other.m_algorithmVersion;
    m_distanceTolerance = other.m_distanceTolerance;
    m_angularTolerance = other.m_angularTolerance;
    return *this;
}

namespace {

// The finiteness test is needed beside the sign test because a NaN compares false with 0.0 and
// would pass as non-negative. Zero is accepted, -0.001 and infinity are refused.
void RequireTolerance(double tolerance, const char* what) {
    if (!std::isfinite(tolerance) || tolerance < 0.0)
        ERROR_raise(__FILE__, __LINE__, GEOMETRY_ERR_INVALID_INPUT, "The %s tolerance %g is not a finite length", what,
                    tolerance);
}

}  // namespace

// The check runs before the assignment, so a raised error leaves the earlier tolerance in place.
void Options::SetDistanceTolerance(double tolerance) {
    RequireTolerance(tolerance, "distance");
    m_distanceTolerance = tolerance;
}

// Applies the same rule as the distance setter; the word passed along just names the tolerance in
// the error text.
void Options::SetAngularTolerance(double tolerance) {
    RequireTolerance(tolerance, "angular");
    m_angularTolerance = tolerance;
}

// The destructors are defaulted here and not in the header, so code that destroys these objects
// links against this file.
Options::~Options() = default;
EdgeGeometryOptions::~EdgeGeometryOptions() = default;
FaceTavridSheetBodyOptions::~FaceTavridSheetBodyOptions() = default;
FaceGeometryOptions::~FaceGeometryOptions() = default;
EdgeConstructQvCurveOptions::~EdgeConstructQvCurveOptions() = default;
EdgeConstructTavridCurveOptions::~EdgeConstructTavridCurveOptions() = default;
CurveEvaluationOptions::~CurveEvaluationOptions() = default;
FacePointOnSurfaceOptions::~FacePointOnSurfaceOptions() = default;
FaceNormalTangentAtClosestPtOptions::~FaceNormalTangentAtClosestPtOptions() = default;
FaceClosestPtOptions::~FaceClosestPtOptions() = default;

// The base supplies the common settings alone. Guess method and extension flag start at their
// defaults even when the pointer refers to another object of this class, because it is seen here
// as a plain Options. Copy the object itself to carry them over.
CurveClosestPointAndParameterOptions::CurveClosestPointAndParameterOptions(const Options* base)
    : Options(base), m_guessMethod(kDefaultGuessMethod), m_extensionFlag(kNoExtension) {}

CurveClosestPointAndParameterOptions::CurveClosestPointAndParameterOptions(
    const CurveClosestPointAndParameterOptions& other) = default;

CurveClosestPointAndParameterOptions& CurveClosestPointAndParameterOptions::operator=(
    const CurveClosestPointAndParameterOptions& other) {
    if (this == &other) return *this;
    // Without this call the algorithm version and both tolerances would keep their old values, as
    // a hand-written assignment does not assign its base class by itself.
    Options::operator=(other);
    m_guessMethod = other.m_guessMethod;
    m_extensionFlag = other.m_extensionFlag;
    return *this;
}

CurveClosestPointAndParameterOptions::~CurveClosestPointAndParameterOptions() = default;

// The object queried selects no option kind yet: every kind is its default, or
// takes the base's settings.
Options OptionsFactory::GetOptions(tag_t) { return Options(); }

// The result is returned by value, so a caller can adjust it through the setters without changing
// the base it came from.
EdgeGeometryOptions OptionsFactory::GetEdgeGeometryOptions(tag_t, const Options* base) {
    return EdgeGeometryOptions(base);
}

FaceTavridSheetBodyOptions OptionsFactory::GetFaceTavridSheetBodyOptions(tag_t, const Options* base) {
    return FaceTavridSheetBodyOptions(base);
}

FaceGeometryOptions OptionsFactory::GetFaceGeometryOptions(tag_t, const Options* base) {
    return FaceGeometryOptions(base);
}

CurveEvaluationOptions OptionsFactory::GetCurveEvaluationOptions(tag_t, const Options* base) {
    return CurveEvaluationOptions(base);
}

EdgeConstructQvCurveOptions OptionsFactory::GetEdgeConstructQvCurveOptions(tag_t, const Options* base) {
    return EdgeConstructQvCurveOptions(base);
}

EdgeConstructTavridCurveOptions OptionsFactory::GetEdgeConstructTavridCurveOptions(tag_t, const Options* base) {
    return EdgeConstructTavridCurveOptions(base);
}

// Guess method and extension flag come out at their defaults whatever the base is; a caller
// wanting others has to set them on the result.
CurveClosestPointAndParameterOptions OptionsFactory::GetCurveClosestPointAndParameterOptions(tag_t,
                                                                                             const Options* base) {
    return CurveClosestPointAndParameterOptions(base);
}

FacePointOnSurfaceOptions OptionsFactory::GetFacePointOnSurfaceOptions(tag_t, const Options* base) {
    return FacePointOnSurfaceOptions(base);
}

FaceNormalTangentAtClosestPtOptions OptionsFactory::GetFaceNormalTangentAtClosestPtOptions(tag_t, const Options* base) {
    return FaceNormalTangentAtClosestPtOptions(base);
}

FaceClosestPtOptions OptionsFactory::GetFaceClosestPtOptions(tag_t, const Options* base) {
    return FaceClosestPtOptions(base);
}

}  // namespace Orvo::Geometry
