// The per-class table of services: what the host libraries below the library ask
// of its objects (evaluators of curve and face entities, entities made from
// evaluator curves, the sketch library's arcs, positions of points, planes of
// datum planes, the interpart services' transform queries). Each family registers
// its own classes in its module initialisation, one CLASS_services_s per class of
// named, optional members; the order in which families start does not matter.
//
// A lookup by class takes the class's own entry when it offers the service asked
// for, else that of its nearest superclass that does (through the object
// manager's class tree). An entity occurrence is served by the class of its
// prototype, and its services receive the occurrence itself. A lookup that finds
// nothing says which class had no such service (RDEBUG_REFUSAL) and answers null.
//
// The host stand-ins keep one hook each for these services (EVC_set_curve_resolver,
// EVS_set_surface_resolver, PX_set_curve_entity_maker, SKET_set_arc_maker,
// SKET_set_datum_plane_query, TRCRV_set_point_reader, PX_set_point_reader); the
// table installs its dispatchers into them when the library loads
// (CLASS_install_host_hooks), and families never set them.
#pragma once

#include "bedrock/om.h"

struct CALC_CURVE_struct_s;
struct SURF;
struct SKET_plane_s;
struct IP_transform_queries_s;

struct CLASS_services_s {
    // A new evaluator of a curve entity of the class or of an occurrence of one (the
    // caller frees it with evcrvf); null when it has none.
    CALC_CURVE_struct_s* (*curve_evaluator)(tag_t entity);
    // A new evaluator surface of a face entity of the class (freed with evsrff);
    // null when it has none.
    SURF* (*surface_evaluator)(tag_t entity);
    // Entities of the class made from evaluator curves: the evaluator kinds the
    // class makes (bits CLASS_curve_kind_bit(CALC_CURVE_...)) and the maker, which
    // answers 0 with a new entity of the work part, or a PX_ERROR_ status with 0.
    unsigned curve_kinds_made;
    int (*make_entity_from_curve)(CALC_CURVE_struct_s* curve, tag_t* entity);
    // The sketch library's three-point arcs: a new arc of the class in the part
    // from the rows of its plane's matrix and its record (start and end angle,
    // centre x, y, z in the matrix's coordinates, radius); 0 when refused.
    tag_t (*make_sketch_arc)(tag_t part, const double rows[9], const double data[6]);
    // The position of a point entity of the class: true with the coordinates.
    bool (*point_position)(tag_t point, double position[3]);
    // The plane of a datum plane of the class (an occurrence's carried into the
    // assembly): true with the plane.
    bool (*datum_plane)(tag_t plane, SKET_plane_s* out);
    // The interpart services' queries about transforms and assembly contexts of
    // the class (core/interpart_transforms.h); the table is the registrant's and
    // must outlive the registration.
    const IP_transform_queries_s* transform_queries;
};

// The services a lookup asks for (each names one member above).
enum CLASS_service_t {
    CLASS_SERVICE_curve_evaluator,
    CLASS_SERVICE_surface_evaluator,
    CLASS_SERVICE_make_entity_from_curve,
    CLASS_SERVICE_make_sketch_arc,
    CLASS_SERVICE_point_position,
    CLASS_SERVICE_datum_plane,
    CLASS_SERVICE_transform_queries,
};
// The member's name, for diagnostics.
const char* CLASS_ask_service_name(CLASS_service_t service);

// Codes of CLASS_register_services.
inline constexpr int CLASS_ERR_unknown_class = 1;  // the id names no class of the object manager
inline constexpr int CLASS_ERR_service_taken = 2;  // another class already makes those evaluator kinds or sketch arcs
inline constexpr int CLASS_ERR_bad_services = 3;   // evaluator kinds without a maker, or a maker without kinds

// The bit of an evaluator kind (CALC_CURVE_LINE, ...) in curve_kinds_made; 0 for a
// kind outside 0..31.
constexpr unsigned CLASS_curve_kind_bit(int kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0u; }

// Registers the services of the class, replacing what it had (registering the
// same services again changes nothing). 0, or a code above with the table
// unchanged: makers that need no object (entities from evaluator curves of a
// kind, sketch arcs) may be offered by one class only, so that the answer never
// depends on which family started last.
int CLASS_register_services(int classId, const CLASS_services_s& services);
// The same for a family's module initialisation, where a refusal is a fault of
// the start-up itself: it raises the code (nothing changed).
void CLASS_register_family_services(int classId, const CLASS_services_s& services);
// Removes the class's own entry (its superclasses' stay); nothing when it has none.
void CLASS_unregister_services(int classId);

// The entry that serves the service for objects of the class: its own or its
// nearest superclass's that offers it. Null when none does: CLASS_ask_services
// says so for `call` (RDEBUG_REFUSAL, naming the class), CLASS_find_services is
// for questions whose answer "none" is no refusal.
const CLASS_services_s* CLASS_ask_services(int classId, CLASS_service_t service, const char* call);
const CLASS_services_s* CLASS_find_services(int classId, CLASS_service_t service);
// The same for the object of a tag (an entity occurrence: its prototype's class).
// Null also for a null tag or one that names no object.
const CLASS_services_s* CLASS_ask_services_of_tag(tag_t tag, CLASS_service_t service, const char* call);
const CLASS_services_s* CLASS_find_services_of_tag(tag_t tag, CLASS_service_t service);

// The entry of the one class that makes entities from evaluator curves of the kind,
// or null (said for `call`).
const CLASS_services_s* CLASS_ask_curve_entity_maker(int kind, const char* call);
// The entry of the one class that makes the sketch library's arcs, or null (said
// for `call`).
const CLASS_services_s* CLASS_ask_sketch_arc_maker(const char* call);

// The evaluator of a curve entity by its class's registered maker, or null (said):
// what the table installs as the curve resolver of libcalculus.
CALC_CURVE_struct_s* CLASS_make_curve_evaluator(unsigned int tag);

// Installs the table's dispatchers as the host stand-ins' hooks. Done when the
// library loads; a test that set a hook of its own calls it to put them back.
void CLASS_install_host_hooks();
