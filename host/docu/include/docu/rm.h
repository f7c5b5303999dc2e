// The record manager: classic entities of a part (type, subtype, the 16-bit
// status word, display data, layer), the type-to-class mapping, entity checkers,
// cycling the entities of a type, and the numbered records that an entity
// carries, addressed by record code (reals, ints and links with partner fields).
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_check.h"

// Bits of the entity status word. Alive, condemned and hidden have fixed
// positions that stored parts and callers rely on.
inline constexpr unsigned short RM_STATUS_ALIVE = 0x1;
inline constexpr unsigned short RM_STATUS_CONDEMNED = 0x2;
inline constexpr unsigned short RM_STATUS_ASLEEP = 0x4;
inline constexpr unsigned short RM_STATUS_HIDDEN = 0x8;
inline constexpr unsigned short RM_STATUS_OUT_OF_DATE = 0x10;
inline constexpr unsigned short RM_STATUS_MODIFIED = 0x20;
inline constexpr unsigned short RM_STATUS_DELETED_PARENT = 0x40;
inline constexpr unsigned short RM_STATUS_GOT_DUMB = 0x80;
inline constexpr unsigned short RM_STATUS_TOMBSTONE_REFS = 0x100;
inline constexpr unsigned short RM_STATUS_NOT_OCCURRENCEABLE = 0x200;

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
namespace IM {
class InstanceValue;
}
class KLINK;
}  // namespace Orvo

// Records of the display (libshow) that entities answer to.
struct BOX3_s;
struct MTX4_s;
struct SEL_area_test_context_s;
struct DSS_attention_point_context_s;
struct DSS_regen_context_s;
struct SEL_distance_context_s;
class IVisualTagPositioningContext;
class VIEW_base;

// A highlight the display asks of entities: the host's identifying value of the
// highlight, its mode (the host's numbering: 0 and 2 show a highlight, 1 and 3
// take it away) and the entities handed to it, in the order they were handed.
struct DSS_highlight_context_s {
    int id = 0;
    int mode = 0;
    std::vector<tag_t> entities;
};

// Whether an entity may be deleted as the entity itself sees it (its state is the
// record manager's to ask): 0 yes; 1 no, a live entity of its part refers to it;
// classes may refuse with values of their own (a sketch axis line: 2, curves).
enum OM_can_delete_result_t : int { OM_can_delete_yes = 0, OM_can_delete_referenced = 1 };

namespace Orvo {

// Base of every entity of a part. The fields are the object manager's storage
// of the registered attributes; read and write them through the RM_ functions.
class RM_entity : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId statusAttId;
    static OM::AttributeId status2AttId;
    static OM::AttributeId typeAttId;
    static OM::AttributeId subtypeAttId;
    static OM::AttributeId layerAttId;
    static OM::AttributeId displayAttId;
    static OM::AttributeId recordsAttId;

    // Marks the entity condemned: bit 0 cleared, bit 1 set, logged for undo.
    virtual void condemn();
    // The orientation-matrix entity of the entity, 0 for none. The base keeps it in
    // the entity's matrix-link record; families that hold it in an attribute of
    // their own override both.
    virtual tag_t ask_matrix_tag() const;
    virtual void set_matrix_tag(tag_t matrix);
    // Whether the entity may go: the base answers OM_can_delete_referenced while a
    // live entity other than itself refers to it, else OM_can_delete_yes.
    virtual OM_can_delete_result_t can_delete() const;

    unsigned short AskStatus() const noexcept { return static_cast<unsigned short>(m_status); }

    // Removes the partner ends of this entity's links before it goes.
    void cascade_destroy() override;
    // Runs the load checks of the entity's type (RM_add_load_check) on the entity
    // of a part file being read.
    void verify_load() override;

    // The entity's journal identifier, a new host string (SM_free): how a journal
    // names it within its part. The base names it by its type and its place
    // among the part's live entities of that type, in the part's order
    // ("LINE(2)": the second line); families with a name of their own override it.
    // Null for an entity outside any part.
    virtual char* GetSid() const;
    // The object a journal names the entity relative to (its SID context):
    // families with an owner of their own (a feature, a sketch, a naming context)
    // override it. The base: the entity's part, whose GetObjectOfSid finds the
    // entity by GetSid; null for an entity outside any part.
    virtual OM::MethodicObject* ask_sid_context() const;
    // The SID context this entity gives for another object of its part
    // (`object`), for entities that name the objects of their part; the base
    // gives none (null).
    virtual OM::MethodicObject* ask_sid_context_of_object(tag_t object) const;
    // Whether the entity shows in the part navigator in the navigator's view
    // `kind`; the base shows in none.
    virtual bool is_displayable_in_part_nav(int kind) const;

    // ---- User attributes carried from a source (docu/user_attributes.h) ----
    // Whether the entity's class may carry the user attributes of another object,
    // whether this entity has such a source and which object it is; the base: no,
    // no, null.
    virtual bool SupportUserAttributeSource() const;
    virtual bool HasUserAttributeSource() const;
    virtual OM::Object* GetUserAttributeSource() const;
    // Caches on the entity the user attributes of `source` or, for a null source
    // with `fromOwnSource`, of its own source (GetUserAttributeSource), as
    // ES_cache_entity_attributes does; with `loadedOnly` a source that is not
    // loaded caches nothing (otherwise the entity keeps the copy it has of it).
    // Nothing happens without a source.
    void CacheUserAttributes(OM::Object* source, bool fromOwnSource, bool loadedOnly);

    // The pointer first: the 36 bytes then end 4 short of a multiple of 8, and a
    // derived class's first field of 4 bytes or less (the definition's update
    // option) takes that tail instead of padding after the layer and display.
    OM::Object* m_records;
    short m_status;
    short m_status2;
    short m_type;
    short m_subtype;
    int m_layer;
    int m_display[4];

protected:
    friend struct Docu::ClassAccess;
    RM_entity(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~RM_entity() override = default;
};

// Entities that are drawn.
class RM_displayable_entity : public RM_entity {
public:
    static int& ThisClassId;

    // ---- Rule-language attributes (read and written by the rule language through
    // the entity's link, librulelink) ----
    // Appends the entity's rule-language attributes: *count grows, *tokens and
    // *kinds (SM_alloc arrays, or null) grow with it as KLINK_ask_attributes
    // grows them. Families list their own attributes, then call this base, which
    // has none of its own in this host.
    virtual void ask_kbe_attributes(int* count, int** tokens, int** kinds);
    // Reads (writes) the attribute of that token into (from) the value: 0, or an
    // error code. The base knows no attribute: DOCU_ERR_KBE_ATTRIBUTE.
    virtual int ask_kbe_attribute_value(int token, IM::InstanceValue* value);
    virtual int set_kbe_attribute_value(int token, IM::InstanceValue* value);
    // The rule-language class of the entity, a new string (SM_free); the base has
    // none (null).
    virtual char* ask_kbe_class_name() const;
    // A new link between the entity and a rule-language instance; the base makes
    // none (null).
    virtual KLINK* create_klink(OM::Object* ruleInstance);

    // ---- What the display asks (records of libshow) ----
    // Widens the box by the entity as the view shows it (points mapped through the
    // view's matrix); false when the entity cannot be boxed. The base cannot.
    virtual bool ask_box_in_view(VIEW_base* view, const MTX4_s* viewMatrix, BOX3_s* box);
    // The box the selection uses; the base: ask_box_in_view.
    virtual bool ask_selection_box_in_view(VIEW_base* view, const MTX4_s* viewMatrix, BOX3_s* box);
    // Whether the entity lies in the area of the selection test; the base: no.
    virtual bool ask_in_selection_area(SEL_area_test_context_s* context);
    // Hands the entity to the attention-point routines of the context and answers
    // theirs; the base has no point: false.
    virtual bool ask_attention_point(DSS_attention_point_context_s* context);
    // Places a visual tag of the entity; the base places none: false.
    virtual bool AskVisualTagPositioning(IVisualTagPositioningContext* context);
    // Hands the entity's drawing to the regeneration context (show's display
    // primitives) and answers whether it drew; the base draws nothing: false.
    virtual bool draw_primitives(DSS_regen_context_s* context);
    // Asks the picking context's distance routines how far the entity lies from
    // the cursor and answers whether it found a distance (kept in the context);
    // the base has none: false.
    virtual bool sel_distance_squared(SEL_distance_context_s* context);
    // Whether the entity shows in the view (a view tag, as the drawing views
    // name them); the base shows in every view.
    virtual bool is_visible_in_view(tag_t view);
    // Highlights (or takes the highlight from) the entity as the context's mode
    // says; the base hands the entity itself to the context.
    virtual void highlight(DSS_highlight_context_s* context);

    // ---- Blanking ----
    // Blanks (true) or unblanks (false) the entity; the base writes the entity's
    // blank status. Families that must react to being hidden or shown override
    // it and call this base first. ES_write_blank_status on an entity comes here.
    virtual void set_blank_status(bool blank);

protected:
    friend struct Docu::ClassAccess;
    RM_displayable_entity(int classId, void* omData) : RM_entity(classId, omData) {}
    ~RM_displayable_entity() override = default;
};

// Entities that live for the session only (never saved): wrappers of legacy
// geometry and the like.
class RM_transient_object : public RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    RM_transient_object(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~RM_transient_object() override = default;
};

// One record of an entity: items of one kind (reals, ints or links), each item a
// run of `width` values. A link record also names the partner code under which
// the other end keeps the link back.
class RM_record : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId codeAttId;
    static OM::AttributeId kindAttId;
    static OM::AttributeId widthAttId;
    static OM::AttributeId partnerAttId;
    static OM::AttributeId realsAttId;
    static OM::AttributeId intsAttId;
    static OM::AttributeId linksAttId;
    static OM::AttributeId nextAttId;

    int m_code;
    int m_kind;
    int m_width;
    int m_partner;
    OM::VarArray m_reals;
    OM::VarArray m_ints;
    OM::VarArray m_links;
    OM::Object* m_next;

protected:
    friend struct Docu::ClassAccess;
    RM_record(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~RM_record() override = default;
};

}  // namespace Orvo

extern int RM_entityClassId;
extern int RM_displayable_entityClassId;
extern int RM_recordClassId;
extern int RM_transient_objectClassId;

// Record kinds.
inline constexpr int RM_RECORD_REALS = 1;
inline constexpr int RM_RECORD_INTS = 2;
inline constexpr int RM_RECORD_LINKS = 3;

// Record code of an entity's real data (origins, end points, conic data ...).
inline constexpr int RM_REAL_DATA_CODE = 0x0C040020;
// Record code of an entity's link to its orientation matrix (outside the table of
// classic records; a link with no partner end, so the matrix counts no links).
inline constexpr int RM_MATRIX_LINK_CODE = 0x0C050001;

// ---- Type-to-class mapping --------------------------------------------------

// Entities of (type, subtype) are of the class.
void RM_set_type_class_mapping(int type, int subtype, int classId);
// Entities of the type with a subtype that has no mapping of its own are of the class.
void RM_set_ambiguous_subtype_mapping(int type, int classId);
// The class of (type, subtype), 0 when unmapped.
int RM_ask_class_of_type(int type, int subtype);
// The entity type of a class (the class itself or its nearest mapped superclass),
// -1 when unmapped; `subtype` receives the smallest subtype mapped to it (0 for an
// ambiguous mapping).
int RM_ask_type_of_class(int classId, int* subtype);

// A check of an entity's records as its part file is read, before anything of the
// part joins the session: it raises OM::kFileCorruptError (910021) when the records
// cannot be what an entity of its type holds, which refuses the whole file. The
// library that reads a type's records adds the checks of that type when it loads.
using RM_load_check_fn_t = void (*)(tag_t entity);
void RM_add_load_check(int type, RM_load_check_fn_t check);

// ---- Entities -----------------------------------------------------------------

// Makes a new object an entity of the part of `partOrObject` (the part or any
// object of it): puts it into the part, gives it its type from the class mapping,
// the subtype (the class's default unless given) and the alive state. Returns its tag.
tag_t RM_init_entity(Orvo::OM::Object* object, tag_t partOrObject);
tag_t RM_init_entity_with_subtype(Orvo::OM::Object* object, tag_t partOrObject, int subtype);

// The part an entity belongs to, and the part new entities go to (the work part).
tag_t RM_ask_rm_part_of_entity(tag_t tag);
tag_t RM_ask_current_part();

bool RM_is_object(tag_t tag);  // a live object of a part
bool RM_is_entity(tag_t tag);  // a live entity
bool RM_is_entity_displayable(tag_t tag);
// The entity of a tag; raises for a tag that names no live entity. Access 0 asks
// for modification (logged for undo), 1 for reading.
Orvo::RM_entity* RM_ask_entity_of_tag(tag_t tag, int access);
Orvo::RM_entity* RM_ask_non_null_entity(tag_t tag, int access);
Orvo::RM_entity* RM_ask_modif_entity(tag_t tag, int access);

int RM_ask_entity_type(tag_t tag);
int RM_ask_entity_subtype(tag_t tag);
void RM_ask_entity_type_and_subtype(tag_t tag, int* type, int* subtype);
// The numbered form of RM_ask_entity_type_and_subtype.
void rm515(tag_t tag, int* type, int* subtype);
// The status word.
unsigned short RM_ask_entity_state(tag_t tag);

bool RM_ask_alive_state(tag_t tag);
bool RM_ask_condemned_state(tag_t tag);
bool RM_ask_sleep_state(tag_t tag);
bool RM_ask_out_of_date_state(tag_t tag);
bool RM_ask_deleted_parent_state(tag_t tag);
bool RM_ask_got_dumb_state(tag_t tag);
bool RM_has_tombstone_refs(tag_t tag);
bool RM_ask_not_occurrenceable_state(tag_t tag);
bool RM_is_hidden(tag_t tag);
bool RM_ask_modified_state(tag_t tag);

void RM_condemn_entity_quick(tag_t tag);
void RM_uncondemn_entity(tag_t tag);  // alive again
void RM_set_sleep_state(tag_t tag, bool asleep);
void RM_set_out_of_date_state(tag_t tag, bool outOfDate);
void RM_set_deleted_parent_state(tag_t tag, bool deletedParent);
void RM_set_got_dumb_state(tag_t tag, bool gotDumb);
void RM_set_tombstone_refs_state(tag_t tag, bool tombstoneRefs);
// Marks an entity modified (before its data are written); logged for undo.
void RM_set_modified(Orvo::RM_entity* entity);

// An entity may be deleted when it is condemned or asleep and its can_delete
// answers OM_can_delete_yes (by the base: no live entity of the part other than
// itself refers to it).
bool RM_is_entity_deleteable(tag_t tag);

// The entity `current` takes over the data of `replacement` (attributes of its
// class, subtype and records, links included) and keeps its tag, status word,
// display data, layer, definition and smart-object settings; `replacement` is
// deleted. When the classes differ, the replacement object itself becomes the
// entity under the tag `current` (a line becoming an arc), so the object of the
// tag must be looked up again afterwards; both must then be in one part
// (DOCU_ERR_BAD_ARGUMENT), and an entity with a definition can only become a
// smart object (DOCU_ERR_WRONG_CLASS). A refused replacement changes nothing.
void RM_replace_object_data(tag_t current, tag_t replacement);

// Makes the entity one of class `classId` (an entity class) with `subtype` (-1
// keeps the current one). Within its class only the subtype changes; otherwise an
// object of the new class takes the entity's place under its tag with its records
// (links included), status word, display data and layer, so the object of the tag
// must be looked up again. Logged for undo.
void RM_change_entity_class(tag_t tag, int classId, int subtype);

// ---- Display data and layers ----------------------------------------------------

struct RM_display_data_s {
    int color;
    int font;
    int width;
    int density;
};
void RM_set_display_data(tag_t tag, const RM_display_data_s* data);
void RM_ask_display_data(tag_t tag, RM_display_data_s* data);
// Display words of an entity by kind, beside its display data: the display's own
// settings that libraries write by number (for example kind 9, 1 when a new entity
// is to be shown). rmwdsp writes the value of a kind, rmrdsp reads it (0 for a
// kind never written); they are kept as records of the entity, so they are saved
// and undone with it. Kinds run from 1 to RM_DISPLAY_WORD_KINDS; another kind, or a
// tag that names no live entity, raises DOCU_ERR_BAD_ARGUMENT or the record
// manager's error, changing nothing.
inline constexpr int RM_DISPLAY_WORD_KINDS = 64;
void rmwdsp(tag_t entity, int kind, int value);
int rmrdsp(tag_t entity, int kind);
// The creation display data of an entity type in a part: five values the display
// gives new entities of the type (-1 leaves a value at the part's default), kept
// for the session with the part. Setting them allows them to replace the part's
// defaults. `part` is the part or any object of it; a tag of no part raises
// DOCU_ERR_BAD_ARGUMENT. The entities this stand-in creates take the display data
// their creators give.
inline constexpr int RM_CREATION_DISPLAY_VALUES = 5;
void RM_set_creation_display_data_allowing_new_default(tag_t part, int type,
                                                       const int values[RM_CREATION_DISPLAY_VALUES]);
// The values set for the type in the part; false, writing nothing, when none are.
bool RM_ask_creation_display_data(tag_t part, int type, int values[RM_CREATION_DISPLAY_VALUES]);
int RM_ask_layer(tag_t tag);
// Layers run from 1 to 256; layer 257 is the system's hidden layer, where the
// library keeps entities that are never shown (the unextended copy of a spline).
inline constexpr int RM_HIDDEN_LAYER = 257;
void RM_set_layer(tag_t tag, int layer);

// ---- Cycling ---------------------------------------------------------------------

// Cycles the entities of a type in a part, in creation order. The state starts at
// 0 (RM_cycle_entities_by_type sets it) and holds the last entity returned;
// RM_next_entity_of_type returns 0 at the end.
void RM_cycle_entities_by_type(tag_t part, int type, tag_t* state);
tag_t RM_next_entity_of_type(tag_t part, int type, tag_t* state);

struct RM_type_cycle_s {
    tag_t part;
    int type;
    tag_t last;
};
void RM_start_type_cycle_in_part(tag_t part, int type, RM_type_cycle_s* cycle);
tag_t RM_next_entity_by_type(RM_type_cycle_s* cycle);

// ---- Entity checkers ---------------------------------------------------------------
// Checkers report through the object manager's check calls (bedrock/om_check.h:
// OM_check_message, OM_check_message_with_severity, OM_escalate_status).

using RM_entity_checker_fn_t = OM_check_status_t (*)(tag_t entity, OM_check_control_s* control, void* clientData);

void RM_add_entity_checker(int type, RM_entity_checker_fn_t checker, void* clientData);

struct RM_check_result_s {
    OM_check_status_t status;           // the worst status met
    std::vector<std::string> messages;  // in order of issue
};
// Runs every checker of the entity's type; the status is the worst of them.
RM_check_result_s RM_check_entity(tag_t tag);
// Checks every entity of a part.
RM_check_result_s RM_check_part(tag_t part);

// ---- Records ------------------------------------------------------------------------
// Items are numbered from 1. Each call raises for an entity that is not live, and
// reading or overwriting items outside the record raises the range error; nothing is
// written then. A record that an attribute of the entity's class mirrors (its legacy
// field code, such as a matrix's six values under RM_REAL_DATA_CODE) is that
// attribute: it is read and overwritten in place, its length is fixed, and appending
// to it or deleting it raises DOCU_ERR_RECORD_KIND.

// Number of items of a record; 0 when the entity has none.
int rm503(tag_t entity, int code);
// Appends real or int items (each `count` values), creating the record when absent.
void rm203(tag_t entity, int code, int count, const double* values);
void rm202(tag_t entity, int code, int count, const int* values);
// Creates an int record of `count` zero items when absent.
void rm207(tag_t entity, int code, int count);
// Reads and overwrites items [first, first + count).
void rm403(tag_t entity, int code, int first, int count, double* values);
void rm402(tag_t entity, int code, int first, int count, int* values);
void rm413(tag_t entity, int code, int first, int count, const double* values);
void rm412(tag_t entity, int code, int first, int count, const int* values);
// One int item at (item, position 1).
void rm422(tag_t entity, int code, int item, int* value);
void rm432(tag_t entity, int code, int item, int value);
// Deletes the record, a run of items, one item.
void rm221(tag_t entity, int code);
void rm222(tag_t entity, int code, int first, int count);
void rm310(tag_t entity, int code, int item);
// Counts an entity's links: those it holds, those held by others towards it, and
// its records.
void rm517(tag_t entity, int* linksHeld, int* linksTowards, int* records);

// Links. A link from `from` under `code` to `to` is kept twice: as an item of
// `from`'s link record `code`, and as an item of `to`'s link record `partnerCode`
// naming `from`. Removing or replacing one end updates the other.
void RM_add_link(tag_t from, int code, tag_t to, int partnerCode);
// Item `item` of a link record (either end), 0 when absent.
tag_t RM_ask_link(tag_t entity, int code, int item);
// Replaces the target of item `item` of the link record `code` (moves the partner end).
void rm417(tag_t entity, int code, int item, tag_t to);
// Removes item `item` of the link record `code` and its partner end.
void RM_remove_link(tag_t entity, int code, int item);
// Record codes an entity carries, in order.
std::vector<int> RM_ask_record_codes(tag_t entity);

// Record codes of the classic records by table entry, as callers index them
// (entry 1 is the real-data record RM_REAL_DATA_CODE, entry 2 the integer-data
// record). Every entry holds a distinct non-zero code.
inline constexpr int RM_RECORD_TYPE_COUNT = 1024;
extern const int (&RM__record_type_codes)[RM_RECORD_TYPE_COUNT];

// ---- Matrix entities of a record-manager part -------------------------------------------
// The record-manager part makes the orientation-matrix entities of its part (entity
// type ES_MATRIX_TYPE of es.h, subtype 0): an object of the class mapped to that type,
// whose attribute mirroring the real-data record (legacy field code
// RM_REAL_DATA_CODE, six doubles) receives the X and Y rows of the nine values
// (the Z row follows from them). A matrix entity is not alive (it is never drawn
// or picked on its own). Raises DOCU_ERR_BAD_ARGUMENT when no class is
// mapped or the class mirrors no such record. Checks nothing of the values.
tag_t RM_part_create_matrix(tag_t rmPart, const double matrix[9]);
// Told when one of its matrix entities is about to be deleted. The part holds
// nothing about its matrices beyond the entities themselves, so there is nothing
// else to forget; a matrix of another part raises DOCU_ERR_BAD_ARGUMENT.
void RM_part_forget_matrix(tag_t rmPart, tag_t matrix);
// Whether the part's chain of entities of the type is unloaded. Parts load whole
// here, so a live part's chains never are; a tag that is no part raises.
bool RM_entity_chain_is_unloaded(tag_t part, int type);
