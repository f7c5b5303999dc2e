// Registration of the older build's own classes: one static holder per class,
// whose constructor builds the class's attribute table once and registers the
// class with the object manager, superclasses first (the holders are defined at
// the end of this file in that order; the library's other classes registered
// before any of them, at a higher initialisation priority).
//
// A registration that fails (no memory, or a refusal of the object manager)
// must not end the host from a static initialiser: the holder catches it, notes
// it on the host log and leaves the class id 0, which the start-up step of the
// older build (LEGACY_check_class_registration) reports naming the class.
// Holders are never destroyed by the library, and unregister nothing. The
// routing and tolerance-feature definitions declare their routing objects,
// datums and other inputs parents to the update engine once their class
// registered.
#include "legacy/older_build_classes.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <new>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_null_attribute.h"
#include "docu/so.h"
#include "legacy/legacy.h"

namespace Orvo {

namespace {

// Flag word of a definition sub-object; the link class carries none.
constexpr unsigned kDefinitionFlags = 0x200;
// KLINK_component alone passes this word; the other 22 classes pass kDefinitionFlags. Either word
// goes through Registration unchanged to the registrant's flags argument, and is unrelated to the
// per-attribute flags given to Entry.
constexpr unsigned kLinkFlags = 0;

// The schemas' name lists: each starts with the schema's former name.
const char* const kAxisSchemaNames[] = {"AXIS", "Orvo::AXIS"};
const char* const kBcurveSchemaNames[] = {"BCURVE", "Orvo::BCURVE"};
const char* const kDirrSchemaNames[] = {"DIRR", "Orvo::DIRR"};
const char* const kKlinkSchemaNames[] = {"KLINK_geom", "Orvo::KLINK_geom"};
const char* const kPointSchemaNames[] = {"POINT", "Orvo::POINT"};
const char* const kScalarSchemaNames[] = {"SCALAR", "Orvo::SCALAR"};
const char* const kXformSchemaNames[] = {"XFORM", "Orvo::XFORM"};

// Allowed target classes of references.
const char* const kDirrTarget[] = {"Orvo::DIRR"};
// Only the origin of POINT_route_offset_parms uses this list. Entry sets the target count to 1
// whenever it is given a list, so each of these arrays must hold exactly one class name; a second
// name added here would not be counted.
const char* const kPointTarget[] = {"Orvo::POINT"};
const char* const kScalarTarget[] = {"Orvo::SCALAR"};

// The unit property of lengths (unit code 0x889).
const OM::UnitEntry kLengthUnit[] = {{0x889, 0, 0, 0}};
// The count 1 matches the single entry of kLengthUnit and has to grow with it. The only attribute
// that points here is max_path_stock_dia_val of POINT_route_offset_parms. Attributes that refer to
// other objects carry no unit property in these tables.
const OM::UnitProperty kLengthProperty = {1, kLengthUnit};

// Default of XFORM_drf_datum_parms' "infer_type": 0, of default kind 6.
const std::int16_t kInferTypeDefault = 0;
constexpr std::uint16_t kInferTypeDefaultKind = 6;

// The table-built bits, one per class in registration order: a table is filled
// once, and a second construction of its holder reuses it as it stands.
std::uint32_t g_tablesBuilt = 0;

// Returns true only on the first call for a bit, and marks the table as built before the caller
// has filled it. For bit 5 the mask is 0x20: with bits 0 to 4 set the word is 0x1f, the test gives
// 0, the word becomes 0x3f and the caller fills its table; a later call finds 0x20 set and gets
// false. Each class needs its own bit, because a shared one would leave the second table all zero.
// Bits 0 to 22 are taken, and the 32-bit word has room up to bit 31.
bool BuildTableOnce(unsigned bit) {
    if (g_tablesBuilt & (1u << bit)) return false;
    g_tablesBuilt |= 1u << bit;
    return true;
}

// One entry of an attribute table: what the table gives, zero elsewhere, and the
// null attribute id where the object manager binds the attribute.
OM::ClassAttributeStruct Entry(int* classId, OM::AttributeId* id, const char* name, std::uint32_t number,
                               std::uint16_t type, std::uint32_t flags, std::uint32_t offset, bool array = false,
                               const char* const* target = nullptr) {
    // The braces zero the whole structure, so members without a parameter here, such as the
    // default value and the unit property, start empty. A holder that needs one of them sets it on
    // the table element after this function has returned.
    OM::ClassAttributeStruct entry{};
    entry.classIdVariable = classId;
    entry.attributeId = id;
    entry.nullId = OM_null_attribute;
    entry.name = name;
    entry.number = number;
    entry.type = type;
    entry.flags = flags;
    entry.fieldOffset = offset;
    // An array attribute is marked by kVariableLength instead of a fixed count, while a single
    // value has 0. The same distinction comes back in the last argument of
    // SO_declare_parent_attribute, which is true for the array attributes and false for the single
    // ones, so the two must be changed together.
    entry.elementCount = array ? OM::kVariableLength : 0;
    // Without a target list the names and their count both stay zero, so the entry itself names no
    // class for the reference. Because target follows array in the parameter list, a single
    // reference with a target has to spell out false for array.
    if (target) {
        entry.targetClassNames = target;
        entry.targetCount = 1;
    }
    return entry;
}

// The schema version of the family a class joins: that of its superclass, which
// registered before it.
unsigned SchemaVersionOf(const char* superclass) {
    // The version starts at 0, so it has a defined value before the query is made. Register calls
    // this function while it builds the constructor arguments inside its try block, so an
    // exception thrown by the lookup or by the query is noted there like any other registration
    // failure.
    unsigned version = 0;
    OM_ask_class_schema(OM_lookup_class(superclass), &version, nullptr);
    return version;
}

// Gathers the arguments of one registration. The holders fill it by position, and number, flags
// and attributeCount are neighbours of the same type, so exchanging two of them would still
// compile. The structure is a temporary that lives only for the call to Register; the names,
// tables and ids it points to have static storage and outlive it.
struct Registration {
    const char* className;
    const char* const* formerName;  // one: the class name without namespace
    // The same variable is named in every attribute entry of the class and in kClasses. It is 0
    // before registration, and LEGACY_check_class_registration takes a 0 found there later as a
    // class that did not register.
    int* classId;
    // The attributes of a class are numbered upwards from this value: class 1000 has attributes
    // 1001 and 1002. Numbers may recur in different schemas, as 800 does for an AXIS and a BCURVE
    // class, but they do not recur among the classes of one schema here.
    unsigned number;
    unsigned flags;
    // Must equal the length of table. The holders take it from std::size of their static array, so
    // enlarging the array without filling the new element would register a zeroed entry. A class
    // without attributes passes 0 and a null table.
    unsigned attributeCount;
    OM::ClassAttributeStruct* table;
    const char* superclass;
    const char* schema;
    const char* const* schemaNames;
    unsigned schemaNameCount;
    // The two callbacks belong together: size reports the bytes one object occupies, and create
    // constructs the object in memory that its caller provides. Both have to speak of the same
    // class, otherwise the constructor could write beyond the block.
    OM::CreateCallback create;
    OM::SizeCallback size;
};

// Registers the class; null, with the failure noted, when it cannot be.
OM::ClassRegistrant* Register(const Registration& r) noexcept {
    // Declared outside the try block so that the handlers can see whether a block was obtained
    // before the failure and give it back.
    void* memory = nullptr;
    try {
        memory = Memory::CppMemory::allocate(sizeof(OM::ClassRegistrant));
        // Covers an allocator that reports exhaustion by returning null. One that throws instead
        // reaches the handlers below with memory still null, so both ways end in a note on the log
        // and a null result.
        if (!memory) {
            ERROR_note("Class %s of the older build is not registered: no memory for its registrant\n", r.className);
            return nullptr;
        }
        // The constructor runs in the block allocated above. If it throws, placement new does not
        // release that block, which is why the handlers do. The literal 1 is the length of
        // formerName. The constructor takes the schema name count before the names, the reverse of
        // their order in Registration. On success the block is kept, and the holder stores the
        // pointer to it.
        return new (memory)
            OM::ClassRegistrant(r.className, 1, r.formerName, r.classId, r.number, r.flags, r.attributeCount, r.table,
                                r.superclass, r.schema, r.schemaNameCount, r.schemaNames, SchemaVersionOf(r.superclass),
                                r.create, r.size, nullptr, nullptr);
    } catch (const std::exception& e) {
        // Memory is null here when the allocation itself threw. Otherwise the constructor or the
        // schema query failed, no registrant exists, and the raw block is returned without a
        // destructor call.
        if (memory) Memory::CppMemory::free(memory);
        ERROR_note("Class %s of the older build is not registered: %s\n", r.className, e.what());
    } catch (...) {
        // Takes exceptions that do not derive from std::exception. They offer no text, so the note
        // gives the class name only. Without this handler such an exception would meet the
        // noexcept of the function and end the process.
        if (memory) Memory::CppMemory::free(memory);
        ERROR_note("Class %s of the older build is not registered\n", r.className);
    }
    // Both handlers arrive here. The null tells the holder to skip the declaration of parents, and
    // the holders that follow still get their turn.
    return nullptr;
}

// Declares a registered class's parent attributes to the update engine; a
// failure is noted, never raised from a static initialiser.
template <class F>
void DeclareParents(F declare) noexcept {
    // The declarations of one class share this block. When one throws, those after it in the same
    // lambda are skipped, the ones already made are not undone, and the class keeps its
    // registrant. The function is noexcept, so the catch below is what keeps a failure from
    // terminating the process during static initialisation.
    try {
        declare();
    } catch (...) {
        ERROR_note("Parents of a class of the older build are not declared\n");
    }
}

}  // namespace


// ---- AXIS_drf_datum_parms ----

int AXIS_drf_datum_parmsClassId = 0;
// A reference to the variable above, not a copy of its value. When registration stores an id in
// the variable, code that reads ThisClassId sees the same number, and there is no second place to
// update.
int& AXIS_drf_datum_parms::ThisClassId = AXIS_drf_datum_parmsClassId;
// Defined above the holders on purpose: objects of one source file that need run-time
// initialisation are initialised in the order of their definitions. An id with a constructor is
// therefore set up before the holder at the end of the file registers the class, and is not reset
// afterwards.
OM::AttributeId AXIS_drf_datum_parms::datumAttId;

// Hands both arguments to the superclass and assigns nothing to datum itself. The class id is that
// of the object being created, so a subclass passes its own id up through this constructor rather
// than AXIS_drf_datum_parmsClassId.
AXIS_drf_datum_parms::AXIS_drf_datum_parms(int classId, void* omData) : AXIS_parms(classId, omData) {}
AXIS_drf_datum_parms::~AXIS_drf_datum_parms() = default;

// Constructs the object in the caller's memory and returns it as its base class. It allocates
// nothing, so the block remains the caller's to manage. It must offer at least the size reported
// by the size callback below.
OM::Object* AXIS_drf_datum_parms::CreateAXIS_drf_datum_parmsCallback(void* memory, int classId, void* omData) {
    // Constructing in place at a null address is undefined behaviour, so a caller whose allocation
    // failed gets null back instead.
    if (!memory) return nullptr;
    return new (memory) AXIS_drf_datum_parms(classId, omData);
}

// The argument is ignored because the size is fixed at compile time. It includes the superclass
// part and follows the class definition, so adding a field needs no edit here.
std::size_t AXIS_drf_datum_parms::SizeOfAXIS_drf_datum_parmsCallback(void*) { return sizeof(AXIS_drf_datum_parms); }

// Follows the sequence common to these holders: fill the static table if its bit is still clear,
// register the class, then declare its parents if a registrant came back. A failure leaves
// m_registrant null and lets the constructor finish normally, so that loading the library can go
// on.
AXIS_drf_datum_parmsRegistrantHolder::AXIS_drf_datum_parmsRegistrantHolder() : m_registrant(nullptr) {
    // Static, like the table, because their addresses are passed on to the registrant, which stays
    // in existence after this constructor has returned.
    static const char* const formerName[] = {"AXIS_drf_datum_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(0)) {
        // Attribute 501 is the first number after the class's own 500. The offset comes from the
        // field itself and not from a typed number, so it keeps up with changes to the class
        // layout. No target list is given for the datum.
        table[0] = Entry(&AXIS_drf_datum_parmsClassId, &AXIS_drf_datum_parms::datumAttId, "datum", 501, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(AXIS_drf_datum_parms, datum));
    }
    // The braces follow the member order of Registration: after the class id come number 500, the
    // flag word and the attribute count, here 1. Register uses the superclass name to find the
    // schema version, so Orvo::AXIS_parms has to be registered before this holder runs.
    m_registrant = Register({"Orvo::AXIS_drf_datum_parms", formerName, &AXIS_drf_datum_parmsClassId, 500,
                             kDefinitionFlags, std::size(table), table, "Orvo::AXIS_parms", "Orvo::AXIS",
                             kAxisSchemaNames, std::size(kAxisSchemaNames),
                             &AXIS_drf_datum_parms::CreateAXIS_drf_datum_parmsCallback,
                             &AXIS_drf_datum_parms::SizeOfAXIS_drf_datum_parmsCallback});
    // Registration has to come first, because the declaration works from the class id and the
    // attribute id that the entry handed over for binding. The lambda needs no captures, since
    // both are static. The false says that datum is a single reference, not an array.
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(AXIS_drf_datum_parmsClassId, &AXIS_drf_datum_parms::datumAttId, false); });
}

// ---- AXIS_drf_xform_parms ----

int AXIS_drf_xform_parmsClassId = 0;
int& AXIS_drf_xform_parms::ThisClassId = AXIS_drf_xform_parmsClassId;
OM::AttributeId AXIS_drf_xform_parms::xformAttId;

// Derives from AXIS_drf_datum_parms, so an object holds a datum as well as its own xform. Only the
// xform is described by this class's table and bound to an id here; the datum keeps the id defined
// with the superclass.
AXIS_drf_xform_parms::AXIS_drf_xform_parms(int classId, void* omData) : AXIS_drf_datum_parms(classId, omData) {}
AXIS_drf_xform_parms::~AXIS_drf_xform_parms() = default;

OM::Object* AXIS_drf_xform_parms::CreateAXIS_drf_xform_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) AXIS_drf_xform_parms(classId, omData);
}

std::size_t AXIS_drf_xform_parms::SizeOfAXIS_drf_xform_parmsCallback(void*) { return sizeof(AXIS_drf_xform_parms); }

AXIS_drf_xform_parmsRegistrantHolder::AXIS_drf_xform_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"AXIS_drf_xform_parms"};
    static OM::ClassAttributeStruct table[1];
    // Bit 1 belongs to this class alone. With only the first holder done the word is 1, the mask
    // is 2, and the word becomes 3 as the table is filled.
    if (BuildTableOnce(1)) {
        table[0] = Entry(&AXIS_drf_xform_parmsClassId, &AXIS_drf_xform_parms::xformAttId, "xform", 601, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(AXIS_drf_xform_parms, xform));
    }
    // The superclass is one of this file's own classes, so its holder must already have run when
    // Register asks for the schema version by the name Orvo::AXIS_drf_datum_parms. The order of
    // the holder definitions at the end ensures that.
    m_registrant = Register({"Orvo::AXIS_drf_xform_parms", formerName, &AXIS_drf_xform_parmsClassId, 600,
                             kDefinitionFlags, std::size(table), table, "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS",
                             kAxisSchemaNames, std::size(kAxisSchemaNames),
                             &AXIS_drf_xform_parms::CreateAXIS_drf_xform_parmsCallback,
                             &AXIS_drf_xform_parms::SizeOfAXIS_drf_xform_parmsCallback});
    // Declares the xform only. The datum was declared a parent by the superclass's holder, under
    // the superclass's id, and is not repeated for the subclass.
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(AXIS_drf_xform_parmsClassId, &AXIS_drf_xform_parms::xformAttId, false); });
}

// ---- AXIS_drf_two_xforms_parms ----

int AXIS_drf_two_xforms_parmsClassId = 0;
int& AXIS_drf_two_xforms_parms::ThisClassId = AXIS_drf_two_xforms_parmsClassId;
// The second transform needs a name of its own because xform is inherited from
// AXIS_drf_xform_parms. An object of this class therefore has three references, datum, xform and
// xform2, each described in the table of the class that introduces it.
OM::AttributeId AXIS_drf_two_xforms_parms::xform2AttId;

AXIS_drf_two_xforms_parms::AXIS_drf_two_xforms_parms(int classId, void* omData)
    : AXIS_drf_xform_parms(classId, omData) {}
AXIS_drf_two_xforms_parms::~AXIS_drf_two_xforms_parms() = default;

OM::Object* AXIS_drf_two_xforms_parms::CreateAXIS_drf_two_xforms_parmsCallback(void* memory, int classId,
                                                                               void* omData) {
    if (!memory) return nullptr;
    return new (memory) AXIS_drf_two_xforms_parms(classId, omData);
}

// Returns the size of the whole object, with the datum and xform of the two superclasses counted
// in. Returning a superclass's size here would leave no room for xform2.
std::size_t AXIS_drf_two_xforms_parms::SizeOfAXIS_drf_two_xforms_parmsCallback(void*) {
    return sizeof(AXIS_drf_two_xforms_parms);
}

AXIS_drf_two_xforms_parmsRegistrantHolder::AXIS_drf_two_xforms_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"AXIS_drf_two_xforms_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(2)) {
        table[0] = Entry(&AXIS_drf_two_xforms_parmsClassId, &AXIS_drf_two_xforms_parms::xform2AttId, "xform2", 701,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_two_xforms_parms, xform2));
    }
    // Number 700 goes with attribute 701 of the table. This is the third level below AXIS_parms,
    // and it depends on the two holders before it having registered their classes in turn.
    m_registrant = Register({"Orvo::AXIS_drf_two_xforms_parms", formerName, &AXIS_drf_two_xforms_parmsClassId, 700,
                             kDefinitionFlags, std::size(table), table, "Orvo::AXIS_drf_xform_parms", "Orvo::AXIS",
                             kAxisSchemaNames, std::size(kAxisSchemaNames),
                             &AXIS_drf_two_xforms_parms::CreateAXIS_drf_two_xforms_parmsCallback,
                             &AXIS_drf_two_xforms_parms::SizeOfAXIS_drf_two_xforms_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(AXIS_drf_two_xforms_parmsClassId, &AXIS_drf_two_xforms_parms::xform2AttId,
                                        false);
        });
}

// ---- AXIS_drf_axis_parms ----

int AXIS_drf_axis_parmsClassId = 0;
int& AXIS_drf_axis_parms::ThisClassId = AXIS_drf_axis_parmsClassId;
OM::AttributeId AXIS_drf_axis_parms::axisAttId;

// Branches off at the datum level: this class is a sibling of AXIS_drf_xform_parms, not a subclass
// of it, and so has a datum and an axis but no xform.
AXIS_drf_axis_parms::AXIS_drf_axis_parms(int classId, void* omData) : AXIS_drf_datum_parms(classId, omData) {}
AXIS_drf_axis_parms::~AXIS_drf_axis_parms() = default;

OM::Object* AXIS_drf_axis_parms::CreateAXIS_drf_axis_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) AXIS_drf_axis_parms(classId, omData);
}

std::size_t AXIS_drf_axis_parms::SizeOfAXIS_drf_axis_parmsCallback(void*) { return sizeof(AXIS_drf_axis_parms); }

AXIS_drf_axis_parmsRegistrantHolder::AXIS_drf_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"AXIS_drf_axis_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(3)) {
        table[0] = Entry(&AXIS_drf_axis_parmsClassId, &AXIS_drf_axis_parms::axisAttId, "axis", 801, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(AXIS_drf_axis_parms, axis));
    }
    // Naming the datum class as superclass matches the C++ base class above. The two are written
    // separately, so a change of the base class has to be made in this string as well.
    m_registrant = Register({"Orvo::AXIS_drf_axis_parms", formerName, &AXIS_drf_axis_parmsClassId, 800,
                             kDefinitionFlags, std::size(table), table, "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS",
                             kAxisSchemaNames, std::size(kAxisSchemaNames),
                             &AXIS_drf_axis_parms::CreateAXIS_drf_axis_parmsCallback,
                             &AXIS_drf_axis_parms::SizeOfAXIS_drf_axis_parmsCallback});
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(AXIS_drf_axis_parmsClassId, &AXIS_drf_axis_parms::axisAttId, false); });
}

// ---- AXIS_drf_two_axis_parms ----

int AXIS_drf_two_axis_parmsClassId = 0;
int& AXIS_drf_two_axis_parms::ThisClassId = AXIS_drf_two_axis_parmsClassId;
OM::AttributeId AXIS_drf_two_axis_parms::axis2AttId;

// Reaches the datum constructor through AXIS_drf_axis_parms. The id passed along stays that of the
// class being created at every step.
AXIS_drf_two_axis_parms::AXIS_drf_two_axis_parms(int classId, void* omData) : AXIS_drf_axis_parms(classId, omData) {}
AXIS_drf_two_axis_parms::~AXIS_drf_two_axis_parms() = default;

OM::Object* AXIS_drf_two_axis_parms::CreateAXIS_drf_two_axis_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) AXIS_drf_two_axis_parms(classId, omData);
}

std::size_t AXIS_drf_two_axis_parms::SizeOfAXIS_drf_two_axis_parmsCallback(void*) {
    return sizeof(AXIS_drf_two_axis_parms);
}

AXIS_drf_two_axis_parmsRegistrantHolder::AXIS_drf_two_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"AXIS_drf_two_axis_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(4)) {
        // Only the second axis is listed, as 901. The first is attribute 801 of
        // AXIS_drf_axis_parms, and listing it again would describe one inherited field in two
        // tables.
        table[0] = Entry(&AXIS_drf_two_axis_parmsClassId, &AXIS_drf_two_axis_parms::axis2AttId, "axis2", 901,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_two_axis_parms, axis2));
    }
    m_registrant = Register({"Orvo::AXIS_drf_two_axis_parms", formerName, &AXIS_drf_two_axis_parmsClassId, 900,
                             kDefinitionFlags, std::size(table), table, "Orvo::AXIS_drf_axis_parms", "Orvo::AXIS",
                             kAxisSchemaNames, std::size(kAxisSchemaNames),
                             &AXIS_drf_two_axis_parms::CreateAXIS_drf_two_axis_parmsCallback,
                             &AXIS_drf_two_axis_parms::SizeOfAXIS_drf_two_axis_parmsCallback});
    // The lambda adds axis2 to the parents. The datum and the first axis were declared by the
    // holders of the two superclasses.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(AXIS_drf_two_axis_parmsClassId, &AXIS_drf_two_axis_parms::axis2AttId, false);
        });
}

// ---- AXIS_drf_xform_axis_parms ----

int AXIS_drf_xform_axis_parmsClassId = 0;
int& AXIS_drf_xform_axis_parms::ThisClassId = AXIS_drf_xform_axis_parmsClassId;
// Separate from the id of the same name in AXIS_drf_xform_parms. This class derives directly from
// the datum class, so it inherits neither an xform nor an axis and has to define and bind both ids
// itself.
OM::AttributeId AXIS_drf_xform_axis_parms::xformAttId;
OM::AttributeId AXIS_drf_xform_axis_parms::axisAttId;

AXIS_drf_xform_axis_parms::AXIS_drf_xform_axis_parms(int classId, void* omData)
    : AXIS_drf_datum_parms(classId, omData) {}
AXIS_drf_xform_axis_parms::~AXIS_drf_xform_axis_parms() = default;

OM::Object* AXIS_drf_xform_axis_parms::CreateAXIS_drf_xform_axis_parmsCallback(void* memory, int classId,
                                                                               void* omData) {
    if (!memory) return nullptr;
    return new (memory) AXIS_drf_xform_axis_parms(classId, omData);
}

std::size_t AXIS_drf_xform_axis_parms::SizeOfAXIS_drf_xform_axis_parmsCallback(void*) {
    return sizeof(AXIS_drf_xform_axis_parms);
}

AXIS_drf_xform_axis_parmsRegistrantHolder::AXIS_drf_xform_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"AXIS_drf_xform_axis_parms"};
    // Two elements, and the block below must fill both, because std::size passes the full length
    // to Register whatever has been written. The entries are attributes 1001 and 1002 of class
    // 1000.
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(5)) {
        table[0] = Entry(&AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::xformAttId, "xform", 1001,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_xform_axis_parms, xform));
        table[1] = Entry(&AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::axisAttId, "axis", 1002,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_xform_axis_parms, axis));
    }
    m_registrant = Register({"Orvo::AXIS_drf_xform_axis_parms", formerName, &AXIS_drf_xform_axis_parmsClassId, 1000,
                             kDefinitionFlags, std::size(table), table, "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS",
                             kAxisSchemaNames, std::size(kAxisSchemaNames),
                             &AXIS_drf_xform_axis_parms::CreateAXIS_drf_xform_axis_parmsCallback,
                             &AXIS_drf_xform_axis_parms::SizeOfAXIS_drf_xform_axis_parmsCallback});
    // Both references introduced here are declared, in the order of the table. Should the first
    // call throw, the second is not made, because DeclareParents catches outside the lambda.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::xformAttId,
                                        false);
            SO_declare_parent_attribute(AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::axisAttId, false);
        });
}

// ---- BCURVE_fixed_length_parms ----

int BCURVE_fixed_length_parmsClassId = 0;
int& BCURVE_fixed_length_parms::ThisClassId = BCURVE_fixed_length_parmsClassId;
// The eleven ids fall into three groups that the holder treats differently: four arrays of
// references, three single references, and four plain values. The references are declared as
// parents; the plain values get an id and a table entry only.
OM::AttributeId BCURVE_fixed_length_parms::pointsAttId;
OM::AttributeId BCURVE_fixed_length_parms::ext_dirsAttId;
OM::AttributeId BCURVE_fixed_length_parms::fwd_ext_magsAttId;
OM::AttributeId BCURVE_fixed_length_parms::back_ext_magsAttId;
OM::AttributeId BCURVE_fixed_length_parms::lengthAttId;
OM::AttributeId BCURVE_fixed_length_parms::slack_dirAttId;
OM::AttributeId BCURVE_fixed_length_parms::slack_valueAttId;
OM::AttributeId BCURVE_fixed_length_parms::degreeAttId;
OM::AttributeId BCURVE_fixed_length_parms::slack_methodAttId;
OM::AttributeId BCURVE_fixed_length_parms::methodAttId;
OM::AttributeId BCURVE_fixed_length_parms::length_lockedAttId;

BCURVE_fixed_length_parms::BCURVE_fixed_length_parms(int classId, void* omData) : BCURVE_parms(classId, omData) {}
BCURVE_fixed_length_parms::~BCURVE_fixed_length_parms() = default;

OM::Object* BCURVE_fixed_length_parms::CreateBCURVE_fixed_length_parmsCallback(void* memory, int classId,
                                                                               void* omData) {
    if (!memory) return nullptr;
    return new (memory) BCURVE_fixed_length_parms(classId, omData);
}

std::size_t BCURVE_fixed_length_parms::SizeOfBCURVE_fixed_length_parmsCallback(void*) {
    return sizeof(BCURVE_fixed_length_parms);
}

BCURVE_fixed_length_parmsRegistrantHolder::BCURVE_fixed_length_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"BCURVE_fixed_length_parms"};
    // The length has to match the highest index filled below, 10. The elements are not in number
    // order: index 0 carries attribute 803 and index 9 carries 801. Together they use each number
    // from 801 to 811 once.
    static OM::ClassAttributeStruct table[11];
    if (BuildTableOnce(6)) {
        // The array argument is true, so the element count becomes kVariableLength. No target list
        // follows, in contrast to the three arrays after it, and the flag word differs from theirs
        // too, so this entry is not a pattern to copy for them.
        table[0] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::pointsAttId, "points", 803,
                         OM::kTypeTag, 0x2604200, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, points), true);
        // The extension directions are references to objects, limited by the target list to the
        // class Orvo::DIRR. The magnitudes in the next two entries are built the same way with
        // Orvo::SCALAR, so they too are objects and not numbers stored in the array.
        table[1] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::ext_dirsAttId, "ext_dirs", 804,
                         OM::kTypeTag, 0x2204200, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, ext_dirs), true,
                         kDirrTarget);
        table[2] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::fwd_ext_magsAttId,
                         "fwd_ext_mags", 805, OM::kTypeTag, 0x2204200,
                         OM_FIELD_OFFSET(BCURVE_fixed_length_parms, fwd_ext_mags), true, kScalarTarget);
        table[3] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::back_ext_magsAttId,
                         "back_ext_mags", 806, OM::kTypeTag, 0x2204200,
                         OM_FIELD_OFFSET(BCURVE_fixed_length_parms, back_ext_mags), true, kScalarTarget);
        // A single reference to a scalar. The false has to be written out in order to reach the
        // target argument behind it. The length is thus an object that can be a parent, unlike the
        // short and logical values at the end of the table.
        table[4] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::lengthAttId, "length", 808,
                         OM::kTypeTag, 0x1a04000, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, length), false,
                         kScalarTarget);
        // The only single reference of this class that targets a direction. Its flag word is
        // 0x1204000, where length and slack_value have 0x1a04000, so the three entries cannot be
        // merged by changing the name alone.
        table[5] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::slack_dirAttId, "slack_dir",
                         809, OM::kTypeTag, 0x1204000, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, slack_dir), false,
                         kDirrTarget);
        table[6] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::slack_valueAttId, "slack_value",
                         811, OM::kTypeTag, 0x1a04000, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, slack_value), false,
                         kScalarTarget);
        // From here on the entries hold plain values: three of type short and one logical. They
        // have flag word 0, no target and no array mark, and none of them is declared as a parent
        // further down.
        table[7] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::degreeAttId, "degree", 802,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, degree));
        table[8] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::slack_methodAttId,
                         "slack_method", 810, OM::kTypeShort, 0x0,
                         OM_FIELD_OFFSET(BCURVE_fixed_length_parms, slack_method));
        table[9] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::methodAttId, "method", 801,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, method));
        // Attribute 807 closes the table although its number lies between 806 and 808. The number
        // and the position are independent, so a new attribute can go at the end with an unused
        // number.
        table[10] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::length_lockedAttId,
                          "length_locked", 807, OM::kTypeLogical, 0x0,
                          OM_FIELD_OFFSET(BCURVE_fixed_length_parms, length_locked));
    }
    // Number 800 is also used by AXIS_drf_axis_parms. That class is in the schema Orvo::AXIS and
    // this one in Orvo::BCURVE, so the pair of schema and number still differs.
    m_registrant = Register({"Orvo::BCURVE_fixed_length_parms", formerName, &BCURVE_fixed_length_parmsClassId, 800,
                             kDefinitionFlags, std::size(table), table, "Orvo::BCURVE_parms", "Orvo::BCURVE",
                             kBcurveSchemaNames, std::size(kBcurveSchemaNames),
                             &BCURVE_fixed_length_parms::CreateBCURVE_fixed_length_parmsCallback,
                             &BCURVE_fixed_length_parms::SizeOfBCURVE_fixed_length_parmsCallback});
    // Every object the evaluation reads: the route points, their extension
    // directions and magnitudes, the length, the slack direction and value.
    if (m_registrant)
        DeclareParents([] {
            using P = BCURVE_fixed_length_parms;
            // Read when the lambda runs, which is after Register has returned a registrant. Taking
            // the value before the registration would have given the initial 0.
            const int id = BCURVE_fixed_length_parmsClassId;
            // The attribute ids are static members, so their addresses are ordinary pointers that
            // fit in one list. These four are the entries built with array set to true, and the
            // final true here has to agree with that.
            for (const OM::AttributeId* array :
                 {&P::pointsAttId, &P::ext_dirsAttId, &P::fwd_ext_magsAttId, &P::back_ext_magsAttId})
                SO_declare_parent_attribute(id, array, true);
            // The three single references. Degree, the two method values and length_locked are
            // absent because they hold no object that could be a parent. A new reference attribute
            // needs a place in one of these two loops as well as in the table.
            for (const OM::AttributeId* single : {&P::lengthAttId, &P::slack_dirAttId, &P::slack_valueAttId})
                SO_declare_parent_attribute(id, single, false);
        });
}

// ---- DIRR_from_port_align_parms ----

int DIRR_from_port_align_parmsClassId = 0;
int& DIRR_from_port_align_parms::ThisClassId = DIRR_from_port_align_parmsClassId;
// The port is a reference and becomes a parent. The flip is a logical value stored in the object
// itself, so it has an id and a table entry but no declaration.
OM::AttributeId DIRR_from_port_align_parms::portAttId;
OM::AttributeId DIRR_from_port_align_parms::flipAttId;

DIRR_from_port_align_parms::DIRR_from_port_align_parms(int classId, void* omData) : DIRR_parms(classId, omData) {}
DIRR_from_port_align_parms::~DIRR_from_port_align_parms() = default;

OM::Object* DIRR_from_port_align_parms::CreateDIRR_from_port_align_parmsCallback(void* memory, int classId,
                                                                                 void* omData) {
    if (!memory) return nullptr;
    return new (memory) DIRR_from_port_align_parms(classId, omData);
}

std::size_t DIRR_from_port_align_parms::SizeOfDIRR_from_port_align_parmsCallback(void*) {
    return sizeof(DIRR_from_port_align_parms);
}

DIRR_from_port_align_parmsRegistrantHolder::DIRR_from_port_align_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"DIRR_from_port_align_parms"};
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(7)) {
        table[0] = Entry(&DIRR_from_port_align_parmsClassId, &DIRR_from_port_align_parms::portAttId, "port", 1101,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(DIRR_from_port_align_parms, port));
        // Flag word 0 and the missing target list are what the logical values in these tables have
        // in common. As array is left at its default, the element count is 0.
        table[1] = Entry(&DIRR_from_port_align_parmsClassId, &DIRR_from_port_align_parms::flipAttId, "flip", 1102,
                         OM::kTypeLogical, 0x0, OM_FIELD_OFFSET(DIRR_from_port_align_parms, flip));
    }
    // KLINK_component also has the number 1100, but in the schema Orvo::KLINK_geom. This class
    // joins Orvo::DIRR, where the number is not used a second time.
    m_registrant = Register({"Orvo::DIRR_from_port_align_parms", formerName, &DIRR_from_port_align_parmsClassId, 1100,
                             kDefinitionFlags, std::size(table), table, "Orvo::DIRR_parms", "Orvo::DIRR",
                             kDirrSchemaNames, std::size(kDirrSchemaNames),
                             &DIRR_from_port_align_parms::CreateDIRR_from_port_align_parmsCallback,
                             &DIRR_from_port_align_parms::SizeOfDIRR_from_port_align_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(DIRR_from_port_align_parmsClassId, &DIRR_from_port_align_parms::portAttId,
                                        false);
        });
}

// ---- DIRR_from_segment_end_parms ----

int DIRR_from_segment_end_parmsClassId = 0;
int& DIRR_from_segment_end_parms::ThisClassId = DIRR_from_segment_end_parmsClassId;
OM::AttributeId DIRR_from_segment_end_parms::segmentAttId;
OM::AttributeId DIRR_from_segment_end_parms::endAttId;
OM::AttributeId DIRR_from_segment_end_parms::flipAttId;

DIRR_from_segment_end_parms::DIRR_from_segment_end_parms(int classId, void* omData) : DIRR_parms(classId, omData) {}
DIRR_from_segment_end_parms::~DIRR_from_segment_end_parms() = default;

OM::Object* DIRR_from_segment_end_parms::CreateDIRR_from_segment_end_parmsCallback(void* memory, int classId,
                                                                                   void* omData) {
    if (!memory) return nullptr;
    return new (memory) DIRR_from_segment_end_parms(classId, omData);
}

std::size_t DIRR_from_segment_end_parms::SizeOfDIRR_from_segment_end_parmsCallback(void*) {
    return sizeof(DIRR_from_segment_end_parms);
}

DIRR_from_segment_end_parmsRegistrantHolder::DIRR_from_segment_end_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"DIRR_from_segment_end_parms"};
    // Three entries filled in the order 1201, 1203, 1202. The end comes before the flip although
    // its number is higher, so an index must not be worked out from an attribute number.
    static OM::ClassAttributeStruct table[3];
    if (BuildTableOnce(8)) {
        table[0] = Entry(&DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::segmentAttId, "segment",
                         1201, OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(DIRR_from_segment_end_parms, segment));
        table[1] = Entry(&DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::endAttId, "end", 1203,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(DIRR_from_segment_end_parms, end));
        table[2] = Entry(&DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::flipAttId, "flip", 1202,
                         OM::kTypeLogical, 0x0, OM_FIELD_OFFSET(DIRR_from_segment_end_parms, flip));
    }
    m_registrant = Register({"Orvo::DIRR_from_segment_end_parms", formerName, &DIRR_from_segment_end_parmsClassId, 1200,
                             kDefinitionFlags, std::size(table), table, "Orvo::DIRR_parms", "Orvo::DIRR",
                             kDirrSchemaNames, std::size(kDirrSchemaNames),
                             &DIRR_from_segment_end_parms::CreateDIRR_from_segment_end_parmsCallback,
                             &DIRR_from_segment_end_parms::SizeOfDIRR_from_segment_end_parmsCallback});
    // Of the three attributes only the segment refers to an object. The end is a short and the
    // flip a logical, and both are left out of the declaration.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::segmentAttId,
                                        false);
        });
}

// ---- DIRR_from_port_rotate_parms ----

int DIRR_from_port_rotate_parmsClassId = 0;
int& DIRR_from_port_rotate_parms::ThisClassId = DIRR_from_port_rotate_parmsClassId;
// These ids are distinct from those of DIRR_from_port_align_parms although the names and types
// agree. The two classes are siblings under DIRR_parms, and each binds its own pair.
OM::AttributeId DIRR_from_port_rotate_parms::portAttId;
OM::AttributeId DIRR_from_port_rotate_parms::flipAttId;

DIRR_from_port_rotate_parms::DIRR_from_port_rotate_parms(int classId, void* omData) : DIRR_parms(classId, omData) {}
DIRR_from_port_rotate_parms::~DIRR_from_port_rotate_parms() = default;

OM::Object* DIRR_from_port_rotate_parms::CreateDIRR_from_port_rotate_parmsCallback(void* memory, int classId,
                                                                                   void* omData) {
    if (!memory) return nullptr;
    return new (memory) DIRR_from_port_rotate_parms(classId, omData);
}

std::size_t DIRR_from_port_rotate_parms::SizeOfDIRR_from_port_rotate_parmsCallback(void*) {
    return sizeof(DIRR_from_port_rotate_parms);
}

DIRR_from_port_rotate_parmsRegistrantHolder::DIRR_from_port_rotate_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"DIRR_from_port_rotate_parms"};
    static OM::ClassAttributeStruct table[2];
    // Bit 9 keeps this table apart from the alignment class's bit 7. The layouts look alike, so
    // reusing that bit would go unnoticed until the table registered here turned out to be empty.
    if (BuildTableOnce(9)) {
        table[0] = Entry(&DIRR_from_port_rotate_parmsClassId, &DIRR_from_port_rotate_parms::portAttId, "port", 1501,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(DIRR_from_port_rotate_parms, port));
        table[1] = Entry(&DIRR_from_port_rotate_parmsClassId, &DIRR_from_port_rotate_parms::flipAttId, "flip", 1502,
                         OM::kTypeLogical, 0x0, OM_FIELD_OFFSET(DIRR_from_port_rotate_parms, flip));
    }
    // The number jumps from 1200 to 1500. Class numbers need not be consecutive, whereas the bits
    // passed to BuildTableOnce run without gaps in registration order.
    m_registrant = Register({"Orvo::DIRR_from_port_rotate_parms", formerName, &DIRR_from_port_rotate_parmsClassId, 1500,
                             kDefinitionFlags, std::size(table), table, "Orvo::DIRR_parms", "Orvo::DIRR",
                             kDirrSchemaNames, std::size(kDirrSchemaNames),
                             &DIRR_from_port_rotate_parms::CreateDIRR_from_port_rotate_parmsCallback,
                             &DIRR_from_port_rotate_parms::SizeOfDIRR_from_port_rotate_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(DIRR_from_port_rotate_parmsClassId, &DIRR_from_port_rotate_parms::portAttId,
                                        false);
        });
}

// ---- KLINK_component ----

int KLINK_componentClassId = 0;
// This id is used outside the file as well: LEGACY_init_module passes KLINK_componentClassId when
// it registers the link class name zw_component. That happens after the registration check, at a
// point where the holders have already run.
int& KLINK_component::ThisClassId = KLINK_componentClassId;

KLINK_component::KLINK_component(int classId, void* omData) : KLINK_geom(classId, omData) {}
KLINK_component::~KLINK_component() = default;

OM::Object* KLINK_component::CreateKLINK_componentCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) KLINK_component(classId, omData);
}

std::size_t KLINK_component::SizeOfKLINK_componentCallback(void*) { return sizeof(KLINK_component); }

// The one holder without a table. Nothing here refers to another object through an attribute, so
// there is also no call to DeclareParents and the registrant is stored without being tested.
KLINK_componentRegistrantHolder::KLINK_componentRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"KLINK_component"};
    // The result is ignored because there is nothing to fill. The call still sets bit 10, so the
    // bits continue to match the position of each class in the registration order.
    BuildTableOnce(10);  // no attributes: no table
    // A count of 0 goes with the null table. The superclass and the schema are both given as
    // Orvo::KLINK_geom, while the definition classes join a schema whose name differs from that of
    // their superclass.
    m_registrant = Register({"Orvo::KLINK_component", formerName, &KLINK_componentClassId, 1100, kLinkFlags, 0, nullptr,
                             "Orvo::KLINK_geom", "Orvo::KLINK_geom", kKlinkSchemaNames, std::size(kKlinkSchemaNames),
                             &KLINK_component::CreateKLINK_componentCallback,
                             &KLINK_component::SizeOfKLINK_componentCallback});
}

// ---- POINT_at_segment_end_parms ----

int POINT_at_segment_end_parmsClassId = 0;
int& POINT_at_segment_end_parms::ThisClassId = POINT_at_segment_end_parmsClassId;
OM::AttributeId POINT_at_segment_end_parms::segmentAttId;
OM::AttributeId POINT_at_segment_end_parms::endAttId;

// The base class is POINT_extract_parms, not POINT_parms directly. The superclass string in the
// holder has to name the same class.
POINT_at_segment_end_parms::POINT_at_segment_end_parms(int classId, void* omData)
    : POINT_extract_parms(classId, omData) {}
POINT_at_segment_end_parms::~POINT_at_segment_end_parms() = default;

OM::Object* POINT_at_segment_end_parms::CreatePOINT_at_segment_end_parmsCallback(void* memory, int classId,
                                                                                 void* omData) {
    if (!memory) return nullptr;
    return new (memory) POINT_at_segment_end_parms(classId, omData);
}

std::size_t POINT_at_segment_end_parms::SizeOfPOINT_at_segment_end_parmsCallback(void*) {
    return sizeof(POINT_at_segment_end_parms);
}

// Uses the same pair of attributes as the segment end direction, a segment reference and a short
// end, but has no flip. The numbers 2301 and 2302 follow this class's own 2300.
POINT_at_segment_end_parmsRegistrantHolder::POINT_at_segment_end_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"POINT_at_segment_end_parms"};
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(11)) {
        table[0] = Entry(&POINT_at_segment_end_parmsClassId, &POINT_at_segment_end_parms::segmentAttId, "segment", 2301,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(POINT_at_segment_end_parms, segment));
        table[1] = Entry(&POINT_at_segment_end_parmsClassId, &POINT_at_segment_end_parms::endAttId, "end", 2302,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(POINT_at_segment_end_parms, end));
    }
    m_registrant = Register({"Orvo::POINT_at_segment_end_parms", formerName, &POINT_at_segment_end_parmsClassId, 2300,
                             kDefinitionFlags, std::size(table), table, "Orvo::POINT_extract_parms", "Orvo::POINT",
                             kPointSchemaNames, std::size(kPointSchemaNames),
                             &POINT_at_segment_end_parms::CreatePOINT_at_segment_end_parmsCallback,
                             &POINT_at_segment_end_parms::SizeOfPOINT_at_segment_end_parmsCallback});
    // The segment is declared, while the end, which selects by value and refers to no object, is
    // not. The declaration is made against this class's own attribute id, separate from the one of
    // the direction class.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(POINT_at_segment_end_parmsClassId, &POINT_at_segment_end_parms::segmentAttId,
                                        false);
        });
}

// ---- POINT_at_route_pos_parms ----

int POINT_at_route_pos_parmsClassId = 0;
int& POINT_at_route_pos_parms::ThisClassId = POINT_at_route_pos_parmsClassId;
// The route is the only attribute this class adds. Whatever else an object of the class holds is
// described by the tables of POINT_extract_parms and the classes above it.
OM::AttributeId POINT_at_route_pos_parms::routeAttId;

POINT_at_route_pos_parms::POINT_at_route_pos_parms(int classId, void* omData) : POINT_extract_parms(classId, omData) {}
POINT_at_route_pos_parms::~POINT_at_route_pos_parms() = default;

OM::Object* POINT_at_route_pos_parms::CreatePOINT_at_route_pos_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) POINT_at_route_pos_parms(classId, omData);
}

std::size_t POINT_at_route_pos_parms::SizeOfPOINT_at_route_pos_parmsCallback(void*) {
    return sizeof(POINT_at_route_pos_parms);
}

POINT_at_route_pos_parmsRegistrantHolder::POINT_at_route_pos_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"POINT_at_route_pos_parms"};
    static OM::ClassAttributeStruct table[1];
    // Bit 12 is the position of this class in the list of holders at the end of the file, counted
    // from 0. The same position in kClasses gives its name and id.
    if (BuildTableOnce(12)) {
        table[0] = Entry(&POINT_at_route_pos_parmsClassId, &POINT_at_route_pos_parms::routeAttId, "route", 2401,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(POINT_at_route_pos_parms, route));
    }
    m_registrant = Register({"Orvo::POINT_at_route_pos_parms", formerName, &POINT_at_route_pos_parmsClassId, 2400,
                             kDefinitionFlags, std::size(table), table, "Orvo::POINT_extract_parms", "Orvo::POINT",
                             kPointSchemaNames, std::size(kPointSchemaNames),
                             &POINT_at_route_pos_parms::CreatePOINT_at_route_pos_parmsCallback,
                             &POINT_at_route_pos_parms::SizeOfPOINT_at_route_pos_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(POINT_at_route_pos_parmsClassId, &POINT_at_route_pos_parms::routeAttId, false);
        });
}

// ---- POINT_on_port_align_parms ----

int POINT_on_port_align_parmsClassId = 0;
int& POINT_on_port_align_parms::ThisClassId = POINT_on_port_align_parmsClassId;
// The distance is a reference to an object and not a number, as its entry has type tag. It can
// therefore be declared a parent.
OM::AttributeId POINT_on_port_align_parms::distanceAttId;

POINT_on_port_align_parms::POINT_on_port_align_parms(int classId, void* omData)
    : POINT_extract_parms(classId, omData) {}
POINT_on_port_align_parms::~POINT_on_port_align_parms() = default;

OM::Object* POINT_on_port_align_parms::CreatePOINT_on_port_align_parmsCallback(void* memory, int classId,
                                                                               void* omData) {
    if (!memory) return nullptr;
    return new (memory) POINT_on_port_align_parms(classId, omData);
}

std::size_t POINT_on_port_align_parms::SizeOfPOINT_on_port_align_parmsCallback(void*) {
    return sizeof(POINT_on_port_align_parms);
}

POINT_on_port_align_parmsRegistrantHolder::POINT_on_port_align_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"POINT_on_port_align_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(13)) {
        // The flag word 0x204000 is not the 0x2204000 that the port, segment and route entries
        // have, so it should be kept when entries are copied. No target list is given either,
        // although the scalar references of BCURVE_fixed_length_parms have one.
        table[0] = Entry(&POINT_on_port_align_parmsClassId, &POINT_on_port_align_parms::distanceAttId, "distance", 3601,
                         OM::kTypeTag, 0x204000, OM_FIELD_OFFSET(POINT_on_port_align_parms, distance));
    }
    m_registrant = Register({"Orvo::POINT_on_port_align_parms", formerName, &POINT_on_port_align_parmsClassId, 3600,
                             kDefinitionFlags, std::size(table), table, "Orvo::POINT_extract_parms", "Orvo::POINT",
                             kPointSchemaNames, std::size(kPointSchemaNames),
                             &POINT_on_port_align_parms::CreatePOINT_on_port_align_parmsCallback,
                             &POINT_on_port_align_parms::SizeOfPOINT_on_port_align_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(POINT_on_port_align_parmsClassId, &POINT_on_port_align_parms::distanceAttId,
                                        false);
        });
}

// ---- POINT_route_offset_parms ----

int POINT_route_offset_parmsClassId = 0;
int& POINT_route_offset_parms::ThisClassId = POINT_route_offset_parmsClassId;
// Five ids for three kinds of data: two single references and one array of references, which
// become parents, a string, and a double that carries the length unit.
OM::AttributeId POINT_route_offset_parms::max_path_stock_dia_valAttId;
OM::AttributeId POINT_route_offset_parms::referenced_exp_varsAttId;
OM::AttributeId POINT_route_offset_parms::offset_exp_stringAttId;
OM::AttributeId POINT_route_offset_parms::vectorAttId;
OM::AttributeId POINT_route_offset_parms::originAttId;

// Goes straight to POINT_parms, unlike the three point classes before it, which derive from
// POINT_extract_parms. The superclass name passed to Register differs from theirs accordingly.
POINT_route_offset_parms::POINT_route_offset_parms(int classId, void* omData) : POINT_parms(classId, omData) {}
POINT_route_offset_parms::~POINT_route_offset_parms() = default;

OM::Object* POINT_route_offset_parms::CreatePOINT_route_offset_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) POINT_route_offset_parms(classId, omData);
}

std::size_t POINT_route_offset_parms::SizeOfPOINT_route_offset_parmsCallback(void*) {
    return sizeof(POINT_route_offset_parms);
}

POINT_route_offset_parmsRegistrantHolder::POINT_route_offset_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"POINT_route_offset_parms"};
    static OM::ClassAttributeStruct table[5];
    if (BuildTableOnce(14)) {
        // The table runs against the numbers: index 0 is attribute 4105 and index 4 is 4101, so
        // index and number always add up to 4105. This is the only attribute of type double in
        // these tables.
        table[0] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::max_path_stock_dia_valAttId,
                         "max_path_stock_dia_val", 4105, OM::kTypeDouble, 0x0,
                         OM_FIELD_OFFSET(POINT_route_offset_parms, max_path_stock_dia_val));
        // Set after the call because Entry has no parameter for it and returns it empty. It has to
        // stay below the assignment of table[0], which would otherwise overwrite the pointer with
        // null. The property has static storage, so the address stays valid.
        table[0].unitProperty = &kLengthProperty;
        // A variable-length array without a target list. These are the objects that the expression
        // is allowed to depend on for updates, since the string in the next entry cannot be
        // declared a parent itself.
        table[1] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::referenced_exp_varsAttId,
                         "referenced_exp_vars", 4104, OM::kTypeTag, 0x3204200,
                         OM_FIELD_OFFSET(POINT_route_offset_parms, referenced_exp_vars), true);
        // A single string, so array stays false, although its flag word is 0x200 and not 0 as for
        // the other plain values. It has an entry but is left out of the declarations below.
        table[2] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::offset_exp_stringAttId,
                         "offset_exp_string", 4103, OM::kTypeString, 0x200,
                         OM_FIELD_OFFSET(POINT_route_offset_parms, offset_exp_string));
        // Restricted to Orvo::DIRR, and the origin in the next entry to Orvo::POINT. Both use the
        // flag word 0x1604000, which no other attribute in these tables has.
        table[3] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::vectorAttId, "vector", 4102,
                         OM::kTypeTag, 0x1604000, OM_FIELD_OFFSET(POINT_route_offset_parms, vector), false,
                         kDirrTarget);
        table[4] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::originAttId, "origin", 4101,
                         OM::kTypeTag, 0x1604000, OM_FIELD_OFFSET(POINT_route_offset_parms, origin), false,
                         kPointTarget);
    }
    m_registrant = Register({"Orvo::POINT_route_offset_parms", formerName, &POINT_route_offset_parmsClassId, 4100,
                             kDefinitionFlags, std::size(table), table, "Orvo::POINT_parms", "Orvo::POINT",
                             kPointSchemaNames, std::size(kPointSchemaNames),
                             &POINT_route_offset_parms::CreatePOINT_route_offset_parmsCallback,
                             &POINT_route_offset_parms::SizeOfPOINT_route_offset_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            // Declared in order of the attribute numbers, 4101, 4102 and 4104, not of the table.
            // The final argument changes to true for the variables, as they were entered as an
            // array. The string and the diameter refer to no object and are missing for that
            // reason.
            SO_declare_parent_attribute(POINT_route_offset_parmsClassId, &POINT_route_offset_parms::originAttId, false);
            SO_declare_parent_attribute(POINT_route_offset_parmsClassId, &POINT_route_offset_parms::vectorAttId, false);
            SO_declare_parent_attribute(POINT_route_offset_parmsClassId,
                                        &POINT_route_offset_parms::referenced_exp_varsAttId, true);
        });
}

// ---- SCALAR_port_extension_parms ----

int SCALAR_port_extension_parmsClassId = 0;
int& SCALAR_port_extension_parms::ThisClassId = SCALAR_port_extension_parmsClassId;
// The port and the xform are separate references, so both become parents. The back_extension is a
// logical value and stays out of the declarations.
OM::AttributeId SCALAR_port_extension_parms::portAttId;
OM::AttributeId SCALAR_port_extension_parms::xformAttId;
OM::AttributeId SCALAR_port_extension_parms::back_extensionAttId;

SCALAR_port_extension_parms::SCALAR_port_extension_parms(int classId, void* omData) : SCALAR_parms(classId, omData) {}
SCALAR_port_extension_parms::~SCALAR_port_extension_parms() = default;

OM::Object* SCALAR_port_extension_parms::CreateSCALAR_port_extension_parmsCallback(void* memory, int classId,
                                                                                   void* omData) {
    if (!memory) return nullptr;
    return new (memory) SCALAR_port_extension_parms(classId, omData);
}

std::size_t SCALAR_port_extension_parms::SizeOfSCALAR_port_extension_parmsCallback(void*) {
    return sizeof(SCALAR_port_extension_parms);
}

SCALAR_port_extension_parmsRegistrantHolder::SCALAR_port_extension_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"SCALAR_port_extension_parms"};
    static OM::ClassAttributeStruct table[3];
    if (BuildTableOnce(15)) {
        // The port has the flag word 0x40604000 here, while the port entries of the two direction
        // classes have 0x2204000. Entries with the same name are therefore not interchangeable
        // between classes.
        table[0] = Entry(&SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::portAttId, "port", 1201,
                         OM::kTypeTag, 0x40604000, OM_FIELD_OFFSET(SCALAR_port_extension_parms, port));
        table[1] = Entry(&SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::xformAttId, "xform", 1202,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(SCALAR_port_extension_parms, xform));
        table[2] = Entry(&SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::back_extensionAttId,
                         "back_extension", 1203, OM::kTypeLogical, 0x0,
                         OM_FIELD_OFFSET(SCALAR_port_extension_parms, back_extension));
    }
    // Number 1200 also occurs for DIRR_from_segment_end_parms, and so do the attribute numbers
    // 1201 to 1203. The schema, here Orvo::SCALAR, is what separates the two.
    m_registrant = Register({"Orvo::SCALAR_port_extension_parms", formerName, &SCALAR_port_extension_parmsClassId, 1200,
                             kDefinitionFlags, std::size(table), table, "Orvo::SCALAR_parms", "Orvo::SCALAR",
                             kScalarSchemaNames, std::size(kScalarSchemaNames),
                             &SCALAR_port_extension_parms::CreateSCALAR_port_extension_parmsCallback,
                             &SCALAR_port_extension_parms::SizeOfSCALAR_port_extension_parmsCallback});
    // Both declarations pass false because neither entry is an array. If the class was not
    // registered the block is skipped entirely, so no parent is declared against an id of 0.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::portAttId,
                                        false);
            SO_declare_parent_attribute(SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::xformAttId,
                                        false);
        });
}

// ---- XFORM_tol_feature_parms ----

int XFORM_tol_feature_parmsClassId = 0;
int& XFORM_tol_feature_parms::ThisClassId = XFORM_tol_feature_parmsClassId;
OM::AttributeId XFORM_tol_feature_parms::tolerance_featureAttId;
OM::AttributeId XFORM_tol_feature_parms::face_setAttId;

// Derives from XFORM_parms and not from the datum family that follows, so it has no inherited
// datum. Both of its references are its own.
XFORM_tol_feature_parms::XFORM_tol_feature_parms(int classId, void* omData) : XFORM_parms(classId, omData) {}
XFORM_tol_feature_parms::~XFORM_tol_feature_parms() = default;

OM::Object* XFORM_tol_feature_parms::CreateXFORM_tol_feature_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_tol_feature_parms(classId, omData);
}

std::size_t XFORM_tol_feature_parms::SizeOfXFORM_tol_feature_parmsCallback(void*) {
    return sizeof(XFORM_tol_feature_parms);
}

XFORM_tol_feature_parmsRegistrantHolder::XFORM_tol_feature_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_tol_feature_parms"};
    static OM::ClassAttributeStruct table[2];
    // With bit 16 the mask is 0x10000. The bits 0 to 15 of the classes before it are already set,
    // so the word goes from 0xffff to 0x1ffff.
    if (BuildTableOnce(16)) {
        table[0] = Entry(&XFORM_tol_feature_parmsClassId, &XFORM_tol_feature_parms::tolerance_featureAttId,
                         "tolerance_feature", 1601, OM::kTypeTag, 0x2204000,
                         OM_FIELD_OFFSET(XFORM_tol_feature_parms, tolerance_feature));
        table[1] = Entry(&XFORM_tol_feature_parmsClassId, &XFORM_tol_feature_parms::face_setAttId, "face_set", 1602,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_tol_feature_parms, face_set));
    }
    m_registrant = Register({"Orvo::XFORM_tol_feature_parms", formerName, &XFORM_tol_feature_parmsClassId, 1600,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_tol_feature_parms::CreateXFORM_tol_feature_parmsCallback,
                             &XFORM_tol_feature_parms::SizeOfXFORM_tol_feature_parmsCallback});
    // The tolerance feature and the face set are each declared as a single parent, which covers
    // every attribute this class adds.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_tol_feature_parmsClassId,
                                        &XFORM_tol_feature_parms::tolerance_featureAttId, false);
            SO_declare_parent_attribute(XFORM_tol_feature_parmsClassId, &XFORM_tol_feature_parms::face_setAttId, false);
        });
}

// ---- XFORM_drf_datum_parms ----

int XFORM_drf_datum_parmsClassId = 0;
int& XFORM_drf_datum_parms::ThisClassId = XFORM_drf_datum_parmsClassId;
OM::AttributeId XFORM_drf_datum_parms::datumAttId;
// The id of a short value with a default. It is the only attribute in these tables for which a
// default is set.
OM::AttributeId XFORM_drf_datum_parms::infer_typeAttId;

// Starts the transform counterpart of the AXIS datum family. The subclasses below repeat the same
// tree: xform and then two xforms, axis and then two axes, and xform with axis, each pair related
// as on the AXIS side.
XFORM_drf_datum_parms::XFORM_drf_datum_parms(int classId, void* omData) : XFORM_parms(classId, omData) {}
XFORM_drf_datum_parms::~XFORM_drf_datum_parms() = default;

OM::Object* XFORM_drf_datum_parms::CreateXFORM_drf_datum_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_drf_datum_parms(classId, omData);
}

std::size_t XFORM_drf_datum_parms::SizeOfXFORM_drf_datum_parmsCallback(void*) { return sizeof(XFORM_drf_datum_parms); }

XFORM_drf_datum_parmsRegistrantHolder::XFORM_drf_datum_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_drf_datum_parms"};
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(17)) {
        table[0] = Entry(&XFORM_drf_datum_parmsClassId, &XFORM_drf_datum_parms::datumAttId, "datum", 2801, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(XFORM_drf_datum_parms, datum));
        table[1] = Entry(&XFORM_drf_datum_parmsClassId, &XFORM_drf_datum_parms::infer_typeAttId, "infer_type", 2802,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(XFORM_drf_datum_parms, infer_type));
        // The table keeps the address, not the number, so the constant must have static storage.
        // It is a 16-bit integer, in line with kTypeShort of the entry. Both assignments have to
        // follow the call to Entry, which returns these members as zero.
        table[1].defaultValue = &kInferTypeDefault;
        table[1].defaultKind = kInferTypeDefaultKind;
    }
    m_registrant = Register({"Orvo::XFORM_drf_datum_parms", formerName, &XFORM_drf_datum_parmsClassId, 2800,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_drf_datum_parms::CreateXFORM_drf_datum_parmsCallback,
                             &XFORM_drf_datum_parms::SizeOfXFORM_drf_datum_parmsCallback});
    // Only the datum is declared; infer_type is a stored value. Subclasses declare just what they
    // add, so this call is the only one made for the datum in the XFORM family.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_datum_parmsClassId, &XFORM_drf_datum_parms::datumAttId, false);
        });
}

// ---- XFORM_drf_xform_parms ----

int XFORM_drf_xform_parmsClassId = 0;
int& XFORM_drf_xform_parms::ThisClassId = XFORM_drf_xform_parmsClassId;
OM::AttributeId XFORM_drf_xform_parms::xformAttId;

// Passes through the datum constructor. An object created by the callback below therefore holds
// datum and infer_type in addition to xform, although the table of this class lists a single
// attribute.
XFORM_drf_xform_parms::XFORM_drf_xform_parms(int classId, void* omData) : XFORM_drf_datum_parms(classId, omData) {}
XFORM_drf_xform_parms::~XFORM_drf_xform_parms() = default;

OM::Object* XFORM_drf_xform_parms::CreateXFORM_drf_xform_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_drf_xform_parms(classId, omData);
}

std::size_t XFORM_drf_xform_parms::SizeOfXFORM_drf_xform_parmsCallback(void*) { return sizeof(XFORM_drf_xform_parms); }

XFORM_drf_xform_parmsRegistrantHolder::XFORM_drf_xform_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_drf_xform_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(18)) {
        table[0] = Entry(&XFORM_drf_xform_parmsClassId, &XFORM_drf_xform_parms::xformAttId, "xform", 2901, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(XFORM_drf_xform_parms, xform));
    }
    // Depends on the holder of XFORM_drf_datum_parms having run, in the same way as the AXIS pair.
    // The schema name stays Orvo::XFORM at every level of the family; only the superclass name
    // changes.
    m_registrant = Register({"Orvo::XFORM_drf_xform_parms", formerName, &XFORM_drf_xform_parmsClassId, 2900,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_drf_datum_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_drf_xform_parms::CreateXFORM_drf_xform_parmsCallback,
                             &XFORM_drf_xform_parms::SizeOfXFORM_drf_xform_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_xform_parmsClassId, &XFORM_drf_xform_parms::xformAttId, false);
        });
}

// ---- XFORM_drf_two_xforms_parms ----

int XFORM_drf_two_xforms_parmsClassId = 0;
int& XFORM_drf_two_xforms_parms::ThisClassId = XFORM_drf_two_xforms_parmsClassId;
// Named xform2 because the inherited xform is already taken. Its id is unrelated to the
// xform2AttId of the AXIS class, which belongs to another class and another schema.
OM::AttributeId XFORM_drf_two_xforms_parms::xform2AttId;

XFORM_drf_two_xforms_parms::XFORM_drf_two_xforms_parms(int classId, void* omData)
    : XFORM_drf_xform_parms(classId, omData) {}
XFORM_drf_two_xforms_parms::~XFORM_drf_two_xforms_parms() = default;

OM::Object* XFORM_drf_two_xforms_parms::CreateXFORM_drf_two_xforms_parmsCallback(void* memory, int classId,
                                                                                 void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_drf_two_xforms_parms(classId, omData);
}

// Counts the fields of all levels, so the block is large enough for the constructors of the datum
// class and the xform class, which run before this one's body.
std::size_t XFORM_drf_two_xforms_parms::SizeOfXFORM_drf_two_xforms_parmsCallback(void*) {
    return sizeof(XFORM_drf_two_xforms_parms);
}

XFORM_drf_two_xforms_parmsRegistrantHolder::XFORM_drf_two_xforms_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_drf_two_xforms_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(19)) {
        table[0] = Entry(&XFORM_drf_two_xforms_parmsClassId, &XFORM_drf_two_xforms_parms::xform2AttId, "xform2", 3001,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_two_xforms_parms, xform2));
    }
    // Attribute 3001 belongs to class 3000. With its superclass at 2900 and the datum class at
    // 2800, the numbers of this chain rise with depth.
    m_registrant = Register({"Orvo::XFORM_drf_two_xforms_parms", formerName, &XFORM_drf_two_xforms_parmsClassId, 3000,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_drf_xform_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_drf_two_xforms_parms::CreateXFORM_drf_two_xforms_parmsCallback,
                             &XFORM_drf_two_xforms_parms::SizeOfXFORM_drf_two_xforms_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_two_xforms_parmsClassId, &XFORM_drf_two_xforms_parms::xform2AttId,
                                        false);
        });
}

// ---- XFORM_drf_axis_parms ----

int XFORM_drf_axis_parmsClassId = 0;
int& XFORM_drf_axis_parms::ThisClassId = XFORM_drf_axis_parmsClassId;
OM::AttributeId XFORM_drf_axis_parms::axisAttId;

// Returns to the datum class as base. The axis branch and the xform branch share the datum and
// infer_type but nothing below them.
XFORM_drf_axis_parms::XFORM_drf_axis_parms(int classId, void* omData) : XFORM_drf_datum_parms(classId, omData) {}
XFORM_drf_axis_parms::~XFORM_drf_axis_parms() = default;

OM::Object* XFORM_drf_axis_parms::CreateXFORM_drf_axis_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_drf_axis_parms(classId, omData);
}

std::size_t XFORM_drf_axis_parms::SizeOfXFORM_drf_axis_parmsCallback(void*) { return sizeof(XFORM_drf_axis_parms); }

XFORM_drf_axis_parmsRegistrantHolder::XFORM_drf_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_drf_axis_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(20)) {
        table[0] = Entry(&XFORM_drf_axis_parmsClassId, &XFORM_drf_axis_parms::axisAttId, "axis", 3101, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(XFORM_drf_axis_parms, axis));
    }
    // The superclass holder ran three places earlier, not directly before this one. What counts is
    // that it comes first, not that it is adjacent.
    m_registrant = Register({"Orvo::XFORM_drf_axis_parms", formerName, &XFORM_drf_axis_parmsClassId, 3100,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_drf_datum_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_drf_axis_parms::CreateXFORM_drf_axis_parmsCallback,
                             &XFORM_drf_axis_parms::SizeOfXFORM_drf_axis_parmsCallback});
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(XFORM_drf_axis_parmsClassId, &XFORM_drf_axis_parms::axisAttId, false); });
}

// ---- XFORM_drf_two_axis_parms ----

int XFORM_drf_two_axis_parmsClassId = 0;
int& XFORM_drf_two_axis_parms::ThisClassId = XFORM_drf_two_axis_parmsClassId;
// The id for the second axis only. Code that needs the first axis of such an object uses
// XFORM_drf_axis_parms::axisAttId, which this class inherits.
OM::AttributeId XFORM_drf_two_axis_parms::axis2AttId;

XFORM_drf_two_axis_parms::XFORM_drf_two_axis_parms(int classId, void* omData) : XFORM_drf_axis_parms(classId, omData) {}
XFORM_drf_two_axis_parms::~XFORM_drf_two_axis_parms() = default;

OM::Object* XFORM_drf_two_axis_parms::CreateXFORM_drf_two_axis_parmsCallback(void* memory, int classId, void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_drf_two_axis_parms(classId, omData);
}

std::size_t XFORM_drf_two_axis_parms::SizeOfXFORM_drf_two_axis_parmsCallback(void*) {
    return sizeof(XFORM_drf_two_axis_parms);
}

// The deepest class of the axis branch: its holder needs those of the datum class and of the
// single-axis class to have run. Its table holds one entry, since datum, infer_type and the first
// axis were described there.
XFORM_drf_two_axis_parmsRegistrantHolder::XFORM_drf_two_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_drf_two_axis_parms"};
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(21)) {
        table[0] = Entry(&XFORM_drf_two_axis_parmsClassId, &XFORM_drf_two_axis_parms::axis2AttId, "axis2", 3201,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_two_axis_parms, axis2));
    }
    m_registrant = Register({"Orvo::XFORM_drf_two_axis_parms", formerName, &XFORM_drf_two_axis_parmsClassId, 3200,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_drf_axis_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_drf_two_axis_parms::CreateXFORM_drf_two_axis_parmsCallback,
                             &XFORM_drf_two_axis_parms::SizeOfXFORM_drf_two_axis_parmsCallback});
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_two_axis_parmsClassId, &XFORM_drf_two_axis_parms::axis2AttId, false);
        });
}

// ---- XFORM_drf_xform_axis_parms ----

int XFORM_drf_xform_axis_parmsClassId = 0;
int& XFORM_drf_xform_axis_parms::ThisClassId = XFORM_drf_xform_axis_parmsClassId;
// Defined anew for this class, because its base is the datum class and neither the xform branch
// nor the axis branch. An id from those classes would belong to a field this class does not have.
OM::AttributeId XFORM_drf_xform_axis_parms::xformAttId;
OM::AttributeId XFORM_drf_xform_axis_parms::axisAttId;

XFORM_drf_xform_axis_parms::XFORM_drf_xform_axis_parms(int classId, void* omData)
    : XFORM_drf_datum_parms(classId, omData) {}
XFORM_drf_xform_axis_parms::~XFORM_drf_xform_axis_parms() = default;

OM::Object* XFORM_drf_xform_axis_parms::CreateXFORM_drf_xform_axis_parmsCallback(void* memory, int classId,
                                                                                 void* omData) {
    if (!memory) return nullptr;
    return new (memory) XFORM_drf_xform_axis_parms(classId, omData);
}

std::size_t XFORM_drf_xform_axis_parms::SizeOfXFORM_drf_xform_axis_parmsCallback(void*) {
    return sizeof(XFORM_drf_xform_axis_parms);
}

XFORM_drf_xform_axis_parmsRegistrantHolder::XFORM_drf_xform_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static const char* const formerName[] = {"XFORM_drf_xform_axis_parms"};
    static OM::ClassAttributeStruct table[2];
    // Bit 22 is the highest in use. A further class takes 23, together with a holder definition at
    // the end of this file and an entry in kClasses.
    if (BuildTableOnce(22)) {
        table[0] = Entry(&XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::xformAttId, "xform", 3301,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_xform_axis_parms, xform));
        table[1] = Entry(&XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::axisAttId, "axis", 3302,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_xform_axis_parms, axis));
    }
    m_registrant = Register({"Orvo::XFORM_drf_xform_axis_parms", formerName, &XFORM_drf_xform_axis_parmsClassId, 3300,
                             kDefinitionFlags, std::size(table), table, "Orvo::XFORM_drf_datum_parms", "Orvo::XFORM",
                             kXformSchemaNames, std::size(kXformSchemaNames),
                             &XFORM_drf_xform_axis_parms::CreateXFORM_drf_xform_axis_parmsCallback,
                             &XFORM_drf_xform_axis_parms::SizeOfXFORM_drf_xform_axis_parmsCallback});
    // Completes the family: both new references are declared as single parents, and the datum is
    // covered by the superclass's holder. There is no later class in this file that depends on
    // this one.
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::xformAttId,
                                        false);
            SO_declare_parent_attribute(XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::axisAttId,
                                        false);
        });
}

// The holders, superclasses first: constructed in this order when the library loads.
AXIS_drf_datum_parmsRegistrantHolder AXIS_drf_datum_parmsRegistrantHolder::s_holder;
// Relies on the line before it, because registering this class looks up the datum class by name.
// Within one source file these definitions are initialised from top to bottom, so moving a
// subclass above its superclass would make that lookup run too early.
AXIS_drf_xform_parmsRegistrantHolder AXIS_drf_xform_parmsRegistrantHolder::s_holder;
AXIS_drf_two_xforms_parmsRegistrantHolder AXIS_drf_two_xforms_parmsRegistrantHolder::s_holder;
// The superclass is the datum class, so this holder could stand anywhere after that one. It stands
// here because its table uses bit 3, and the bits follow the registration order.
AXIS_drf_axis_parmsRegistrantHolder AXIS_drf_axis_parmsRegistrantHolder::s_holder;
AXIS_drf_two_axis_parmsRegistrantHolder AXIS_drf_two_axis_parmsRegistrantHolder::s_holder;
AXIS_drf_xform_axis_parmsRegistrantHolder AXIS_drf_xform_axis_parmsRegistrantHolder::s_holder;
BCURVE_fixed_length_parmsRegistrantHolder BCURVE_fixed_length_parmsRegistrantHolder::s_holder;
DIRR_from_port_align_parmsRegistrantHolder DIRR_from_port_align_parmsRegistrantHolder::s_holder;
DIRR_from_segment_end_parmsRegistrantHolder DIRR_from_segment_end_parmsRegistrantHolder::s_holder;
DIRR_from_port_rotate_parmsRegistrantHolder DIRR_from_port_rotate_parmsRegistrantHolder::s_holder;
// The link class has its superclass outside this file, so no holder in this list has to precede
// it.
KLINK_componentRegistrantHolder KLINK_componentRegistrantHolder::s_holder;
POINT_at_segment_end_parmsRegistrantHolder POINT_at_segment_end_parmsRegistrantHolder::s_holder;
POINT_at_route_pos_parmsRegistrantHolder POINT_at_route_pos_parmsRegistrantHolder::s_holder;
POINT_on_port_align_parmsRegistrantHolder POINT_on_port_align_parmsRegistrantHolder::s_holder;
POINT_route_offset_parmsRegistrantHolder POINT_route_offset_parmsRegistrantHolder::s_holder;
SCALAR_port_extension_parmsRegistrantHolder SCALAR_port_extension_parmsRegistrantHolder::s_holder;
XFORM_tol_feature_parmsRegistrantHolder XFORM_tol_feature_parmsRegistrantHolder::s_holder;
// Has to come before the five XFORM holders that follow. Each of them derives from this class,
// directly or through another class of the list.
XFORM_drf_datum_parmsRegistrantHolder XFORM_drf_datum_parmsRegistrantHolder::s_holder;
XFORM_drf_xform_parmsRegistrantHolder XFORM_drf_xform_parmsRegistrantHolder::s_holder;
XFORM_drf_two_xforms_parmsRegistrantHolder XFORM_drf_two_xforms_parmsRegistrantHolder::s_holder;
XFORM_drf_axis_parmsRegistrantHolder XFORM_drf_axis_parmsRegistrantHolder::s_holder;
XFORM_drf_two_axis_parmsRegistrantHolder XFORM_drf_two_axis_parmsRegistrantHolder::s_holder;
XFORM_drf_xform_axis_parmsRegistrantHolder XFORM_drf_xform_axis_parmsRegistrantHolder::s_holder;

}  // namespace Orvo

namespace {

// Lists the 23 classes in the order of their holders. The entries hold the address of each id, so
// the table can be built at compile time and still give the value current when it is read. A class
// missing here would register as usual, but the start-up check would not notice if it failed.
const LEGACY_class_s kClasses[] = {
    {"Orvo::AXIS_drf_datum_parms", &Orvo::AXIS_drf_datum_parmsClassId},
    {"Orvo::AXIS_drf_xform_parms", &Orvo::AXIS_drf_xform_parmsClassId},
    {"Orvo::AXIS_drf_two_xforms_parms", &Orvo::AXIS_drf_two_xforms_parmsClassId},
    {"Orvo::AXIS_drf_axis_parms", &Orvo::AXIS_drf_axis_parmsClassId},
    {"Orvo::AXIS_drf_two_axis_parms", &Orvo::AXIS_drf_two_axis_parmsClassId},
    {"Orvo::AXIS_drf_xform_axis_parms", &Orvo::AXIS_drf_xform_axis_parmsClassId},
    {"Orvo::BCURVE_fixed_length_parms", &Orvo::BCURVE_fixed_length_parmsClassId},
    {"Orvo::DIRR_from_port_align_parms", &Orvo::DIRR_from_port_align_parmsClassId},
    {"Orvo::DIRR_from_segment_end_parms", &Orvo::DIRR_from_segment_end_parmsClassId},
    {"Orvo::DIRR_from_port_rotate_parms", &Orvo::DIRR_from_port_rotate_parmsClassId},
    {"Orvo::KLINK_component", &Orvo::KLINK_componentClassId},
    {"Orvo::POINT_at_segment_end_parms", &Orvo::POINT_at_segment_end_parmsClassId},
    {"Orvo::POINT_at_route_pos_parms", &Orvo::POINT_at_route_pos_parmsClassId},
    {"Orvo::POINT_on_port_align_parms", &Orvo::POINT_on_port_align_parmsClassId},
    {"Orvo::POINT_route_offset_parms", &Orvo::POINT_route_offset_parmsClassId},
    {"Orvo::SCALAR_port_extension_parms", &Orvo::SCALAR_port_extension_parmsClassId},
    {"Orvo::XFORM_tol_feature_parms", &Orvo::XFORM_tol_feature_parmsClassId},
    {"Orvo::XFORM_drf_datum_parms", &Orvo::XFORM_drf_datum_parmsClassId},
    {"Orvo::XFORM_drf_xform_parms", &Orvo::XFORM_drf_xform_parmsClassId},
    {"Orvo::XFORM_drf_two_xforms_parms", &Orvo::XFORM_drf_two_xforms_parmsClassId},
    {"Orvo::XFORM_drf_axis_parms", &Orvo::XFORM_drf_axis_parmsClassId},
    {"Orvo::XFORM_drf_two_axis_parms", &Orvo::XFORM_drf_two_axis_parmsClassId},
    {"Orvo::XFORM_drf_xform_axis_parms", &Orvo::XFORM_drf_xform_axis_parmsClassId},
};

}  // namespace

// The count is optional: a null pointer skips it, otherwise it receives 23. The result points to
// the static table itself, so the caller must not free it, and the ids reached through it are the
// live variables.
const LEGACY_class_s* LEGACY_ask_classes(int* count) {
    if (count) *count = static_cast<int>(std::size(kClasses));
    return kClasses;
}

void LEGACY_check_class_registration() {
    // Meant to run after the static holders, since every id is 0 before them. The table has
    // superclasses first, so when a class and its subclass both failed, the superclass is the
    // first to be named. Nothing is registered again here; the ids are only read.
    for (const LEGACY_class_s& c : kClasses)
        if (*c.classId == 0)
            ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_CLASS_NOT_REGISTERED,
                        "Class %s of the older build is not registered", c.name);
}
