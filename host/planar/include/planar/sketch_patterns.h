// Pattern constraints of sketches, and the sketch's rules for infinite lines
// paired with a segment.
//
// A general pattern constraint repeats input curves of a sketch: it refers to
// its inputs and owns one instance per copy, each instance owning one output
// record per patterned curve, which refers to that curve. Curves so referred to
// are owned by the pattern. The constraint, its instances and outputs are objects
// of the part (schema "Orvo::SKETCH_PATTERN"), saved, loaded and undone with it.
#pragma once

#include "bedrock/om_class.h"

// Error of a pattern call given no pattern, no sketch or geometry it refuses.
inline constexpr int SKET_ERR_bad_pattern = 2670004;

namespace Orvo::Docu {
struct ClassAccess;
}

namespace Orvo::Sketch {

// Base of the constraint objects of sketches that are classes of their own.
class CS2_constraint : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId sketchAttId;
    tag_t m_sketch;

    // A constraint goes along with a transfer as it is (1) while every curve it
    // refers to is live, and cannot go (0) once one of them died.
    void is_xferable(int* answer) override;

protected:
    CS2_constraint(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~CS2_constraint() override = default;
};

// A general pattern: its input curves and its instances.
class CS2PatternConstraint : public CS2_constraint {
public:
    static int& ThisClassId;
    static OM::AttributeId inputsAttId, instancesAttId;
    OM::VarArray m_inputs;     // references to the input curves
    OM::VarArray m_instances;  // owned CS2PatternInstance sub-objects

protected:
    friend struct Docu::ClassAccess;
    CS2PatternConstraint(int classId, void* omData) : CS2_constraint(classId, omData) {}
    ~CS2PatternConstraint() override = default;
};

// One copy of the pattern: its outputs.
class CS2PatternInstance : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId outputsAttId;
    OM::VarArray m_outputs;  // owned CS2PatternOutput sub-objects

protected:
    friend struct Docu::ClassAccess;
    CS2PatternInstance(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~CS2PatternInstance() override = default;
};

// One patterned curve of an instance.
class CS2PatternOutput : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId geometryAttId;
    tag_t m_geometry;  // reference to the output curve

protected:
    friend struct Docu::ClassAccess;
    CS2PatternOutput(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~CS2PatternOutput() override = default;
};

// Whether the transfer under way is a local copy of a sketch (the sketcher
// copying geometry within its part). Set for the length of such a copy by
// XferLocalCopyScope.
bool IsXferLocalCopy();
class XferLocalCopyScope {
public:
    XferLocalCopyScope();
    ~XferLocalCopyScope();
    XferLocalCopyScope(const XferLocalCopyScope&) = delete;
    XferLocalCopyScope& operator=(const XferLocalCopyScope&) = delete;

private:
    bool m_saved;
};

// Whether the infinite line paired with the segment is held to it in a sketch:
// an ordinary collinear constraint of a sketch joins the two.
bool IsValidPairedInfiniteLineInSketch(tag_t line, tag_t segment);
// The segment is going: in every sketch that holds it, the line becomes a member
// and takes the segment's place in the sketch's constraints; a constraint
// between the two (it holds the line already) is deleted. Logged for undo.
void MoveConstraintsFromSegmentToInfiniteLine(tag_t segment, tag_t line);

}  // namespace Orvo::Sketch

extern int CS2_constraintClassId;
extern int CS2PatternConstraintClassId;
extern int CS2PatternInstanceClassId;
extern int CS2PatternOutputClassId;

// A new general pattern of the sketch over its member curves `inputs`. Raises
// SKET_ERR_bad_pattern for a tag that is no sketch, no inputs, or an input that
// is no live member of the sketch; nothing is made then.
tag_t SKET_create_general_pattern(tag_t sketch, int n_inputs, const tag_t* inputs);
// Adds an instance to the pattern with the curves `outputs` (live entities of
// the pattern's part). Raises SKET_ERR_bad_pattern for a tag that is no pattern,
// no outputs or an output that is no live entity; nothing is added then.
void SKET_add_pattern_instance(tag_t pattern, int n_outputs, const tag_t* outputs);
