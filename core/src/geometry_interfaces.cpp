// The kind conversions of the geometry query interfaces and the switches that
// decide whether associative applications use them for solids.
#include "core/geometry_interfaces.h"

#include "bedrock/debug.h"
#include "bedrock/env.h"
#include "bedrock/error.h"
#include "sitedefs/cd_light_weight.h"

namespace Orvo::Geometry {

namespace {

// Kernel class codes: curves 3001 ... 3009, surfaces 4001 ... 4011, and the
// generic classes a kind without its own class maps to.
constexpr int kFirstCurveClass = 3001;
constexpr int kLastCurveClass = 3009;
constexpr int kGenericCurveClass = 2002;
constexpr int kSurfaceClassBase = 4000;
constexpr int kGenericSurfaceClass = 2003;
// The host's form types: a curve's is its kernel class less 2999, a surface's
// its kernel class less 3980; 1 and 20 stand for a kind without a kernel class.
constexpr int kCurveFormOffset = 2999;
constexpr int kSurfaceFormOffset = 3980;
constexpr int kUnknownCurveForm = 1;
constexpr int kUnknownSurfaceForm = 20;

// Curve kinds that have a kernel class, in the order of the classes.
constexpr ICurve::CurveType kKindOfCurveClass[] = {ICurve::kLine,         ICurve::kCircle,      ICurve::kEllipse,
                                                   ICurve::kIntersection, ICurve::kBCurve,      ICurve::kSurfaceCurve,
                                                   ICurve::kKernelKind7,  ICurve::kKernelKind8, ICurve::kKernelKind9};

// The kernel class of a curve kind, or 0 when the kind has none (the
// procedural curve among them).
int CurveClassOf(ICurve::CurveType type) {
    for (int i = 0; i < kLastCurveClass - kFirstCurveClass + 1; ++i)
        if (kKindOfCurveClass[i] == type) return kFirstCurveClass + i;
    return 0;
}

bool IsSurfaceKind(int type) { return type >= ISurface::kFirstSurfaceKind && type <= ISurface::kLastSurfaceKind; }

}  // namespace

int InterfaceUtils::ConvertICurveTypeToTkClass(ICurve::CurveType type) {
    if (const int tkClass = CurveClassOf(type)) return tkClass;
    if (MACH__checking_level > 0) ERROR_assertion_failed("Geometry_InterfaceUtils", 203, "%s", "false");
    return kGenericCurveClass;
}

ICurve::CurveType InterfaceUtils::ConvertTkClassToICurveType(int tkClass) {
    if (tkClass < kFirstCurveClass || tkClass > kLastCurveClass) return ICurve::kNoInterfaceKind;
    return kKindOfCurveClass[tkClass - kFirstCurveClass];
}

int InterfaceUtils::ConvertISurfaceTypeToTkClass(ISurface::SurfaceType type) {
    return IsSurfaceKind(type) ? kSurfaceClassBase + type : kGenericSurfaceClass;
}

ISurface::SurfaceType InterfaceUtils::ConvertTkClassToISurfaceType(int tkClass) {
    const int kind = tkClass - kSurfaceClassBase;
    return IsSurfaceKind(kind) ? static_cast<ISurface::SurfaceType>(kind) : ISurface::kNoSurfaceKind;
}

int InterfaceUtils::ConvertICurveTypeToQvFormType(ICurve::CurveType type) {
    const int tkClass = CurveClassOf(type);
    return tkClass ? tkClass - kCurveFormOffset : kUnknownCurveForm;
}

int InterfaceUtils::ConvertISurfaceTypeToQvFormType(ISurface::SurfaceType type) {
    return IsSurfaceKind(type) ? kSurfaceClassBase + type - kSurfaceFormOffset : kUnknownSurfaceForm;
}

void InterfaceUtils::GetBoxCornersFromMinMax(const double* box, Point3* corners) {
    const double* min = box;
    const double* max = box + 3;
    // Bit 2 of the corner number picks the minimum x, bit 1 the minimum y, bit 0
    // the minimum z: x varies slowest, the maximum first.
    for (int corner = 0; corner < 8; ++corner) {
        corners[corner].x = (corner & 4) ? min[0] : max[0];
        corners[corner].y = (corner & 2) ? min[1] : max[1];
        corners[corner].z = (corner & 1) ? min[2] : max[2];
    }
}

bool UseInterfacesForSolidsInAssociativeApps() {
    // The variable is read at the first call, also when the customer default
    // answers it: a later change of the environment is not seen.
    static const System::EnvironmentVariable allow("KVTR_ALLOW_GEOM_INTERFACES_IN_APPS");
    if (cdUIQV75LightWeightEnabled()) return true;
    return allow.IsEnabled();
}

bool UseInterfacesForSolidsInAutoTests() {
    static const System::EnvironmentVariable allow("KVTR_ALLOW_GEOM_INTERFACES_FOR_SOLIDS_AUTOTEST");
    return allow.IsEnabled();
}

}  // namespace Orvo::Geometry
