// A two-level assembly of interpart tests: a top assembly holding the part A, in
// which linked features live, and the source parts P1 to P7, each with one source
// object. Parts are scratch parts, so each can be saved and opened again alone:
// references to the sources then load as unloaded stubs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "testsupport/entities.h"
#include "testsupport/interpart.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"

namespace iptest {

using Thing = testsupport::TypedEntity<906>;

class InterpartAssembly : public ::testing::Test {
protected:
    static constexpr int kSources = 7;

    void SetUp() override {
        UPDATE_clear_log();
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        OCC_create_instance(top.Tag(), a.Tag(), identity, "A");
        for (int i = 1; i <= kSources; ++i) {
            sourceParts.push_back(std::make_unique<testsupport::ScratchPart>("P" + std::to_string(i) + ".prt"));
            const tag_t part = sourceParts.back()->Tag();
            sources.push_back(Thing::Create(part));
            OCC_create_instance(top.Tag(), part, identity, ("P" + std::to_string(i)).c_str());
        }
        CONTEXT_set_work_part(a.Tag());
    }

    // A part's name as links show it: its scratch file's leaf without ".prt".
    static std::string Shown(const std::string& name) { return std::to_string(::getpid()) + "_" + name; }

    tag_t Part(int i) const { return sourceParts[static_cast<std::size_t>(i - 1)]->Tag(); }
    tag_t Source(int i) const { return sources[static_cast<std::size_t>(i - 1)]; }

    // A linked feature of A named `name` copying the sources of the given parts
    // (1 to 7) through `xform` (0: none); its output body is `Body(feature)`.
    tag_t Feature(LINKED_FEATURE_kind_t kind, const char* name, std::initializer_list<int> from, tag_t xform = NULL_TAG,
                  int state = LINKED_FEATURE_linked) {
        const tag_t feature = LINKED_FEATURE_create(a.Tag(), ++stamp, kind, name);
        const tag_t body = Thing::Create(a.Tag());
        auto* record = TAG_ask_pointer_of_tag(feature);
        OM_set_array_length(record, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tag_elem(record, Orvo::FEATURE_RECORD::outputsAttId, 0, body);
        LINKED_FEATURE_set_tag(feature, Orvo::LINKED_FEATURE_PARMS::bodyAttId, body);
        for (int i : from) LINKED_FEATURE_add_source(feature, Source(i), xform);
        LINKED_FEATURE_set_state(feature, state);
        return feature;
    }
    static tag_t Body(tag_t feature) { return FREC_ask_body_eid_p(feature); }

    // A linked object of A (testsupport::NewLinked) whose sources are its parents.
    tag_t LinkedObject(std::initializer_list<std::pair<tag_t, tag_t>> pairs) {
        testsupport::Linked::Register();
        static const bool declared = (SO_declare_parent_attribute(testsupport::LinkParms::classId,
                                                                  &testsupport::LinkParms::sourcesAttId, true),
                                      true);
        (void)declared;
        return testsupport::NewLinked(a.Tag(), pairs);
    }

    testsupport::TestTransforms xforms;
    testsupport::ScratchPart top{"ipl_top.prt"};
    testsupport::ScratchPart a{"A.prt"};
    std::vector<std::unique_ptr<testsupport::ScratchPart>> sourceParts;
    std::vector<tag_t> sources;
    int stamp = 0;
};

}  // namespace iptest
