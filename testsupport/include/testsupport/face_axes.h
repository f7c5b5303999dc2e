// Solid faces whose axis is what the topology factory's face interface answers,
// as associative applications read it while the lightweight customer default is
// on (`LightWeightDefault`). `GiveFaceAxis` makes the interface of one face answer
// the given end points (in the face part's units), or no axis at all; a face not
// given one has no interface. The first call registers the handler of solid
// faces, which the program then keeps (the factory's tables cannot be emptied);
// solid faces are faces to the library's kind tests with or without it.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/geometry_factory.h"
#include "core/geometry_interfaces.h"
#include "docutools/solid.h"
#include "sitedefs/cd_light_weight.h"
#include "testsupport/entities.h"

namespace testsupport {

// A face interface that knows only its tag and its axis (none: no axis); every
// other question it answers with nothing (no surface, no box, no closest point).
class AxisOnlyFace : public Orvo::Geometry::IFace {
public:
    using Axis = std::optional<std::pair<Orvo::Math::Point3, Orvo::Math::Point3>>;

    AxisOnlyFace(tag_t tag, Axis axis) : m_tag(tag), m_axis(std::move(axis)) {}
    tag_t GetTag() const override { return m_tag; }
    bool GetBox(double[6]) const override { return false; }
    Orvo::Geometry::ISurface::SurfaceType GetSurfaceType() const override {
        return Orvo::Geometry::ISurface::kNoSurfaceKind;
    }
    Orvo::Geometry::ISurface* GetSurface() const override { return nullptr; }
    void AskParameterRange(double[4]) const override {}
    bool Evaluate(double, double, Orvo::Math::Point3&) const override { return false; }
    bool GetNormal(double, double, Orvo::Math::Vector3&) const override { return false; }
    bool GetAxisPoints(Orvo::Math::Point3& start, Orvo::Math::Point3& end) override {
        if (!m_axis) return false;
        start = m_axis->first;
        end = m_axis->second;
        return true;
    }
    int GetClosestPoint(const Orvo::Math::Point3&, Orvo::Math::Point3*, double[2]) const override { return -1; }
    bool ContainsParameters(double, double) const override { return false; }
    double GetArea() const override { return 0; }
    bool IsPlanar() const override { return false; }
    bool IsReversed() const override { return false; }
    void GetEdges(std::vector<tag_t>&) const override {}
    tag_t GetBody() const override { return NULL_TAG; }
    int GetLoopCount() const override { return 0; }
    bool SupportsPointOnSurface() override { return true; }
    bool IsPeriodicInU() const override { return false; }
    bool IsPeriodicInV() const override { return false; }
    bool HasSingularity() const override { return false; }

private:
    tag_t m_tag;
    Axis m_axis;
};

// The axis each face given one answers.
inline std::map<tag_t, AxisOnlyFace::Axis>& FaceAxes() {
    static std::map<tag_t, AxisOnlyFace::Axis> axes;
    return axes;
}

inline Orvo::Geometry::IFace* MakeAxisOnlyFace(tag_t tag, MTX4_s* const, Orvo::Geometry::Factory::QueryMode) {
    const auto found = FaceAxes().find(tag);
    return found == FaceAxes().end() ? nullptr : new AxisOnlyFace(tag, found->second);
}

// The interface of the solid face answers the axis (none: no axis).
inline void GiveFaceAxis(tag_t face, AxisOnlyFace::Axis axis) {
    static const bool registered = [] {
        Orvo::Geometry::Factory::RegisterFaceFactoryHandler(PX_SOLID_TYPE, PX_SOLID_FACE, MakeAxisOnlyFace);
        return true;
    }();
    (void)registered;
    FaceAxes()[face] = std::move(axis);
}

// A new entity of a type that the topology factory counts as a face but whose
// handler gives no interface (the handler is registered once per process: the
// factory holds few).
inline tag_t FaceWithoutInterface(tag_t part) {
    constexpr int kType = 905;
    static const bool registered = [] {
        Orvo::Geometry::Factory::RegisterFaceFactoryHandler(
            kType, 0,
            [](tag_t, MTX4_s* const, Orvo::Geometry::Factory::QueryMode) -> Orvo::Geometry::IFace* { return nullptr; });
        return true;
    }();
    (void)registered;
    return TypedEntity<kType>::Create(part);
}

// The lightweight customer default on while in scope.
struct LightWeightDefault {
    LightWeightDefault() { SITEDEFS_set_QV75_light_weight_enabled(true); }
    ~LightWeightDefault() { SITEDEFS_set_QV75_light_weight_enabled(false); }
    LightWeightDefault(const LightWeightDefault&) = delete;
    LightWeightDefault& operator=(const LightWeightDefault&) = delete;
};

}  // namespace testsupport
