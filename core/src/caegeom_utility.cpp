// The analysis application's callback table and its forwarders.
#include "core/caegeom_utility.h"

#include "bedrock/om_class.h"
#include "docu/rm.h"
#include "instances/occ.h"

namespace {

// Entity type of the analysis application's own objects (faces, edges, bodies, ...).
constexpr int kCaeEntityType = 31;
// Entity subtype of the conics that entry 43 creates centres of.
constexpr int kConicSubtypeOfEntry43 = 10;
// Base method the point-on-curve creator passes to the application.
constexpr int kPointOnCurveBaseMethod = 9;

// The one copy of the callback table, shared by registration and the forwarders below. It is a
// function-local static, so it exists from its first use whatever the order of start-up, and its
// braces make its entries null until the application registers. Forwarders look their entry up at
// the moment of the call. With a null entry the status queries answer 1 and the creators answer
// the null tag. A status of 0 says as a rule that the callback ran, not that it found something.
CAEGEOM_UTILITY_funcs_s& Table() {
    static CAEGEOM_UTILITY_funcs_s table{};
    return table;
}

// The class id of a class the application or a later family registers; 0 while
// none is registered. Found ids are kept.
int LookupClass(int& cache, const char* name) {
    // Zero doubles as "not found yet", so the lookup by name is repeated at later calls until the
    // class is registered; after that the stored id is used without asking again.
    if (cache == 0) cache = OM_lookup_class(name);
    return cache;
}

// The comparison is on the exact class id, so an object of a derived class does not match. The
// test for 0 keeps a class that is not registered yet from matching anything, and a null object is
// answered with false.
bool IsClass(const Orvo::OM::Object* object, int& cache, const char* name) {
    const int classId = LookupClass(cache, name);
    return object != nullptr && classId != 0 && object->GetClassId() == classId;
}

}  // namespace

// The whole table is copied in, so the caller's struct need not live on. A second registration
// replaces the first completely: an entry left null in the new table is gone even if the old one
// had it.
void CAEGEOM_UTILITY_register_funcs(const CAEGEOM_UTILITY_funcs_s& funcs) { Table() = funcs; }

// ---- Queries ---------------------------------------------------------------------------

int CAEGEOM_UTILITY_find_minimum_distance(tag_t first, tag_t second, double* a, double* b, double* c) {
    // The application's own answer is returned here, so a 1 can come from it as well as from an
    // unregistered entry. In the latter case the three outputs are left untouched.
    auto callback = Table().find_minimum_distance;
    return callback ? callback(first, second, a, b, c) : 1;
}

// The callback returns the type, not a status. The type is cleared before the entry is tested, so
// it reads 0 when the status is 1, while the point, direction and values then keep what the caller
// had in them.
int CAEGEOM_UTILITY_edge_ask_type(tag_t edge, int* type, double point[3], double direction[3], double* value1,
                                  double* value2) {
    *type = 0;
    auto callback = Table().edge_ask_type;
    if (!callback) return 1;
    *type = callback(edge, point, direction, value1, value2);
    return 0;
}

// Nothing is written when the status is 1, so the four arrays hold an answer only after a 0.
int CAEGEOM_UTILITY_edge_ask_endpts(tag_t edge, double a[3], double b[3], double c[3], double d[3]) {
    auto callback = Table().edge_ask_endpts;
    if (!callback) return 1;
    callback(edge, a, b, c, d);
    return 0;
}

namespace {

// Serves entries that fill a plain array of doubles. The array's size is not passed or checked:
// the same call fills 3 numbers for a midpoint and 6 for a box, so the buffer must suit the entry
// that is handed in.
int CallPointQuery(CAEGEOM_point_query_fn callback, tag_t object, double* values) {
    if (!callback) return 1;
    callback(object, values);
    return 0;
}

// Serves entries that return their number directly. The value is written only when the callback
// exists; a caller that ignores the status reads its own old value.
int CallMeasure(CAEGEOM_measure_fn callback, tag_t object, double* value) {
    if (!callback) return 1;
    *value = callback(object);
    return 0;
}

// Count and list are both left as they were when the entry is null, so a loop over them must wait
// for a status of 0 or start from a count the caller has set to 0.
int CallTagList(CAEGEOM_ask_tag_list_fn callback, tag_t object, int* count, tag_t** tags) {
    if (!callback) return 1;
    callback(object, count, tags);
    return 0;
}

// Entries 7 to 10 are used only when the application registered entry 4 with them.
bool EdgeQueriesRegistered() { return Table().edge_ask_midpoint != nullptr; }

}  // namespace

int CAEGEOM_UTILITY_edge_ask_midpoint(tag_t edge, double midpoint[3]) {
    return CallPointQuery(Table().edge_ask_midpoint, edge, midpoint);
}

int CAEGEOM_UTILITY_edge_ask_length(tag_t edge, double* length) {
    return CallMeasure(Table().edge_ask_length, edge, length);
}

int CAEGEOM_UTILITY_edge_ask_bounding_box(tag_t edge, double box[6]) {
    return CallPointQuery(Table().edge_ask_bounding_box, edge, box);
}

int CAEGEOM_UTILITY_edge_ask_angle_point(tag_t edge, double angle, double point[3]) {
    auto callback = Table().edge_ask_angle_point;
    // Two entries decide here: with entry 4 unregistered the answer is 1 even if the application
    // supplied this callback. The three functions that follow keep the same condition.
    if (!EdgeQueriesRegistered() || !callback) return 1;
    callback(edge, angle, point);
    return 0;
}

int CAEGEOM_UTILITY_edge_normal_from_xyz(tag_t edge, double value, Orvo::Math::Point3* point,
                                         Orvo::Math::Vector3* normal) {
    auto callback = Table().edge_normal_from_xyz;
    if (!EdgeQueriesRegistered() || !callback) return 1;
    callback(edge, value, point, normal);
    return 0;
}

int CAEGEOM_UTILITY_edge_tangent_from_xyz(tag_t edge, double value, Orvo::Math::Point3* point,
                                          Orvo::Math::Vector3* tangent) {
    auto callback = Table().edge_tangent_from_xyz;
    if (!EdgeQueriesRegistered() || !callback) return 1;
    // The callback takes one more flag than this function offers; it is fixed to false for callers
    // of this library.
    callback(edge, value, point, tangent, false);
    return 0;
}

int CAEGEOM_UTILITY_edge_get_XYZ_from_length_param(tag_t edge, double parameter, double point[3]) {
    auto callback = Table().edge_get_XYZ_from_length_param;
    if (!EdgeQueriesRegistered() || !callback) return 1;
    callback(edge, parameter, point);
    return 0;
}

// Unlike the four functions above, this one depends on its own entry alone and works without entry
// 4.
int CAEGEOM_UTILITY_edge_get_curve(tag_t edge, CALC_CURVE_struct_s** curve) {
    auto callback = Table().edge_get_curve;
    if (!callback) return 1;
    callback(edge, curve);
    return 0;
}

int CAEGEOM_UTILITY_face_ask_area(tag_t face, double* area) { return CallMeasure(Table().face_ask_area, face, area); }

int CAEGEOM_UTILITY_face_ask_perimeter(tag_t face, double* perimeter) {
    return CallMeasure(Table().face_ask_perimeter, face, perimeter);
}

int CAEGEOM_UTILITY_face_ask_bounding_box(tag_t face, double box[6]) {
    return CallPointQuery(Table().face_ask_bounding_box, face, box);
}

// As for edges, the type is the callback's return value and is set to 0 first, so it is defined
// even when the status is 1. The other outputs are then untouched.
int CAEGEOM_UTILITY_face_ask_type(tag_t face, int* type, double point[3], double direction[3], double values[2]) {
    *type = 0;
    auto callback = Table().face_ask_type;
    if (!callback) return 1;
    double scratch = 0.0;  // an answer of the application this library does not use
    *type = callback(face, point, direction, &scratch, values);
    return 0;
}

// The type itself is the return value and there is no separate status; an unregistered entry
// answers 1.
int CAEGEOM_UTILITY_face_ask_type_only(tag_t face) {
    auto callback = Table().face_ask_type_only;
    return callback ? callback(face) : 1;
}

// The callback returns the point by value, so it is unpacked into the caller's array one
// coordinate at a time.
int CAEGEOM_UTILITY_face_ask_centroid(tag_t face, double centroid[3]) {
    auto callback = Table().face_ask_centroid;
    if (!callback) return 1;
    const Orvo::Math::Point3 point = callback(face);
    centroid[0] = point.x;
    centroid[1] = point.y;
    centroid[2] = point.z;
    return 0;
}

// Both arrays are input as well as output. Their contents are copied into the math types, the
// callback gets pointers to those copies, and whatever it leaves there is copied back. The caller
// must therefore fill point and normal before the call, as get_caegeom_face_ref_data does with the
// centre of a box.
int CAEGEOM_UTILITY_face_ask_normal(tag_t face, double point[3], double normal[3]) {
    auto callback = Table().face_ask_normal;
    if (!callback) return 1;
    Orvo::Math::Point3 onFace{point[0], point[1], point[2]};
    Orvo::Math::Vector3 direction{normal[0], normal[1], normal[2]};
    callback(face, &onFace, &direction);
    point[0] = onFace.x;
    point[1] = onFace.y;
    point[2] = onFace.z;
    normal[0] = direction.x;
    normal[1] = direction.y;
    normal[2] = direction.z;
    return 0;
}

int CAEGEOM_UTILITY_face_ask_xyz(tag_t face, double uv[2], double point[3]) {
    auto callback = Table().face_ask_xyz;
    if (!callback) return 1;
    callback(face, uv, point);
    return 0;
}

int CAEGEOM_UTILITY_body_ask_surface_area(tag_t body, double* area) {
    return CallMeasure(Table().body_ask_surface_area, body, area);
}

// One callback gives both answers: the volume as its return value and the centroid through the
// array.
int CAEGEOM_UTILITY_body_ask_volume_and_centroid(tag_t body, double* volume, double centroid[3]) {
    auto callback = Table().body_ask_volume_and_centroid;
    if (!callback) return 1;
    *volume = callback(body, centroid);
    return 0;
}

int CAEGEOM_UTILITY_body_ask_mass_properties(tag_t body, double* properties) {
    return CallPointQuery(Table().body_ask_mass_properties, body, properties);
}

// The form for several bodies has an entry of its own, so it can be unavailable while the form for
// one body works, and the other way round.
int CAEGEOM_UTILITY_body_ask_mass_properties(const std::vector<tag_t>& bodies, double* properties) {
    auto callback = Table().bodies_ask_mass_properties;
    if (!callback) return 1;
    callback(bodies, properties);
    return 0;
}

int CAEGEOM_UTILITY_meshpoint_ask_coordinates(tag_t meshPoint, double coordinates[3]) {
    return CallPointQuery(Table().meshpoint_ask_coordinates, meshPoint, coordinates);
}

int CAEGEOM_UTILITY_body_ask_material(tag_t body, unsigned* material) {
    auto callback = Table().body_ask_material;
    if (!callback) return 1;
    // The material is asked of the prototype, so an occurrence is exchanged for it first. The
    // other body queries hand the tag on as it came.
    if (OCC_is_occurrence(body)) body = OCC_ask_prototype_of_occ(body);
    *material = callback(body);
    return 0;
}

namespace {

// Works in two steps: the body's material id is found first, and the density callback is then
// asked about that id, not about the body. The density is written in every case, starting from -1
// as the mark for "not known".
int AskDensity(CAEGEOM_material_density_fn callback, tag_t body, double* density) {
    unsigned material = 0;
    // The status is not needed: if the material entry is null the id keeps its 0, which the test
    // below treats as a body without material.
    CAEGEOM_UTILITY_body_ask_material(body, &material);
    *density = -1.0;
    // The status reports only on the density entry. A body without material thus gives status 0
    // with a density of -1, while a null entry gives status 1 with the same -1.
    if (!callback) return 1;
    if (material != 0) *density = callback(material);
    return 0;
}

}  // namespace

int CAEGEOM_UTILITY_body_ask_density_in_zw_base_units(tag_t body, double* density) {
    return AskDensity(Table().body_ask_density_in_zw_base_units, body, density);
}

int CAEGEOM_UTILITY_body_ask_density(tag_t body, double* density) {
    return AskDensity(Table().body_ask_density, body, density);
}

int CAEGEOM_UTILITY_body_ask_cae_faces(tag_t body, int* count, tag_t** faces) {
    return CallTagList(Table().body_ask_cae_faces, body, count, faces);
}

int CAEGEOM_UTILITY_body_ask_cae_edges(tag_t body, int* count, tag_t** edges) {
    return CallTagList(Table().body_ask_cae_edges, body, count, edges);
}

int CAEGEOM_UTILITY_edge_ask_cae_faces(tag_t edge, int* count, tag_t** faces) {
    return CallTagList(Table().edge_ask_cae_faces, edge, count, faces);
}

int CAEGEOM_UTILITY_face_ask_adj_cae_faces(tag_t face, int* count, tag_t** faces) {
    return CallTagList(Table().face_ask_adj_cae_faces, face, count, faces);
}

int CAEGEOM_UTILITY_vertex_ask_adj_cae_edges(tag_t vertex, int* count, tag_t** edges) {
    return CallTagList(Table().vertex_ask_adj_cae_edges, vertex, count, edges);
}

int CAEGEOM_UTILITY_vertex_ask_adj_cae_faces(tag_t vertex, int* count, tag_t** faces) {
    return CallTagList(Table().vertex_ask_adj_cae_faces, vertex, count, faces);
}

int CAEGEOM_UTILITY_meshcontrol_ask_cae_faces(tag_t meshControl, int* count, tag_t** faces) {
    return CallTagList(Table().meshcontrol_ask_cae_faces, meshControl, count, faces);
}

// This entry returns the count and fills only the list, so it does not fit CallTagList, whose
// callbacks write both.
int CAEGEOM_UTILITY_lbc_ask_targets_to_show(tag_t lbc, int* count, tag_t** targets) {
    auto callback = Table().lbc_ask_targets_to_show;
    if (!callback) return 1;
    *count = callback(lbc, targets);
    return 0;
}

int CAEGEOM_UTILITY_ask_geometry(tag_t object, tag_t* geometry) {
    auto callback = Table().ask_geometry;
    if (!callback) return 1;
    *geometry = callback(object);
    return 0;
}

// There is no status to return: with no callback the list, its count and the stored tags simply
// stay as they are.
void CAEGEOM_UTILITY_process_geometry_for_plane(tag_t* objects, int* count, int methodType, tag_t* stored) {
    if (auto callback = Table().process_geometry_for_plane) callback(objects, count, methodType, stored);
}

void CAEGEOM_UTILITY_ask_geometry_for_plane_lods(tag_t* lods, int count, int methodType, tag_t* geometry) {
    // Used only together with the set-data callback of entry 37.
    const CAEGEOM_UTILITY_funcs_s& table = Table();
    // The geometry array is not touched when either entry is null, so the caller has to give it
    // defined contents beforehand.
    if (table.process_geometry_for_plane && table.ask_geometry_for_plane_lods)
        table.ask_geometry_for_plane_lods(lods, count, methodType, geometry);
}

void CAEGEOM_UTILITY_preprocess_blank(Orvo::OM::Set* objects) {
    if (auto callback = Table().preprocess_blank) callback(objects);
}

// Without the application a direction counts as not flipped.
bool CAEGEOM_UTILITY_is_direction_flipped(tag_t direction) {
    auto callback = Table().is_direction_flipped;
    return callback ? callback(direction) : false;
}

// Returns the application's own code; an unregistered entry answers 0, the same as flipping with
// an answer of 0.
int CAEGEOM_UTILITY_flip_direction(tag_t direction) {
    auto callback = Table().flip_direction;
    return callback ? callback(direction) : 0;
}

// ---- Creators -----------------------------------------------------------------------------

namespace {

// The application's creator with the arguments, or the null tag when it is missing.
template <class Creator, class... Args>
tag_t Create(Creator creator, Args... args) {
    // The argument types are deduced from the call and converted to the entry's parameter types
    // here. A null tag can mean an unregistered entry or a creator that answered null; callers
    // cannot tell the two apart.
    return creator ? creator(args...) : NULL_TAG;
}

}  // namespace

// The application's creator wants a base method after the scalar; callers cannot choose it, it is
// the constant from the top.
tag_t CAEGEOM_UTILITY_point_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar) {
    return Create(Table().point_create_on_curve, part, option, curve, scalar, kPointOnCurveBaseMethod);
}

tag_t CAEGEOM_UTILITY_point_create_center_of_conic(tag_t part, SO_update_option_t option, tag_t conic) {
    const CAEGEOM_UTILITY_funcs_s& table = Table();
    // The subtype is asked only once the tag is known to be an entity. Subtype 10 goes to entry
    // 43; another subtype, or an object that is no entity, goes to the entry shared with sphere
    // centres. The choice is made before looking at the entries, so a null entry 43 gives the null
    // tag and does not fall back to the other one.
    const bool subtype10 = RM_is_entity(conic) && RM_ask_entity_subtype(conic) == kConicSubtypeOfEntry43;
    return Create(subtype10 ? table.point_create_center_of_conic : table.point_create_center_of_sphere_or_conic, part,
                  option, conic);
}

// Uses the entry that also takes the conics not meant for entry 43, so the two functions depend on
// the same registration.
tag_t CAEGEOM_UTILITY_point_create_sphere_center(tag_t part, SO_update_option_t option, tag_t face) {
    return Create(Table().point_create_center_of_sphere_or_conic, part, option, face);
}

tag_t CAEGEOM_UTILITY_point_create_two_curves(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2,
                                              tag_t helpPoint1, tag_t helpPoint2) {
    return Create(Table().point_create_two_curves, part, option, curve1, curve2, helpPoint1, helpPoint2);
}

tag_t CAEGEOM_UTILITY_point_create_surface_curve(tag_t part, SO_update_option_t option, tag_t face, tag_t curve,
                                                 tag_t helpPoint1, tag_t helpPoint2) {
    return Create(Table().point_create_surface_curve, part, option, face, curve, helpPoint1, helpPoint2);
}

tag_t CAEGEOM_UTILITY_point_create_on_surface(tag_t part, SO_update_option_t option, tag_t face, tag_t u, tag_t v) {
    return Create(Table().point_create_on_surface, part, option, face, u, v);
}

tag_t CAEGEOM_UTILITY_point_create_on_arc_at_angle(tag_t part, SO_update_option_t option, tag_t arc, tag_t angle,
                                                   tag_t xform) {
    return Create(Table().point_create_on_arc_at_angle, part, option, arc, angle, xform);
}

tag_t CAEGEOM_UTILITY_point_create_on_quadrant_with_angle(tag_t part, tag_t arc, double angle) {
    // The angle is a plain number here, whereas the arc creator above takes it as a tag. There is
    // no update option to pass, and the entry's last argument is fixed to 0.
    return Create(Table().point_create_on_quadrant_with_angle, part, arc, angle, 0);
}

tag_t CAEGEOM_UTILITY_point_create_along_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                               tag_t scalar, int alongOption, bool flip) {
    return Create(Table().point_create_along_curve, part, option, curve, point, scalar, alongOption, flip);
}

tag_t CAEGEOM_UTILITY_point_create_projected(tag_t part, SO_update_option_t option, tag_t face, tag_t point) {
    // This entry takes the update option last, after the face and the point, unlike its
    // neighbours. The reordering has to stay in step with the entry's signature.
    return Create(Table().point_create_projected, part, face, point, option);
}

tag_t CAEGEOM_UTILITY_xform_create_from_object(tag_t part, SO_update_option_t option, tag_t object) {
    return Create(Table().xform_create_from_object, part, option, object);
}

tag_t CAEGEOM_UTILITY_xform_create_plane_axis(tag_t part, SO_update_option_t option, tag_t plane, tag_t direction,
                                              tag_t scale) {
    return Create(Table().xform_create_plane_axis, part, option, plane, direction, scale);
}

tag_t CAEGEOM_UTILITY_xform_create_two_dirs(tag_t part, SO_update_option_t option, tag_t direction0, tag_t direction1,
                                            tag_t scale) {
    return Create(Table().xform_create_two_dirs, part, option, direction0, direction1, scale);
}

// The point comes before the axis. Both are tags, so the compiler would not notice if they were
// swapped.
tag_t CAEGEOM_UTILITY_xform_create_zaxis_xpoint(tag_t part, SO_update_option_t option, tag_t xPoint, tag_t zAxis) {
    return Create(Table().xform_create_zaxis_xpoint, part, option, xPoint, zAxis);
}

tag_t CAEGEOM_UTILITY_xform_create_point_perp_curve(tag_t part, SO_update_option_t option, tag_t point, tag_t helpPoint,
                                                    tag_t curve) {
    return Create(Table().xform_create_point_perp_curve, part, option, point, helpPoint, curve);
}

tag_t CAEGEOM_UTILITY_xform_create_three_points(tag_t part, SO_update_option_t option, tag_t point0, tag_t point1,
                                                tag_t point2, tag_t scale) {
    return Create(Table().xform_create_three_points, part, option, point0, point1, point2, scale);
}

tag_t CAEGEOM_UTILITY_xform_create_three_planes(tag_t part, SO_update_option_t option, tag_t plane0, tag_t plane1,
                                                tag_t plane2, tag_t scale) {
    return Create(Table().xform_create_three_planes, part, option, plane0, plane1, plane2, scale);
}

tag_t CAEGEOM_UTILITY_dirr_create_two_points(tag_t part, SO_update_option_t option, tag_t first, tag_t second) {
    return Create(Table().dirr_create_two_points, part, option, first, second);
}

tag_t CAEGEOM_UTILITY_dirr_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar,
                                           int directionOption, bool flip) {
    return Create(Table().dirr_create_on_curve, part, option, curve, scalar, directionOption, flip);
}

tag_t CAEGEOM_UTILITY_dirr_create_line(tag_t part, SO_update_option_t option, tag_t line, bool flip) {
    return Create(Table().dirr_create_line, part, option, line, flip);
}

tag_t CAEGEOM_UTILITY_dirr_create_axis_of_conic(tag_t part, SO_update_option_t option, tag_t conic, bool flip) {
    return Create(Table().dirr_create_axis_of_conic, part, option, conic, flip);
}

tag_t CAEGEOM_UTILITY_dirr_create_plane(tag_t part, SO_update_option_t option, tag_t plane, bool flip) {
    return Create(Table().dirr_create_plane, part, option, plane, flip);
}

tag_t CAEGEOM_UTILITY_dirr_create_axis_of_surface(tag_t part, SO_update_option_t option, tag_t face, bool flip) {
    return Create(Table().dirr_create_axis_of_surface, part, option, face, flip);
}

tag_t CAEGEOM_UTILITY_dirr_create_nor_to_surf_pt(tag_t part, SO_update_option_t option, tag_t face, tag_t point,
                                                 bool flip) {
    return Create(Table().dirr_create_nor_to_surf_pt, part, option, face, point, flip);
}

tag_t CAEGEOM_UTILITY_dirr_create_on_curve_at_point(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                                    int directionOption, bool flip) {
    return Create(Table().dirr_create_on_curve_at_point, part, option, curve, point, directionOption, flip);
}

// ---- Inputs and faces ------------------------------------------------------------------------

bool CAEGEOM_UTILITY_has_cae_input(const tag_t* tags, int count) {
    // Classes of the point and direction families and of the application's own
    // definitions, known by name: they register above this layer.
    static int pointClass = 0, caePointParmsClass = 0;
    // The ids are kept between calls and shared by them. They start at 0 and are filled by
    // IsClass, which looks a class up again for as long as it is not registered.
    static int directionClass = 0, oneDirParmsClass = 0, twoLocParmsClass = 0;
    // A null tag ends the list early, so tags behind it are not examined: with 12, null, 15 and a
    // count of 3 only 12 is looked at.
    for (int i = 0; i < count && tags[i] != NULL_TAG; ++i) {
        const tag_t tag = tags[i];
        // An entity of the application's own type settles the question at once, whatever the
        // remaining tags are.
        if (RM_is_entity(tag) && RM_ask_entity_type(tag) == kCaeEntityType) return true;
        // Only smart objects are asked for parms, so anything else is passed over before
        // SO_ask_parms is reached.
        if (!SO_is_so(tag)) continue;
        const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
        const Orvo::OM::Object* parms = SO_ask_parms(tag);
        // Object and definition must both match: a point with another kind of definition is not an
        // analysis input, and the loop goes on to the next tag.
        if (IsClass(object, pointClass, "Orvo::POINT") && IsClass(parms, caePointParmsClass, "Orvo::CAE_POINT_parms"))
            return true;
        // For a direction either of two definition classes will do. The definitions are looked at
        // only after the object itself has proved to be a direction.
        if (IsClass(object, directionClass, "Orvo::DIRR") &&
            (IsClass(parms, oneDirParmsClass, "Orvo::DIRR_one_dir_parms") ||
             IsClass(parms, twoLocParmsClass, "Orvo::DIRR_two_loc_parms")))
            return true;
    }
    return false;
}

// Collects a face's reference point, direction, values and kind from up to three queries. All
// answers go into locals first and are copied out only when the queries have succeeded, so the
// caller does not see a half-filled result. Status is 0 on success and 1 on failure. The two
// values are written only for kinds 3 and 5; otherwise they keep what the caller had in them.
void get_caegeom_face_ref_data(tag_t face, double point[3], double direction[3], double* value1, double* value2,
                               int* type, int* status) {
    // Kinds of analysis faces this routine tells apart.
    constexpr int kPlanarKind = 2;
    constexpr int kKindWithValues = 3;
    constexpr int kKindKeepingDirection = 5;

    // The zeros matter for answers the application may leave unset, since these locals are copied
    // to the caller on success.
    double localPoint[3] = {0.0, 0.0, 0.0};
    double localDirection[3] = {0.0, 0.0, 0.0};
    double localValues[2] = {0.0, 0.0};
    int kind = 0;
    int failed = CAEGEOM_UTILITY_face_ask_type(face, &kind, localPoint, localDirection, localValues);

    if (!failed && kind == kPlanarKind) {
        // The centre of the face's box, moved onto the face, with the normal there.
        double box[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        failed = CAEGEOM_UTILITY_face_ask_bounding_box(face, box);
        if (!failed) {
            // Element i of the box is averaged with element i + 3. A box of 0, 0, 5, 4, 2, 5 gives
            // the point 2, 1, 5.
            for (int i = 0; i < 3; ++i) localPoint[i] = (box[i] + box[i + 3]) * 0.5;
            // The centre goes in through localPoint and comes back as the point the callback put
            // there; localDirection is likewise replaced by the callback's normal.
            failed = CAEGEOM_UTILITY_face_ask_normal(face, localPoint, localDirection);
        }
    }
    // Reached when any of the queries made answered 1. The two values are not reset here.
    if (failed) {
        // A missing query of the application: nothing of the face is known.
        for (int i = 0; i < 3; ++i) point[i] = direction[i] = 0.0;
        *type = 0;
        *status = 1;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        point[i] = localPoint[i];
        // The direction is reversed for all kinds but 5, the normal just read for kind 2 included:
        // 0, 0, 1 leaves as 0, 0, -1.
        direction[i] = kind == kKindKeepingDirection ? localDirection[i] : -localDirection[i];
    }
    // Kind 5 shares the two values with kind 3 but differs from it in the sign of the direction
    // above.
    if (kind == kKindWithValues || kind == kKindKeepingDirection) {
        *value1 = localValues[0];
        *value2 = localValues[1];
    }
    *type = kind;
    *status = 0;
}
