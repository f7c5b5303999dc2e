// Error codes the spline definitions raise (their texts belong to the host's
// message tables).
#pragma once

// A B-spline that cannot be built or a definition that is not consistent
// ("Cannot compute bcurve for %u", "Invalid constraint type", ...).
inline constexpr int kSplineErrorCode = 1520020;
// A point, tangent, curvature or flow that violates the constraint plane.
inline constexpr int kPointViolatesPlaneCode = 1520053;
inline constexpr int kTangentViolatesPlaneCode = 1520054;
inline constexpr int kCurvatureViolatesPlaneCode = 1520055;
inline constexpr int kFlowViolatesPlaneCode = 1520056;
// The extension of a spline that would vanish, cannot reach its target or ends
// too short.
inline constexpr int kExtensionErrorCode = 671740;
