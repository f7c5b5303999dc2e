// Reference caches of objects of transient parts, generic over the cached class
// (core/qk_reference_cache.h).
#include "core/qk_reference_cache.h"

#include <exception>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "docu/rm.h"

namespace Orvo::Core {
namespace {

// Builds and reads caches by which a reference to an object of a transient part can be found
// again. CreateQkRefId records the dataset id, one checksum per mode and possibly a name;
// ResolveQkRefId takes such an id back to an object, by checksum first and then by name.
// CreateQkRefState records a geometry checksum, and CompareQkRefState makes a fresh one to compare
// with it. What differs between cached classes comes in through QkCacheClass. CreateQkRefId writes
// the integers and strings in the order ResolveElement reads them, so the two must change
// together.
const char* const kUnsupportedSchemaText =
    "Unsupported Ref Cache schema.  Opening part with KVTR_OM_USE_REF_CACHES=off will delete all caches.";

// Guard of ids and default signatures: an object of a transient part, caches on, and
// not condemned (which is reported through `report`).
bool MayCreateCache(const OM::Object* object, void (*report)(int, const OM::Object*)) {
    // These two refusals are silent; only a condemned entity is reported.
    if (!PART_ask_transient_object(object) || !OM::IsCreateQkRefCacheEnabled()) return false;
    const tag_t tag = OM_ask_object_tag(object);
    if (RM_is_entity(tag) && RM_ask_condemned_state(tag)) {
        report(kQkErrCondemned, object);
        return false;
    }
    return true;
}

// Deletes an object made here that is owned by no one yet (null accepted).
void DeleteLoose(OM::Object* object) {
    if (object) OM_delete_object(object);
}

// The geometry element of a state for the signature id: null unless the object's
// part was transient from the start.
OM::ReferenceCacheElement* MakeGeometryElement(const QkCacheClass& cls, const OM::Object* object, int signatureId) {
    const tag_t part = PART_ask_part_of_object_p(object);
    if (!part || !PART_ask_initially_transient(part)) return nullptr;
    const std::string checksum = cls.checksum(object, 0, kQkStreamVersion);
    OM::ReferenceCacheElement* element = OM::ReferenceCacheElementFactory::Create(signatureId);
    try {
        element->SetIntegers({static_cast<int>(kQkStreamVersion)});
        element->SetStrings({checksum});
    } catch (...) {
        // No state holds the element yet, so it would leak if a setter threw.
        DeleteLoose(element);
        throw;
    }
    return element;
}

bool IsObjectSet(const OM::Object* object) { return OM::IsSubClass(object->GetClassId(), OM::Set::ThisClassId); }

void NoteAmbiguity(const OM::Object* object) {
    if (MACH__checking_level <= 0 || RDEBUG_ask_flag("OM_ReferenceCache") != 1) return;
    const auto* set = static_cast<const OM::Set*>(object);
    ERROR_lprintf("ref_cache: checksum-resolution indicates an ambiguous reference\n");
    ERROR_lprintf("           checksum-set contains the following %d objects:\n", set->Size());
    for (int i = 0; i < set->Size(); ++i)
        ERROR_lprintf("                %s\n", OM_ask_debug_object_name_of_tag(set->Member(i)));
}

// The object an id element stands for in the part, null when none.
OM::Object* ResolveElement(const QkCacheClass& cls, tag_t part, const OM::ReferenceCacheElement* element) {
    const bool asserting = cls.assertsElementSizes && MACH__checking_level > 0;
    const std::vector<int> integers = element->GetIntegers();
    const std::vector<std::string> strings = element->GetStrings();
    if (asserting && integers.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "intVector.size() >= 1");
    // The schema is checked before any other integer is used, since the positions below hold for
    // this schema only.
    if (integers.empty() || integers[0] != kQkCacheSchema)
        ERROR_severe(__FILE__, __LINE__, kQkErrUnsupportedSchema, "%s", kUnsupportedSchemaText);
    if (asserting && integers.size() < 3) ERROR_assertion_failed(__FILE__, __LINE__, "intVector.size() >= 3");
    if (asserting && strings.size() < 2) ERROR_assertion_failed(__FILE__, __LINE__, "stringVector.size() >= 2");
    // The layout is schema, the class's own integers, stream version, name flag. With two own
    // integers the version is at index 3 and the flag at 4, so at least five integers are needed.
    const std::size_t versionAt = 1 + static_cast<std::size_t>(cls.ownIntegerCount);
    if (integers.size() < versionAt + 2) return nullptr;  // a truncated element identifies nothing
    const auto version = static_cast<std::uint16_t>(integers[versionAt]);
    const bool nameFlag = integers[versionAt + 1] != 0;

    Part::QkReferenceManager manager = Part::QkReferenceManager::Of(part);
    // String 0 is the dataset id, so the checksum of mode i is string i + 1; the second condition
    // ends the loop when fewer checksums were stored than the class has modes.
    for (std::size_t i = 0; i < cls.modes.size() && i + 1 < strings.size(); ++i) {
        OM::Object* found = manager.DetermineQvObjectFromChecksum(cls.modes[i], version, strings[i + 1]);
        if (!found) continue;
        // A set means that several objects share this checksum. None of them is picked; the next
        // mode may still tell them apart.
        if (IsObjectSet(found)) {
            NoteAmbiguity(found);
            continue;
        }
        // The class may supply a looser or stricter test for checksum hits; without one, the test
        // used for name hits applies, which also sees the stored integers.
        if (cls.acceptsByChecksum ? cls.acceptsByChecksum(found) : cls.accepts(found, integers)) return found;
    }
    if (!nameFlag) return nullptr;

    const std::vector<std::string> names = element->GetUserNames();
    if (names.empty()) {
        if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "uStringVector.size() >= 1");
        return nullptr;
    }
    // Only the first stored name is searched for, and the first candidate the class accepts wins.
    Part::UserNameIterator it(part, cls.nameSearchType(integers), names.front().c_str());
    for (it.Begin(); !it.Finished(); it.Next()) {
        OM::Object* candidate = TAG_ask_pointer_of_tag(it.Current());
        if (candidate && cls.accepts(candidate, integers)) return candidate;
    }
    return nullptr;
}

}  // namespace

// Never returns: it wraps a foreign exception in the host's error type, with the given file and
// line as the catch site, and throws that.
void RaiseAsHostError(const std::exception& foreign, const char* file, int line) {
    Error::Severe holder;
    holder.Convert(foreign);
    holder.RecordCatchSite(file, line, 0);
    throw holder;
}

OM::ReferenceStateSignature* AskDefaultQkRefStateSignature(const OM::Object* object) {
    if (!MayCreateCache(object, OM::ReferenceState::ReportCreateFailure)) return nullptr;
    OM::ReferenceStateSignature* signature = OM::ReferenceStateSignatureFactory::Create();
    signature->AddName(kQkGeomStateName);
    return signature;
}

// Returns null when the object may have no cache or its part has no dataset id, and raises when
// neither a name nor a checksum could identify it. The size of `ownIntegers` must equal the
// class's ownIntegerCount, because ResolveElement finds the version and name flag by that count.
// The caller owns the result.
OM::ReferenceId* CreateQkRefId(const QkCacheClass& cls, const OM::Object* object, const std::vector<int>& ownIntegers) {
    if (!MayCreateCache(object, OM::ReferenceId::ReportCreateFailure)) return nullptr;
    const tag_t part = PART_ask_part_of_object_p(object);
    const std::string datasetId = Part::ForeignData::EstablishDatasetId(part);
    if (datasetId.empty()) {
        OM::ReferenceId::ReportCreateFailure(kQkErrNoDatasetId, object);
        return nullptr;
    }
    // Names count only in parts with stable names; elsewhere the empty string turns the name flag
    // off below.
    const std::string name = Part::QkContainsStableNames(part) ? OM::UserObjectName::Get(object) : std::string();

    std::vector<std::string> strings{datasetId};
    bool anyChecksum = false;
    for (int mode : cls.modes) {
        // Invalid checksums are stored too, so that each mode keeps its position in the list.
        strings.push_back(cls.checksum(object, mode, kQkStreamVersion));
        anyChecksum = anyChecksum || strings.back() != Part::QkReferenceChecksum::kInvalidChecksum;
    }
    const bool nameFlag = OM::IsCreateQkNameRefCacheEnabled() && !name.empty();
    // Raised before anything is allocated, so there is nothing to clean up here.
    if (!nameFlag && !anyChecksum)
        ERROR_raise(__FILE__, __LINE__, kQkErrNoIdentity, "%s", ERROR_decode(kQkErrNoIdentity));

    std::vector<int> integers{kQkCacheSchema};
    integers.insert(integers.end(), ownIntegers.begin(), ownIntegers.end());
    integers.push_back(kQkStreamVersion);
    integers.push_back(nameFlag ? 1 : 0);

    OM::ReferenceId* id = OM::ReferenceIdFactory::Create();
    // Declared outside the try block so that the handlers can tell how far construction got.
    OM::ReferenceCacheElement* element = nullptr;
    try {
        element = OM::ReferenceCacheElementFactory::Create(OM::ReferenceCache::GetSignatureId(cls.resolverName));
        element->SetIntegers(integers);
        element->SetStrings(strings);
        if (nameFlag) element->SetUserNames({name});
        id->InsertElement(element);
    } catch (const Error::Exception& failure) {
        // Deleted separately only while it has no owner; once inserted into the id, it must not be
        // deleted here as well.
        if (element && !OM_ask_subobject_owner(element)) DeleteLoose(element);
        DeleteLoose(id);
        failure.RecordCatchSite(__FILE__, __LINE__, 0);
        throw;
    } catch (const std::exception& foreign) {
        if (element && !OM_ask_subobject_owner(element)) DeleteLoose(element);
        DeleteLoose(id);
        RaiseAsHostError(foreign, __FILE__, __LINE__);
    }
    return id;
}

OM::ReferenceState* CreateQkRefState(const QkCacheClass& cls, const OM::Object* object,
                                     const OM::ReferenceStateSignature* signature) {
    OM::ReferenceState* state = OM::ReferenceStateFactory::Create();
    // Without a signature the result is an empty state, not null.
    if (!signature) return state;
    try {
        for (int i = 0; i < signature->GetNameCount(); ++i) {
            const std::string name = signature->GetName(i);
            if (name != kQkGeomStateName) continue;
            // A null element, from a part that was not transient from the start, is left out, so
            // the state can come back without geometry.
            if (OM::ReferenceCacheElement* element = MakeGeometryElement(
                    cls, object, OM::ReferenceCache::GetSignatureId(name.c_str())))
                state->InsertElement(element);
        }
    } catch (...) {
        DeleteLoose(state);
        throw;
    }
    return state;
}

// Reports a change only on evidence: a missing state, signature or stored element counts as
// unchanged. The loop stops at the first difference.
OM::ReferenceChangeData::Type CompareQkRefState(const QkCacheClass& cls, const OM::Object* object,
                                                const OM::ReferenceState* stored,
                                                const OM::ReferenceStateSignature* signature,
                                                QkCompareFailure onFailure) {
    constexpr auto kUnchanged = OM::ReferenceChangeData::kUnchanged;
    constexpr auto kChanged = OM::ReferenceChangeData::kChanged;
    auto answer = kUnchanged;
    if (!stored || !signature) return answer;
    for (int i = 0; i < signature->GetNameCount() && answer != kChanged; ++i) {
        const std::string name = signature->GetName(i);
        if (name != kQkGeomStateName) continue;
        const int signatureId = OM::ReferenceCache::GetSignatureId(name.c_str());
        const OM::ReferenceCacheElement* storedElement = stored->FindElement(signatureId);
        if (!storedElement) continue;
        OM::ReferenceCacheElement* current = nullptr;
        try {
            current = MakeGeometryElement(cls, object, signatureId);
            // A stored element with no current counterpart counts as changed, as does one that
            // differs.
            if (!current || !storedElement->IsEqual(current)) answer = kChanged;
        } catch (const std::exception& failure) {
            // Released before either way out of the handler, since a rethrow would skip the
            // deletion after the try block.
            DeleteLoose(current);
            if (onFailure == QkCompareFailure::kRaise) {
                if (const auto* host = dynamic_cast<const Error::Exception*>(&failure)) {
                    host->RecordCatchSite(__FILE__, __LINE__, 0);
                    host->Rethrow();
                }
                RaiseAsHostError(failure, __FILE__, __LINE__);
            }
            if (const auto* host = dynamic_cast<const Error::Exception*>(&failure))
                host->RecordCatchSite(__FILE__, __LINE__, 0);
            // When failures are not to be raised, this name leaves the answer as it was and the
            // comparison goes on with the next one.
            continue;
        }
        DeleteLoose(current);
    }
    return answer;
}

// Has three outcomes: the object found, null, or the tombstone. The tombstone is given when
// resolving is switched off, or when nothing was found and the part's unresolved-references flag
// is set.
OM::Object* ResolveQkRefId(const QkCacheClass& cls, TAG_file_s* file, OM::ReferenceId* id, const char* key) {
    const tag_t part = file ? PART_ask_part_of_tag_file(file) : NULL_TAG;
    if (!part) return nullptr;
    // A part that stands for itself has no occurrence part; one that has one needs it loaded.
    const tag_t occPart = PART_ask_occ_part_of_part(part);
    if (occPart && !TAG_ask_tag_loaded(occPart)) return nullptr;
    // A key naming another resolver is declined with null, even while resolving is switched off.
    if (!key || std::string(key) != cls.resolverName) return nullptr;
    if (!OM::IsResolveQkRefCacheEnabled()) return OM_ask_tombstone();

    const OM::ReferenceCacheElement* element =
        id ? id->FindElement(OM::ReferenceCache::GetSignatureId(cls.resolverName)) : nullptr;
    if (element) {
        const std::vector<std::string> strings = element->GetStrings();
        // Checksums and names are tried only if the id was made for this part's dataset; a
        // mismatch ends like a failed search.
        if (!strings.empty() && Part::ForeignData::CompareDatasetIds(part, strings.front()))
            if (OM::Object* found = ResolveElement(cls, part, element)) return found;
    }
    return Part::GetUnresolvedQkRefsFlag(part) ? OM_ask_tombstone() : nullptr;
}

char* QkSidOfReferenceId(OM::Object* object) {
    OM::ReferenceId* id = nullptr;
    try {
        id = OM::ReferenceId::CreateFromObject(object);
    } catch (const Error::Severe& error) {
        // Severe errors that need not be raised again leave the id null, so the caller gets null
        // instead of an exception.
        if (ERROR_should_be_reraised(error.Code())) throw;
    }
    if (!id) return nullptr;
    const std::string text = id->GetText();
    // The id was created just for its text, which is already copied into a local string, so it can
    // go before the result is made.
    OM_delete_object(id);
    return SM_string_copy(text.c_str());
}

}  // namespace Orvo::Core
