// Interpart link contexts: how one part occurrence of an assembly sees another,
// recorded once per part for every link between the same pair and counted by
// the links that use it. The base class keeps what every kind of context has
// (the count of users, the transform before and after the last change of the
// assembly, the kind of link); a library derives the context proper, which knows
// its instance paths. The contexts of a part live in one set, held by the part's
// occurrence part and searched by the key of a context (up path, down path and
// explosion). Resolve rules along an instance path are here too.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_resolve_rule.h"
#include "bedrock/om_string_map.h"

namespace Orvo::Assy::Core {

class InterPartLinkContextSet;

// The key of a context: its up and down paths (bottom first) and its explosion.
struct InterPartLinkContextKey {
    std::vector<tag_t> up;
    std::vector<tag_t> down;
    tag_t explosion = NULL_TAG;

    // XOR of the sub-file identifiers of the non-null entries of the up path and
    // then the down path; 0 for empty paths. A null entry changes nothing.
    static unsigned HashOf(int upCount, const tag_t* up, int downCount, const tag_t* down);
    unsigned Hash() const;
};

class InterPartLinkContext : public OM::VersionedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId referenceCountAttId;
    static OM::AttributeId oldTransformAttId;
    static OM::AttributeId newTransformAttId;
    static OM::AttributeId linkUsageTypeAttId;

    // ---- What the context proper supplies ----
    virtual unsigned GetHashValue() const = 0;
    // Whether the context is the one of the key.
    virtual bool HasKey(const InterPartLinkContextKey& key) const = 0;
    virtual tag_t GetPartOccurrenceOfSource(tag_t targetPartOcc) = 0;
    virtual bool IsLinkSuppressed() = 0;
    virtual bool IsLinkBroken() = 0;
    virtual OM_rog_t GetRootObjectGroupOfSourcePart() = 0;
    // A new string (SM_free).
    virtual char* GetDisplayStringForContextAssembly() = 0;
    virtual tag_t GetSourcePartOccurrenceFromTarget(tag_t targetPartOcc) = 0;
    virtual tag_t GetTargetPartOccurrenceFromSource(tag_t sourcePartOcc) = 0;
    // Brings the context up to date with the assembly (the object manager's
    // update of the object). The base has nothing to bring up to date.
    virtual OM::UpdateResult update();

    // ---- Users ----
    int GetReferenceCount() const { return m_referenceCount; }
    void IncrementReferenceCount();
    // Raises for a count already at 0.
    void DecrementReferenceCount();
    void SetReferenceCount(int count);

    // ---- Transforms ----
    // The transform before the last change of the assembly and the current one;
    // both are rows-axes 4x4 transforms from the source part to the target part.
    void GetOldTransform(double transform[16]) const;
    void GetNewTransform(double transform[16]) const;
    void SetOldTransform(const double transform[16]);
    void SetNewTransform(const double transform[16]);
    // The current transform.
    void GetTransform(double transform[16]) const;
    // What the last change did to geometry carried by the old transform: the old
    // transform undone, then the new one applied (new · old⁻¹). Raises for an old
    // transform that cannot be inverted.
    void GetDeltaTransform(double delta[16]) const;

    int GetLinkUsageType() const { return m_linkUsageType; }
    void SetLinkUsageType(int type);

    // ---- The set of the part ----
    // The set of contexts of the part the context lives in (made when absent).
    InterPartLinkContextSet* GetOwningSet() const;
    // Stores the current hash value of every member of that set again.
    void RehashOwningSet() const;

    int m_referenceCount;
    double m_oldTransform[16];
    double m_newTransform[16];
    int m_linkUsageType;

protected:
    InterPartLinkContext(int classId, void* omData) : OM::VersionedObject(classId, omData) {}
    ~InterPartLinkContext() override = default;
};

// The contexts of one part, held by the part's occurrence part (a top object of
// the part that refers to the occurrence part). Members are kept in insertion
// order, each with the hash it had when it was inserted or last rehashed: a
// context whose hash changed since is not found by its key until the set is
// rehashed. A member that is deleted leaves the set.
class InterPartLinkContextSet : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId occPartAttId;
    static OM::AttributeId membersAttId;
    static OM::AttributeId hashesAttId;

    // False when already a member.
    bool Insert(InterPartLinkContext* context);
    // False when not a member.
    bool Remove(InterPartLinkContext* context);
    bool Contains(const InterPartLinkContext* context) const;
    int Size() const;
    InterPartLinkContext* Member(int index) const;
    // The member of the key; null when none (or when its stored hash is stale).
    InterPartLinkContext* Lookup(const InterPartLinkContextKey& key) const;
    void Rehash();

    void on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                              OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override;

    tag_t m_occPart;
    OM::VarArray m_members;  // contexts (references)
    OM::VarArray m_hashes;   // their hashes, index by index (transient: made again after a load)

protected:
    friend struct InterPartLinkContextSetAccess;
    InterPartLinkContextSet(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~InterPartLinkContextSet() override = default;
    void StoreHashes(const std::vector<int>& hashes);
    // The stored hashes, made again when a load left them out.
    std::vector<int> Hashes() const;
};

// A resolve rule along an instance path, top first: the instances above a stub
// instance, ending with the one just above it, which places the part the stub lies
// in. A rule of the session only; its path refers to its instances, so that an
// entry that is a stub follows its instance when that is loaded. Libraries derive
// the rules they hand out.
class IPathResolveRule : public OM_ip_resolve_rule {
public:
    static int& ThisClassId;
    static OM::AttributeId m_ipathAttId;

    void InitFromInstances(int count, const tag_t* instances);
    // Whether the rule's path is the given one.
    bool DoesRuleHaveSameIPath(int count, const tag_t* instances) const;
    std::vector<tag_t> GetIPath() const;

    // The root object group of the part the last instance of the path places,
    // when that instance and its part are loaded; else 0.
    OM_rog_t ask_group_to_resolve_in(tag_t stub) const override;
    // That part (null when it is not loaded).
    OM::Object* ask_held_object() const override;

    OM::VarArray m_ipath;

protected:
    IPathResolveRule(int classId, void* omData) : OM_ip_resolve_rule(classId, omData) {}
    ~IPathResolveRule() override = default;
};

// The rule the occurrence layer hands out for the stubs of a path that starts in
// the part itself (no path up to an ancestor).
class OccurrenceResolveRule : public IPathResolveRule {
public:
    static int& ThisClassId;

protected:
    friend struct OccurrenceResolveRuleAccess;
    OccurrenceResolveRule(int classId, void* omData) : IPathResolveRule(classId, omData) {}
    ~OccurrenceResolveRule() override = default;
};

}  // namespace Orvo::Assy::Core

extern int InterPartLinkContextClassId;
extern int InterPartLinkContextSetClassId;
extern int IPathResolveRuleClassId;
extern int OccurrenceResolveRuleClassId;

// The hash under which a file's placeholder keeps the rules of an instance path
// (in the order given); 0 for an empty path.
unsigned OCC_ask_resolve_rule_hash_of_ipath(int count, const tag_t* instances);
// The occurrence rule of the stub along the `count` instances above it (given
// bottom first, kept top first): the one its file's placeholder keeps for that
// path, else a new one kept there. Raises DOCU_ERR_BAD_ARGUMENT for a negative
// count or a missing list.
Orvo::OM_ip_resolve_rule* OCC_establish_osrr_from_inverted_ipath(tag_t stub, int count, const tag_t* instances);

// The set of contexts of the part's occurrence part, made when absent.
Orvo::Assy::Core::InterPartLinkContextSet* OCC_establish_link_context_set(tag_t occPart);

// Whether a change of `changed` (an instance or override a context refers to)
// should log the context for update: both live, the context not deferred (a
// deferred context waits until it is undeferred) and not logged for deletion.
bool OCC_ask_should_be_logged(tag_t context, tag_t changed);
