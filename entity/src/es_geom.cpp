// Wrapper classes of legacy entity types: their own operations, and the table that
// maps legacy entity types and subtypes to them.
#include "core/es_geom.h"

#include "docu/rm.h"
#include "docu/update.h"
#include "entity/ES_geom.h"
#include "show/section_list.h"

using namespace Orvo;

// ---- Operations of the wrappers ---------------------------------------------------

OM_can_delete_result_t ES_geom_edge::can_delete() const { return OM_can_delete_yes; }

void ES_geom_solid_collection::post_load() { cascade_post_load(); }

// Nothing is destroyed in this body: the loaded object is only handed to the update's delete log,
// so code running after the load can still meet it.
void ES_geom_solid_collection::implement_post_load() { UPDATE_log_object_to_delete(this); }

void ES_geom_tr_spline_open::post_load() { cascade_post_load(); }

void ES_geom_tr_spline_open::implement_post_load() { UPDATE_log_object_to_delete(this); }

// ---- Type-class mapping --------------------------------------------------------------

namespace {

// One row ties a type and up to four of its subtypes to one class. The row {16, {0, 10}, 2, ...,
// true} gives exact mappings for (16, 0) and (16, 10), then an ambiguous one for type 16.
struct Mapping {
    int type;
    // Slots a row leaves out are zero, and 0 is also a real subtype, so only subtypeCount tells
    // them apart: {16} with count 1 holds 16, 0, 0, 0 and installs 16 alone.
    int subtypes[4];
    int subtypeCount;
    // Kept as an address so that the id is read when ES__geom_init runs, not when the table is
    // built.
    const int* classId;
    bool ambiguous;  // the class also of every other subtype of the type
};

// In the order they are installed.
const Mapping kMappings[] = {
    {71, {16}, 1, &ES_geom_cylinderClassId, false},
    {71, {17}, 1, &ES_geom_coneClassId, false},
    {71, {18}, 1, &ES_geom_sphereClassId, false},
    {71, {19}, 1, &ES_geom_surf_of_revClassId, false},
    {71, {20}, 1, &ES_geom_tabcylClassId, false},
    {71, {21}, 1, &ES_geom_ruled_surfClassId, false},
    {71, {22}, 1, &ES_geom_bounded_planeClassId, false},
    {71, {23}, 1, &ES_geom_fillet_surfClassId, false},
    {71, {24}, 1, &ES_geom_sculpt_surfClassId, false},
    {71, {43}, 1, &ES_geom_b_surfClassId, false},
    {71, {65}, 1, &ES_geom_offset_surfClassId, false},
    {71, {66}, 1, &ES_geom_foreign_surfClassId, false},
    {16, {0, 10}, 2, &ES_geom_tr_cylinderClassId, true},
    {17, {0, 10}, 2, &ES_geom_tr_coneClassId, true},
    {18, {0, 10}, 2, &ES_geom_tr_sphereClassId, true},
    {19, {0, 1, 10, 11}, 4, &ES_geom_tr_surf_of_revClassId, true},
    {20, {0, 10}, 2, &ES_geom_tr_tabcylClassId, true},
    {21, {0, 10}, 2, &ES_geom_tr_ruled_surfClassId, true},
    {22, {10, 22}, 2, &ES_geom_tr_bnd_planeClassId, true},
    {23, {0, 10}, 2, &ES_geom_tr_blend_surfClassId, true},
    {24, {0, 10}, 2, &ES_geom_tr_sculpt_surfClassId, true},
    {65, {0, 10}, 2, &ES_geom_tr_offset_surfClassId, true},
    {66, {0, 10}, 2, &ES_geom_tr_foreign_surfClassId, true},
    {43, {0}, 1, &ES_geom_tr_bez_surfClassId, false},
    {43, {1}, 1, &ES_geom_tr_b_spline_surfClassId, false},
    {7, {2}, 1, &ES_geom_tr_sp_curve_closedClassId, false},
    {7, {1}, 1, &ES_geom_tr_sp_curve_openClassId, false},
    {7, {3}, 1, &ES_geom_tr_sp_curve_perClassId, false},
    {72, {0, 3}, 2, &ES_geom_edgeClassId, true},
    {8, {1}, 1, &ES_geom_tr_spline_openClassId, false},
    {8, {2}, 1, &ES_geom_tr_spline_closedClassId, false},
    {4, {0}, 1, &ES_geom_solid_collectionClassId, false},
    {1, {0}, 1, &ES_geom_dummyClassId, false},
    {47, {0}, 1, &ES_geom_bounded_plane_loopClassId, false},
    {53, {71}, 1, &Display::SectionListClassId, false},
};

bool g_geomMapped = false;

}  // namespace

// The first call installs the whole table; later calls return at once, so callers need not track
// whether it has run.
void ES__geom_init() {
    if (g_geomMapped) return;
    // Set before the loop, so a nested call made while mappings are being installed returns
    // instead of starting over.
    g_geomMapped = true;
    for (const Mapping& m : kMappings) {
        for (int i = 0; i < m.subtypeCount; ++i) RM_set_type_class_mapping(m.type, m.subtypes[i], *m.classId);
        // Rows that share a type, such as those of 71, 43 or 7, leave this flag false, because no
        // single class could stand for the type's remaining subtypes.
        if (m.ambiguous) RM_set_ambiguous_subtype_mapping(m.type, *m.classId);
    }
}
