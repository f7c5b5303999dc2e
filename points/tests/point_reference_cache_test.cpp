// Reference caches of points of transient parts: an id made in one build resolves
// in the part built again by its checksum and, once the point moved, by the first
// point of its user name (also when several carry it); the id's element and the
// reference state that tells a moved point.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_refcache.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "points/POINT.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
#include "testsupport/paths.h"

using Orvo::Math::Point3;
using Orvo::OM::ReferenceId;

namespace {

// One point of the foreign dataset and its user name.
struct Named {
    Point3 at;
    const char* name;
};
struct Foreign {
    Foreign(std::vector<Named> points) : points(std::move(points)) {}
    std::vector<Named> points;
    std::vector<tag_t> made;
};

void Build(tag_t part, void* data) {
    auto* foreign = static_cast<Foreign*>(data);
    foreign->made.clear();
    for (const Named& p : foreign->points) {
        tag_t made = NULL_TAG;
        ES_create_point_in_part(part, p.at.data(), &made);
        Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(made), p.name);
        foreign->made.push_back(made);
    }
}

class PointReferenceCache : public testsupport::LibraryPartTest {
protected:
    void TearDown() override {
        for (tag_t p : built)
            if (PART_is_part_loaded(p)) PART_close(p);
        for (Orvo::OM::Object* o : loose) OM_delete_object(o);
        LibraryPartTest::TearDown();
    }
    tag_t BuildPart(Foreign& foreign) {
        const tag_t made = PART_build_transient_part(
            testsupport::TempPath("points_foreign" + std::to_string(built.size()) + ".prt").c_str(), PART_UNITS_MM,
            "ds-1", PART_TRANSIENT_STABLE_NAMES, &Build, &foreign);
        built.push_back(made);
        return made;
    }
    // The id of the first point of a build of `before`, resolved in a build of
    // `after`: the index of the point of `after` it found, -1 for none.
    int ResolveAcrossBuilds(Foreign before, Foreign after) {
        const tag_t first = BuildPart(before);
        ReferenceId* id = ReferenceId::CreateFromObject(TAG_ask_pointer_of_tag(before.made.front()));
        EXPECT_NE(id, nullptr);
        if (!id) return -1;
        loose.push_back(id);
        PART_close(first);
        const tag_t again = BuildPart(after);
        Orvo::OM::Object* found = id->Resolve(
            TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(again))));
        for (std::size_t i = 0; i < after.points.size(); ++i)
            if (found == TAG_ask_pointer_of_tag(after.made[i])) return static_cast<int>(i);
        return -1;
    }
    std::vector<tag_t> built;
    std::vector<Orvo::OM::Object*> loose;
};

// By checksum first; a moved point by the first point of its name, with no
// further test: a duplicate name can answer with another point (kept as built).
TEST_F(PointReferenceCache, PointsResolveByChecksumThenByTheFirstOfTheName) {
    const Named corner{{1, 2, 3}, "corner"};
    const Named moved{{1, 2, 13}, "corner"};
    const Named twin{{5, 5, 5}, "corner"};
    const Named other{{7, 7, 7}, "other"};
    struct Case {
        std::vector<Named> after;
        int found;
    } const cases[] = {
        {{other, corner}, 1},  // the same point under a new tag
        {{other, moved}, 1},   // moved: by name
        {{twin, corner}, 1},   // the checksum wins over the first of the name
        {{twin, moved}, 0},    // moved: the first of the name, though another point
        {{other}, -1},         // neither checksum nor name
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveAcrossBuilds({{corner}}, {c.after}), c.found);
}

// The id holds [schema 1, stream version 4, name flag], the dataset id and the
// one mode-0 checksum, and the name; the state tells a moved point.
TEST_F(PointReferenceCache, ElementAndStateOfAPoint) {
    Foreign one{{{{0, 0, 4}, "tip"}}};
    BuildPart(one);
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(one.made[0]);
    ReferenceId* id = ReferenceId::CreateFromObject(object);
    ASSERT_NE(id, nullptr);
    loose.push_back(id);
    const auto* element = id->FindElement(Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Point"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetIntegers(), (std::vector<int>{1, 4, 1}));
    ASSERT_EQ(element->GetStrings().size(), 2u);
    EXPECT_EQ(element->GetStrings()[0], "ds-1");
    EXPECT_NE(element->GetStrings()[1], "InvalidChecksum");
    EXPECT_EQ(element->GetUserNames(), (std::vector<std::string>{"tip"}));
    // Journals name the point by the id's text.
    char* sid = static_cast<Orvo::POINT*>(object)->GetSid();
    ASSERT_NE(sid, nullptr);
    EXPECT_EQ(std::string(sid), id->GetText());
    SM_free(sid);

    Orvo::OM::ReferenceStateSignature* signature = object->AskDefaultRefStateSignature();
    ASSERT_NE(signature, nullptr);
    loose.push_back(signature);
    Orvo::OM::ReferenceState* state = object->CreateRefState(signature);
    loose.push_back(state);
    EXPECT_EQ(object->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kUnchanged);
    POINT_set_coordinates(one.made[0], {0, 0, 5});
    EXPECT_EQ(object->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kChanged);
}

// What resolution and states refuse. The resolver answers only to its own name,
// and not for an id without an element of that name, nor for an element without
// strings or cut short before its name flag. A state for a signature
// of other names holds nothing; a stored state without the geometry element, or none at
// all, compares unchanged however far the point moved.
TEST_F(PointReferenceCache, WhatResolutionAndStatesRefuse) {
    using namespace Orvo::OM;
    Foreign one{{{{0, 0, 4}, "tip"}}};
    const tag_t made = BuildPart(one);
    TAG_file_s* file = TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(made)));
    Object* object = TAG_ask_pointer_of_tag(one.made[0]);
    ReferenceId* id = ReferenceId::CreateFromObject(object);
    ASSERT_NE(id, nullptr);
    loose.push_back(id);
    EXPECT_EQ(Orvo::POINT::ResolveRefId(file, id, "Foreign QK Point"), object);
    // Once the part has an occurrence part, loaded, it resolves alike.
    ASSERT_NE(OCC_ask_occ_part_of_part(made), NULL_TAG);
    EXPECT_EQ(Orvo::POINT::ResolveRefId(file, id, "Foreign QK Point"), object);
    EXPECT_EQ(Orvo::POINT::ResolveRefId(file, id, nullptr), nullptr);
    EXPECT_EQ(Orvo::POINT::ResolveRefId(file, id, "Foreign QK Daxis"), nullptr);
    ASSERT_FALSE(Orvo::Part::GetUnresolvedQkRefsFlag(made));
    const int pointSignature = ReferenceCache::GetSignatureId("Foreign QK Point");
    const std::vector<std::pair<std::vector<int>, std::vector<std::string>>> damaged = {
        {{1, 4, 0}, {}},  // no strings at all
        // cut short before the name flag, with the point's own checksum
        {{1, 4}, {"ds-1", id->FindElement(ReferenceCache::GetSignatureId("Foreign QK Point"))->GetStrings()[1]}},
    };
    ReferenceId* empty = ReferenceIdFactory::Create();
    loose.push_back(empty);
    EXPECT_EQ(Orvo::POINT::ResolveRefId(file, empty, "Foreign QK Point"), nullptr);
    for (const auto& [integers, strings] : damaged) {
        ReferenceId* broken = ReferenceIdFactory::Create();
        loose.push_back(broken);
        ReferenceCacheElement* element = ReferenceCacheElementFactory::Create(pointSignature);
        element->SetIntegers(integers);
        element->SetStrings(strings);
        broken->InsertElement(element);
        EXPECT_EQ(Orvo::POINT::ResolveRefId(file, broken, "Foreign QK Point"), nullptr) << integers.size();
    }

    ReferenceStateSignature* others = ReferenceStateSignatureFactory::Create();
    loose.push_back(others);
    others->AddName("Some Other State");
    ReferenceState* otherState = object->CreateRefState(others);
    loose.push_back(otherState);
    EXPECT_EQ(otherState->FindElement(ReferenceCache::GetSignatureId("Some Other State")), nullptr);
    ReferenceStateSignature* geometry = object->AskDefaultRefStateSignature();
    ASSERT_NE(geometry, nullptr);
    loose.push_back(geometry);
    POINT_set_coordinates(one.made[0], {0, 0, 9});
    EXPECT_EQ(object->CompareRefState(otherState, geometry), ReferenceChangeData::kUnchanged);
    EXPECT_EQ(object->CompareRefState(nullptr, geometry), ReferenceChangeData::kUnchanged);
    EXPECT_EQ(object->CompareRefState(otherState, nullptr), ReferenceChangeData::kUnchanged);
}

}  // namespace
