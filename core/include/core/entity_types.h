// The entity types of the library's classic and smart entities, the one place every
// family takes them from. A type (and, for some, a subtype) is what the entity
// manager reports for a tag; the numbers are those stored in parts and must never
// change. Types owned by the host's own libraries stay with them: matrices
// (ES_MATRIX_TYPE, docu/es.h) and kernel solids (PX_SOLID_TYPE, docutools/solid.h).
#pragma once

inline constexpr int ES_POINT_TYPE = 2;
inline constexpr int ES_LINE_TYPE = 3;
inline constexpr int ES_ARC_TYPE = 5;
inline constexpr int ES_CONIC_TYPE = 6;
inline constexpr int ES_BCURVE_TYPE = 9;
inline constexpr int ES_CSYS_TYPE = 45;
// Planes (subtype 1).
inline constexpr int ES_PLANE_TYPE = 46;
inline constexpr int ES_PLANE_SUBTYPE = 1;
inline constexpr int ES_MOTION_JOINT_TYPE = 86;
inline constexpr int ES_MOTION_MARKER_TYPE = 97;
inline constexpr int ES_FACET_BODY_TYPE = 139;
inline constexpr int DAXIS_TYPE = 196;
inline constexpr int DPLANE_TYPE = 197;
inline constexpr int SCALAR_ENTITY_TYPE = 215;
inline constexpr int OFFSET_ENTITY_TYPE = 216;
inline constexpr int DIRR_ENTITY_TYPE = 217;
inline constexpr int XFORM_ENTITY_TYPE = 219;
inline constexpr int ES_ROUTING_OBJECT_TYPE = 220;
// Axes (subtype 0).
inline constexpr int AXIS_ENTITY_TYPE = 241;
