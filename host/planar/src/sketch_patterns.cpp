// Pattern constraints of sketches as objects of the part (schema
// Orvo::SKETCH_PATTERN), and the transfer mode of local sketch copies.
#include "planar/sketch_patterns.h"

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "planar/sketch.h"

namespace OM = Orvo::OM;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
using Orvo::Sketch::CS2_constraint;
using Orvo::Sketch::CS2PatternConstraint;
using Orvo::Sketch::CS2PatternInstance;
using Orvo::Sketch::CS2PatternOutput;

// Stores a pattern constraint as a tree of objects: the constraint keeps the tags of its input
// curves and owns instances, and an instance owns output records that refer to one curve apiece.
// The class and attribute ids are handed by address to the attribute tables and registrants, and
// the functions below reach the fields through them. SKET_create_general_pattern makes the
// constraint with its inputs, then each call of SKET_add_pattern_instance appends one instance;
// is_xferable walks the finished tree. Apart from that tree, a single flag holds the local copy
// mode.
int CS2_constraintClassId = 0;
int CS2PatternConstraintClassId = 0;
int CS2PatternInstanceClassId = 0;
int CS2PatternOutputClassId = 0;

namespace Orvo::Sketch {
// A reference to the global int, so an id written through the address given to the registrant is
// seen here as well. Binding it is constant initialisation, done before the registrants'
// constructors run.
int& CS2_constraint::ThisClassId = CS2_constraintClassId;
OM::AttributeId CS2_constraint::sketchAttId;
int& CS2PatternConstraint::ThisClassId = CS2PatternConstraintClassId;
OM::AttributeId CS2PatternConstraint::inputsAttId, CS2PatternConstraint::instancesAttId;
int& CS2PatternInstance::ThisClassId = CS2PatternInstanceClassId;
OM::AttributeId CS2PatternInstance::outputsAttId;
int& CS2PatternOutput::ThisClassId = CS2PatternOutputClassId;
OM::AttributeId CS2PatternOutput::geometryAttId;
}  // namespace Orvo::Sketch

namespace {

const char* const kSchema = "Orvo::SKETCH_PATTERN";
const char* const kSchemaNames[] = {"Orvo::SKETCH_PATTERN"};
// The target names of owned subobjects must match the names under which those classes are
// registered below.
const char* const kInstanceTarget[] = {"Orvo::Sketch::CS2PatternInstance"};
const char* const kOutputTarget[] = {"Orvo::Sketch::CS2PatternOutput"};

// The sketch is a plain tag; only the curves, as inputs and as output geometry, carry
// kAttReference.
OM::ClassAttributeStruct g_constraintAtts[] = {
    AttributeEntry(&CS2_constraintClassId, &CS2_constraint::sketchAttId, "sketch", 101,
                   OM_FIELD_OFFSET(CS2_constraint, m_sketch), OM::kTypeTag),
};
// Inputs are references to curves that live elsewhere, while instances are subobjects the pattern
// owns. Both arrays vary in length, so a length has to be set before elements are written.
OM::ClassAttributeStruct g_patternAtts[] = {
    AttributeEntry(&CS2PatternConstraintClassId, &CS2PatternConstraint::inputsAttId, "inputs", 201,
                   OM_FIELD_OFFSET(CS2PatternConstraint, m_inputs), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&CS2PatternConstraintClassId, &CS2PatternConstraint::instancesAttId, "instances", 202,
                   OM_FIELD_OFFSET(CS2PatternConstraint, m_instances), OM::kTypeSubObject,
                   OM::kAttVariableArray | OM::kAttOwnedSubObject, OM::kVariableLength, kInstanceTarget, 1),
};
OM::ClassAttributeStruct g_instanceAtts[] = {
    AttributeEntry(&CS2PatternInstanceClassId, &CS2PatternInstance::outputsAttId, "outputs", 301,
                   OM_FIELD_OFFSET(CS2PatternInstance, m_outputs), OM::kTypeSubObject,
                   OM::kAttVariableArray | OM::kAttOwnedSubObject, OM::kVariableLength, kOutputTarget, 1),
};
OM::ClassAttributeStruct g_outputAtts[] = {
    AttributeEntry(&CS2PatternOutputClassId, &CS2PatternOutput::geometryAttId, "geometry", 401,
                   OM_FIELD_OFFSET(CS2PatternOutput, m_geometry), OM::kTypeTag, OM::kAttReference),
};

// Abstract, so it has no create or size function; objects are made of derived classes.
OM::ClassRegistrant g_constraint("Orvo::Sketch::CS2_constraint", 0, nullptr, &CS2_constraintClassId, 1,
                                 OM::kClassAbstract, 1, g_constraintAtts, "Orvo::OM::TaggedObject", kSchema, 1,
                                 kSchemaNames, 1, nullptr, nullptr, nullptr, nullptr);
// As a child of CS2_constraint the pattern also carries the sketch attribute, which is why
// sketchAttId can be set on it.
OM::ClassRegistrant g_pattern("Orvo::Sketch::CS2PatternConstraint", 0, nullptr, &CS2PatternConstraintClassId, 2, 0, 2,
                              g_patternAtts, "Orvo::Sketch::CS2_constraint", kSchema, 1, kSchemaNames, 1,
                              ClassAccess::Create<CS2PatternConstraint>, ClassAccess::Size<CS2PatternConstraint>,
                              nullptr, nullptr);
// A subobject class: instances, like the output records, are reached by pointer through their
// owner, not by a tag of their own.
OM::ClassRegistrant g_instance("Orvo::Sketch::CS2PatternInstance", 0, nullptr, &CS2PatternInstanceClassId, 3,
                               OM::kClassSubObject, 1, g_instanceAtts, "Orvo::OM::SubObject", kSchema, 1, kSchemaNames,
                               1, ClassAccess::Create<CS2PatternInstance>, ClassAccess::Size<CS2PatternInstance>,
                               nullptr, nullptr);
OM::ClassRegistrant g_output("Orvo::Sketch::CS2PatternOutput", 0, nullptr, &CS2PatternOutputClassId, 4,
                             OM::kClassSubObject, 1, g_outputAtts, "Orvo::OM::SubObject", kSchema, 1, kSchemaNames, 1,
                             ClassAccess::Create<CS2PatternOutput>, ClassAccess::Size<CS2PatternOutput>, nullptr,
                             nullptr);

bool g_localCopy = false;

// The null test comes first, so RM_is_entity is not asked about NULL_TAG.
bool LiveEntity(tag_t tag) { return tag != NULL_TAG && RM_is_entity(tag); }

}  // namespace

namespace Orvo::Sketch {

// Answers 1 unless a curve of the pattern is dead. A pattern with 2 inputs and 3 instances of 2
// outputs each has 2 + 3 * 2 = 8 tags checked.
void CS2_constraint::is_xferable(int* answer) {
    // The curves a constraint refers to: a pattern's inputs and outputs.
    bool allLive = true;
    // A constraint of another class skips the walk and is answered with 1.
    if (auto* pattern = OM::ObjectIfOfClass<CS2PatternConstraint>(this)) {
        const int inputs = OM_ask_array_length(pattern, CS2PatternConstraint::inputsAttId);
        // Having allLive in each loop condition ends the walk at the first dead curve and keeps
        // the later loops from setting it back to true.
        for (int i = 0; i < inputs && allLive; ++i)
            allLive = LiveEntity(OM_ask_tag_elem(pattern, CS2PatternConstraint::inputsAttId, i));
        const int instances = OM_ask_array_length(pattern, CS2PatternConstraint::instancesAttId);
        for (int i = 0; i < instances && allLive; ++i) {
            auto* instance = static_cast<const OM::Object*>(
                OM_ask_pointer_elem(pattern, CS2PatternConstraint::instancesAttId, i));
            const int outputs = OM_ask_array_length(instance, CS2PatternInstance::outputsAttId);
            for (int k = 0; k < outputs && allLive; ++k) {
                auto* output = static_cast<const OM::Object*>(
                    OM_ask_pointer_elem(instance, CS2PatternInstance::outputsAttId, k));
                allLive = LiveEntity(OM_ask_tag(output, CS2PatternOutput::geometryAttId));
            }
        }
    }
    *answer = allLive ? 1 : 0;
}

bool IsXferLocalCopy() { return g_localCopy; }

// The old value is saved before the flag is set, so scopes can nest: the outer one saves false,
// the inner one true.
XferLocalCopyScope::XferLocalCopyScope() : m_saved(g_localCopy) { g_localCopy = true; }

// Restores the saved value instead of clearing the flag, so the end of an inner scope leaves the
// outer scope's mode on.
XferLocalCopyScope::~XferLocalCopyScope() { g_localCopy = m_saved; }

}  // namespace Orvo::Sketch

tag_t SKET_create_general_pattern(tag_t sketch, int n_inputs, const tag_t* inputs) {
    // All checks come before the object is created, so a refused call leaves nothing behind in the
    // part.
    if (!SKET_is_sketch(sketch) || n_inputs <= 0 || !inputs)
        ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_pattern, "A pattern needs a sketch and input curves");
    for (int i = 0; i < n_inputs; ++i)
        if (!LiveEntity(inputs[i]) || !SKET_ask_is_member_of_sketch(sketch, inputs[i]))
            ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_pattern, "Tag %u is no member of sketch %u", inputs[i],
                        sketch);
    OM::Object* pattern = OM_create_object(CS2PatternConstraintClassId);
    // The pattern joins the root object group of its sketch, and so is saved with the same part.
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(sketch)), pattern);
    OM_set_tag(pattern, CS2_constraint::sketchAttId, sketch);
    // The length is set first, which gives OM_set_tags the elements 0 to n_inputs - 1 to write.
    OM_set_array_length(pattern, CS2PatternConstraint::inputsAttId, n_inputs);
    OM_set_tags(pattern, CS2PatternConstraint::inputsAttId, 0, n_inputs, inputs);
    return OM_ask_object_tag(pattern);
}

void SKET_add_pattern_instance(tag_t pattern, int n_outputs, const tag_t* outputs) {
    auto* object = OM::TagIfOfClass<CS2PatternConstraint>(pattern);
    // TagIfOfClass gives null for a tag of another class, such as a sketch, so that is refused
    // here too.
    if (!object || n_outputs <= 0 || !outputs)
        ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_pattern, "An instance needs a pattern and output curves");
    // Outputs need only be live; unlike the inputs they are not tested for membership in the
    // sketch.
    for (int i = 0; i < n_outputs; ++i)
        if (!LiveEntity(outputs[i]))
            ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_pattern, "Tag %u is no live curve", outputs[i]);
    OM::Object* instance = OM_create_object(CS2PatternInstanceClassId);
    OM_set_array_length(instance, CS2PatternInstance::outputsAttId, n_outputs);
    for (int i = 0; i < n_outputs; ++i) {
        OM::Object* output = OM_create_object(CS2PatternOutputClassId);
        // The output record is hung into its instance before its geometry is set.
        OM_set_pointer_elem(instance, CS2PatternInstance::outputsAttId, i, output);
        OM_set_tag(output, CS2PatternOutput::geometryAttId, outputs[i]);
    }
    // The old length is the index of the new last element: with 2 instances present the array
    // grows to 3 and the new one goes to index 2.
    const int count = OM_ask_array_length(object, CS2PatternConstraint::instancesAttId);
    OM_set_array_length(object, CS2PatternConstraint::instancesAttId, count + 1);
    // Attached last, when its outputs are complete; from here on the pattern owns the instance.
    OM_set_pointer_elem(object, CS2PatternConstraint::instancesAttId, count, instance);
}
