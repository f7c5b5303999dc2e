// The reference index: the references made to an object stay in the order they
// were made whatever order referrers come and go in, rolling back leaves the
// references that did not change where they were, and a million objects that
// refer to one object close, roll back, go with it and follow it from a stub in
// time linear in their number. A list of one reference, the common case, and a
// long list cost the index a few bytes per reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_refcache.h"
#include "bedrock/om_undo.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"
#include "testsupport/system_allocations.h"

using namespace Orvo::OM;
using testsupport::Att;

namespace {

int PointerClassId = 0;

// A top object referring to others through a single reference, an array of
// three and an optional reference.
struct Pointer : TaggedObject {
    static int& ThisClassId;
    tag_t target;
    tag_t refs[3];
    int count;
    Object* optHolder;
    static inline AttributeId targetAttId, refsAttId, countAttId, optAttId, extraAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Pointer(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Pointer); }

    // When set, a pointer asks to be deleted with its target and to be logged for
    // update when its reference is resolved.
    static inline bool follow = false;
    void on_reference_deleted(MethodicObject* referrer, const AttributeId& a, MethodicObject* deleted,
                              OM_deleted_ref_action_t* action) override {
        TaggedObject::on_reference_deleted(referrer, a, deleted, action);
        if (follow) *action = OM_deleted_ref_delete_referrer;
    }
    void OnReferenceResolved(MethodicObject* referrer, const AttributeId& a, const ReferenceChangeData& change,
                             ReferenceResolvedResult* result) override {
        TaggedObject::OnReferenceResolved(referrer, a, change, result);
        if (follow) *result = ReferenceResolvedResult::LogToUpdate;
    }

protected:
    Pointer(int c, void* d) : TaggedObject(c, d) {}
};
int& Pointer::ThisClassId = PointerClassId;

const bool registered = [] {
    static ClassAttributeStruct table[] = {
        Att(&PointerClassId, &Pointer::targetAttId, "target", 101, OM_FIELD_OFFSET(Pointer, target), kTypeTag, 0,
            kAttReference),
        Att(&PointerClassId, &Pointer::refsAttId, "refs", 102, OM_FIELD_OFFSET(Pointer, refs), kTypeTag, 3,
            kAttReference),
        Att(&PointerClassId, &Pointer::countAttId, "count", 103, OM_FIELD_OFFSET(Pointer, count), kTypeInt, 0, 0),
        Att(&PointerClassId, &Pointer::optAttId, "om_opt_att_values", 0xC0000064u, OM_FIELD_OFFSET(Pointer, optHolder),
            kTypeSubObject, 0, kAttOwnedSubObject),
        Att(&PointerClassId, &Pointer::extraAttId, "extra", 104, kOptionalFieldOffset, kTypeTag, 0, kAttReference),
    };
    static ClassRegistrant r("Test::Pointer", 0, nullptr, &PointerClassId, 100, 0, 5, table, "Orvo::OM::TaggedObject",
                             "Test::Pointers", 0, nullptr, 1, Pointer::Create, Pointer::Size, nullptr, nullptr);
    return true;
}();

Object* NewPointer() { return OM_create_object(PointerClassId); }

using Reference = std::pair<Object*, std::uint32_t>;  // referrer, attribute slot

std::vector<Reference> ReferencesTo(const Object* o) {
    std::vector<OM_reference_s> refs;
    OM_ask_references(o, refs);
    std::vector<Reference> out;
    for (const OM_reference_s& r : refs) out.emplace_back(r.referrer, r.attribute.slot);
    return out;
}

}  // namespace

// Random references made and removed through single references and arrays,
// against a list kept by hand: the order stays that in which they were made,
// through the index that large lists keep and back to the plain search of
// small ones. Each referrer holds the target at most once per attribute, so the
// expected order is unambiguous. The counts agree, and tags that nothing refers
// to answer none however the index's lists moved.
TEST(OmReferences, ReferencesKeepTheirOrderWhateverOrderTheyGoIn) {
    Object* target = NewPointer();
    Object* other = NewPointer();
    const tag_t t = OM_ask_object_tag(target);
    std::vector<Object*> referrers(300);
    for (Object*& o : referrers) o = NewPointer();
    std::vector<Reference> expected;
    std::mt19937 random(7);
    auto toggle = [&](Object* o, bool array, int element) {
        const AttributeId& a = array ? Pointer::refsAttId : Pointer::targetAttId;
        const tag_t now = array ? OM_ask_tag_elem(o, a, element) : OM_ask_tag(o, a);
        const tag_t next = now == t ? OM_ask_object_tag(other) : t;
        if (array) {
            // keep one element of the array at most on the target
            for (int k = 0; k < 3; ++k) {
                if (k != element && OM_ask_tag_elem(o, a, k) == t) return;
            }
            OM_set_tag_elem(o, a, element, next);
        } else {
            OM_set_tag(o, a, next);
        }
        const Reference ref{o, a.slot};
        if (next == t) {
            expected.push_back(ref);
        } else {
            expected.erase(std::find(expected.begin(), expected.end(), ref));
        }
    };
    // grows past the index's threshold, shrinks to a few, grows again
    for (int phase : {2000, 4000, 2000}) {
        for (int step = 0; step < phase; ++step) {
            const bool removing = phase == 4000;
            Object* o = referrers[random() % referrers.size()];
            const bool array = random() % 2;
            const int element = static_cast<int>(random() % 3);
            const AttributeId& a = array ? Pointer::refsAttId : Pointer::targetAttId;
            const bool holds = std::find(expected.begin(), expected.end(), Reference{o, a.slot}) != expected.end();
            if (removing == holds) toggle(o, array, element);
        }
        ASSERT_EQ(ReferencesTo(target), expected) << "after the phase of " << phase;
    }
    // referrers deleted in a random order leave the others in theirs
    std::shuffle(referrers.begin(), referrers.end(), random);
    for (std::size_t i = 0; i < referrers.size(); ++i) {
        OM_delete_object(referrers[i]);
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [&](const Reference& r) { return r.first == referrers[i]; }),
                       expected.end());
        if (i % 37 == 0) {
            ASSERT_EQ(ReferencesTo(target), expected);
        }
    }
    EXPECT_TRUE(ReferencesTo(target).empty());
    OM_delete_object(target);
    OM_delete_object(other);
}

// Short lists through every removal: one, two or three referrers, each removed
// in turn, the others keep their order, a reference made again comes last, and a
// list emptied and started again holds its new reference alone. (A list of one
// keeps its entry in place and moves it out at the second.)
TEST(OmReferences, ShortListsKeepTheirOrderThroughEveryRemoval) {
    for (int n = 1; n <= 3; ++n) {
        for (int removed = 0; removed < n; ++removed) {
            SCOPED_TRACE(testing::Message() << n << " referrers, removing number " << removed);
            Object* target = NewPointer();
            const tag_t t = OM_ask_object_tag(target);
            std::vector<Object*> referrers(static_cast<std::size_t>(n));
            std::vector<Reference> expected;
            for (Object*& o : referrers) {
                o = NewPointer();
                OM_set_tag(o, Pointer::targetAttId, t);
                expected.emplace_back(o, Pointer::targetAttId.slot);
            }
            ASSERT_EQ(ReferencesTo(target), expected);
            Object* gone = referrers[static_cast<std::size_t>(removed)];
            OM_set_tag(gone, Pointer::targetAttId, NULL_TAG);
            expected.erase(expected.begin() + removed);
            EXPECT_EQ(ReferencesTo(target), expected);
            OM_set_tag(gone, Pointer::targetAttId, t);
            expected.emplace_back(gone, Pointer::targetAttId.slot);
            EXPECT_EQ(ReferencesTo(target), expected);
            for (Object* o : referrers) OM_set_tag(o, Pointer::targetAttId, NULL_TAG);
            EXPECT_TRUE(ReferencesTo(target).empty());
            OM_set_tag_elem(referrers.back(), Pointer::refsAttId, 2, t);
            EXPECT_EQ(ReferencesTo(target), (std::vector<Reference>{{referrers.back(), Pointer::refsAttId.slot}}));
            for (Object* o : referrers) OM_delete_object(o);
            EXPECT_TRUE(ReferencesTo(target).empty());
            OM_delete_object(target);
        }
    }
}

// Many referred objects at once, each with none, one or a few referrers, as
// references come and go in a random order: the index's table grows and closes
// the gaps that removals leave in its probe runs, and every object answers its
// own references alone, in order (after a rollback, the references that came
// back come last: compared as sets there).
TEST(OmReferences, ManyReferredObjectsAnswerTheirOwnReferences) {
    constexpr std::size_t kTargets = 3000, kReferrers = 6000;
    std::vector<Object*> targets(kTargets), referrers(kReferrers);
    for (Object*& o : targets) o = NewPointer();
    for (Object*& o : referrers) o = NewPointer();
    std::vector<std::vector<Reference>> expected(kTargets);
    std::vector<std::size_t> held(kReferrers, kTargets);  // the target each referrer holds; kTargets: none
    auto check = [&](const char* when, bool ordered = true) {
        for (std::size_t k = 0; k < kTargets; ++k) {
            std::vector<Reference> answer = ReferencesTo(targets[k]), wanted = expected[k];
            if (!ordered) {
                std::sort(answer.begin(), answer.end());
                std::sort(wanted.begin(), wanted.end());
            }
            ASSERT_EQ(answer, wanted) << when << k;
            ASSERT_EQ(OM_count_references_to_tag(OM_ask_object_tag(targets[k])), static_cast<int>(wanted.size()))
                << when << k;
        }
        // Tags that nothing refers to, among those that lists come and go around.
        for (Object* o : referrers) ASSERT_EQ(OM_count_references_to_tag(OM_ask_object_tag(o)), 0) << when;
    };
    std::mt19937 random(11);
    auto step = [&] {
        const std::size_t i = random() % kReferrers;
        // a third of the steps clear, so that lists shrink to one and to none as well
        const std::size_t k = random() % 3 == 0 ? kTargets : random() % kTargets;
        if (held[i] < kTargets) {
            auto& list = expected[held[i]];
            list.erase(std::find(list.begin(), list.end(), Reference{referrers[i], Pointer::targetAttId.slot}));
        }
        OM_set_tag(referrers[i], Pointer::targetAttId, k < kTargets ? OM_ask_object_tag(targets[k]) : NULL_TAG);
        if (k < kTargets) expected[k].emplace_back(referrers[i], Pointer::targetAttId.slot);
        held[i] = k;
    };
    for (int n = 0; n < 20000; ++n) step();
    check("after the changes, target ");
    const auto before = expected;
    const OM_undo_mark_t mark = OM_set_undo_mark();
    for (int n = 0; n < 5000; ++n) step();
    check("within the mark, target ");
    OM_rollback_to_mark(mark);
    expected = before;
    check("after the rollback, target ", false);
    for (Object* o : referrers) OM_delete_object(o);
    for (Object* o : targets) {
        EXPECT_TRUE(ReferencesTo(o).empty());
        OM_delete_object(o);
    }
}

// The heap the index takes per reference: 10^4 objects referred to once each (a
// scalar by its point), and one object referred to by 10^4 (a curve by the points
// on it). Bounds with room for the hash tables' growth steps: the index's table of
// 12-byte cells is at least half full (24 bytes a referred object); a long list's
// 8-byte entries take at most twice their room and its index's 4-byte cells are
// at least half full (24 bytes a reference). A list node of its own per referred
// object, a block of its own for one entry, entries or cells that hold the
// referrer's address and slot apart (16 bytes), or an index of wide cells goes
// past them.
TEST(OmReferences, TheIndexTakesAFewBytesPerReference) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the allocator is not counted in this build";
    constexpr int kCount = 10000;
    struct Case {
        const char* what;
        bool oneTarget;
        double bytesPerReference;
    };
    for (const Case& c : {Case{"one referrer each", false, 24.0}, Case{"one target", true, 24.0}}) {
        SCOPED_TRACE(c.what);
        std::vector<Object*> targets(c.oneTarget ? 1 : kCount), referrers(kCount);
        for (Object*& o : targets) o = NewPointer();
        for (Object*& o : referrers) o = NewPointer();
        const std::size_t before = testsupport::HeapBytesInUse();
        for (int i = 0; i < kCount; ++i)
            OM_set_tag(referrers[i], Pointer::targetAttId,
                       OM_ask_object_tag(targets[c.oneTarget ? 0 : static_cast<std::size_t>(i)]));
        const double perReference = (static_cast<double>(testsupport::HeapBytesInUse()) - static_cast<double>(before)) /
                                    kCount;
        EXPECT_LE(perReference, c.bytesPerReference);
        EXPECT_EQ(ReferencesTo(targets.back()).size(), c.oneTarget ? std::size_t(kCount) : 1u);
        for (Object* o : referrers) OM_delete_object(o);
        for (Object* o : targets) OM_delete_object(o);
    }
}

// Rolling back a mark in which referrers changed other values leaves their
// references in place; one whose reference changed gets its reference back.
TEST(OmReferences, RollbackLeavesUnchangedReferencesInPlace) {
    Object* target = NewPointer();
    Object* elsewhere = NewPointer();
    std::vector<Object*> referrers(40);
    for (Object*& o : referrers) {
        o = NewPointer();
        OM_set_tag(o, Pointer::targetAttId, OM_ask_object_tag(target));
    }
    const std::vector<Reference> before = ReferencesTo(target);
    OM_undo_mark_t mark = OM_set_undo_mark();
    for (Object* o : referrers) OM_set_int(o, Pointer::countAttId, 5);
    OM_set_tag(referrers[7], Pointer::targetAttId, OM_ask_object_tag(elsewhere));
    OM_set_tag_elem(referrers[9], Pointer::refsAttId, 1, OM_ask_object_tag(target));
    OM_rollback_to_mark(mark);
    std::vector<Reference> after = ReferencesTo(target);
    // the reference taken away and given back comes last; the others keep their order
    std::vector<Reference> expected = before;
    std::rotate(expected.begin() + 7, expected.begin() + 8, expected.end());
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(ReferencesTo(elsewhere).empty());
    for (Object* o : referrers) OM_delete_object(o);
    OM_delete_object(target);
    OM_delete_object(elsewhere);
}

// Optional references come back with a rollback, whether the object held
// optional values before the mark or got its first one inside it.
TEST(OmReferences, OptionalReferencesRollBack) {
    Object* a = NewPointer();
    Object* b = NewPointer();
    Object* before = NewPointer();
    Object* fresh = NewPointer();
    OM_set_tag(before, Pointer::extraAttId, OM_ask_object_tag(a));
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_tag(before, Pointer::extraAttId, OM_ask_object_tag(b));
    OM_set_tag(fresh, Pointer::extraAttId, OM_ask_object_tag(a));
    EXPECT_EQ(ReferencesTo(a), (std::vector<Reference>{{fresh, Pointer::extraAttId.slot}}));
    OM_rollback_to_mark(mark);
    EXPECT_EQ(ReferencesTo(a), (std::vector<Reference>{{before, Pointer::extraAttId.slot}}));
    EXPECT_TRUE(ReferencesTo(b).empty());
    EXPECT_FALSE(OM_is_opt_att_present(fresh, Pointer::extraAttId));
    for (Object* o : {before, fresh, a, b}) OM_delete_object(o);
}

// A million objects of a part refer to its first one, their references made in
// an order other than the part's (odd ones first), so that closing the part
// removes them from the middle of the referent's list; then a rollback of a
// write of each and a rollback of their deletion.
TEST(OmReferences, AMillionReferrersOfOneObjectCloseAndRollBack) {
    constexpr int kCount = 1000000;
    const std::size_t count = OM_ask_object_count();
    OM_rog_t g = OM_create_root_object_group("fan");
    Object* root = NewPointer();
    OM_add_to_root_object_group(g, root);
    std::vector<Object*> fan(kCount);
    for (Object*& o : fan) {
        o = NewPointer();
        OM_add_to_root_object_group(g, o);
    }
    for (int parity : {1, 0}) {
        for (int i = parity; i < kCount; i += 2) OM_set_tag(fan[i], Pointer::targetAttId, OM_ask_object_tag(root));
    }
    OM_undo_mark_t mark = OM_set_undo_mark();
    for (Object* o : fan) OM_set_int(o, Pointer::countAttId, 1);
    OM_rollback_to_mark(mark);
    mark = OM_set_undo_mark();
    for (int i = 0; i < kCount; i += 3) OM_delete_object(fan[i]);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_object_count(), count + kCount + 1);
    std::vector<Reference> refs = ReferencesTo(root);
    ASSERT_EQ(refs.size(), std::size_t(kCount));
    EXPECT_EQ(refs.front().first, fan[1]);
    OM_delete_root_object_group(g);
    EXPECT_EQ(OM_ask_object_count(), count);
}

// A million referrers that ask to go with their referent, and a million
// references to a stub resolved to a live object, each told once.
TEST(OmReferences, AMillionReferrersGoWithTheirReferentAndFollowAStub) {
    constexpr int kCount = 1000000;
    const std::size_t count = OM_ask_object_count();
    OM_rog_t g = OM_create_root_object_group("followers");
    Object* outside = NewPointer();
    for (int i = 0; i < kCount; ++i) {
        Object* o = NewPointer();
        OM_add_to_root_object_group(g, o);
        OM_set_tag(o, Pointer::targetAttId, OM_ask_object_tag(outside));
    }
    const std::string path = testsupport::TempPath("om_references_followers.prt");
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "followers-loaded");
    std::remove(path.c_str());
    Object* stub = TAG_ask_pointer_of_tag(
        OM_ask_tag(TAG_ask_pointer_of_tag(OM_cycle_root_object_group(loaded, 0)), Pointer::targetAttId));
    ASSERT_TRUE(OM_is_stub(stub));
    Pointer::follow = true;
    std::vector<Object*> toLog;
    OM_resolve_stub(stub, outside, ReferenceChangeData::kChanged, &toLog);
    EXPECT_EQ(toLog.size(), std::size_t(kCount));
    EXPECT_EQ(ReferencesTo(outside).size(), std::size_t(2 * kCount));
    OM_delete_object(outside);  // every referrer goes with it
    Pointer::follow = false;
    EXPECT_EQ(OM_ask_root_object_group_size(g), 0);
    EXPECT_EQ(OM_ask_root_object_group_size(loaded), 0);
    OM_delete_root_object_group(loaded);
    OM_delete_root_object_group(g);
    EXPECT_EQ(OM_ask_object_count(), count);
}
