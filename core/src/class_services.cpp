// The per-class table of services and the dispatchers it installs into the host
// stand-ins' hooks.
#include "core/class_services.h"

#include <map>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_class.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/interpart_links.h"
#include "docutools/docutools.h"
#include "docutools/measured_entities.h"
#include "docu/so_ip_parent_partnames.h"
#include "instances/occ.h"
#include "planar/sket.h"
#include "planar/skt_arc.h"
#include "show/entity_display.h"
#include "solidshape/trcrv.h"

namespace {

// Class ids with the services their families registered. Registrations fill it, and the host's
// hooks reach it through the dispatchers below, which pick an entry by the class of a tag or by
// what an entry can make. As a function-local static it is there for whoever asks first, during
// loading too. Lookups hand out pointers into the map; these stay valid when other classes are
// added, but not once their own class is unregistered.
std::map<int, CLASS_services_s>& Table() {
    static std::map<int, CLASS_services_s> table;
    return table;
}

// A registered class may fill in only some services, so an entry has to be tested for the one
// wanted. A value outside the enumeration falls through to false.
bool Offers(const CLASS_services_s& entry, CLASS_service_t service) {
    switch (service) {
    case CLASS_SERVICE_curve_evaluator: return entry.curve_evaluator != nullptr;
    case CLASS_SERVICE_surface_evaluator: return entry.surface_evaluator != nullptr;
    case CLASS_SERVICE_make_entity_from_curve: return entry.make_entity_from_curve != nullptr;
    case CLASS_SERVICE_make_sketch_arc: return entry.make_sketch_arc != nullptr;
    case CLASS_SERVICE_point_position: return entry.point_position != nullptr;
    case CLASS_SERVICE_datum_plane: return entry.datum_plane != nullptr;
    case CLASS_SERVICE_transform_queries: return entry.transform_queries != nullptr;
    }
    return false;
}

// Whether the id names a class of the object manager (which raises for ids it
// never gave).
bool IsClass(int classId) {
    // Ids of 0 and below are turned away without asking the object manager; for the others its
    // error is caught and becomes false.
    if (classId <= 0) return false;
    try {
        return OM_ask_class_name(classId) != nullptr;
    } catch (const Orvo::Error::Exception&) {
        return false;
    }
}

// The class whose services answer for the tag: that of its object, or of the
// prototype's object for an entity occurrence; 0 when there is none (*why says
// which).
int ClassOfTag(tag_t tag, const char** why) {
    if (tag == NULL_TAG) {
        *why = "null tag";
        return 0;
    }
    const tag_t object = OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
    // Only entity occurrences were exchanged for their prototype above, so object still equals tag
    // for everything else. The message below uses this to tell a tag without object from an
    // occurrence without one.
    const Orvo::OM::Object* pointer = TAG_ask_pointer_of_tag(object);
    if (!pointer) {
        *why = object == tag ? "tag names no object" : "occurrence of no object";
        return 0;
    }
    return pointer->GetClassId();
}

// A kind's entry among the object-free makers: the one class whose bits hold it.
const CLASS_services_s* EntityMakerOf(int kind, int skipClass = 0) {
    // A kind without a bit has no maker. Registration passes its own class as skipClass so that
    // its earlier entry does not count as a rival; the default 0 skips nothing, as registered ids
    // are positive. Registration also admits one maker per kind, so the first hit is the only one.
    const unsigned bit = CLASS_curve_kind_bit(kind);
    if (bit == 0) return nullptr;
    for (const auto& [classId, entry] : Table())
        if (classId != skipClass && (entry.curve_kinds_made & bit) && entry.make_entity_from_curve) return &entry;
    return nullptr;
}

// Follows the same scheme as EntityMakerOf: registration lets one class at a time make sketch
// arcs, and skipClass leaves out the class being registered.
const CLASS_services_s* SketchArcMaker(int skipClass = 0) {
    for (const auto& [classId, entry] : Table())
        if (classId != skipClass && entry.make_sketch_arc) return &entry;
    return nullptr;
}

// ---- Dispatchers of the host hooks ----------------------------------------------------------

SURF* EntitySurface(unsigned int tag) {
    const CLASS_services_s* entry = CLASS_ask_services_of_tag(tag, CLASS_SERVICE_surface_evaluator, "evsrfu");
    return entry ? entry->surface_evaluator(tag) : nullptr;
}

// No entity exists yet, so there is no tag to take a class from; the evaluator's type selects the
// maker. The curve is read at once and must not be null.
int EntityFromCurve(CALC_CURVE_struct_s* curve, tag_t* entity) {
    const CLASS_services_s* entry = CLASS_ask_curve_entity_maker(curve->type, "kcrvev");
    return entry ? entry->make_entity_from_curve(curve, entity) : PX_ERROR_wrong_type;
}

tag_t SketchArc(tag_t part, const double rows[9], const double data[6]) {
    const CLASS_services_s* entry = CLASS_ask_sketch_arc_maker("skt126");
    return entry ? entry->make_sketch_arc(part, rows, data) : NULL_TAG;
}

// The two below are asked of any entity (a curve, a face) before the host tries
// its other kinds: a class without them is no refusal.
bool PointPosition(tag_t point, double position[3]) {
    const CLASS_services_s* entry = CLASS_find_services_of_tag(point, CLASS_SERVICE_point_position);
    return entry && entry->point_position(point, position);
}

bool DatumPlane(tag_t plane, SKET_plane_s* out) {
    const CLASS_services_s* entry = CLASS_find_services_of_tag(plane, CLASS_SERVICE_datum_plane);
    return entry && entry->datum_plane(plane, out);
}

// The hooks are in place as soon as the library is loaded; the families'
// registrations fill the table later, at start-up.
[[maybe_unused]] const bool kHooksInstalled = (CLASS_install_host_hooks(), true);

}  // namespace

const char* CLASS_ask_service_name(CLASS_service_t service) {
    switch (service) {
    case CLASS_SERVICE_curve_evaluator: return "curve evaluator";
    case CLASS_SERVICE_surface_evaluator: return "surface evaluator";
    case CLASS_SERVICE_make_entity_from_curve: return "entity maker";
    case CLASS_SERVICE_make_sketch_arc: return "sketch arc maker";
    case CLASS_SERVICE_point_position: return "point position";
    case CLASS_SERVICE_datum_plane: return "datum plane";
    case CLASS_SERVICE_transform_queries: return "transform queries";
    }
    return "unknown service";
}

// All checks come before the table is written, so a refused registration leaves an earlier entry
// of the class as it was. Registering again is allowed and replaces the entry.
int CLASS_register_services(int classId, const CLASS_services_s& services) {
    const char* call = __func__;
    if (!IsClass(classId)) return RDEBUG_REFUSE(CLASS_ERR_unknown_class, call, "class id %d is no class", classId);
    const char* name = OM_ask_class_name(classId);
    // Kinds and maker must be given together or not at all. Kinds of 0x6 without a maker are
    // refused, and so is a maker with kinds of 0.
    if ((services.curve_kinds_made != 0) != (services.make_entity_from_curve != nullptr))
        return RDEBUG_REFUSE(CLASS_ERR_bad_services, call, "class %s: evaluator kinds %#x with%s an entity maker", name,
                             services.curve_kinds_made, services.make_entity_from_curve ? "" : "out");
    for (int kind = 0; kind < 32; ++kind) {
        // Kinds that this class does not claim, or that no other class makes, are passed over; the
        // first one claimed twice causes the refusal.
        if (!(services.curve_kinds_made & CLASS_curve_kind_bit(kind)) || !EntityMakerOf(kind, classId)) continue;
        return RDEBUG_REFUSE(CLASS_ERR_service_taken, call,
                             "class %s: another class already makes entities of evaluator kind %d", name, kind);
    }
    if (services.make_sketch_arc && SketchArcMaker(classId))
        return RDEBUG_REFUSE(CLASS_ERR_service_taken, call, "class %s: another class already makes sketch arcs", name);
    // The entry is replaced as a whole, not merged: a service left null now is no longer offered
    // by this class, even if it was before.
    Table()[classId] = services;
    return 0;
}

void CLASS_register_family_services(int classId, const CLASS_services_s& services) {
    // Turns a refusal into a raised error for start-up code. The name is asked only for a valid
    // id, because the object manager would otherwise raise its own error in place of this one.
    if (const int status = CLASS_register_services(classId, services))
        ERROR_raise(__FILE__, __LINE__, status, "Cannot register the services of class %s",
                    IsClass(classId) ? OM_ask_class_name(classId) : "(none)");
}

void CLASS_unregister_services(int classId) { Table().erase(classId); }

// Climbs from the class through its superclasses and returns the nearest entry that offers the
// service. An entry without it does not stop the climb: if a class registered only a curve
// evaluator, its surface evaluator is still sought higher up. Finding nothing is a silent null.
const CLASS_services_s* CLASS_find_services(int classId, CLASS_service_t service) {
    if (!IsClass(classId)) return nullptr;
    const auto& table = Table();
    for (int cls = classId; cls > 0; cls = OM_ask_superclass(cls)) {
        const auto it = table.find(cls);
        if (it != table.end() && Offers(it->second, service)) return &it->second;
    }
    return nullptr;
}

// The reporting counterpart of CLASS_find_services, with the caller's name in the message. The id
// is checked first since the second message needs the class name, which cannot be asked for an
// unknown id.
const CLASS_services_s* CLASS_ask_services(int classId, CLASS_service_t service, const char* call) {
    if (!IsClass(classId))
        return RDEBUG_REFUSE(nullptr, call, "class id %d is no class (asked for its %s)", classId,
                             CLASS_ask_service_name(service));
    const CLASS_services_s* entry = CLASS_find_services(classId, service);
    if (!entry) RDEBUG_REFUSAL(call, "class %s has no %s", OM_ask_class_name(classId), CLASS_ask_service_name(service));
    return entry;
}

// The reason for a tag without a class is dropped, so this lookup suits callers that merely try
// whether a service exists.
const CLASS_services_s* CLASS_find_services_of_tag(tag_t tag, CLASS_service_t service) {
    const char* why = nullptr;
    const int classId = ClassOfTag(tag, &why);
    return classId ? CLASS_find_services(classId, service) : nullptr;
}

const CLASS_services_s* CLASS_ask_services_of_tag(tag_t tag, CLASS_service_t service, const char* call) {
    const char* why = nullptr;
    const int classId = ClassOfTag(tag, &why);
    if (!classId)
        return RDEBUG_REFUSE(nullptr, call, "tag %u: %s (asked for its %s)", tag, why, CLASS_ask_service_name(service));
    return CLASS_ask_services(classId, service, call);
}

// A kind that has no bit ends in the same refusal as a kind nobody registered for.
const CLASS_services_s* CLASS_ask_curve_entity_maker(int kind, const char* call) {
    const CLASS_services_s* entry = EntityMakerOf(kind);
    if (!entry) RDEBUG_REFUSAL(call, "no class makes entities of evaluator kind %d", kind);
    return entry;
}

const CLASS_services_s* CLASS_ask_sketch_arc_maker(const char* call) {
    const CLASS_services_s* entry = SketchArcMaker();
    if (!entry) RDEBUG_REFUSAL(call, "no class makes sketch arcs");
    return entry;
}

// Runs while the library loads, through kHooksInstalled, when the table may still be empty. That
// is enough because the dispatchers look into the table only when called. One point reader serves
// three hooks, and the part names source is set directly without passing through the table.
void CLASS_install_host_hooks() {
    EVC_set_curve_resolver(&CLASS_make_curve_evaluator);
    EVS_set_surface_resolver(&EntitySurface);
    PX_set_curve_entity_maker(&EntityFromCurve);
    SKET_set_arc_maker(&SketchArc);
    SKET_set_datum_plane_query(&DatumPlane);
    TRCRV_set_point_reader(&PointPosition);
    DSS_FIT_set_point_reader(&PointPosition);
    PX_set_point_reader(&PointPosition);
    SO_set_ip_parent_partnames_source(&IP_ask_ip_parent_partnames);
}

CALC_CURVE_struct_s* CLASS_make_curve_evaluator(unsigned int tag) {
    const CLASS_services_s* entry = CLASS_ask_services_of_tag(tag, CLASS_SERVICE_curve_evaluator, "evcrvu");
    return entry ? entry->curve_evaluator(tag) : nullptr;
}
