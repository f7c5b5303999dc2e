// The homogeneous point transform of the geometry queries, over numera's 4x4
// point mapping (one implementation of the clamped division).
#include "entity/geometry_context.h"

#include "numera/mtx.h"

namespace Orvo::Geometry {

Math::Point3 TransformPointHomogeneous(const MTX4_s& m, const Math::Point3& p) {
    Math::Point3 out;
    MTX4_transform_point(&m, p.data(), out.data());
    return out;
}

}  // namespace Orvo::Geometry
