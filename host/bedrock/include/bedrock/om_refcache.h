// Reference caches. An object whose tag means nothing outside its session (an
// object of a part made from foreign data) is referred to through a reference id:
// cache elements, each under a signature name, holding integers, texts and user
// names by which the object is found again. A resolver registered under the name
// turns an id back into an object. A reference state records an object's state
// under the names of a signature, so that a later comparison tells whether the
// object changed. Ids, states, signatures and elements are sub-objects: they are
// saved and loaded with the object that owns them. Also the stub resolution that
// tells referrers their references resolved.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

// The tag file of a root object group: the part holding a reference, as resolvers
// are given it.
struct TAG_file_s;
// The tag file of a live group (raises kGroupError otherwise); the same pointer for
// the life of the session.
TAG_file_s* TAG_ask_file_of_group(OM_rog_t group);
OM_rog_t TAG_ask_group_of_file(const TAG_file_s* file);

// The tombstone object: what a resolver answers for a reference that stays
// unresolved. Its tag is the tombstone tag; it names no live object and refuses
// every write.
Orvo::OM::Object* OM_ask_tombstone();

namespace Orvo::OM {

// Switches of the reference caches: the environment variable
// KVTR_OM_USE_REF_CACHES set to "off" (or "0", "false", "no") turns creating and
// resolving caches off; unset or anything else leaves them on. Name caches (user
// names stored in ids) also need KVTR_OM_USE_NAME_REF_CACHES not set to "off".
bool IsCreateQkRefCacheEnabled();
bool IsCreateQkNameRefCacheEnabled();
bool IsResolveQkRefCacheEnabled();

// One cache element: the signature it is kept under and three lists.
class ReferenceCacheElement : public SubObject {
public:
    static int& ThisClassId;
    int GetSignatureId() const;
    const char* GetSignatureName() const;
    std::vector<int> GetIntegers() const;
    void SetIntegers(const std::vector<int>& values);
    std::vector<std::string> GetStrings() const;
    void SetStrings(const std::vector<std::string>& values);
    std::vector<std::string> GetUserNames() const;
    void SetUserNames(const std::vector<std::string>& values);
    // Same signature and the same three lists.
    bool IsEqual(const ReferenceCacheElement* other) const;

protected:
    ReferenceCacheElement(int classId, void* omData) : SubObject(classId, omData) {}
    ~ReferenceCacheElement() override = default;

private:
    friend struct ObjectAccess;
    friend class ReferenceCacheElementFactory;
    String m_signature;
    VarArray m_integers;
    VarArray m_strings;
    VarArray m_userNames;
};

class ReferenceCacheElementFactory {
public:
    // A new element under a signature id (ReferenceCache::GetSignatureId); raises
    // kBadValueError for an id that names no signature.
    static ReferenceCacheElement* Create(int signatureId);
};

// Elements by signature: the common part of ids and states.
class ReferenceCache : public SubObject {
public:
    static int& ThisClassId;
    // The id of a signature name for this session (from 1, the same for the same
    // name); raises kBadValueError for a null or empty name.
    static int GetSignatureId(const char* name);
    // The name of a signature id, null when none has it.
    static const char* GetSignatureName(int signatureId);

    // Takes the element (it becomes the cache's sub-object); an element of the same
    // signature is replaced and deleted.
    void InsertElement(ReferenceCacheElement* element);
    // The element of a signature, null when none.
    ReferenceCacheElement* FindElement(int signatureId) const;
    int GetElementCount() const;
    ReferenceCacheElement* GetElement(int index) const;

protected:
    ReferenceCache(int classId, void* omData) : SubObject(classId, omData) {}
    ~ReferenceCache() override = default;

private:
    friend struct ObjectAccess;
    VarArray m_elements;  // owned elements
};

class ReferenceId : public ReferenceCache {
public:
    static int& ThisClassId;
    // A resolver: the object an id stands for in the part of the tag file, the
    // tombstone object when it stays unresolved, or null when it cannot tell.
    using ResolveFn = Object* (*)(TAG_file_s* file, ReferenceId* id, const char* name);
    // Registers the resolver of a signature name (a later one replaces it).
    static void RegisterResolveRefIdFn(const char* name, ResolveFn resolver);
    // Writes why an id of the object was not made to the host log.
    static void ReportCreateFailure(int code, const Object* object);
    // The object's own id (its CreateRefId), null when it offers none.
    static ReferenceId* CreateFromObject(Object* object);

    // Asks the resolvers of the elements' signatures in element order; the first
    // answer that is not null, else null.
    Object* Resolve(TAG_file_s* file);
    // A text of the id, the same for equal ids: each element as
    // "<signature>[<integers>][<strings>][<user names>]".
    std::string GetText() const;

protected:
    ReferenceId(int classId, void* omData) : ReferenceCache(classId, omData) {}
    ~ReferenceId() override = default;
};

class ReferenceIdFactory {
public:
    static ReferenceId* Create();
};

class ReferenceState : public ReferenceCache {
public:
    static int& ThisClassId;
    // Writes why a state of the object was not made to the host log.
    static void ReportCreateFailure(int code, const Object* object);

protected:
    ReferenceState(int classId, void* omData) : ReferenceCache(classId, omData) {}
    ~ReferenceState() override = default;
};

class ReferenceStateFactory {
public:
    static ReferenceState* Create();
};

// The names under which a state is recorded, in the order added, each once.
class ReferenceStateSignature : public SubObject {
public:
    static int& ThisClassId;
    void AddName(const char* name);
    bool Contains(const char* name) const;
    int GetNameCount() const;
    const char* GetName(int index) const;

protected:
    ReferenceStateSignature(int classId, void* omData) : SubObject(classId, omData) {}
    ~ReferenceStateSignature() override = default;

private:
    friend struct ObjectAccess;
    VarArray m_names;
};

class ReferenceStateSignatureFactory {
public:
    static ReferenceStateSignature* Create();
};

}  // namespace Orvo::OM

// Resolves an unloaded stub to a live object: every reference to the stub comes to
// name the object (logged for undo), each referring object is told through its top
// object's OnReferenceResolved with the change type, and the stub is deleted.
// The top objects that answered LogToUpdate are appended to `toLog` (each once)
// when it is given. Raises, changing nothing, when `stub` is no live stub,
// `object` no live loaded object, or the object is not of the class the stub
// stands for (when that class is registered).
void OM_resolve_stub(Orvo::OM::Object* stub, Orvo::OM::Object* object, Orvo::OM::ReferenceChangeData::Type type,
                     std::vector<Orvo::OM::Object*>* toLog);
