// Kinds and names of measurement scalars, the lookups of the part's measurement
// rule set, and the expressions that read a scalar.
#include "scalars/measure_names.h"

#include <cstring>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"

using namespace Orvo;

namespace {


// Never answers null: a tag without an object, an object that is no scalar and a scalar without a
// name all give the empty string, so callers can search the result without a check.
const char* NameOf(tag_t scalar) {
    OM::Object* object = TAG_ask_pointer_of_tag(scalar);
    if (!object || !OM::IsSubClass(object->GetClassId(), SCALARClassId)) return "";
    const char* name = static_cast<SCALAR*>(object)->GetNameText();
    return name ? name : "";
}

// Finds the text anywhere in the name, not just at its end, and distinguishes upper and lower
// case.
bool NameHas(tag_t scalar, const char* part) { return std::strstr(NameOf(scalar), part) != nullptr; }

// The value type of a property measurement's definition; -1 when it has none.
int DefinitionValueType(tag_t scalar) {
    SO_parms* parms = SO_ask_parms(scalar);
    // Tests for the shared base class, so one cast serves both the area and the mass property
    // definitions.
    if (!parms || !OM::IsSubClass(parms->GetClassId(), MEASURE_obj_parmsClassId)) return -1;
    return static_cast<MEASURE_obj_parms*>(parms)->GetValueType();
}

// AREA__ask_so_value_type reads these numbers back out of a name, so the two have to change
// together.
const char* AreaSuffix(int valueType) {
    switch (valueType) {
    case 0: return ".area";
    case 1: return ".perimeter";
    default: return "";
    }
}

// The spelling matters, including the small x in .centroidx beside the capital Y and Z: NameParts
// and MASS__ask_so_value_type look for exactly these texts with a search that minds the case. A
// type without an entry gets no suffix.
const char* MassSuffix(int valueType) {
    switch (valueType) {
    case 0: return ".surface_area";
    case 1: return ".volume";
    case 2: return ".mass";
    case 3: return ".centroidx";
    case 4: return ".centroidY";
    case 5: return ".centroidZ";
    case 40: return ".radius_of_gyration";
    case 41: return ".weight";
    default: return "";
    }
}

// Prefix and suffix of a new name, by the scalar's kind.
void NameParts(tag_t scalar, const char** prefix, const char** suffix) {
    *suffix = "";
    // Each test compares the scalar with one class. Both distance kinds share a prefix, so a name
    // alone cannot tell them apart.
    struct Kind {
        bool (*test)(tag_t);
        const char* prefix;
    };
    static const Kind kKinds[] = {
        {SCALAR_is_length_so, "length"},
        {SCALAR_is_max_dist_so, "max_dist"},
        {SCALAR_is_arc_radius_so, "radius"},
        {SCALAR_is_distance_so, "distance"},
        {SCALAR_is_dist_btn_comp_sets_so, "distance"},
        {SCALAR_is_projected_dist_so, "projected_dist"},
        {SCALAR_is_local_dist_so, "local_dist"},
        {SCALAR_is_angle_2_obj_so, "angle"},
        {SCALAR_is_angle_3_pts_so, "angle_3_points"},
    };
    for (const Kind& kind : kKinds)
        if (kind.test(scalar)) {
            *prefix = kind.prefix;
            return;
        }
    if (SCALAR_is_area_property_so(scalar)) {
        *prefix = "face_measurement";
        // The definition decides when there is one. Without it the suffix is taken over from the
        // scalar's present name, so that a renamed scalar keeps its quantity.
        const int type = DefinitionValueType(scalar);
        if (type >= 0)
            *suffix = AreaSuffix(type);
        else if (NameHas(scalar, ".area"))
            *suffix = ".area";
        else if (NameHas(scalar, ".perimeter"))
            *suffix = ".perimeter";
        return;
    }
    if (SCALAR_is_mass_property_so(scalar)) {
        *prefix = "body_measurement";
        // A known type ends the search even when it has no suffix; the present name is consulted
        // only when there is no definition to ask, which shows as -1.
        const int type = DefinitionValueType(scalar);
        if (type >= 0) {
            *suffix = MassSuffix(type);
            return;
        }
        for (const char* s : {".surface_area", ".volume", ".mass", ".weight", ".radius_of_gyration", ".centroidx",
                              ".centroidY", ".centroidZ"})
            if (NameHas(scalar, s)) {
                *suffix = s;
                return;
            }
        return;
    }
    *prefix = "measure_so";
}

}  // namespace

// The definition's class must match exactly, so a derived class does not count. The name is used
// only for a scalar that has no definition, and a null tag or another object gives false.
bool SCALAR_is_scalar_parms(tag_t tag, int classId) {
    if (tag == NULL_TAG || !SCALAR_is_scalar(tag)) return false;
    if (SO_parms* parms = SO_ask_parms(tag)) return parms->GetClassId() == classId;
    return SCALAR__ask_measure_class_of_name(tag) == classId;
}

// Guesses the class from the name for scalars without a definition; 0 means that no keyword occurs
// in it, as with the fallback prefix measure_so.
int SCALAR__ask_measure_class_of_name(tag_t scalar) {
    const char* name = NameOf(scalar);
    const std::pair<const char*, const int*> kKeywords[] = {
        {"body_measurement", &SCALAR_mass_property_parmsClassId},
        {"face_measurement", &SCALAR_area_property_parmsClassId},
        {"angle_3_points", &SCALAR_angle_3_pts_parmsClassId},
        {"angle", &SCALAR_angle_2_obj_parmsClassId},
        {"local_dist", &SCALAR_local_dist_parmsClassId},
        {"projected_dist", &SCALAR_projected_dist_parmsClassId},
        {"distance", &SCALAR_distance_parmsClassId},
        {"length", &SCALAR_length_parmsClassId},
        {"radius", &SCALAR_arc_radius_parmsClassId},
        {"max_dist", &SCALAR_max_dist_parmsClassId},
    };
    // The first keyword found wins, so angle_3_points has to stand before angle: a name such as
    // angle_3_points7 contains both. The table holds pointers to the class ids, which are read
    // only at the match.
    for (const auto& [keyword, classId] : kKeywords)
        if (std::strstr(name, keyword)) return *classId;
    return 0;
}

bool SCALAR_is_distance_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_distance_parmsClassId); }
// True only for a scalar that has its definition: no keyword in the name lookup leads to this
// class, and a name with distance in it gives the plain distance class.
bool SCALAR_is_dist_btn_comp_sets_so(tag_t tag) {
    return SCALAR_is_scalar_parms(tag, SCALAR_dist_comp_sets_parmsClassId);
}
bool SCALAR_is_local_dist_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_local_dist_parmsClassId); }
bool SCALAR_is_projected_dist_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_projected_dist_parmsClassId); }
bool SCALAR_is_max_dist_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_max_dist_parmsClassId); }
bool SCALAR_is_angle_2_obj_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_angle_2_obj_parmsClassId); }
bool SCALAR_is_angle_3_pts_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_angle_3_pts_parmsClassId); }
// Means the total length of a set of curves. The single-curve length definition has a class of its
// own and does not pass this test.
bool SCALAR_is_length_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_length_parmsClassId); }
bool SCALAR_is_arc_radius_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_arc_radius_parmsClassId); }
bool SCALAR_is_area_property_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_area_property_parmsClassId); }
bool SCALAR_is_mass_property_so(tag_t tag) { return SCALAR_is_scalar_parms(tag, SCALAR_mass_property_parmsClassId); }

// True when one of the kinds above fits, be it by definition or by name. A new kind needs an entry
// here to be put into the measurement set, and one in the name table to get its own prefix.
bool SCALAR__is_measure_so(tag_t tag) {
    for (bool (*test)(tag_t) :
         {SCALAR_is_max_dist_so, SCALAR_is_length_so, SCALAR_is_arc_radius_so, SCALAR_is_distance_so,
          SCALAR_is_dist_btn_comp_sets_so, SCALAR_is_projected_dist_so, SCALAR_is_local_dist_so,
          SCALAR_is_angle_2_obj_so, SCALAR_is_angle_3_pts_so, SCALAR_is_mass_property_so, SCALAR_is_area_property_so})
        if (test(tag)) return true;
    return false;
}

// Answers 1 only for a name with .perimeter and without .area; every other name, an empty one
// included, counts as an area, 0.
int AREA__ask_so_value_type(tag_t scalar) { return NameHas(scalar, ".perimeter") && !NameHas(scalar, ".area") ? 1 : 0; }

// The way back from MassSuffix: body_measurement8.weight gives 41. With none of the listed
// suffixes the answer is 0 only if .surface_area occurs without .volume; a name without a suffix
// counts as a volume, 1.
int MASS__ask_so_value_type(tag_t scalar) {
    const std::pair<const char*, int> kSuffixes[] = {{".centroidZ", 5},           {".centroidY", 4}, {".centroidx", 3},
                                                     {".radius_of_gyration", 40}, {".weight", 41},   {".mass", 2}};
    for (const auto& [suffix, type] : kSuffixes)
        if (NameHas(scalar, suffix)) return type;
    return NameHas(scalar, ".volume") || !NameHas(scalar, ".surface_area") ? 1 : 0;
}

// Builds prefix, number and suffix, and tries new numbers until the name is free. With a proposal
// of p12, a face area scalar becomes face_measurement12.area. The prefix and suffix are settled
// before the loop, while the old name they may depend on is still there.
int MEASURE_create_scalar_name(SCALAR* scalar) {
    const tag_t tag = scalar->ask_tag();
    const char* prefix = "";
    const char* suffix = "";
    NameParts(tag, &prefix, &suffix);
    const tag_t part = PART_ask_part_of_object(tag);
    for (;;) {
        // The system name without its first character: its number.
        const std::string proposal = EXP_create_system_name(part);
        const UString tail(proposal.c_str() + (proposal.empty() ? 0 : 1));
        char* name = SM_sprintf("%s%s%s", prefix, tail.utf8_str(), suffix);
        const bool taken = MEASURE_get_so_of_name(tag, UString(name)) != nullptr;
        // The scalar is named only when the proposal is free; the formatted string is released in
        // either case before the next round or the return.
        if (!taken) scalar->SetString(name);
        SM_free(name);
        if (!taken) return 0;
    }
}

// Enters the part's measurement scalars into the set under their names, where
// MEASURE_get_so_of_name finds them. The part has to be fully loaded, as the walk would otherwise
// miss scalars; a partially loaded one raises an error.
void MEASURE_build_measurement_kq_set(tag_t object) {
    const tag_t part = PART_ask_part_of_object(object);
    if (!PART_is_part_fully_loaded(part))
        ERROR_internal(__FILE__, __LINE__, "Cannot build measurement KQ set. Part %u is partially loaded.", part);
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        // Stubs are passed over before the class is looked at, and other objects before the kind
        // tests, which are the costlier step.
        if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), SCALARClassId)) continue;
        if (RM_ask_entity_type(t) == SCALAR_ENTITY_TYPE && SCALAR__is_measure_so(t))
            EXP__insert_into_measurement_kq_set(t, t, NameOf(t));
    }
}

// Null also comes back when the object's part is not fully loaded, since no lookup is made then.
// It therefore does not prove that the name is unused.
SO* MEASURE_get_so_of_name(tag_t object, const UString& name) {
    if (!PART_is_part_fully_loaded(PART_ask_part_of_object(object))) return nullptr;
    tag_t found = EXP__lookup_in_measurement_kq_set(object, name.utf8_str());
    return found ? OM::TagToPointer<SO>(found) : nullptr;
}

SO* MEASURE_ask_so_of_name(tag_t object, const char* name) { return MEASURE_get_so_of_name(object, UString(name)); }

// The caller owns the list, which is null when the count is 0, but not the expressions in it.
int MEASURE_get_expressions_of_so(tag_t scalar, int* count, EXP_expression*** list) {
    OM::Object** objects = nullptr;
    const int n = OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(scalar), EXP_expressionClassId, &objects);
    *count = n;
    *list = nullptr;
    if (n > 0) {
        *list = static_cast<EXP_expression**>(SM_alloc(sizeof(EXP_expression*) * static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i) (*list)[i] = static_cast<EXP_expression*>(objects[i]);
    }
    // Only the array of pointers from the query is released; the objects it names live on and are
    // handed out in the list.
    SM_free(objects);
    return 0;
}

// Compares text without parsing the formula: a scalar named length12 is found in 2*length12+1.
// Every named scalar of the part counts here, not only the measurement kinds. A null formula or a
// partially loaded part gives false.
bool MEASURE_ask_so_in_formula(tag_t object, const char* formula) {
    const tag_t part = PART_ask_part_of_object(object);
    if (formula == nullptr || !PART_is_part_fully_loaded(part)) return false;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), SCALARClassId)) continue;
        const char* name = NameOf(t);
        // Scalars without a name must be left out, because strstr finds an empty string in any
        // formula.
        if (*name != '\0' && std::strstr(formula, name) != nullptr) return true;
    }
    return false;
}

// Works on the work part. Text that is itself the name of an expression gives false; anything else
// is split into its variables, and one that names a measurement scalar is enough for true.
bool SCALAR_is_string_used_embedded_measure_scalar(const UString& text) {
    const tag_t part = CONTEXT_ask_work_part();
    if (part == NULL_TAG || EXP_ask_exp_of_var(part, text.utf8_str()) != nullptr) return false;
    std::vector<std::string> names;
    try {
        names = EXP_ask_vars_of_exp_str(part, text.utf8_str());
    } catch (const Error::Exception&) {
        return false;  // not a formula: it names nothing
    }
    for (const std::string& name : names) {
        SO* so = MEASURE_ask_so_of_name(part, name.c_str());
        // The name lookup can answer null, so that is tested before the object's tag is asked for.
        if (so && SCALAR__is_measure_so(OM_ask_object_tag(so))) return true;
    }
    return false;
}
