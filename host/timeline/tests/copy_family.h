// A small smart-object family that copies itself as the library's families do:
// CopyValue holds a number; its definition CopyParms adds an offset to a parent
// value, and carries a label and an owned note so that copies of every kind of
// value show. A CopyValue whose tag is in g_failingCopies raises in its copy.
#pragma once

#include <set>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "testsupport/om_classes.h"
#include "timeline/cmcp.h"

namespace CopyFamily {

// The registrants below receive the addresses of these ids, and each class's ThisClassId is a
// reference to the same variable.
inline int CopyValueClassId = 0;
inline int CopyParmsClassId = 0;
inline int CopyNoteClassId = 0;
inline constexpr int kType = 910;
// One set is shared by the whole test program, so a test that fills it must clear it afterwards,
// as the Parts fixture does in TearDown.
inline std::set<tag_t> g_failingCopies;

class CopyValue : public Orvo::SO {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId valueAttId, parmsAttId;
    double m_value;
    Orvo::OM::Object* m_parms;

    Orvo::SO_parms* GetParms() const override { return static_cast<Orvo::SO_parms*>(m_parms); }
    // The definition is set through its attribute, not by writing m_parms, so that the object
    // manager handles it as an owned subobject.
    void SetParms(Orvo::SO_parms* parms) override { OM_set_subobject(this, parmsAttId, parms); }

    // As the families do: a plain copy in the work part, entered in the copy map,
    // then the base, which copies the definition.
    int copy_so(Orvo::CMCP_closure* closure, tag_t* copy) override {
        // The refusal comes before anything is created, so a failing copy leaves neither a stray
        // object nor an entry in the copy map.
        if (g_failingCopies.count(OM_ask_object_tag(this)))
            ERROR_raise(__FILE__, __LINE__, 674999, "Object %u refuses to be copied", OM_ask_object_tag(this));
        auto* made = static_cast<CopyValue*>(OM_create_object(CopyValueClassId));
        *copy = RM_init_entity(made, CONTEXT_ask_work_part());
        OM_set_double(made, valueAttId, m_value);
        // Later copies in the same closure depend on this entry. Once a is entered with its copy
        // a2, copying b, whose parent is a, gives a definition whose parent is a2. A parent that
        // was never entered stays the original one.
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), OM_ask_object_tag(this), *copy);
        return Orvo::SO::copy_so(closure, copy);
    }

protected:
    // The constructor is protected; ClassAccess::Create, passed to the registrant below, reaches
    // it as a friend, and the helpers here make objects through OM_create_object.
    friend struct Orvo::Docu::ClassAccess;
    CopyValue(int c, void* d) : Orvo::SO(c, d) {}
};
inline int& CopyValue::ThisClassId = CopyValueClassId;

class CopyNote : public Orvo::OM::SubObject {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId weightAttId;
    double m_weight;

protected:
    friend struct Orvo::Docu::ClassAccess;
    CopyNote(int c, void* d) : Orvo::OM::SubObject(c, d) {}
};
inline int& CopyNote::ThisClassId = CopyNoteClassId;

class CopyParms : public Orvo::SO_parms {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId parentAttId, offsetAttId, labelAttId, noteAttId;
    tag_t m_parent;
    double m_offset;
    char* m_label;
    Orvo::OM::Object* m_note;

    // Writes parent value plus offset into the owning CopyValue: a parent of 2.0 and an offset of
    // 1.5 give 3.5. It reports a change each time, even when the sum is the same as before. The
    // parent must be loaded when this runs.
    SO_update_status_t update_so(SO_update_mode_t) override {
        auto* parent = Orvo::OM::TagToPointer<CopyValue>(m_parent);
        OM_set_double(AskOwner(), CopyValue::valueAttId, parent->m_value + m_offset);
        return SO_update_changed;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    CopyParms(int c, void* d) : Orvo::SO_parms(c, d) {}
};
inline int& CopyParms::ThisClassId = CopyParmsClassId;

namespace detail {
namespace OM = Orvo::OM;
using Orvo::Docu::ClassAccess;
using testsupport::Att;
inline const char* const kSchemaNames[] = {"CopyFamily", "Test::CopyFamily"};
// The number of rows must match the count given to the registrant: 2 here, 4 for CopyParms and 1
// for CopyNote. A new attribute needs a row, an id and a higher count.
inline OM::ClassAttributeStruct g_valueAtts[] = {
    Att(&CopyValueClassId, &CopyValue::valueAttId, "value", 101, OM_FIELD_OFFSET(CopyValue, m_value), OM::kTypeDouble,
        0, 0),
    Att(&CopyValueClassId, &CopyValue::parmsAttId, "parms", 102, OM_FIELD_OFFSET(CopyValue, m_parms),
        OM::kTypeSubObject, 0, OM::kAttOwnedSubObject),
};
// The parent is a reference to an object that lives elsewhere, while the note is owned. A copied
// definition therefore points to a parent but gets a note of its own.
inline OM::ClassAttributeStruct g_parmsAtts[] = {
    Att(&CopyParmsClassId, &CopyParms::parentAttId, "parent", 201, OM_FIELD_OFFSET(CopyParms, m_parent), OM::kTypeTag,
        0, OM::kAttReference),
    Att(&CopyParmsClassId, &CopyParms::offsetAttId, "offset", 202, OM_FIELD_OFFSET(CopyParms, m_offset),
        OM::kTypeDouble, 0, 0),
    Att(&CopyParmsClassId, &CopyParms::labelAttId, "label", 203, OM_FIELD_OFFSET(CopyParms, m_label), OM::kTypeString,
        0, 0),
    Att(&CopyParmsClassId, &CopyParms::noteAttId, "note", 204, OM_FIELD_OFFSET(CopyParms, m_note), OM::kTypeSubObject,
        0, OM::kAttOwnedSubObject),
};
inline OM::ClassAttributeStruct g_noteAtts[] = {
    Att(&CopyNoteClassId, &CopyNote::weightAttId, "weight", 301, OM_FIELD_OFFSET(CopyNote, m_weight), OM::kTypeDouble,
        0, 0),
};
inline OM::ClassRegistrant g_value("CopyFamily::CopyValue", 0, nullptr, &CopyValueClassId, 100, 0, 2, g_valueAtts,
                                   "Orvo::SO", "Test::CopyFamily", 2, kSchemaNames, 1, ClassAccess::Create<CopyValue>,
                                   ClassAccess::Size<CopyValue>, nullptr, nullptr);
inline OM::ClassRegistrant g_parms("CopyFamily::CopyParms", 0, nullptr, &CopyParmsClassId, 200, OM::kClassSubObject, 4,
                                   g_parmsAtts, "Orvo::SO_parms", "Test::CopyFamily", 2, kSchemaNames, 1,
                                   ClassAccess::Create<CopyParms>, ClassAccess::Size<CopyParms>, nullptr, nullptr);
inline OM::ClassRegistrant g_note("CopyFamily::CopyNote", 0, nullptr, &CopyNoteClassId, 300, OM::kClassSubObject, 1,
                                  g_noteAtts, "Orvo::OM::SubObject", "Test::CopyFamily", 2, kSchemaNames, 1,
                                  ClassAccess::Create<CopyNote>, ClassAccess::Size<CopyNote>, nullptr, nullptr);
}  // namespace detail

// CreatePlain calls this before it makes an object, so tests need no setup step for the family.
// The work is done once per process.
inline void Init() {
    static bool done = false;
    if (done) return;
    done = true;
    RM_set_type_class_mapping(kType, 0, CopyValueClassId);
    // This tells the library that the tag in this attribute is a parent; the tests rely on it when
    // they ask a copy for its parents and expect the mapped one.
    SO_declare_parent_attribute(CopyParmsClassId, &CopyParms::parentAttId, false);
}

inline CopyValue* Value(tag_t tag) { return Orvo::OM::TagToPointer<CopyValue>(tag); }

inline tag_t CreatePlain(tag_t part, double value) {
    Init();
    auto* object = static_cast<CopyValue*>(OM_create_object(CopyValueClassId));
    tag_t tag = RM_init_entity(object, part);
    OM_set_double(object, CopyValue::valueAttId, value);
    return tag;
}

// parent + offset, evaluated now.
inline tag_t CreateOffset(tag_t part, tag_t parent, double offset, const char* label) {
    // The 0.0 is only a placeholder until the evaluation at the end replaces it.
    tag_t tag = CreatePlain(part, 0.0);
    auto* parms = static_cast<CopyParms*>(OM_create_object(CopyParmsClassId));
    Value(tag)->SetParms(parms);
    OM_set_tag(parms, CopyParms::parentAttId, parent);
    OM_set_double(parms, CopyParms::offsetAttId, offset);
    OM_set_string(parms, CopyParms::labelAttId, label);
    auto* note = OM_create_object(CopyNoteClassId);
    // The note is attached to its definition first and gets its weight afterwards, through its own
    // attribute.
    OM_set_subobject(parms, CopyParms::noteAttId, note);
    OM_set_double(note, CopyNote::weightAttId, 0.5);
    // The evaluation must come last, because update_so reads the parent and the offset set above
    // and writes to the owner that SetParms gave the definition.
    SO_update_called_from_create(tag, SO_update_within_modeling);
    return tag;
}

// The cast is unchecked, so the tag must name an object whose definition is a CopyParms, such as
// one from CreateOffset or a copy of it.
inline CopyParms* ParmsOf(tag_t tag) { return static_cast<CopyParms*>(SO_ask_parms(tag)); }

}  // namespace CopyFamily
