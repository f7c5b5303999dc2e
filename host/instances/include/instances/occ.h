// Assemblies: instances place a child part in a parent part with a positioning
// transform; every part has an occurrence tree (its occurrence part with a root
// part occurrence and one part occurrence per instance below it); an object of a
// part appears in an assembly as an entity occurrence of a part occurrence.
//
// Transforms are sixteen doubles, row-major: rows 0 to 2 hold the X, Y and Z axes
// with the origin in column 3, the last row is (0, 0, 0, scale); a point maps as
// the column (x, y, z, 1), divided by w from the last row (|w| below 1e-19,
// kMinW of src/xform4.h, is clamped to 1e-19 keeping its sign); directions take
// the upper 3x3 block alone.
// The point, direction and length services apply the transform only: converting
// between parts of different units is a separate factor (OCC_ask_units_scale).
// An instance's transform is in the units of the part that holds it; the
// transform of a path of instances brings each level's translation into the units
// of the tree's root part, so that it carries no unit scale and maps a point
// already scaled into the root's units.
#pragma once

#include <memory>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
namespace Assy::Core {
class InterPartLinkContextSet;
}

// An instance: the child part placed in the parent part (the instance's own part).
class OCC_instance : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId childAttId;
    static OM::AttributeId transformAttId;
    static OM::AttributeId nameAttId;
    static OM::AttributeId positionVersionAttId;

    tag_t m_child;
    double m_transform[16];
    char* m_name;
    // Counts the changes of where the instance places its child (its transform,
    // an override or a configuration's position of it): readers that remember a
    // position compare versions to see whether it moved since.
    int m_positionVersion;

protected:
    friend struct Docu::ClassAccess;
    OCC_instance(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_instance() override = default;
};

// The occurrence part of a part: the root of its occurrence tree.
class OCC_part : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId rootAttId;

    tag_t m_root;

    // The set of interpart link contexts of the part (made when absent), and the
    // same without making one (null).
    Assy::Core::InterPartLinkContextSet* EstablishInterPartLinkContextSet();
    Assy::Core::InterPartLinkContextSet* FindInterPartLinkContextSet() const;

protected:
    friend struct Docu::ClassAccess;
    OCC_part(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_part() override = default;
};

// A part occurrence: where one part appears in an occurrence tree.
class OCC_part_occurrence : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId instanceAttId;
    static OM::AttributeId parentAttId;
    static OM::AttributeId partAttId;
    static OM::AttributeId occPartAttId;
    static OM::AttributeId configAttId;

    tag_t m_instance;  // 0 at the root
    tag_t m_parent;    // 0 at the root
    tag_t m_part;      // the part that appears here
    tag_t m_occPart;   // the occurrence part of the tree
    tag_t m_config;    // configuration of that part shown here, 0 for its default

protected:
    friend struct Docu::ClassAccess;
    OCC_part_occurrence(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_part_occurrence() override = default;
};

// An entity occurrence: an object of a part seen through a part occurrence.
class OCC_occurrence : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId prototypeAttId;
    static OM::AttributeId partOccAttId;

    tag_t m_prototype;
    tag_t m_partOcc;

protected:
    friend struct Docu::ClassAccess;
    OCC_occurrence(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_occurrence() override = default;
};

}  // namespace Orvo

extern int OCC_instanceClassId;
extern int OCC_partClassId;
extern int OCC_part_occurrenceClassId;
extern int OCC_occurrenceClassId;

// A path of instances, listed from the bottom instance upward.
struct OCC_instance_path {
    std::vector<tag_t> instances;
};

// Owner of an instance path: deletes it (OCC_delete_instance_path) on every exit.
struct OCC_instance_path_deleter {
    void operator()(OCC_instance_path* path) const;
};
using OCC_instance_path_ptr = std::unique_ptr<OCC_instance_path, OCC_instance_path_deleter>;

// ---- Building assemblies ------------------------------------------------------------

// Places `childPart` in `parentPart`; every occurrence tree that holds the parent
// part gets the new part occurrences. Raises when the child part holds the parent
// (directly or further down), for tags that are no parts, or for a transform that
// cannot be inverted.
tag_t OCC_create_instance(tag_t parentPart, tag_t childPart, const double transform[16], const char* name);
// Moves an instance; its occurrences follow.
void OCC_set_instance_transform(tag_t instance, const double transform[16]);
void OCC_ask_instance_raw_transform(tag_t instance, double transform[16]);
// The instance's position version (see OCC_instance); raises for a tag that is no
// instance.
int OCC_ask_instance_position_version(tag_t instance);
// Counts a change of where the instance places its child.
void OCC_bump_instance_position_version(tag_t instance);
// The part's occurrence part (made on first use) and its root part occurrence.
tag_t OCC_ask_occ_part_of_part(tag_t part);
tag_t OCC_ask_root_of_occ_part(tag_t occPart);
tag_t OCC_ask_part_of_occ_part(tag_t occPart);
tag_t OCC_ask_root_part_of_part_occ(tag_t partOcc);

// ---- Queries ----------------------------------------------------------------------------

bool OCC_is_occurrence(tag_t tag);  // an entity occurrence or a part occurrence
bool OCC_is_part_occurrence(tag_t tag);
bool OCC_is_entity_occurrence(tag_t tag);
// The prototype: the object of an entity occurrence, the part of a part occurrence;
// any other tag is its own prototype.
tag_t OCC_ask_prototype_of_occ(tag_t occurrence);
// The part occurrence of an entity occurrence, the parent of a part occurrence (0 at
// a root).
tag_t OCC_ask_part_occurrence(tag_t occurrence);
// The part that holds the part occurrence: the root part of its tree (the part
// that appears at it is its prototype).
tag_t OCC_ask_part_of_part_occ(tag_t partOcc);
tag_t OCC_ask_instance_of_part_occ(tag_t partOcc);
tag_t OCC_ask_child_of_instance(tag_t instance);
tag_t OCC_ask_parent_of_instance(tag_t instance);
std::vector<tag_t> OCC_ask_children_of_part_occ(tag_t partOcc);
std::vector<tag_t> OCC_ask_instances_of_part(tag_t part);

// The occurrence of an object under a part occurrence: 0 when there is none yet
// (find), made when missing (establish). The object must belong to the part
// occurrence's part; an occurrence given as object stands for its prototype.
tag_t OCC_find_occurrence(tag_t partOcc, tag_t object);
tag_t OCC_establish_occurrence(tag_t partOcc, tag_t object);
// The object as seen in the context's part occurrence (the object itself when the
// context is no occurrence).
tag_t OCC_map_object(tag_t object, tag_t context);
// Every entity occurrence of an object.
std::vector<tag_t> OCC_ask_occurrences_of_entity(tag_t object);
// Carries a new entity into the assemblies: in every loaded part whose occurrence
// tree (already made) shows the entity's part, the entity's occurrence is
// established at each part occurrence of that part. Raises DOCU_ERR_BAD_TAG for a
// tag that names no live entity.
void OCC_sort_out_occurrences(tag_t entity);

// The parent part occurrence of a part occurrence (0 at a root).
tag_t OCC_ask_parent_part_occ(tag_t partOcc);
// The part occurrences at which `part` appears in the tree of the occurrence part.
std::vector<tag_t> OCC_ask_part_occs_in_part(tag_t occPart, tag_t part);
// The entity occurrences of an object that belong to `part` (seen in its tree).
std::vector<tag_t> OCC_ask_occs_of_entity_in_part(tag_t object, tag_t part);
// The part of an entity occurrence's prototype and the part occurrence that
// positions it; both 0 for a tag that is no entity occurrence.
void OCC_ask_prototype_part_and_positioning_part_occ(tag_t occurrence, tag_t* prototypePart, tag_t* partOcc);
// Whether an object's prototype is a promotion (an object promoted into an
// assembly). This host makes no promotions: false for every tag.
bool PROM_is_object_a_promotion(tag_t object);
// Refuses an occurrence where only a prototype may be changed: raises DOCU_ERR_OCC
// for an occurrence, does nothing for any other tag.
void es__ftn_reject_occurrence(tag_t tag);
// Deletes every entity occurrence of an object (an object being deleted takes its
// occurrences with it); the second form deletes only those that belong to `part`.
void OCC_delete_occurrences(tag_t object);
void OCC_delete_occurrences2(tag_t object, tag_t part);
// The name an instance was given ("" for none).
const char* OCC_ask_name(tag_t instance);

// ---- Transforms ------------------------------------------------------------------------------

// Prototype coordinates (scaled into the root part's units) to the root of the
// occurrence tree; the identity for an object that is no occurrence and for a root
// part occurrence.
void OCC_ask_transform_of_part_occ(tag_t partOcc, double transform[16]);
void OCC_ask_transform_of_occurrence(tag_t occurrence, double transform[16]);

void OCC_transform_point(const double point[3], tag_t occurrence, double out[3]);
void OCC_untransform_point(const double point[3], tag_t occurrence, double out[3]);
void OCC_transform_direction(const double direction[3], tag_t occurrence, double out[3]);
void OCC_untransform_direction(const double direction[3], tag_t occurrence, double out[3]);
void OCC_transform_vector(const double vector[3], tag_t occurrence, double out[3]);
void OCC_untransform_vector(const double vector[3], tag_t occurrence, double out[3]);
// A length of the prototype in the assembly: scaled by the transform's scale.
double OCC_transform_length(double length, tag_t occurrence);
// A transform in prototype coordinates (rows: axes, column 3: origin) carried
// into the assembly, and back.
void OCC_transform_matrix(const double matrix[16], tag_t occurrence, double out[16]);
void OCC_untransform_matrix(const double matrix[16], tag_t occurrence, double out[16]);

// An axis-aligned box (min x, max x, min y, max y, min z, max z) of the prototype:
// the box around its eight corners carried into the assembly.
void OCC_transform_box(const double box[6], tag_t occurrence, double out[6]);

// Forms that take the object instead of its tag.
bool OCC_is_occurrence_p(const Orvo::OM::Object* object);
void OCC_transform_point_p(const double point[3], const Orvo::OM::Object* occurrence, double out[3]);
void OCC_transform_direction_p(const double direction[3], const Orvo::OM::Object* occurrence, double out[3]);
double OCC_transform_length_p(double length, const Orvo::OM::Object* occurrence);

// out = b * a: apply a, then b. The three-transform form applies a, b, c in turn.
void OCC_compose_transforms(const double a[16], const double b[16], double out[16]);
void OCC_compose_transforms(const double a[16], const double b[16], const double c[16], double out[16]);
// Raises for a transform that cannot be inverted.
void OCC_invert_transform(const double transform[16], double out[16]);
void OCC_apply_transform_to_pt(const double transform[16], const double point[3], double out[3]);

// Factor that takes lengths of the occurrence's prototype part into the units of
// the root part of its tree: 25.4 from an inch part into another, 1/25.4 into an
// inch part from another, else 1.
double OCC_ask_units_scale(tag_t occurrence);
// The same factor between two parts: lengths of `fromPart` into `toPart`'s units.
double OCC_ask_units_factor(tag_t fromPart, tag_t toPart);

// A transform written in the units of `fromPart` brought into `toPart`'s units:
// its translation scaled by the factor between them (D·M·D⁻¹), so that it maps
// points already in `toPart`'s units and carries no unit scale.
void OCC_ask_transform_in_units(const double transform[16], tag_t fromPart, tag_t toPart, double out[16]);

// The transform of a chain of instances, bottom first, each placing the part that
// holds the one before it: `levels` gives each instance's transform (16 doubles
// each, in the units of the part that holds the instance; null: their raw
// transforms). Each level's translation is brought into the units of `unitsPart`
// before the levels are composed, so the result maps points of the bottom child,
// already scaled into `unitsPart`'s units, into the top part's coordinates in
// those units, and carries no unit scale. This is the one composition of instance
// paths: the transforms of part occurrences and of assembly contexts use it.
void OCC_compose_instance_path(int count, const tag_t* instances, const double* levels, tag_t unitsPart,
                               double out[16]);

// ---- Instance paths ------------------------------------------------------------------------

// The instances from the part occurrence up to its root (bottom first).
OCC_instance_path* OCC_build_ipath_of_part_occ(tag_t partOcc);
OCC_instance_path* OCC_build_ipath_of_instances(int count, const tag_t* instances);
void OCC_delete_instance_path(OCC_instance_path* path);
// Follows a path down from a part occurrence (top instance first): the part
// occurrence reached, 0 when the path leaves the tree.
tag_t OCC_map_part_occ_using_ipath(tag_t partOcc, const OCC_instance_path* path);
// The child part occurrence of `partOcc` that is an occurrence of `instance`; 0
// when none is.
tag_t OCC_find_child_part_occ_of_instance(tag_t partOcc, tag_t instance);

// ---- Occurrenceable entities ---------------------------------------------------------------

// Makes an entity that was made not occurrenceable (RM_ask_not_occurrenceable_state)
// occurrenceable, so that occurrences of it can be found and established; an
// entity that already is keeps its state. Raises DOCU_ERR_BAD_TAG for a tag that
// names no live entity.
void OCC_made_occurrenced(tag_t entity);
