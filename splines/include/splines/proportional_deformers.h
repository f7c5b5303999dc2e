// Proportional deformers of a general spline's plain points: when associative
// points of the spline move, the plain (dumb) points, and the plain tangent,
// curvature and flow vectors attached to the points, follow so that the spline
// keeps its shape.
//
// A VectorSystemDeformer holds one element per point in the spline's order and
// hands them to the deformer that fits the number of associative points: one
// moves everything by its displacement (translation), two blend their
// displacements along a frame fitted to the points (the two-point deformer),
// three or more go to the free-form deformer.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "bedrock/memory.h"
#include "core/geometry_memory.h"
#include "numera/types.h"

namespace Orvo::ModlUtils {

// One point through a proportional update.
struct VectorSystemElement {
    Math::Point3 oldPosition;       // where it was at the last evaluation (cached)
    Math::Point3 newPosition;       // where it is now (for an associative point: where its parents put it)
    bool isAssociative = false;     // a smart object driven by parents
    Math::Point3 deformedPosition;  // the result; loaded as newPosition, written by a deformer
    bool hasTangent = false;
    Math::Vector3 tangent;  // unit direction times magnitude
    bool hasCurvature = false;
    Math::Vector3 curvature;
    bool hasFlow = false;
    Math::Vector3 flow;  // curvature derivative
};

using VectorSystemElements = std::vector<VectorSystemElement, Memory::SMAlloc<VectorSystemElement>>;

}  // namespace Orvo::ModlUtils

namespace Orvo::ModlCurve {

// What a proportional deformer does with the elements.
class IBCurveProportionalDeformer {
public:
    IBCurveProportionalDeformer() = default;
    IBCurveProportionalDeformer(const IBCurveProportionalDeformer&) = default;
    IBCurveProportionalDeformer& operator=(const IBCurveProportionalDeformer&) = default;
    virtual ~IBCurveProportionalDeformer() = default;

    // Writes deformedPosition of the elements; false when it cannot deform.
    virtual bool DeformPoints(ModlUtils::VectorSystemElements& elements) = 0;
    // Rewrites the flagged vectors in place.
    virtual bool DeformVectors(ModlUtils::VectorSystemElements& elements) = 0;
    // Whether the elements run round a closed loop, the last one next to the first.
    // Each deformer keeps its own flag; one that supplies none is abstract.
    virtual bool IsClosedLoop() const = 0;
    virtual void SetIsClosedLoop(bool closed) = 0;

    // Deformers come from and go back to the host's memory manager, whichever
    // library makes or deletes them: the plain and array forms, those that carry
    // the caller's file and line (with an extra flag), a form with an integer,
    // and placement.
    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS
    static void* operator new(std::size_t bytes, int) { return Memory::CppMemory::allocate(bytes); }
    static void* operator new[](std::size_t bytes, int) { return Memory::CppMemory::allocate(bytes); }
    static void operator delete(void* block, int) noexcept { Memory::CppMemory::free(block); }
    static void operator delete[](void* block, int) noexcept { Memory::CppMemory::free(block); }
};

// One associative point: every point moves by its displacement.
class BCurveProportionalDeformerTranslate : public IBCurveProportionalDeformer {
public:
    bool DeformPoints(ModlUtils::VectorSystemElements& elements) override;
    // Vectors keep their directions and lengths under a translation.
    bool DeformVectors(ModlUtils::VectorSystemElements& elements) override;
    // Kept, but a translation is the same on a loop.
    bool IsClosedLoop() const override { return m_isClosedLoop; }
    void SetIsClosedLoop(bool closed) override { m_isClosedLoop = closed; }

private:
    bool m_isClosedLoop = false;
};

// Two associative points: displacements blended along three axes of a frame
// fitted to the points, by weights that grow linearly with the distance along
// each axis from one associative point to the other (wrapping round a closed
// loop). Vectors scale with the distance between the two points.
class BCurveProportionalDeformerScodef : public IBCurveProportionalDeformer {
public:
    bool DeformPoints(ModlUtils::VectorSystemElements& elements) override;
    bool DeformVectors(ModlUtils::VectorSystemElements& elements) override;
    bool IsClosedLoop() const override { return m_isClosedLoop; }
    void SetIsClosedLoop(bool closed) override { m_isClosedLoop = closed; }

    // The steps of DeformPoints, open to tests.
    // X along the two associative points, Z the mean normal of the point polygon
    // (or perpendicular to X when it has none), Y = Z x X; false for a degenerate X.
    static bool ComputeDeformationFrame(const std::vector<Math::Point3>& points, int b, int a, Math::Vector3& x,
                                        Math::Vector3& y, Math::Vector3& z);
    // Parameters of the points along an axis: the accumulated steps |dP . e| (each
    // at least Numera::kZeroVectorTolerance), normalised to [0, 1]. Nothing when the sizes differ.
    static void ComputeAxisParameters(const std::vector<Math::Point3>& points, const Math::Vector3& axis,
                                      std::vector<double>& parameters);
    // Closed-loop parameters: 0 at b, 1 at a, falling linearly back to 0 round the loop.
    static bool MakeClosedLoopParameters(int b, int a, std::vector<double>& parameters);

private:
    bool m_isClosedLoop = false;
};

// Three or more associative points: the free-form deformer. A volume
// deformation of a box about the points (calculus/volume_deformation.h)
// carries each associative point from its old to its new position, and every
// point's old position is passed through it. Vectors are left as they are.
class BCurveProportionalDeformerFFD : public IBCurveProportionalDeformer {
public:
    bool DeformPoints(ModlUtils::VectorSystemElements& elements) override;
    // Does nothing and answers true: plain vectors do not follow this deformer.
    bool DeformVectors(ModlUtils::VectorSystemElements& elements) override;
    // Kept, but not used: the volume deformation has no notion of a loop.
    bool IsClosedLoop() const override { return m_isClosedLoop; }
    void SetIsClosedLoop(bool closed) override { m_isClosedLoop = closed; }

    // The box of the deformation (min x, y, z, max x, y, z): ten times the
    // points' extreme coordinates about the world origin, so it always holds
    // the origin; an axis on which every point lies within 1e-10 of 0 spans
    // -10 .. 10. False without points. Open to tests.
    bool GetBoundingBox(const std::vector<Math::Point3>& points, double box[6]) const;

private:
    bool m_isClosedLoop = false;
};

}  // namespace Orvo::ModlCurve

namespace Orvo::ModlUtils {

// The points of one proportional update and the deformer that moves them.
class VectorSystemDeformer {
public:
    VectorSystemDeformer();
    virtual ~VectorSystemDeformer();
    VectorSystemDeformer(const VectorSystemDeformer&) = delete;
    VectorSystemDeformer& operator=(const VectorSystemDeformer&) = delete;

    // Every position and vector zero, every flag false.
    static void InitializeElement(VectorSystemElement& element);
    void PushElement(const VectorSystemElement& element);
    // The element at the index; an index outside the list raises the object
    // manager's index error.
    VectorSystemElement& GetElement(int index);
    int GetNumberOfElements() const { return static_cast<int>(m_elements.size()); }
    bool IsClosedLoop() const { return m_isClosedLoop; }
    void SetIsClosedLoop(bool closed) { m_isClosedLoop = closed; }

    // Deforms with the deformer of the number of associative points (none: nothing
    // changes). When that deformer cannot, every point goes back to its old position.
    void DeformPoints();
    void DeformVectors();

    // The deformers, for tests of their closed-loop flags.
    const ModlCurve::IBCurveProportionalDeformer& TranslateDeformer() const { return *m_translateDeformer; }
    const ModlCurve::IBCurveProportionalDeformer& ScodefDeformer() const { return *m_scodefDeformer; }
    const ModlCurve::IBCurveProportionalDeformer& FFDDeformer() const { return *m_ffdDeformer; }

private:
    int GetNumberOfSmartPoints() const;
    ModlCurve::IBCurveProportionalDeformer* Chosen();

    VectorSystemElements m_elements;
    bool m_isClosedLoop = false;
    std::unique_ptr<ModlCurve::BCurveProportionalDeformerFFD> m_ffdDeformer;
    std::unique_ptr<ModlCurve::BCurveProportionalDeformerTranslate> m_translateDeformer;
    std::unique_ptr<ModlCurve::BCurveProportionalDeformerScodef> m_scodefDeformer;
};

}  // namespace Orvo::ModlUtils
