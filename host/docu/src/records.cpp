// Numbered records of entities. An entity keeps its records as a chain of owned
// RM_record sub-objects; a deleted record stays in the chain emptied (code 0) and
// is reused, so the chain is never relinked. Items are numbered from 1.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "docu/update.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

// Partner ends of links are kept as a record kind of their own, so that the two
// ends of a link can be told apart.
constexpr int kPartnerLinks = 4;

// Matching on kind as well as code keeps emptied records out: EmptyRecord leaves them in the chain
// with code 0 and kind 0, so a lookup of code 0 would otherwise return a free slot as if it were a
// record. Returns null when the entity has no such record.
RM_record* FindRecord(const RM_entity* entity, int code) {
    for (OM::Object* o = entity->m_records; o; o = static_cast<RM_record*>(o)->m_next) {
        auto* record = static_cast<RM_record*>(o);
        if (record->m_code == code && record->m_kind != 0) return record;
    }
    return nullptr;
}

// Does not look for an existing record with the same code, so callers run FindRecord first; a
// second record under one code would be hidden behind the first. The first emptied record in the
// chain is taken before a new one is made, so chain order need not be the order of creation.
RM_record* CreateRecord(RM_entity* entity, int code, int kind, int partner) {
    // Code 0 marks an emptied record. Because it is refused here, FindRecord with code 0 finds
    // nothing, and a link record whose partner code is 0 has no other end to look for.
    if (code == 0) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Record code 0 is not a record code");
    RM_record* last = nullptr;
    for (OM::Object* o = entity->m_records; o; o = static_cast<RM_record*>(o)->m_next) {
        auto* record = static_cast<RM_record*>(o);
        if (record->m_kind == 0) {  // an emptied record: reuse it
            // Only the header fields need setting: EmptyRecord has already cut the data array of
            // the former kind to length 0, so the reused record starts without items whatever its
            // new kind.
            OM_set_int(record, RM_record::codeAttId, code);
            OM_set_int(record, RM_record::kindAttId, kind);
            OM_set_int(record, RM_record::partnerAttId, partner);
            OM_set_int(record, RM_record::widthAttId, 1);
            return record;
        }
        last = record;
    }
    auto* record = static_cast<RM_record*>(OM_create_object(RM_record::ThisClassId));
    OM_set_int(record, RM_record::codeAttId, code);
    OM_set_int(record, RM_record::kindAttId, kind);
    OM_set_int(record, RM_record::partnerAttId, partner);
    OM_set_int(record, RM_record::widthAttId, 1);
    // `last` is null only when the chain was empty; then the new record becomes the head, owned by
    // the entity itself rather than by a preceding record.
    if (last)
        OM_set_subobject(last, RM_record::nextAttId, record);
    else
        OM_set_subobject(entity, RM_entity::recordsAttId, record);
    return record;
}

// Each kind keeps its items in an array of its own. The default serves both kinds of link records,
// but it also catches kind 0, so the array must be picked before a record's kind is cleared.
const AttributeId& DataOf(const RM_record* record) {
    switch (record->m_kind) {
    case RM_RECORD_REALS: return RM_record::realsAttId;
    case RM_RECORD_INTS: return RM_record::intsAttId;
    default: return RM_record::linksAttId;
    }
}

int Items(const RM_record* record) { return OM_ask_array_length(record, DataOf(record)); }

const char* KindName(int kind) {
    switch (kind) {
    case RM_RECORD_REALS: return "reals";
    case RM_RECORD_INTS: return "ints";
    default: return "links";
    }
}

// For callers that cannot go on without the record: it raises instead of returning null. Asking
// for RM_RECORD_LINKS accepts either end of a link, while reals and ints must match exactly.
RM_record* NeedRecord(tag_t tag, const RM_entity* entity, int code, int kind) {
    RM_record* record = FindRecord(entity, code);
    if (!record) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_RECORD, "Entity %u has no record 0x%x", tag, code);
    bool links = record->m_kind == RM_RECORD_LINKS || record->m_kind == kPartnerLinks;
    if (kind == RM_RECORD_LINKS ? !links : record->m_kind != kind)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND, "Record 0x%x of entity %u holds %s, not %s", code, tag,
                    KindName(record->m_kind), KindName(kind));
    return record;
}

// Whether items [first, first + count) lie within `items`, counted wide: a first
// item and count near the int limit must not wrap into range.
bool WithinItems(int first, int count, int items) {
    // With 5 items, first 4 and count 2 give 4 - 1 + 2 = 5, which fits; count 3 gives 6 and is
    // refused. A count of 0 is accepted up to one past the end, here first 6. First 2147483647
    // with count 2 gives 2147483648 in the wide type, where an int would overflow.
    return first >= 1 && count >= 0 && static_cast<long long>(first) - 1 + count <= items;
}

[[noreturn]] void RefuseRange(tag_t tag, int code, int first, int count, int items) {
    ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_RANGE,
                "Items %d to %lld are outside record 0x%x of entity %u, which has %d", first,
                static_cast<long long>(first) + count - 1, code, tag, items);
}

void CheckRange(tag_t tag, const RM_record* record, int first, int count) {
    const int items = Items(record);
    if (!WithinItems(first, count, items)) RefuseRange(tag, record->m_code, first, count, items);
}

// A null pointer is accepted together with a count of 0, so callers must still skip the transfer
// itself when there is nothing to move.
void CheckValues(const void* values, int count) {
    if (count < 0 || (count > 0 && !values))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad item count %d or missing values", count);
}

// Finds the record or creates it on first use. `partner` matters only for a new record; an
// existing one keeps its own. Unlike NeedRecord, the kind must match exactly, with no allowance
// for the two link kinds.
RM_record* RecordForAppend(tag_t tag, int code, int kind, int partner) {
    RM_entity* entity = Docu::Entity(tag);
    RM_record* record = FindRecord(entity, code);
    if (!record) return CreateRecord(entity, code, kind, partner);
    if (record->m_kind != kind)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND, "Record 0x%x of entity %u holds %s, not %s", code, tag,
                    KindName(record->m_kind), KindName(kind));
    return record;
}

// `first` counts from 1 and the range must already be checked, since a range past the end would
// make `tail` negative. With 5 items, first 2 and count 2, the tail is 5 - (1 + 2) = 2 items, read
// from index 3; the array is cut to 1, lengthened to 3, and the tail written at index 1, leaving
// the former items 1, 4 and 5.
void DeleteItems(RM_record* record, int first, int count) {
    const AttributeId& data = DataOf(record);
    int items = Items(record);
    int tail = items - (first - 1 + count);
    // Shift the tail down, then shorten.
    if (record->m_kind == RM_RECORD_REALS) {
        // The tail is held outside the record because the array is cut to the items before the
        // deleted run, which drops the tail from it.
        std::vector<double> rest(tail);
        if (tail) OM_ask_reals(record, data, first - 1 + count, tail, rest.data());
        OM_set_array_length(record, data, first - 1);
        OM_set_array_length(record, data, first - 1 + tail);
        if (tail) OM_set_reals(record, data, first - 1, tail, rest.data());
    } else if (record->m_kind == RM_RECORD_INTS) {
        std::vector<int> rest(tail);
        if (tail) OM_ask_ints(record, data, first - 1 + count, tail, rest.data());
        OM_set_array_length(record, data, first - 1);
        OM_set_array_length(record, data, first - 1 + tail);
        if (tail) OM_set_ints(record, data, first - 1, tail, rest.data());
    } else {
        std::vector<tag_t> rest(tail);
        if (tail) OM_ask_tags(record, data, first - 1 + count, tail, rest.data());
        OM_set_array_length(record, data, first - 1);
        OM_set_array_length(record, data, first - 1 + tail);
        if (tail) OM_set_tags(record, data, first - 1, tail, rest.data());
    }
}

// Leaves the record in the chain, ready for CreateRecord to reuse. It does not touch the other
// ends of links; callers deal with those first.
void EmptyRecord(RM_record* record) {
    // This has to come before the kind is cleared: DataOf chooses the array by kind, and with kind
    // 0 it would shorten the links array and leave old reals or ints to reappear on reuse.
    OM_set_array_length(record, DataOf(record), 0);
    OM_set_int(record, RM_record::kindAttId, 0);
    OM_set_int(record, RM_record::codeAttId, 0);
}

void AppendTag(RM_record* record, tag_t value) {
    int n = Items(record);
    OM_set_array_length(record, RM_record::linksAttId, n + 1);
    OM_set_tag_elem(record, RM_record::linksAttId, n, value);
}

// Removes the first item of `entity`'s link record `code` that names `target`.
void RemovePartnerEnd(tag_t entityTag, int code, tag_t target) {
    RM_entity* entity = Docu::EntityOrNull(entityTag);
    // An entity that can no longer be found has no end left to remove, so this is not an error;
    // nor is a missing record or one that holds no links.
    if (!entity) return;
    RM_record* record = FindRecord(entity, code);
    if (!record || (record->m_kind != RM_RECORD_LINKS && record->m_kind != kPartnerLinks)) return;
    int n = Items(record);
    for (int i = 0; i < n; ++i)
        if (OM_ask_tag_elem(record, RM_record::linksAttId, i) == target) {
            // One call removes one end, even if the target is named several times, because each
            // occurrence stands for a link of its own. The return below matters too: `n` and
            // `record` are out of date once an item is gone.
            DeleteItems(record, i + 1, 1);
            if (Items(record) == 0) EmptyRecord(record);
            return;
        }
}

// A record that an attribute of the entity's class holds (its legacy field code):
// the attribute's elements are the record's items, and its length is fixed.
struct Mirror {
    // A null id means that no attribute holds the record; `type` then stays 0 and is not to be
    // used.
    AttributeId id;
    unsigned type = 0;
    explicit operator bool() const { return !id.IsNull(); }
};

// The attribute of the entity's class that holds a record, if one does. The
// object manager finds it by searching the class's attributes one by one, and
// every record access asks; a class's attributes are fixed once it has objects,
// so the answer is kept for each class and code.
Mirror MirrorOf(const RM_entity* entity, int code) {
    struct Known {
        int code;
        Mirror mirror;
    };
    // Each thread fills a table of its own, so no lock is needed. The outer vector is indexed
    // directly by class id and grows to the highest id asked for.
    thread_local std::vector<std::vector<Known>> known;  // by class id
    const auto classId = static_cast<std::size_t>(entity->GetClassId());
    if (classId >= known.size()) known.resize(classId + 1);
    // A match may carry a null mirror: the answer that no attribute holds the code is kept as
    // well. Returning a copy matters, since later growth of the vectors would invalidate a
    // reference into them.
    for (const Known& k : known[classId])
        if (k.code == code) return k.mirror;
    Mirror m;
    m.id = OM_ask_attribute_of_legacy_field(entity->GetClassId(), static_cast<unsigned>(code));
    if (m) m.type = OM_ask_attribute_type(m.id);
    known[classId].push_back({code, m});
    return m;
}

// Checks the attribute's element type against the one the caller's values have, so that ints are
// not moved through a real attribute or the reverse.
const Mirror& NeedMirrorOf(tag_t tag, const Mirror& m, int code, unsigned type) {
    if (m.type != type)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND, "Record 0x%x of entity %u is its attribute %s, not %s",
                    code, tag, OM_ask_attribute_name(m.id), type == OM::kTypeDouble ? "reals" : "ints");
    return m;
}

void CheckMirrorRange(tag_t tag, const RM_entity* entity, const Mirror& m, int code, int first, int count) {
    const int items = OM_ask_array_length(entity, m.id);
    if (!WithinItems(first, count, items)) RefuseRange(tag, code, first, count, items);
}

// Appending, deleting and emptying all change a record's length, so these operations call this for
// a record that an attribute holds; reading and overwriting remain possible.
[[noreturn]] void RefuseFixedLength(tag_t tag, const Mirror& m, int code) {
    ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND,
                "Record 0x%x of entity %u is its attribute %s, whose length is fixed", code, tag,
                OM_ask_attribute_name(m.id));
}

}  // namespace

// The attribute is asked before the record chain, the same precedence as in AccessItems. A record
// that does not exist counts as 0 items, so the result does not tell a missing record from an
// empty one.
int rm503(tag_t entity, int code) {
    RM_entity* e = Docu::Entity(entity);
    if (Mirror m = MirrorOf(e, code)) return OM_ask_array_length(e, m.id);
    RM_record* record = FindRecord(e, code);
    return record ? Items(record) : 0;
}

// Arguments and the fixed-length case are refused before RecordForAppend, which may create the
// record. A count of 0 is allowed and still creates a missing record, with no items.
void rm203(tag_t entity, int code, int count, const double* values) {
    CheckValues(values, count);
    if (Mirror m = MirrorOf(Docu::Entity(entity), code)) RefuseFixedLength(entity, m, code);
    RM_record* record = RecordForAppend(entity, code, RM_RECORD_REALS, 0);
    // The old length is also the zero-based index of the first new item: appending 2 values to 3
    // items makes the length 5 and writes from index 3.
    int n = Items(record);
    OM_set_array_length(record, RM_record::realsAttId, n + count);
    if (count) OM_set_reals(record, RM_record::realsAttId, n, count, values);
}

void rm202(tag_t entity, int code, int count, const int* values) {
    CheckValues(values, count);
    if (Mirror m = MirrorOf(Docu::Entity(entity), code)) RefuseFixedLength(entity, m, code);
    RM_record* record = RecordForAppend(entity, code, RM_RECORD_INTS, 0);
    int n = Items(record);
    OM_set_array_length(record, RM_record::intsAttId, n + count);
    if (count) OM_set_ints(record, RM_record::intsAttId, n, count, values);
}

void rm207(tag_t entity, int code, int count) {
    if (count < 0) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad item count %d", count);
    RM_entity* e = Docu::Entity(entity);
    // An existing record is left exactly as it is, whatever its kind or length, so `count` takes
    // effect only when the record is created here.
    if (FindRecord(e, code) || MirrorOf(e, code)) return;
    RM_record* record = CreateRecord(e, code, RM_RECORD_INTS, 0);
    OM_set_array_length(record, RM_record::intsAttId, count);
}

namespace {

// Moves values between the caller and a run of an attribute's elements.
void Move(OM::Object* o, const AttributeId& a, int first, int count, double* values) {
    OM_ask_reals(o, a, first, count, values);
}
void Move(OM::Object* o, const AttributeId& a, int first, int count, int* values) {
    OM_ask_ints(o, a, first, count, values);
}
void Move(OM::Object* o, const AttributeId& a, int first, int count, const double* values) {
    OM_set_reals(o, a, first, count, values);
}
void Move(OM::Object* o, const AttributeId& a, int first, int count, const int* values) {
    OM_set_ints(o, a, first, count, values);
}

// Reads (T non-const) or overwrites (T const) items [first, first + count) of a
// real (double) or int record, or of the attribute that holds the record.
template <class T>
void AccessItems(tag_t entity, int code, int first, int count, T* values) {
    // Constness is stripped for this test because T also carries the direction: `const double` and
    // `double` both mean reals, and the choice of Move overload then decides between writing and
    // reading.
    constexpr bool reals = std::is_same_v<std::remove_const_t<T>, double>;
    CheckValues(values, count);
    RM_entity* e = Docu::Entity(entity);
    if (Mirror m = MirrorOf(e, code)) {
        NeedMirrorOf(entity, m, code, reals ? OM::kTypeDouble : OM::kTypeInt);
        // The range is checked even for a count of 0, so a bad first item is refused in that case
        // too; only the transfer is skipped.
        CheckMirrorRange(entity, e, m, code, first, count);
        if (count) Move(e, m.id, first - 1, count, values);
        return;
    }
    RM_record* record = NeedRecord(entity, e, code, reals ? RM_RECORD_REALS : RM_RECORD_INTS);
    CheckRange(entity, record, first, count);
    if (count) Move(record, reals ? RM_record::realsAttId : RM_record::intsAttId, first - 1, count, values);
}

}  // namespace

void rm403(tag_t entity, int code, int first, int count, double* values) {
    AccessItems(entity, code, first, count, values);
}

void rm402(tag_t entity, int code, int first, int count, int* values) {
    AccessItems(entity, code, first, count, values);
}

void rm413(tag_t entity, int code, int first, int count, const double* values) {
    AccessItems(entity, code, first, count, values);
}

void rm412(tag_t entity, int code, int first, int count, const int* values) {
    AccessItems(entity, code, first, count, values);
}

void rm422(tag_t entity, int code, int item, int* value) { rm402(entity, code, item, 1, value); }

void rm432(tag_t entity, int code, int item, int value) { rm412(entity, code, item, 1, &value); }

// A missing record is no error. The record stays in the chain, emptied, so a caller can go through
// a list of codes and delete each one without disturbing the chain.
void rm221(tag_t entity, int code) {
    RM_entity* e = Docu::Entity(entity);
    if (Mirror m = MirrorOf(e, code)) RefuseFixedLength(entity, m, code);
    RM_record* record = FindRecord(e, code);
    if (!record) return;
    if (record->m_kind == RM_RECORD_LINKS || record->m_kind == kPartnerLinks) {
        // Both ends of every link go.
        int n = Items(record);
        // The entity's own record is only read in this loop and emptied afterwards. A link from
        // the entity to itself has its other end in a different record, because RM_add_link
        // refuses equal codes on one entity, so `n` stays valid.
        for (int i = 0; i < n; ++i)
            RemovePartnerEnd(OM_ask_tag_elem(record, RM_record::linksAttId, i), record->m_partner, entity);
    }
    EmptyRecord(record);
}

// Deleting all the items leaves the record in place with length 0; a caller that wants it gone
// follows with rm221, as RM_delete_element does.
void rm222(tag_t entity, int code, int first, int count) {
    RM_entity* e = Docu::Entity(entity);
    if (Mirror m = MirrorOf(e, code)) RefuseFixedLength(entity, m, code);
    RM_record* record = FindRecord(e, code);
    if (!record) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_RECORD, "Entity %u has no record 0x%x", entity, code);
    CheckRange(entity, record, first, count);
    // The partner ends go while the items can still be read; once DeleteItems has run, the same
    // indices would name other targets or lie past the end.
    if (record->m_kind == RM_RECORD_LINKS || record->m_kind == kPartnerLinks)
        for (int i = first - 1; i < first - 1 + count; ++i)
            RemovePartnerEnd(OM_ask_tag_elem(record, RM_record::linksAttId, i), record->m_partner, entity);
    DeleteItems(record, first, count);
}

void rm310(tag_t entity, int code, int item) { rm222(entity, code, item, 1); }

// The two link counts are sums of items, the third counts records: a links record with 3 items and
// a partner record with 2 give 3, 2 and 2. Emptied records are skipped, and so are records held by
// attributes, which are not in the chain. Any of the pointers may be null.
void rm517(tag_t entity, int* linksHeld, int* linksTowards, int* records) {
    RM_entity* e = Docu::Entity(entity);
    int held = 0, towards = 0, count = 0;
    for (OM::Object* o = e->m_records; o; o = static_cast<RM_record*>(o)->m_next) {
        auto* record = static_cast<RM_record*>(o);
        if (record->m_kind == 0) continue;
        ++count;
        if (record->m_kind == RM_RECORD_LINKS)
            held += Items(record);
        else if (record->m_kind == kPartnerLinks)
            towards += Items(record);
    }
    if (linksHeld) *linksHeld = held;
    if (linksTowards) *linksTowards = towards;
    if (records) *records = count;
}

// Writes a link as two items that name each other. Linking A under 0x10 to B with partner code
// 0x20 appends B to A's record 0x10, whose partner is 0x20, and A to B's record 0x20, whose
// partner is 0x10. Each record remembers the other's code, which is how the removing functions
// find the far end.
void RM_add_link(tag_t from, int code, tag_t to, int partnerCode) {
    RM_entity* source = Docu::Entity(from);
    RM_entity* target = Docu::Entity(to);
    // Partner code 0 could not name a record, and an entity linked to itself under one code would
    // need a single record to be both ends at once.
    if (partnerCode == 0 || (from == to && code == partnerCode))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad partner code 0x%x for link 0x%x of entity %u",
                    partnerCode, code, from);
    RM_record* forward = FindRecord(source, code);
    if (forward && (forward->m_kind != RM_RECORD_LINKS || forward->m_partner != partnerCode))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND, "Record 0x%x of entity %u is not a link to 0x%x", code,
                    from, partnerCode);
    // Both ends are looked up and checked before either is written, so a refusal here does not
    // leave a link with only one end.
    RM_record* backward = FindRecord(target, partnerCode);
    if (backward && (backward->m_kind != kPartnerLinks || backward->m_partner != code))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND, "Record 0x%x of entity %u is not a partner of 0x%x",
                    partnerCode, to, code);
    if (!forward) forward = CreateRecord(source, code, RM_RECORD_LINKS, partnerCode);
    AppendTag(forward, to);
    if (!backward) backward = CreateRecord(target, partnerCode, kPartnerLinks, code);
    AppendTag(backward, from);
}

tag_t RM_ask_link(tag_t entity, int code, int item) {
    RM_record* record = FindRecord(Docu::Entity(entity), code);
    // Unlike NeedRecord, this answers NULL_TAG for a missing record, another kind or an item out
    // of range, so callers can probe for a link. It reads from either end.
    if (!record || (record->m_kind != RM_RECORD_LINKS && record->m_kind != kPartnerLinks)) return NULL_TAG;
    if (item < 1 || item > Items(record)) return NULL_TAG;
    return OM_ask_tag_elem(record, RM_record::linksAttId, item - 1);
}

void rm417(tag_t entity, int code, int item, tag_t to) {
    RM_record* record = NeedRecord(entity, Docu::Entity(entity), code, RM_RECORD_LINKS);
    CheckRange(entity, record, item, 1);
    RM_entity* target = Docu::Entity(to);
    tag_t old = OM_ask_tag_elem(record, RM_record::linksAttId, item - 1);
    // NeedRecord lets either end through, so the kind expected at the target is the opposite of
    // this record's: if the record holds links, the target must hold partner links, and the
    // reverse.
    int partnerKind = record->m_kind == RM_RECORD_LINKS ? kPartnerLinks : RM_RECORD_LINKS;
    RM_record* backward = FindRecord(target, record->m_partner);
    if (backward && backward->m_kind != partnerKind)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_KIND, "Record 0x%x of entity %u is not a partner of 0x%x",
                    record->m_partner, to, code);
    RemovePartnerEnd(old, record->m_partner, entity);
    OM_set_tag_elem(record, RM_record::linksAttId, item - 1, to);
    if (!backward) backward = CreateRecord(target, record->m_partner, partnerKind, code);
    AppendTag(backward, entity);
}

void RM_remove_link(tag_t entity, int code, int item) {
    RM_record* record = NeedRecord(entity, Docu::Entity(entity), code, RM_RECORD_LINKS);
    CheckRange(entity, record, item, 1);
    // The target is read first because the tag is the only way to reach the other end once the
    // item is deleted.
    tag_t target = OM_ask_tag_elem(record, RM_record::linksAttId, item - 1);
    RemovePartnerEnd(target, record->m_partner, entity);
    DeleteItems(record, item, 1);
    // Removing the last link frees the record for reuse, so FindRecord no longer reports it.
    if (Items(record) == 0) EmptyRecord(record);
}

// Returns a list of its own, so callers can delete records while going through it. Codes held by
// attributes are not included.
std::vector<int> RM_ask_record_codes(tag_t entity) {
    std::vector<int> codes;
    for (OM::Object* o = Docu::Entity(entity)->m_records; o; o = static_cast<RM_record*>(o)->m_next) {
        auto* record = static_cast<RM_record*>(o);
        if (record->m_kind != 0) codes.push_back(record->m_code);
    }
    return codes;
}

// Codes of the classic records by table entry: entry i holds RM_REAL_DATA_CODE
// + i - 1, so entry 1 is the real data and every entry is distinct.
namespace {
struct RecordTypeTable {
    int codes[RM_RECORD_TYPE_COUNT];
    constexpr RecordTypeTable() : codes{} {
        // Entry 0 holds RM_REAL_DATA_CODE - 1, entry 1 RM_REAL_DATA_CODE itself, entry 2 the code
        // after it, and so on.
        for (int i = 0; i < RM_RECORD_TYPE_COUNT; ++i) codes[i] = RM_REAL_DATA_CODE + i - 1;
    }
};
constexpr RecordTypeTable kRecordTypes{};
}  // namespace

// Bound to a table computed at compile time, so it can be read even while other files' static
// objects are being initialised.
const int (&RM__record_type_codes)[RM_RECORD_TYPE_COUNT] = kRecordTypes.codes;

namespace Orvo {

// Used once an entity has taken over the links of `former`: its records already name the right
// targets, but the targets still name `former`. Each item is followed to the record at its other
// end, and the tag is replaced there.
void Docu::RepointPartnerEnds(tag_t entityTag, tag_t former) {
    RM_entity* entity = Docu::Entity(entityTag);
    for (OM::Object* o = entity->m_records; o; o = static_cast<RM_record*>(o)->m_next) {
        auto* record = static_cast<RM_record*>(o);
        if (record->m_kind != RM_RECORD_LINKS && record->m_kind != kPartnerLinks) continue;
        int n = Items(record);
        for (int i = 0; i < n; ++i) {
            RM_entity* other = Docu::EntityOrNull(OM_ask_tag_elem(record, RM_record::linksAttId, i));
            RM_record* back = other ? FindRecord(other, record->m_partner) : nullptr;
            if (!back) continue;
            int m = Items(back);
            // All matches are changed, not just the first, since several links may join the same
            // two entities. Elements are overwritten in place, so lengths and item numbers at the
            // other end stay as they were.
            for (int j = 0; j < m; ++j)
                if (OM_ask_tag_elem(back, RM_record::linksAttId, j) == former)
                    OM_set_tag_elem(back, RM_record::linksAttId, j, entityTag);
        }
    }
}

tag_t RM_entity::ask_matrix_tag() const {
    RM_record* record = FindRecord(this, RM_MATRIX_LINK_CODE);
    return record && Items(record) > 0 ? OM_ask_tag_elem(record, RM_record::linksAttId, 0) : NULL_TAG;
}

void RM_entity::set_matrix_tag(tag_t matrix) {
    RM_record* record = FindRecord(this, RM_MATRIX_LINK_CODE);
    if (matrix == NULL_TAG) {
        // The matrix link is created with partner code 0 and has no end at the matrix, so emptying
        // the record is enough and no partner end has to be removed.
        if (record) EmptyRecord(record);
        return;
    }
    if (!record) {
        record = CreateRecord(this, RM_MATRIX_LINK_CODE, RM_RECORD_LINKS, 0);
        AppendTag(record, matrix);
    } else {
        OM_set_tag_elem(record, RM_record::linksAttId, 0, matrix);
    }
}

void RM_entity::cascade_destroy() {
    // The other ends of this entity's links must not outlive it, nor what the
    // running update derived from it.
    tag_t self = OM_ask_object_tag(this);
    UPDATE_drop_cached_data(self);
    for (OM::Object* o = m_records; o; o = static_cast<RM_record*>(o)->m_next) {
        auto* record = static_cast<RM_record*>(o);
        if (record->m_kind != RM_RECORD_LINKS && record->m_kind != kPartnerLinks) continue;
        // The count can be taken once because the loop shortens only other entities' records, not
        // the chain being walked.
        int n = Items(record);
        for (int i = 0; i < n; ++i) {
            tag_t other = OM_ask_tag_elem(record, RM_record::linksAttId, i);
            // Both ends of a link to itself lie in this entity's own records and go with it;
            // removing them here would change the chain during the walk.
            if (other != self) RemovePartnerEnd(other, record->m_partner, self);
        }
    }
    OM::TaggedObject::cascade_destroy();
}

}  // namespace Orvo
