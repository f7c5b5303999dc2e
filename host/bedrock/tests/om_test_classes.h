// Small classes registered by hand for the object-manager tests: a top object
// with every attribute kind, a sub-object, a link of sub-object chains and an
// attribute-less subclass.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "bedrock/om.h"
#include "testsupport/om_classes.h"

namespace omtest {

using namespace Orvo::OM;
using testsupport::Att;

// Sets up five object-manager classes and registers them while static objects are being
// initialized. The attribute tables tie each attribute id to a field offset or to optional
// storage, and the registrants join these tables to each class's Create and Size functions. The
// class ids start at 0 and are handed over by address, so the New helpers use whatever id is
// stored when they are called. Tests then read and write the fields through the OM calls, naming
// them by the static attribute ids.
inline int ThingClassId = 0;
inline int ParmsClassId = 0;
inline int DerivedClassId = 0;
inline int MovableClassId = 0;

struct Thing : TaggedObject {
    static int& ThisClassId;
    Logical flag;
    int count;
    short small;
    char ch;
    double value;
    // Stored inline and registered with length 3, so valid indices are 0 to 2. The undo test for a
    // failed creator writes index 3 to provoke an error.
    double coords[3];
    String name;
    tag_t other;    // reference
    tag_t owned;    // reference whose referent this object's deletion takes along (its hook says so)
    Object* parms;  // owned sub-object
    VarArray values;
    VarArray children;
    void* scratch;
    Object* optHolder;

    // Registration receives the address of each id. noteAttId and labelAttId have no field in the
    // struct: their table rows carry kOptionalFieldOffset in place of an offset.
    static inline AttributeId flagAttId, countAttId, smallAttId, chAttId, valueAttId, coordsAttId, nameAttId,
        otherAttId, ownedAttId, parmsAttId, valuesAttId, childrenAttId, scratchAttId, optAttId, noteAttId, labelAttId;

    // Constructs in memory the caller supplies, which must hold at least Size() bytes. A null m
    // gives null without running the constructor; c and d pass through unchanged to the base.
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Thing(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Thing); }

    // Lets the base decide first and then only ever raises the answer to true. The referrer test
    // limits this to references leaving this object, so being the target of another Thing's owned
    // reference changes nothing here. For a reference through other, the base's answer stands.
    // Derived inherits the hook.
    void traverse_on_delete(MethodicObject* referrer, const AttributeId& a, MethodicObject* referent,
                            bool* traverse) override {
        TaggedObject::traverse_on_delete(referrer, a, referent, traverse);
        if (referrer == this && a == ownedAttId) *traverse = true;
    }

protected:
    // Protected, so outside code has to go through Create and cannot put a Thing on the stack or
    // in a plain new.
    Thing(int c, void* d) : TaggedObject(c, d) {}
};
// Binds to the variable itself, not to its value, so an id stored later in ThingClassId is also
// seen here.
inline int& Thing::ThisClassId = ThingClassId;

struct Parms : SubObject {
    static int& ThisClassId;
    tag_t target;
    double weight;
    static inline AttributeId targetAttId, weightAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Parms(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Parms); }
    // One counter for all Parms objects, and nothing here resets it. A test should compare it with
    // a value read beforehand.
    static inline int destroyed = 0;
    void cascade_destroy() override { ++destroyed; }

protected:
    Parms(int c, void* d) : SubObject(c, d) {}
};
inline int& Parms::ThisClassId = ParmsClassId;

// Adds no fields or attributes, so the offsets registered for Thing fit it as they are. It still
// has its own class id, and the group counts list it separately from Thing.
struct Derived : Thing {
    static int& ThisClassId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Derived(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Derived); }

protected:
    Derived(int c, void* d) : Thing(c, d) {}
};
inline int& Derived::ThisClassId = DerivedClassId;

struct Movable : TaggedObject {
    static int& ThisClassId;
    int level;
    static inline AttributeId levelAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Movable(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Movable); }

protected:
    Movable(int c, void* d) : TaggedObject(c, d) {}
};
inline int& Movable::ThisClassId = MovableClassId;

// A link of a chain of owned sub-objects, each owning the next.
struct Link : SubObject {
    static int& ThisClassId;
    Object* next;
    tag_t target;  // reference
    static inline AttributeId nextAttId, targetAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Link(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Link); }

protected:
    Link(int c, void* d) : SubObject(c, d) {}
};
inline int LinkClassId = 0;
inline int& Link::ThisClassId = LinkClassId;

// The table stores the address of this constant, so it needs static storage and must not become a
// local variable.
inline const double kValueDefault = 2.5;

// The tables and registrants are function-local statics: they outlive the call, and a second call
// would not construct them again. The return value exists only so that the call can initialize a
// variable.
inline bool RegisterTestClasses() {
    // A length of 0 marks a single value, 3 the fixed coords array and kVariableLength the two
    // VarArray fields. Field, type and length must agree in each row, because the offset alone
    // carries no type.
    static ClassAttributeStruct thing[] = {
        Att(&ThingClassId, &Thing::flagAttId, "flag", 101, OM_FIELD_OFFSET(Thing, flag), kTypeLogical, 0, 0),
        Att(&ThingClassId, &Thing::countAttId, "count", 102, OM_FIELD_OFFSET(Thing, count), kTypeInt, 0, 0),
        Att(&ThingClassId, &Thing::smallAttId, "small", 103, OM_FIELD_OFFSET(Thing, small), kTypeShort, 0, 0),
        Att(&ThingClassId, &Thing::chAttId, "ch", 104, OM_FIELD_OFFSET(Thing, ch), kTypeChar, 0, 0),
        Att(&ThingClassId, &Thing::valueAttId, "value", 105, OM_FIELD_OFFSET(Thing, value), kTypeDouble, 0, 0,
            &kValueDefault),
        Att(&ThingClassId, &Thing::coordsAttId, "coords", 106, OM_FIELD_OFFSET(Thing, coords), kTypeDouble, 3, 0),
        Att(&ThingClassId, &Thing::nameAttId, "name", 107, OM_FIELD_OFFSET(Thing, name), kTypeString, 0, 0),
        Att(&ThingClassId, &Thing::otherAttId, "other", 108, OM_FIELD_OFFSET(Thing, other), kTypeTag, 0, kAttReference),
        Att(&ThingClassId, &Thing::ownedAttId, "owned", 109, OM_FIELD_OFFSET(Thing, owned), kTypeTag, 0,
            kAttReference | kAttDeleteReferent),
        Att(&ThingClassId, &Thing::parmsAttId, "parms", 110, OM_FIELD_OFFSET(Thing, parms), kTypeSubObject, 0,
            kAttOwnedSubObject),
        Att(&ThingClassId, &Thing::valuesAttId, "values", 111, OM_FIELD_OFFSET(Thing, values), kTypeDouble,
            kVariableLength, kAttVariableArray),
        Att(&ThingClassId, &Thing::childrenAttId, "children", 112, OM_FIELD_OFFSET(Thing, children), kTypeSubObject,
            kVariableLength, kAttVariableArray | kAttOwnedSubObject),
        Att(&ThingClassId, &Thing::scratchAttId, "scratch", 0x80000000u, OM_FIELD_OFFSET(Thing, scratch), kTypePointer,
            0, kAttTransient),
        Att(&ThingClassId, &Thing::optAttId, "om_opt_att_values", 0xC0000064u, OM_FIELD_OFFSET(Thing, optHolder),
            kTypeSubObject, 0, kAttOwnedSubObject),
        Att(&ThingClassId, &Thing::noteAttId, "note", 113, kOptionalFieldOffset, kTypeInt, 0, 0),
        Att(&ThingClassId, &Thing::labelAttId, "label", 114, kOptionalFieldOffset, kTypeString, 0, 0),
    };
    // The registrant below passes the row count as a literal 2, so adding a row here means
    // changing that number too. The movable and link tables work the same way.
    static ClassAttributeStruct parms[] = {
        Att(&ParmsClassId, &Parms::targetAttId, "target", 201, OM_FIELD_OFFSET(Parms, target), kTypeTag, 0,
            kAttReference),
        Att(&ParmsClassId, &Parms::weightAttId, "weight", 202, OM_FIELD_OFFSET(Parms, weight), kTypeDouble, 0, 0),
    };
    static ClassAttributeStruct movable[] = {
        Att(&MovableClassId, &Movable::levelAttId, "level", 101, OM_FIELD_OFFSET(Movable, level), kTypeInt, 0, 0),
    };
    static ClassAttributeStruct link[] = {
        Att(&LinkClassId, &Link::nextAttId, "next", 401, OM_FIELD_OFFSET(Link, next), kTypeSubObject, 0,
            kAttOwnedSubObject),
        Att(&LinkClassId, &Link::targetAttId, "target", 402, OM_FIELD_OFFSET(Link, target), kTypeTag, 0, kAttReference),
    };
    static const char* const schemaNames[] = {"Things", "Test::Things"};
    static const char* const thingFormer[] = {"THING"};
    static const char* const movableFormer[] = {"MOVABLE"};
    // Derived registers before its superclass to show that the order does not matter.
    static ClassRegistrant derivedR("Test::Derived", 0, nullptr, &DerivedClassId, 300, 0, 0, nullptr, "Test::Thing",
                                    "Test::Things", 2, schemaNames, 3, Derived::Create, Derived::Size, nullptr,
                                    nullptr);
    // The row count is computed from the table, 16 at present, so new rows are picked up without
    // another edit.
    static ClassRegistrant thingR("Test::Thing", 1, thingFormer, &ThingClassId, 100, 0, sizeof thing / sizeof thing[0],
                                  thing, "Orvo::OM::TaggedObject", "Test::Things", 2, schemaNames, 3, Thing::Create,
                                  Thing::Size, nullptr, nullptr);
    static ClassRegistrant parmsR("Test::Parms", 0, nullptr, &ParmsClassId, 200, kClassSubObject, 2, parms,
                                  "Orvo::OM::SubObject", "Test::Things", 2, schemaNames, 3, Parms::Create, Parms::Size,
                                  nullptr, nullptr);
    // Passes the same 100 as Thing, and its level attribute repeats the 101 of flag, but under a
    // different schema name.
    static ClassRegistrant movableR("Test::Movable", 1, movableFormer, &MovableClassId, 100, 0, 1, movable,
                                    "Orvo::OM::TaggedObject", "Test::MovSchema", 0, nullptr, 1, Movable::Create,
                                    Movable::Size, nullptr, nullptr);
    static ClassRegistrant linkR("Test::Link", 0, nullptr, &LinkClassId, 400, kClassSubObject, 2, link,
                                 "Orvo::OM::SubObject", "Test::Things", 2, schemaNames, 3, Link::Create, Link::Size,
                                 nullptr, nullptr);
    return true;
}

// Initializing this variable runs the registration in any program that includes the header. Being
// inline, it is one variable however many source files include it.
inline const bool registered = RegisterTestClasses();

// The cast is unchecked and relies on ThingClassId being registered with Thing::Create. The new
// object is in no root group until a test adds it to one.
inline Thing* NewThing() { return static_cast<Thing*>(OM_create_object(ThingClassId)); }
inline Parms* NewParms() { return static_cast<Parms*>(OM_create_object(ParmsClassId)); }
inline Link* NewLink() { return static_cast<Link*>(OM_create_object(LinkClassId)); }

// The members of a root object group in the order its walk gives them.
inline std::vector<Object*> MembersOf(OM_rog_t g) {
    std::vector<Object*> members;
    // NULL_TAG asks for the first member, and each returned tag is then passed back to get the
    // next. An empty group ends the loop at once and gives an empty vector.
    for (tag_t t = OM_cycle_root_object_group(g, NULL_TAG); t; t = OM_cycle_root_object_group(g, t)) {
        members.push_back(TAG_ask_pointer_of_tag(t));
    }
    return members;
}

}  // namespace omtest
