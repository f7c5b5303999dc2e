// Settings of the geometry queries: the options each kind of query takes
// (algorithm version, distance and angular tolerance, and for closest points a
// guess method and an extension flag) and the factory of their default objects.
// The defaults of the tolerances are the global modelling tolerances of the
// session (numera's srfc1), read when an option object is made.
#pragma once

#include <cstdint>

#include "bedrock/om_class.h"
#include "core/geometry_memory.h"

// A tolerance that is negative or not finite, or a specified transform of a query
// context that is not finite.
inline constexpr int GEOMETRY_ERR_INVALID_INPUT = 660018;

namespace Orvo::Geometry {

class OptionsFactory;

// The settings every query takes.
class Options {
public:
    enum AlgorithmVersion : std::int32_t { kAlgorithmVersionDefault = 0 };

    virtual ~Options();
    Options(const Options& other);
    // Copies the three settings; assigning an object to itself does nothing.
    Options& operator=(const Options& other);

    void SetAlgorithmVersion(const AlgorithmVersion& version) { m_algorithmVersion = version; }
    // A tolerance that is negative or not finite is refused with
    // GEOMETRY_ERR_INVALID_INPUT, changing nothing.
    void SetDistanceTolerance(double tolerance);
    void SetAngularTolerance(double tolerance);
    AlgorithmVersion GetAlgorithmVersion() const { return m_algorithmVersion; }
    double GetDistanceTolerance() const { return m_distanceTolerance; }
    double GetAngularTolerance() const { return m_angularTolerance; }

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS

protected:
    // The base's three settings; without a base, version 0 and the session's
    // distance and angular tolerances.
    explicit Options(const Options* base = nullptr);

private:
    friend class OptionsFactory;

    AlgorithmVersion m_algorithmVersion;
    double m_distanceTolerance;
    double m_angularTolerance;
};

class EdgeGeometryOptions : public Options {
public:
    ~EdgeGeometryOptions() override;
    EdgeGeometryOptions(const EdgeGeometryOptions&) = default;
    EdgeGeometryOptions& operator=(const EdgeGeometryOptions&) = default;

protected:
    explicit EdgeGeometryOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

class FaceTavridSheetBodyOptions : public Options {
public:
    ~FaceTavridSheetBodyOptions() override;
    FaceTavridSheetBodyOptions(const FaceTavridSheetBodyOptions&) = default;
    FaceTavridSheetBodyOptions& operator=(const FaceTavridSheetBodyOptions&) = default;

protected:
    explicit FaceTavridSheetBodyOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

class FaceGeometryOptions : public Options {
public:
    ~FaceGeometryOptions() override;
    FaceGeometryOptions(const FaceGeometryOptions&) = default;
    FaceGeometryOptions& operator=(const FaceGeometryOptions&) = default;

protected:
    explicit FaceGeometryOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

class EdgeConstructQvCurveOptions : public Options {
public:
    ~EdgeConstructQvCurveOptions() override;
    EdgeConstructQvCurveOptions(const EdgeConstructQvCurveOptions&) = default;
    EdgeConstructQvCurveOptions& operator=(const EdgeConstructQvCurveOptions&) = default;

protected:
    explicit EdgeConstructQvCurveOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

class EdgeConstructTavridCurveOptions : public Options {
public:
    ~EdgeConstructTavridCurveOptions() override;
    EdgeConstructTavridCurveOptions(const EdgeConstructTavridCurveOptions&) = default;
    EdgeConstructTavridCurveOptions& operator=(const EdgeConstructTavridCurveOptions&) = default;

protected:
    explicit EdgeConstructTavridCurveOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

// Options of curve evaluation: they cannot be copied; callers hold the object
// the factory hands out.
class CurveEvaluationOptions : public Options {
public:
    ~CurveEvaluationOptions() override;
    CurveEvaluationOptions(const CurveEvaluationOptions&) = delete;
    CurveEvaluationOptions& operator=(const CurveEvaluationOptions&) = delete;

protected:
    explicit CurveEvaluationOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

// Options of the closest point on a curve: the guess method and the extension
// flag are handed unchanged to the evaluator library's closest-point routine,
// which defines their values.
class CurveClosestPointAndParameterOptions : public Options {
public:
    enum InitParameterGuessMethods : std::int32_t { kDefaultGuessMethod = 2 };
    enum ExtensionFlag : std::int32_t { kNoExtension = 0 };

    ~CurveClosestPointAndParameterOptions() override;
    CurveClosestPointAndParameterOptions(const CurveClosestPointAndParameterOptions& other);
    // Copies the base's settings and the two fields; assigning to itself does nothing.
    CurveClosestPointAndParameterOptions& operator=(const CurveClosestPointAndParameterOptions& other);

    void SetGuessMethod(const InitParameterGuessMethods& method) { m_guessMethod = method; }
    void SetExtensionFlag(const ExtensionFlag& flag) { m_extensionFlag = flag; }
    InitParameterGuessMethods GetGuessMethod() const { return m_guessMethod; }
    ExtensionFlag GetExtensionFlag() const { return m_extensionFlag; }

protected:
    // The base's settings, guess method 2 and no extension.
    explicit CurveClosestPointAndParameterOptions(const Options* base = nullptr);
    friend class OptionsFactory;

private:
    InitParameterGuessMethods m_guessMethod;
    ExtensionFlag m_extensionFlag;
};

class FacePointOnSurfaceOptions : public Options {
public:
    ~FacePointOnSurfaceOptions() override;
    FacePointOnSurfaceOptions(const FacePointOnSurfaceOptions&) = default;
    FacePointOnSurfaceOptions& operator=(const FacePointOnSurfaceOptions&) = default;

protected:
    explicit FacePointOnSurfaceOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

class FaceNormalTangentAtClosestPtOptions : public Options {
public:
    ~FaceNormalTangentAtClosestPtOptions() override;
    FaceNormalTangentAtClosestPtOptions(const FaceNormalTangentAtClosestPtOptions&) = default;
    FaceNormalTangentAtClosestPtOptions& operator=(const FaceNormalTangentAtClosestPtOptions&) = default;

protected:
    explicit FaceNormalTangentAtClosestPtOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

class FaceClosestPtOptions : public Options {
public:
    ~FaceClosestPtOptions() override;
    FaceClosestPtOptions(const FaceClosestPtOptions&) = default;
    FaceClosestPtOptions& operator=(const FaceClosestPtOptions&) = default;

protected:
    explicit FaceClosestPtOptions(const Options* base = nullptr) : Options(base) {}
    friend class OptionsFactory;
};

// Default option objects of each kind. `object` names what is to be queried (no
// kind depends on it yet); when `base` is given, the new object takes its
// algorithm version and its two tolerances, and its own fields keep their
// defaults.
class OptionsFactory {
public:
    static Options GetOptions(tag_t object);
    static EdgeGeometryOptions GetEdgeGeometryOptions(tag_t object, const Options* base);
    static FaceTavridSheetBodyOptions GetFaceTavridSheetBodyOptions(tag_t object, const Options* base);
    static FaceGeometryOptions GetFaceGeometryOptions(tag_t object, const Options* base);
    static CurveEvaluationOptions GetCurveEvaluationOptions(tag_t object, const Options* base);
    static EdgeConstructQvCurveOptions GetEdgeConstructQvCurveOptions(tag_t object, const Options* base);
    static EdgeConstructTavridCurveOptions GetEdgeConstructTavridCurveOptions(tag_t object, const Options* base);
    static CurveClosestPointAndParameterOptions GetCurveClosestPointAndParameterOptions(tag_t object,
                                                                                        const Options* base);
    static FacePointOnSurfaceOptions GetFacePointOnSurfaceOptions(tag_t object, const Options* base);
    static FaceNormalTangentAtClosestPtOptions GetFaceNormalTangentAtClosestPtOptions(tag_t object,
                                                                                      const Options* base);
    static FaceClosestPtOptions GetFaceClosestPtOptions(tag_t object, const Options* base);

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS

private:
    OptionsFactory() = delete;
};

}  // namespace Orvo::Geometry
