// The analysis application's callback table: 68 named callbacks (queries of its
// faces, edges, bodies, mesh points and mesh controls, then creators of points,
// frames and directions from its objects) that the application fills in one
// CAEGEOM_UTILITY_funcs_s and registers with CAEGEOM_UTILITY_register_funcs, and
// the forwarders the geometry families call.
// Every registration replaces the whole table. A forwarder whose callback is
// missing answers in a fixed way (1, a null tag, false, or no call), so callers
// work with reduced results when the application is not loaded.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

struct CALC_CURVE_struct_s;

// ---- Callback types, in table order ------------------------------------------------

using CAEGEOM_find_minimum_distance_fn = int (*)(tag_t, tag_t, double*, double*, double*);  // 1
using CAEGEOM_edge_ask_type_fn = int (*)(tag_t, double*, double*, double*, double*);        // 2
using CAEGEOM_edge_ask_endpts_fn = void (*)(tag_t, double*, double*, double*, double*);     // 3
using CAEGEOM_point_query_fn = void (*)(tag_t, double*);                                    // 4, 6, 14, 22, 24
using CAEGEOM_measure_fn = double (*)(tag_t);                                               // 5, 12, 13, 20
using CAEGEOM_edge_point_at_fn = void (*)(tag_t, double, double*);                          // 7, 10
using CAEGEOM_edge_normal_from_xyz_fn = void (*)(tag_t, double, Orvo::Math::Point3*, Orvo::Math::Vector3*);  // 8
using CAEGEOM_edge_tangent_from_xyz_fn = void (*)(tag_t, double, Orvo::Math::Point3*, Orvo::Math::Vector3*,
                                                  bool);                                        // 9
using CAEGEOM_edge_get_curve_fn = void (*)(tag_t, CALC_CURVE_struct_s**);                       // 11
using CAEGEOM_face_ask_type_fn = int (*)(tag_t, double*, double*, double*, double*);            // 15
using CAEGEOM_tag_to_int_fn = int (*)(tag_t);                                                   // 16, 41
using CAEGEOM_face_ask_centroid_fn = Orvo::Math::Point3 (*)(tag_t);                             // 17
using CAEGEOM_face_ask_normal_fn = void (*)(tag_t, Orvo::Math::Point3*, Orvo::Math::Vector3*);  // 18
using CAEGEOM_face_ask_xyz_fn = void (*)(tag_t, double*, double*);                              // 19
using CAEGEOM_body_ask_volume_and_centroid_fn = double (*)(tag_t, double*);                     // 21
using CAEGEOM_bodies_ask_mass_properties_fn = void (*)(const std::vector<tag_t>&, double*);     // 23
using CAEGEOM_tag_to_unsigned_fn = unsigned (*)(tag_t);                                         // 25, 36
using CAEGEOM_material_density_fn = double (*)(tag_t material);                                 // 26, 27
using CAEGEOM_ask_tag_list_fn = void (*)(tag_t, int*, tag_t**);                                 // 28 to 34
using CAEGEOM_lbc_ask_targets_fn = int (*)(tag_t, tag_t**);                                     // 35
using CAEGEOM_process_geometry_for_plane_fn = void (*)(tag_t*, int*, int, tag_t*);              // 37
using CAEGEOM_ask_geometry_for_plane_lods_fn = void (*)(tag_t*, int, int, tag_t*);              // 38
using CAEGEOM_preprocess_blank_fn = void (*)(Orvo::OM::Set*);                                   // 39
using CAEGEOM_tag_to_bool_fn = bool (*)(tag_t);                                                 // 40
using CAEGEOM_unused_fn = void (*)();                                                           // 55, 65

// Creators: part and update option first; the answer is the new object's tag.
using CAEGEOM_point_on_curve_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar,
                                            int baseMethod);                                            // 42
using CAEGEOM_create_from_one_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t object);      // 43, 44, 52
using CAEGEOM_create_from_two_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t a, tag_t b);  // 56, 60
using CAEGEOM_create_from_three_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t a, tag_t b,
                                               tag_t c);  // 47, 48, 53, 54, 57
using CAEGEOM_create_from_four_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t a, tag_t b, tag_t c,
                                              tag_t d);  // 45, 46, 58, 59
using CAEGEOM_point_on_quadrant_with_angle_fn = tag_t (*)(tag_t part, tag_t arc, double angle, int zero);  // 49
using CAEGEOM_point_along_curve_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                               tag_t scalar, int alongOption, bool flip);  // 50
using CAEGEOM_point_projected_fn = tag_t (*)(tag_t part, tag_t face, tag_t point,
                                             SO_update_option_t option);  // 51
using CAEGEOM_dirr_on_curve_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar,
                                           int directionOption, bool flip);  // 61, 68
using CAEGEOM_dirr_from_one_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t object,
                                           bool flip);  // 62, 63, 64, 66
using CAEGEOM_dirr_from_two_fn = tag_t (*)(tag_t part, SO_update_option_t option, tag_t a, tag_t b,
                                           bool flip);  // 67

// The whole table, one member per entry in entry order (the numbers beside them);
// entries 55 and 65 are kept and never called.
struct CAEGEOM_UTILITY_funcs_s {
    CAEGEOM_find_minimum_distance_fn find_minimum_distance;                       // 1
    CAEGEOM_edge_ask_type_fn edge_ask_type;                                       // 2
    CAEGEOM_edge_ask_endpts_fn edge_ask_endpts;                                   // 3
    CAEGEOM_point_query_fn edge_ask_midpoint;                                     // 4
    CAEGEOM_measure_fn edge_ask_length;                                           // 5
    CAEGEOM_point_query_fn edge_ask_bounding_box;                                 // 6
    CAEGEOM_edge_point_at_fn edge_ask_angle_point;                                // 7
    CAEGEOM_edge_normal_from_xyz_fn edge_normal_from_xyz;                         // 8
    CAEGEOM_edge_tangent_from_xyz_fn edge_tangent_from_xyz;                       // 9
    CAEGEOM_edge_point_at_fn edge_get_XYZ_from_length_param;                      // 10
    CAEGEOM_edge_get_curve_fn edge_get_curve;                                     // 11
    CAEGEOM_measure_fn face_ask_area;                                             // 12
    CAEGEOM_measure_fn face_ask_perimeter;                                        // 13
    CAEGEOM_point_query_fn face_ask_bounding_box;                                 // 14
    CAEGEOM_face_ask_type_fn face_ask_type;                                       // 15
    CAEGEOM_tag_to_int_fn face_ask_type_only;                                     // 16
    CAEGEOM_face_ask_centroid_fn face_ask_centroid;                               // 17
    CAEGEOM_face_ask_normal_fn face_ask_normal;                                   // 18
    CAEGEOM_face_ask_xyz_fn face_ask_xyz;                                         // 19
    CAEGEOM_measure_fn body_ask_surface_area;                                     // 20
    CAEGEOM_body_ask_volume_and_centroid_fn body_ask_volume_and_centroid;         // 21
    CAEGEOM_point_query_fn body_ask_mass_properties;                              // 22
    CAEGEOM_bodies_ask_mass_properties_fn bodies_ask_mass_properties;             // 23
    CAEGEOM_point_query_fn meshpoint_ask_coordinates;                             // 24
    CAEGEOM_tag_to_unsigned_fn body_ask_material;                                 // 25
    CAEGEOM_material_density_fn body_ask_density_in_zw_base_units;                // 26
    CAEGEOM_material_density_fn body_ask_density;                                 // 27
    CAEGEOM_ask_tag_list_fn body_ask_cae_faces;                                   // 28
    CAEGEOM_ask_tag_list_fn body_ask_cae_edges;                                   // 29
    CAEGEOM_ask_tag_list_fn edge_ask_cae_faces;                                   // 30
    CAEGEOM_ask_tag_list_fn face_ask_adj_cae_faces;                               // 31
    CAEGEOM_ask_tag_list_fn vertex_ask_adj_cae_edges;                             // 32
    CAEGEOM_ask_tag_list_fn vertex_ask_adj_cae_faces;                             // 33
    CAEGEOM_ask_tag_list_fn meshcontrol_ask_cae_faces;                            // 34
    CAEGEOM_lbc_ask_targets_fn lbc_ask_targets_to_show;                           // 35
    CAEGEOM_tag_to_unsigned_fn ask_geometry;                                      // 36
    CAEGEOM_process_geometry_for_plane_fn process_geometry_for_plane;             // 37
    CAEGEOM_ask_geometry_for_plane_lods_fn ask_geometry_for_plane_lods;           // 38
    CAEGEOM_preprocess_blank_fn preprocess_blank;                                 // 39
    CAEGEOM_tag_to_bool_fn is_direction_flipped;                                  // 40
    CAEGEOM_tag_to_int_fn flip_direction;                                         // 41
    CAEGEOM_point_on_curve_fn point_create_on_curve;                              // 42
    CAEGEOM_create_from_one_fn point_create_center_of_conic;                      // 43 (conic of subtype 10)
    CAEGEOM_create_from_one_fn point_create_center_of_sphere_or_conic;            // 44 (subtype 9, spheres)
    CAEGEOM_create_from_four_fn point_create_two_curves;                          // 45
    CAEGEOM_create_from_four_fn point_create_surface_curve;                       // 46
    CAEGEOM_create_from_three_fn point_create_on_surface;                         // 47
    CAEGEOM_create_from_three_fn point_create_on_arc_at_angle;                    // 48
    CAEGEOM_point_on_quadrant_with_angle_fn point_create_on_quadrant_with_angle;  // 49
    CAEGEOM_point_along_curve_fn point_create_along_curve;                        // 50
    CAEGEOM_point_projected_fn point_create_projected;                            // 51
    CAEGEOM_create_from_one_fn xform_create_from_object;                          // 52
    CAEGEOM_create_from_three_fn xform_create_plane_axis;                         // 53
    CAEGEOM_create_from_three_fn xform_create_two_dirs;                           // 54
    CAEGEOM_unused_fn unused55;                                                   // 55
    CAEGEOM_create_from_two_fn xform_create_zaxis_xpoint;                         // 56
    CAEGEOM_create_from_three_fn xform_create_point_perp_curve;                   // 57
    CAEGEOM_create_from_four_fn xform_create_three_points;                        // 58
    CAEGEOM_create_from_four_fn xform_create_three_planes;                        // 59
    CAEGEOM_create_from_two_fn dirr_create_two_points;                            // 60
    CAEGEOM_dirr_on_curve_fn dirr_create_on_curve;                                // 61
    CAEGEOM_dirr_from_one_fn dirr_create_line;                                    // 62
    CAEGEOM_dirr_from_one_fn dirr_create_axis_of_conic;                           // 63
    CAEGEOM_dirr_from_one_fn dirr_create_plane;                                   // 64
    CAEGEOM_unused_fn unused65;                                                   // 65
    CAEGEOM_dirr_from_one_fn dirr_create_axis_of_surface;                         // 66
    CAEGEOM_dirr_from_two_fn dirr_create_nor_to_surf_pt;                          // 67
    CAEGEOM_dirr_on_curve_fn dirr_create_on_curve_at_point;                       // 68
};

// Replaces the whole table with the application's callbacks, each under its own
// name; a member left null makes its forwarder answer as missing.
void CAEGEOM_UTILITY_register_funcs(const CAEGEOM_UTILITY_funcs_s& funcs);

// ---- Query forwarders: 0 after the call, 1 when the callback is missing -------------
// Forwarders that depend on a second entry (7 to 10 on entry 4, 38 on entry 37) also
// answer as missing when their own entry is null.

int CAEGEOM_UTILITY_find_minimum_distance(tag_t first, tag_t second, double* a, double* b, double* c);
int CAEGEOM_UTILITY_edge_ask_type(tag_t edge, int* type, double point[3], double direction[3], double* value1,
                                  double* value2);
int CAEGEOM_UTILITY_edge_ask_endpts(tag_t edge, double a[3], double b[3], double c[3], double d[3]);
int CAEGEOM_UTILITY_edge_ask_midpoint(tag_t edge, double midpoint[3]);
int CAEGEOM_UTILITY_edge_ask_length(tag_t edge, double* length);
int CAEGEOM_UTILITY_edge_ask_bounding_box(tag_t edge, double box[6]);
int CAEGEOM_UTILITY_edge_ask_angle_point(tag_t edge, double angle, double point[3]);
int CAEGEOM_UTILITY_edge_normal_from_xyz(tag_t edge, double value, Orvo::Math::Point3* point,
                                         Orvo::Math::Vector3* normal);
int CAEGEOM_UTILITY_edge_tangent_from_xyz(tag_t edge, double value, Orvo::Math::Point3* point,
                                          Orvo::Math::Vector3* tangent);
int CAEGEOM_UTILITY_edge_get_XYZ_from_length_param(tag_t edge, double parameter, double point[3]);
int CAEGEOM_UTILITY_edge_get_curve(tag_t edge, CALC_CURVE_struct_s** curve);
int CAEGEOM_UTILITY_face_ask_area(tag_t face, double* area);
int CAEGEOM_UTILITY_face_ask_perimeter(tag_t face, double* perimeter);
int CAEGEOM_UTILITY_face_ask_bounding_box(tag_t face, double box[6]);
// Face kind and reference data: point, direction and two values.
int CAEGEOM_UTILITY_face_ask_type(tag_t face, int* type, double point[3], double direction[3], double values[2]);
// The callback's answer itself; 1 when missing.
int CAEGEOM_UTILITY_face_ask_type_only(tag_t face);
int CAEGEOM_UTILITY_face_ask_centroid(tag_t face, double centroid[3]);
// The point goes in and comes back moved onto the face, with the face normal there.
int CAEGEOM_UTILITY_face_ask_normal(tag_t face, double point[3], double normal[3]);
int CAEGEOM_UTILITY_face_ask_xyz(tag_t face, double uv[2], double point[3]);
int CAEGEOM_UTILITY_body_ask_surface_area(tag_t body, double* area);
int CAEGEOM_UTILITY_body_ask_volume_and_centroid(tag_t body, double* volume, double centroid[3]);
int CAEGEOM_UTILITY_body_ask_mass_properties(tag_t body, double* properties);
int CAEGEOM_UTILITY_body_ask_mass_properties(const std::vector<tag_t>& bodies, double* properties);
int CAEGEOM_UTILITY_meshpoint_ask_coordinates(tag_t meshPoint, double coordinates[3]);
// The material of a body (an occurrence is asked through its prototype).
int CAEGEOM_UTILITY_body_ask_material(tag_t body, unsigned* material);
// Density of the body's material: -1.0 first; 1 when the density callback is missing,
// else 0, with the callback's answer when the body has a material.
int CAEGEOM_UTILITY_body_ask_density_in_zw_base_units(tag_t body, double* density);
int CAEGEOM_UTILITY_body_ask_density(tag_t body, double* density);
int CAEGEOM_UTILITY_body_ask_cae_faces(tag_t body, int* count, tag_t** faces);
int CAEGEOM_UTILITY_body_ask_cae_edges(tag_t body, int* count, tag_t** edges);
int CAEGEOM_UTILITY_edge_ask_cae_faces(tag_t edge, int* count, tag_t** faces);
int CAEGEOM_UTILITY_face_ask_adj_cae_faces(tag_t face, int* count, tag_t** faces);
int CAEGEOM_UTILITY_vertex_ask_adj_cae_edges(tag_t vertex, int* count, tag_t** edges);
int CAEGEOM_UTILITY_vertex_ask_adj_cae_faces(tag_t vertex, int* count, tag_t** faces);
int CAEGEOM_UTILITY_meshcontrol_ask_cae_faces(tag_t meshControl, int* count, tag_t** faces);
int CAEGEOM_UTILITY_lbc_ask_targets_to_show(tag_t lbc, int* count, tag_t** targets);
int CAEGEOM_UTILITY_ask_geometry(tag_t object, tag_t* geometry);
// No call when missing.
void CAEGEOM_UTILITY_process_geometry_for_plane(tag_t* objects, int* count, int methodType, tag_t* stored);
void CAEGEOM_UTILITY_ask_geometry_for_plane_lods(tag_t* lods, int count, int methodType, tag_t* geometry);
void CAEGEOM_UTILITY_preprocess_blank(Orvo::OM::Set* objects);
// False, and 0, when missing.
bool CAEGEOM_UTILITY_is_direction_flipped(tag_t direction);
int CAEGEOM_UTILITY_flip_direction(tag_t direction);

// ---- Creator forwarders: the new object's tag, 0 when the callback is missing -------

// Passes the base method 9 as a fifth argument.
tag_t CAEGEOM_UTILITY_point_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar);
// Entry 43 for a conic of entity subtype 10, entry 44 otherwise.
tag_t CAEGEOM_UTILITY_point_create_center_of_conic(tag_t part, SO_update_option_t option, tag_t conic);
tag_t CAEGEOM_UTILITY_point_create_sphere_center(tag_t part, SO_update_option_t option, tag_t face);
tag_t CAEGEOM_UTILITY_point_create_two_curves(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2,
                                              tag_t helpPoint1, tag_t helpPoint2);
tag_t CAEGEOM_UTILITY_point_create_surface_curve(tag_t part, SO_update_option_t option, tag_t face, tag_t curve,
                                                 tag_t helpPoint1, tag_t helpPoint2);
tag_t CAEGEOM_UTILITY_point_create_on_surface(tag_t part, SO_update_option_t option, tag_t face, tag_t u, tag_t v);
tag_t CAEGEOM_UTILITY_point_create_on_arc_at_angle(tag_t part, SO_update_option_t option, tag_t arc, tag_t angle,
                                                   tag_t xform);
// Passes 0 as a fourth argument.
tag_t CAEGEOM_UTILITY_point_create_on_quadrant_with_angle(tag_t part, tag_t arc, double angle);
tag_t CAEGEOM_UTILITY_point_create_along_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                               tag_t scalar, int alongOption, bool flip);
// The callback takes (part, face, point, option).
tag_t CAEGEOM_UTILITY_point_create_projected(tag_t part, SO_update_option_t option, tag_t face, tag_t point);
tag_t CAEGEOM_UTILITY_xform_create_from_object(tag_t part, SO_update_option_t option, tag_t object);
tag_t CAEGEOM_UTILITY_xform_create_plane_axis(tag_t part, SO_update_option_t option, tag_t plane, tag_t direction,
                                              tag_t scale);
tag_t CAEGEOM_UTILITY_xform_create_two_dirs(tag_t part, SO_update_option_t option, tag_t direction0, tag_t direction1,
                                            tag_t scale);
tag_t CAEGEOM_UTILITY_xform_create_zaxis_xpoint(tag_t part, SO_update_option_t option, tag_t xPoint, tag_t zAxis);
tag_t CAEGEOM_UTILITY_xform_create_point_perp_curve(tag_t part, SO_update_option_t option, tag_t point, tag_t helpPoint,
                                                    tag_t curve);
tag_t CAEGEOM_UTILITY_xform_create_three_points(tag_t part, SO_update_option_t option, tag_t point0, tag_t point1,
                                                tag_t point2, tag_t scale);
tag_t CAEGEOM_UTILITY_xform_create_three_planes(tag_t part, SO_update_option_t option, tag_t plane0, tag_t plane1,
                                                tag_t plane2, tag_t scale);
tag_t CAEGEOM_UTILITY_dirr_create_two_points(tag_t part, SO_update_option_t option, tag_t first, tag_t second);
tag_t CAEGEOM_UTILITY_dirr_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar,
                                           int directionOption, bool flip);
tag_t CAEGEOM_UTILITY_dirr_create_line(tag_t part, SO_update_option_t option, tag_t line, bool flip);
tag_t CAEGEOM_UTILITY_dirr_create_axis_of_conic(tag_t part, SO_update_option_t option, tag_t conic, bool flip);
tag_t CAEGEOM_UTILITY_dirr_create_plane(tag_t part, SO_update_option_t option, tag_t plane, bool flip);
tag_t CAEGEOM_UTILITY_dirr_create_axis_of_surface(tag_t part, SO_update_option_t option, tag_t face, bool flip);
tag_t CAEGEOM_UTILITY_dirr_create_nor_to_surf_pt(tag_t part, SO_update_option_t option, tag_t face, tag_t point,
                                                 bool flip);
tag_t CAEGEOM_UTILITY_dirr_create_on_curve_at_point(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                                    int directionOption, bool flip);

// ---- Inputs and faces of the application --------------------------------------------

// True when an input belongs to the analysis application: an entity of type 31, a
// point whose definition is the application's point definition, or a direction
// whose definition is one of the application's two. Looks at most `count` tags and
// stops at the first null tag.
bool CAEGEOM_UTILITY_has_cae_input(const tag_t* tags, int count);

// Reference point and direction of an analysis face, with its kind. Kind 2 takes the
// point at the centre of the face's box moved onto the face; kinds 3 and 5 also give
// the two values; every kind but 5 gives the direction reversed. Status 0 on
// success; when a query it needs is missing the status is 1 and the point, the
// direction and the kind are zero.
void get_caegeom_face_ref_data(tag_t face, double point[3], double direction[3], double* value1, double* value2,
                               int* type, int* status);
