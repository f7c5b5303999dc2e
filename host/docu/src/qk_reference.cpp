// Transient parts, their dataset ids, the checksum base, the checksum index and the
// user-name iteration (docu/qk_reference.h).
#include "docu/qk_reference.h"

#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_change_stamp.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

struct TransientPart {
    std::string datasetId;
    unsigned flags = 0;
};

// Session state of the transient parts, by part tag. Tags are never reused, so an
// entry of a closed part is never mistaken for another part; queries also test that
// the part is live.
std::map<tag_t, TransientPart>& TransientParts() {
    static std::map<tag_t, TransientPart> parts;
    return parts;
}

const TransientPart* FindTransient(tag_t part) {
    if (!part || !PART_is_part_loaded(part)) return nullptr;
    const auto& parts = TransientParts();
    auto it = parts.find(part);
    return it == parts.end() ? nullptr : &it->second;
}

std::vector<std::pair<int, Part::QkChecksumFn>>& ChecksumFns() {
    static std::vector<std::pair<int, Part::QkChecksumFn>> fns;
    return fns;
}

// The object set of the last ambiguous search of each part, deleted at its next search.
std::map<tag_t, tag_t>& AmbiguitySets() {
    static std::map<tag_t, tag_t> sets;
    return sets;
}

OM_rog_t GroupOfPart(tag_t part) { return OM_ask_root_object_group(Docu::Part(part)); }

// The objects of a part by their checksums of one mode and stream version, as the
// part stood at a change stamp of the object manager: good while the stamp stays.
struct ChecksumIndex {
    std::uint64_t stamp = 0;
    std::unordered_map<std::string, std::vector<tag_t>> objects;
};

struct IndexKey {
    tag_t part;
    int mode;
    std::uint16_t streamVersion;
    bool operator<(const IndexKey& o) const {
        return std::tie(part, mode, streamVersion) < std::tie(o.part, o.mode, o.streamVersion);
    }
};

// The kept indexes. Registering a checksum function changes what every index
// would hold, so it drops them all.
std::map<IndexKey, ChecksumIndex>& ChecksumIndexes() {
    static std::map<IndexKey, ChecksumIndex> indexes;
    return indexes;
}

// Every checksum of the part's objects of the mode and version, in the part's order.
void FillIndex(tag_t part, int mode, std::uint16_t streamVersion, ChecksumIndex& index) {
    index.objects.clear();
    const OM_rog_t group = GroupOfPart(part);
    for (tag_t tag = OM_cycle_root_object_group(group, NULL_TAG); tag; tag = OM_cycle_root_object_group(group, tag)) {
        const OM::Object* object = TAG_ask_pointer_of_tag(tag);
        if (!object || OM_is_stub(object)) continue;
        if (Part::QkChecksumFn fn = Part::QkReferenceManager::FindChecksumFn(object->GetClassId()))
            index.objects[fn(object, mode, streamVersion)].push_back(tag);
    }
}

// The index of the part for the mode and version as the part stands now: the
// one kept while the object manager's stamp has not moved, else made again. An
// index made while the stamp is unknown (objects logged in the current undo
// mark may change unannounced) serves this search alone.
const ChecksumIndex& CurrentIndex(tag_t part, int mode, std::uint16_t streamVersion, ChecksumIndex& scratch) {
    const std::uint64_t stamp = OM_ask_change_stamp();
    auto& indexes = ChecksumIndexes();
    // Indexes of parts that are gone are dropped.
    for (auto it = indexes.begin(); it != indexes.end();)
        it = PART_is_part_loaded(it->first.part) ? std::next(it) : indexes.erase(it);
    if (stamp == 0) {
        FillIndex(part, mode, streamVersion, scratch);
        return scratch;
    }
    ChecksumIndex& index = indexes[IndexKey{part, mode, streamVersion}];
    if (index.stamp != stamp) {
        // Stamped before the checksums are computed: a change they make themselves
        // leaves the index to be made again at the next search.
        index.stamp = 0;
        FillIndex(part, mode, streamVersion, index);
        index.stamp = stamp;
    }
    return index;
}

// Moves the stamps of the part's indexes that were current at `before` to the
// stamp now: for the changes the search itself made (its object sets), which
// alter no checksum.
void KeepIndexesThrough(tag_t part, std::uint64_t before) {
    const std::uint64_t now = OM_ask_change_stamp();
    if (before == 0 || now == 0) return;
    for (auto& [key, index] : ChecksumIndexes())
        if (key.part == part && index.stamp == before) index.stamp = now;
}

}  // namespace

tag_t PART_build_transient_part(const char* fileName, int units, const char* datasetId, unsigned flags,
                                PART_transient_builder_t builder, void* data) {
    Docu::EnsureErrorTexts();
    if (!datasetId || !*datasetId || !builder)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A transient part needs a dataset id and a builder");
    tag_t part = NULL_TAG;
    PART_create_part(fileName, units, &part);
    TransientParts()[part] = TransientPart{datasetId, flags};
    try {
        builder(part, data);
    } catch (...) {
        TransientParts().erase(part);
        PART_close(part);
        throw;
    }
    return part;
}

bool PART_ask_transient_object(const OM::Object* object) {
    if (!object) return false;
    return FindTransient(Docu::PartOfObject(object)) != nullptr;
}

bool PART_ask_initially_transient_p(const PART_part* part) {
    return part && FindTransient(OM_ask_object_tag(part)) != nullptr;
}

bool PART_ask_initially_transient(tag_t part) { return FindTransient(part) != nullptr; }

namespace Orvo::Part {

std::string ForeignData::EstablishDatasetId(tag_t part) {
    const TransientPart* transient = FindTransient(part);
    return transient ? transient->datasetId : std::string();
}

bool ForeignData::CompareDatasetIds(tag_t part, const std::string& datasetId) {
    return !datasetId.empty() && EstablishDatasetId(part) == datasetId;
}

bool QkContainsStableNames(tag_t part) {
    const TransientPart* transient = FindTransient(part);
    return transient && (transient->flags & PART_TRANSIENT_STABLE_NAMES) != 0;
}

bool GetUnresolvedQkRefsFlag(tag_t part) {
    const TransientPart* transient = FindTransient(part);
    return transient && (transient->flags & PART_TRANSIENT_KEEP_UNRESOLVED) != 0;
}

std::string QkReferenceChecksum::GetChecksum(int mode, std::uint16_t streamVersion) const {
    try {
        return ComputeChecksum(mode, streamVersion);
    } catch (const Error::Severe& error) {
        if (ERROR_should_be_reraised(error.Code())) throw;
        if (MACH__checking_level > 0)
            ERROR_lprintf("QkReferenceChecksum: no checksum of %s: %d %s", OM_ask_debug_object_name(m_object),
                          error.Code(), error.what());
        return kInvalidChecksum;
    }
}

void QkReferenceManager::RegisterChecksumFn(int classId, QkChecksumFn fn) {
    ChecksumIndexes().clear();
    auto& fns = ChecksumFns();
    for (auto& entry : fns)
        if (entry.first == classId) {
            entry.second = fn;
            return;
        }
    fns.emplace_back(classId, fn);
}

QkChecksumFn QkReferenceManager::FindChecksumFn(int classId) {
    // The most derived registered class serves: a subclass's own function wins over
    // its base's.
    QkChecksumFn best = nullptr;
    int bestClass = 0;
    for (const auto& [registered, fn] : ChecksumFns()) {
        if (!fn || !OM::IsSubClass(classId, registered)) continue;
        if (!best || OM::IsSubClass(registered, bestClass)) {
            best = fn;
            bestClass = registered;
        }
    }
    return best;
}

QkReferenceManager QkReferenceManager::Of(tag_t part) {
    (void)Docu::Part(part);
    return QkReferenceManager(part);
}

OM::Object* QkReferenceManager::DetermineQvObjectFromChecksum(int mode, std::uint16_t streamVersion,
                                                              const std::string& checksum) {
    const std::uint64_t before = OM_ask_change_stamp();
    auto& sets = AmbiguitySets();
    if (auto it = sets.find(m_part); it != sets.end()) {
        if (OM::Object* former = TAG_ask_pointer_of_tag(it->second)) OM_delete_object(former);
        sets.erase(it);
        KeepIndexesThrough(m_part, before);
    }
    if (checksum.empty() || checksum == QkReferenceChecksum::kInvalidChecksum) return nullptr;

    ChecksumIndex scratch;
    const ChecksumIndex& index = CurrentIndex(m_part, mode, streamVersion, scratch);
    const auto hit = index.objects.find(checksum);
    if (hit == index.objects.end()) return nullptr;
    const std::vector<tag_t>& found = hit->second;
    if (found.size() == 1) return TAG_ask_pointer_of_tag(found.front());
    const std::uint64_t beforeSet = OM_ask_change_stamp();
    OM::Set* set = OM_create_set();
    for (tag_t tag : found) set->Insert(tag);
    sets[m_part] = OM_ask_object_tag(set);
    KeepIndexesThrough(m_part, beforeSet);
    return set;
}

UserNameIterator::UserNameIterator(tag_t part, int entityType, const char* name)
    : m_part(part), m_entityType(entityType), m_name(name ? name : "") {}

void UserNameIterator::Begin() {
    m_current = NULL_TAG;
    if (m_name.empty() || !PART_is_part_loaded(m_part)) return;
    m_current = OM_cycle_root_object_group(GroupOfPart(m_part), NULL_TAG);
    Settle();
}

bool UserNameIterator::Finished() const { return m_current == NULL_TAG; }

tag_t UserNameIterator::Current() const { return m_current; }

void UserNameIterator::Next() {
    if (!m_current) return;
    m_current = OM_cycle_root_object_group(GroupOfPart(m_part), m_current);
    Settle();
}

// Moves on from m_current to the first member that is an entity of the type and bears the name.
void UserNameIterator::Settle() {
    const OM_rog_t group = GroupOfPart(m_part);
    for (; m_current; m_current = OM_cycle_root_object_group(group, m_current)) {
        if (!RM_is_entity(m_current) || RM_ask_entity_type(m_current) != m_entityType) continue;
        if (OM::UserObjectName::Get(TAG_ask_pointer_of_tag(m_current)) == m_name) return;
    }
}

}  // namespace Orvo::Part
