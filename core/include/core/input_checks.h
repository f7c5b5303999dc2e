// The checks a creator makes of the objects it is given, before it makes
// anything: whether a tag names an object at all, and whether that object is of
// the kind the new definition reads. A creator refuses a failed check with its
// own code, so that a missing or wrong parent never becomes an object that
// fails its first update (or lies at the origin) in the part.
//
// The kind tests judge what they can see: a stub, standing for an object of a
// part that is not loaded, passes them (its kind shows when it loads); the null
// tag, the tombstone and a deleted object pass none. An occurrence is judged by
// its entity type, which is its prototype's.
#pragma once

#include "bedrock/om.h"

namespace Orvo::Core {

// The kinds of object that definitions read.
enum class InputKind {
    Point,            // a point entity
    Curve,            // a curve entity (line, arc, conic, spline), a solid edge or a factory edge
    Face,             // a solid face or a factory face
    Planar,           // a plane, a datum plane or a face (whether the face is flat is the reader's to find)
    Direction,        // a direction (DIRR)
    DirectionOrLine,  // a direction, or a curve whose end points give one
    Axis,             // an axis (AXIS)
    DatumAxis,        // a datum axis (DAXIS)
    Scalar,           // a scalar (SCALAR)
    Offset,           // an offset (OFFSET)
    Xform,            // a frame (XFORM)
    Csys,             // a coordinate system
    Expression,       // an expression
};

// Whether the tag names an object: not 0, not the tombstone, not deleted.
bool InputIsSet(tag_t tag);
// Whether a reference holds a tag at all: neither 0 nor the tombstone. A deleted
// object's tag still counts as held (InputIsSet refuses it).
bool RefIsSet(tag_t tag);
// Whether the tag names an object of the kind (false when it is not set).
bool InputIs(tag_t tag, InputKind kind);
// An entity of the type (and, unless -1, the subtype).
bool InputIsEntityOfType(tag_t tag, int type, int subtype = -1);

// The class name of what the tag names, for a refusal: "NULL" for a tag that
// names nothing.
const char* InputClassName(tag_t tag);
// Raises `code` with "<class> <tag> is not of class <expected>" unless `ok`.
void RequireInput(bool ok, tag_t tag, int code, const char* expected);
// Raises `code` unless the tag names an object of the kind; `Optional` lets the
// null tag pass (an input the definition can do without).
void RequireInput(tag_t tag, InputKind kind, int code);
void RequireOptionalInput(tag_t tag, InputKind kind, int code);

}  // namespace Orvo::Core
