// Smart objects: entities whose value a definition sub-object computes from parent
// objects. Orvo::SO is the entity base, Orvo::SO_parms the definition base; the
// update engine (update.h) calls the definition's update_so in dependency order.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "docu/rm.h"
#include "docu/stub_links.h"

namespace Orvo {
class CMCP_closure;
class SO_parms;

}  // namespace Orvo

// When a smart object updates.
enum SO_update_option_t : int {
    SO_update_dont_update = 0,       // "DontUpdate": left out of date until asked
    SO_update_within_modeling = 1,   // "WithinModeling": now
    SO_update_after_modeling = 2,    // "AfterModeling": at the next update
    SO_update_after_parent_body = 3  // "AfterParentBody": at the next update (parts here hold
                                     // no modelled bodies to wait for, so as AfterModeling)
};

// How the current update runs: 0 first evaluation (always write), 1 update after
// a change (write only beyond tolerance), 2 the late pass after modelling of a
// host that models bodies; this engine runs definitions in modes 0 and 1 only.
enum SO_update_mode_t { SO_update_mode_initial = 0, SO_update_mode_normal = 1, SO_update_mode_late = 2 };

// A definition's evaluation: 0 success, 1 failure. Fixed to int: definitions may
// answer another failure code, which callers take as a failure, so every value
// must be one the type holds.
enum SO_evaluate_status_t : int { SO_evaluate_ok = 0, SO_evaluate_failed = 1 };

// A definition's update: 0 changed (written), 1 unchanged, 2 failed. Fixed to
// int so that the engine can refuse any other answer of a definition.
enum SO_update_status_t : int { SO_update_changed = 0, SO_update_unchanged = 1, SO_update_failed = 2 };

// Parent status bits of a smart object during an update.
inline constexpr int SO_PARENT_CHANGED = 1;     // a parent was written or logged changed
inline constexpr int SO_PARENT_DELTA_MOVE = 2;  // a parent was logged with delta datum 2
inline constexpr int SO_PARENT_DELTA_EDIT = 4;  // a parent was logged with delta datum 4
inline constexpr int SO_PARENT_FAILED = 8;      // a parent failed or is out of date
inline constexpr int SO_PARENT_DELETED = 16;    // a parent was deleted

// Version gates, bits of a smart object's version word.
inline constexpr int SO_VERSION_QV3 = 0x1;
inline constexpr int SO_VERSION_QV5 = 0x2;
inline constexpr int SO_VERSION_QV6 = 0x4;
inline constexpr int SO_VERSION_QV75 = 0x8;
inline constexpr int SO_VERSION_QV8 = 0x10;
inline constexpr int SO_VERSION_V16 = 0x20;
inline constexpr int SO_VERSION_V1701 = 0x40;
inline constexpr int SO_VERSION_V18 = 0x80;
// Every gate: the word new smart objects get.
inline constexpr int SO_VERSION_CURRENT = 0xFF;

// Bits of a definition's status word (SO_parms::AskStatusWord). A definition
// starts with none; its creator or the host sets those that apply, and the word is
// saved with the part (a definition of a file written before the word existed
// reads 0).
// The definition was made in the current form: its stored data need no
// conversion from an older layout, and its evaluation holds the answers of the
// services it asks to the current, strict reading.
inline constexpr int SO_PARMS_STATUS_CURRENT_FORM = 0x20;
// A position the definition computes must be one the displayed part can hold
// (its box takes the position).
inline constexpr int SO_PARMS_STATUS_CHECK_DISPLAY_BOX = 0x400;

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

// Base of every smart object. Families hold their definition in an owned
// sub-object attribute of their own and expose it through GetParms/SetParms.
class SO : public RM_displayable_entity {
public:
    static int& ThisClassId;
    static OM::AttributeId updateOptionAttId;
    static OM::AttributeId algorithmVersionAttId;
    static OM::AttributeId versionGatesAttId;
    static OM::AttributeId interpartAttId;
    static OM::AttributeId visibilityAttId;

    // The definition, null for a plain (dumb) object.
    virtual SO_parms* GetParms() const = 0;
    // Stores a definition (null removes it); the object becomes its owner.
    virtual void SetParms(SO_parms* parms) = 0;
    // Copies the object: families make the copy entity, write its tag to `copy`
    // and then call this base, which hands the definition to its copy operation
    // (source this object, target *copy) and answers its result, 0 for an object
    // without definition. Without an out-pointer the base answers 670001.
    virtual int copy_so(CMCP_closure* closure, tag_t* copy);
    // Whether the host may update the object now: 0 yes, 1 no (it stays out of
    // date), 4 not yet (its parents are being loaded; it stays out of date and
    // logged). The base answers 0 when the definition's can_so_update agrees, else 1.
    virtual int can_update();
    // Whether a deferred object may leave deferral; the base answers true.
    virtual bool can_undefer();
    // Runs the definition's update (the update engine calls this).
    virtual SO_update_status_t update(SO_update_mode_t mode);
    // Name of the icon that shows the object in the part navigator, a new string
    // the caller frees with SM_free; the base has none of its own (null).
    virtual char* ask_icon_name() const;
    // Class name under which the journal records calls on the object, a new
    // string the caller frees with SM_free; the base has none (null).
    virtual char* ask_journal_class_name() const;
    // Name of the object's class as the user sees it, a new string the caller frees
    // with SM_free; the base: the registered class name without namespace
    // (OM_ask_user_class_name_of_tag).
    virtual char* ask_user_class_name() const;
    // Whether the object draws anything itself; the base answers true.
    virtual bool is_displayable() const;
    // After a transfer between parts (a copy or an import) made the object from
    // `source`: sets up what the transfer does not carry over. The base has nothing
    // to do. Transfers are made by XFER_transfer_entities (docu/xfer.h).
    virtual void init_xfered_object(OM::MethodicObject* source, OM_xfer_data_s* transfer);

    // Reference hooks of the object manager: a reference held by the definition
    // (or inside it) is passed on to the definition's hook of the same name after
    // the base operation; the object's own references get the base operation.
    void traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                            OM::MethodicObject* referent, bool* traverse) override;
    void allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute, OM::MethodicObject* referent,
                      bool* allow) override;
    void OnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                             const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult* result) override;
    void notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute, OM::MethodicObject* changed,
                          OM::ChangedFlags flags, bool* logged) override;
    void on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                              OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override;

    int m_updateOption;
    int m_algorithmVersion;
    int m_versionGates;
    bool m_interpart;
    bool m_hidden;  // visibility option 0; new objects are visible

protected:
    friend struct Docu::ClassAccess;
    SO(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~SO() override = default;
};

// Base of every definition. Subclasses supply update_so; their parents are the
// declared parent attributes (SO_declare_parent_attribute). The other operations
// have working defaults.
class SO_parms : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId statusWordAttId;

    // Recomputes the owner's value. Returns 0 (written), 1 (unchanged) or 2 (failed).
    virtual SO_update_status_t update_so(SO_update_mode_t mode);
    // Update permission; the sets (may be null) receive the objects that block it.
    // The base answers true when every parent is live and not asleep.
    virtual bool can_so_update(OM::Set* const blocking, OM::Set* const pending);
    // The objects the definition reads, appended without null tags and repeats: the
    // tags of its declared parent attributes. The update engine orders updates by
    // them (reading the attributes in place).
    void ask_parents(std::vector<tag_t>& parents) const;
    // Base copy of this definition (that of `source`) onto the smart object
    // `target` through the copy-and-paste closure: a copy of every saved value
    // (owned sub-objects copied deeply) whose declared parents are replaced by
    // their copies in the closure's copy map (parents without a copy stay), stored
    // as the target's definition. Returns 0, or 670001 when there is no closure
    // or no copy map (the copy-and-paste services not loaded); raises for a
    // target that is no smart object. Families extend it for what they check.
    virtual int copy(tag_t source, CMCP_closure* closure, tag_t target);
    // Replaces parents by the map (old -> new) in the declared parent attributes;
    // 0, or an error code (none arises in the base).
    virtual int replace_parents(const OM_tag_map* map);
    // Defining data for extraction into another part: the count n and two
    // parallel lists (defining entities, the transform of each, 0 for none)
    // allocated with SM_alloc, freed by the caller. The base has none: 0, and both
    // lists null.
    virtual int ask_extract_defining_data(tag_t** parents, tag_t** xforms);
    // Whether a save-as of the parents' part changed what the definition refers
    // to, with the lists of what changed (count in and out). The base answers
    // false and leaves the lists as they are.
    virtual bool detect_save_as(tag_t** parents, tag_t** xforms, int* count);
    // Whether reference `index` (the position in ask_parents) of the definition,
    // asked about by `referrer`, may be moved to `candidate`: the base allows it
    // for a live candidate of the class of the object referred to now, or of a
    // subclass of it.
    virtual bool can_reference_be_reassociated(OM::Object* referrer, int index, bool flag, tag_t candidate);
    // The rule by which element `index` of reference `attribute`, which names the
    // unloaded stub `stub`, may resolve into a loaded part (docu/stub_links.h);
    // the base answers the object manager's default rule.
    virtual PART_stub_resolve_rule_t ask_stubref_resolve_rule(const OM::AttributeId& attribute, int index, tag_t stub);
    // Display marker (families with markers override).
    virtual int ask_display_marker() const { return 1; }
    virtual void set_display_marker(int) {}
    // Whether an update in the given mode may pass the owner by. The update engine
    // asks with mode 1 (an update after a change) before it would run the
    // definition; a pruned owner keeps its value and its dependants read it
    // unchanged. A first evaluation is never pruned. The base answers true exactly
    // for the modes other than 1, so definitions run in every update after a change
    // unless they say otherwise (those of linked objects do when their object was
    // not logged for an interpart change).
    virtual bool ask_prune_update(int mode) const { return mode != 1; }
    // A parent of the definition is being deleted: true when the definition let go
    // of it (cleared its reference). The base keeps every link: false.
    virtual bool delete_so_link(tag_t parent) { return false; }
    // Whether an owner left out of date is logged as such; the base answers true.
    virtual bool ask_log_when_out_of_date() const { return true; }
    // Whether the definition reads its parents across parts (an interpart smart
    // object); with `flag`, also when a parent is itself such an object. The base
    // answers false; definitions that read parents of their own override it.
    virtual bool is_ip_so(bool flag) { return false; }
    // Whether the owner's update may wait while delayed update is on
    // (DUC_should_be_delayed): 0 when it may not, so that it is updated at once;
    // the base answers 1, and overrides combine their own conditions with it.
    virtual int is_delayable() { return 1; }
    // Whether the application that made the owner brings it up to date rather
    // than the definition's own evaluation; the base answers false.
    virtual bool IsUpdateHandledByApplication() const { return false; }
    // The object whose user attributes the owner carries (docu/user_attributes.h);
    // the base has none (null).
    virtual OM::Object* GetUserAttributeSource() const { return nullptr; }
    // Whether the definition may read a parent that a feature of the timeline made
    // (a parent earlier in the timeline than a feature that uses the owner). The
    // base answers false; definitions whose parents may be such objects override it.
    virtual bool CanReferenceTimelineParent() const { return false; }

    // A major change of one of the definition's parents logs the owner for update
    // (SO_ask_should_be_logged); minor changes log nothing.
    void notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute, OM::MethodicObject* changed,
                          OM::ChangedFlags flags, bool* logged) override;
    // A parent reference that resolved to an object that changed, or could not be
    // compared with its stored state, asks for the owner's update.
    void OnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                             const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult* result) override;
    // A deleted parent leaves the owner out of date with the deleted-parent state;
    // the reference keeps the deleted object's tag. Parents may be deleted: the
    // definition's allow_delete is the base's.
    void on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                              OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override;

    // The owning smart object and its tag.
    SO* AskOwner() const;
    tag_t AskOwnerTag() const;
    // Records the names of the parts of the definition's interpart parents
    // (docu/so_ip_parent_partnames.h), replacing those recorded before; none are
    // kept when it has none. Nothing for a definition without owner.
    void set_ip_parent_partnames();
    // The names recorded, as a new array of new strings (SM_free each and the
    // array); returns the count. 0 and null when none are recorded.
    int ask_ip_parent_partnames(char*** names) const;

    // The status word (bits SO_PARMS_STATUS_*).
    int AskStatusWord() const { return m_statusWord; }
    // Whether every bit of `bits` is set.
    bool IsStatusSet(int bits) const { return (m_statusWord & bits) == bits; }
    // Sets (`on`) or clears the bits. The definition is logged for undo first (once
    // per undo mark); nothing else changes: the owner is not marked modified and
    // no update is asked for. Writing the bits it already has changes nothing.
    void SetStatusBits(int bits, bool on);

    int m_statusWord;

protected:
    friend struct Docu::ClassAccess;
    SO_parms(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~SO_parms() override = default;
};

}  // namespace Orvo

extern int SOClassId;
extern int SO_parmsClassId;

// The copy map (source -> copy) of a copy-and-paste closure. The copy-and-paste
// services install it when they load; the base copy of a definition reads it.
using SO_closure_copy_map_fn_t = const OM_tag_map* (*)(Orvo::CMCP_closure* closure);
void SO_set_closure_copy_map_fn(SO_closure_copy_map_fn_t fn);

// Start-up of the smart-object services: registers the part library's error texts
// and switches delayed update off. Called once by a library's start-up before its
// families register; calling it again does no harm.
void SO_init_modules();

// ---- Definitions ------------------------------------------------------------------

// True exactly when the tag is a live smart object with a definition.
bool SO_is_so(tag_t tag);
// The definition of a smart object, null when none (or not a smart object).
Orvo::SO_parms* SO_ask_parms(tag_t tag);
Orvo::SO_parms* SO_ask_parms_p(const Orvo::OM::Object* object);
// Stores a definition (null removes it); a former definition is deleted. Raises
// for a tag that is no smart object.
void SO_set_parms(tag_t tag, Orvo::SO_parms* parms);
// Deletes the definition: the object becomes plain.
void SO_delete_parms(tag_t tag);
// Moves the definition of `source` (a definition, or a smart object that owns
// one) into `target`; target's old definition and the source object are deleted.
void SO_replace_parms(tag_t target, tag_t source);
// Declares a tag attribute (or a fixed or variable tag array) of a definition class
// as parents: the base ask_parents and replace_parents read and rewrite the declared
// attributes. A class's generated registration declares the attributes its class
// description marks as parents. Declared on an attribute of owned sub-objects, it
// makes the declared parents of those sub-objects (by their own class) parents of
// the definition, read and replaced in place (the constraint objects of a plane).
void SO_declare_parent_attribute(int classId, const Orvo::OM::AttributeId* attribute, bool array);

// Bits of the parent mode: the kinds of parent asked for, and how far.
inline constexpr int SO_PARENTS_SMART = 0x2;  // parents that are smart objects (with a definition)
inline constexpr int SO_PARENTS_PLAIN = 0x4;  // parents without a definition (plain entities, expressions, ...)
inline constexpr int SO_PARENTS_ANY = 0x8;    // every parent, whatever its kind
inline constexpr int SO_PARENTS_ALL_ANCESTORS = 0x10;  // all ancestors, nearest first, not only direct parents

// The parents of a smart object of the kinds the mode asks for (no kind bit: every
// kind), in the definition's order, without repeats: 4 the plain direct parents,
// 6 every direct parent, 22 every ancestor. Other bits raise DOCU_ERR_BAD_ARGUMENT.
std::vector<tag_t> SO_ask_parents(tag_t tag, int mode);
// The same parents inserted into a tag set (OM_create_tag_set); returns their count.
int SO_ask_parents(tag_t tag, int mode, Orvo::OM::Set* set);
// The feature records among the parents of a smart object (all its ancestors with
// `allAncestors`): a parent that is a record (loaded, or a stub standing for one),
// or the oldest record whose outputs hold the parent. They are inserted into the
// tag set; returns how many were new to it. No records exist while the timeline
// library is not loaded.
int SO_ask_parent_frecs(tag_t tag, bool allAncestors, Orvo::OM::Set* set);
// Whether SO_ask_parent_frecs finds at least one record for the smart object.
bool SO_has_parent_frecs(tag_t tag, bool allAncestors);
// Whether the smart object must be logged for update because `changed`, one of
// its parents, changed: it has a definition that reads `changed` and its update
// is neither deferred nor delayed.
bool SO_ask_should_be_logged(tag_t tag, tag_t changed);
// Smart objects that have the object as a parent. Kind 3: direct children.
std::vector<tag_t> SO_ask_children(tag_t tag, int kind);
// True when no smart object has it as a parent.
bool SO_is_not_referenced(tag_t tag);

SO_update_option_t SO_ask_update_option(tag_t tag);
SO_update_option_t SO_ask_update_option_p(const Orvo::SO* object);
void SO_set_update_option(tag_t tag, SO_update_option_t option);
// An object whose update option is AfterModeling takes `option` instead; other
// objects keep theirs.
void SO_reset_update_after_modeling_option(tag_t tag, SO_update_option_t option);
int SO_ask_algorithm_version(tag_t tag);
void SO_set_algorithm_version(tag_t tag, int version);

// Visibility option of a smart object: 1 shown, 0 hidden.
int SO_ask_visibility_option(tag_t tag);
void SO_set_visibility_option(tag_t tag, int option);
// Removes the definition's references to `reference` (its declared parent
// attributes: a single tag or an element of a fixed array becomes 0, a variable
// array loses the element); true when any was removed. The object is logged for update then.
bool SO_delete_modeling_ref(tag_t tag, tag_t reference);

// Interpart smart objects (their definition reads objects of other parts).
// With `check` the answer is computed from the parents' parts, otherwise the stored flag.
bool SO_is_an_ip_so(tag_t tag, bool check);
void SO_set_interpart(tag_t tag, bool interpart);

// Version gates of a smart object.
bool SO_is_qv3_version_set(tag_t tag);
bool SO_is_qv5_version_set(tag_t tag);
bool SO_is_qv6_version_set(tag_t tag);
bool SO_is_qv75_version_set(tag_t tag);
bool SO_is_qv8_version_set(tag_t tag);
bool SO_is_v16_version_set(tag_t tag);
bool SO_is_v1701_version_set(tag_t tag);
bool SO_is_v18_version_set(tag_t tag);
void SO_set_version_gates(tag_t tag, int gates);

// ---- Update entries --------------------------------------------------------------------

// Hands a new smart object to the update mechanism with the caller's option:
// DontUpdate leaves it out of date; WithinModeling evaluates it now (first
// evaluation, mode 0); AfterModeling and AfterParentBody log it for the next update.
// With delayed update on, the object is delayed instead. A failure of the
// evaluation now leaves the object out of date; so does a parent that is out of
// date (the object is then logged for the next update); an exception rolls back.
// A plain object (no definition) has nothing to evaluate: a condemned one becomes
// alive whatever the option.
void SO_update_called_from_create(tag_t tag, SO_update_option_t option);
// The same after a definition or its inputs were replaced; with `delayed` the
// object is delayed.
void SO_update_called_from_replace(tag_t tag, SO_update_option_t option, bool delayed = false);
// Evaluates one smart object now (normal mode); returns its update status. As in a
// full update, an object whose parent is deleted or out of date, or that refuses
// permission, is not evaluated: it is left out of date and 2 is returned.
SO_update_status_t SO_evaluate(tag_t tag);

// Parent status of the object in the running update (0 outside an update).
int SO_ask_parent_status(tag_t tag);
// The same over all ancestors.
int SO_ask_parent_status_recursively(tag_t tag);
// The update status of the object's last evaluation (-1 when never evaluated in
// this session).
int SO_ask_last_update_status(tag_t tag);
