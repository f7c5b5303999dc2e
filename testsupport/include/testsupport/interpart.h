// Linked objects and assembly-context transforms of interpart tests: a small
// smart-object family whose definition names up to two sources with the transform
// of each (its defining data), and test transforms whose assembly contexts the
// test controls, installed as the interpart services' transform queries. Uses GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "core/class_services.h"
#include "core/interpart_transforms.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "testsupport/entities.h"
#include "testsupport/part.h"

namespace testsupport {

// A smart object of entity type 905 whose definition holds `count` pairs of
// (source, transform); its update changes nothing.
class LinkParms : public Orvo::SO_parms {
public:
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId sourcesAttId, xformsAttId, countAttId;
    SO_update_status_t update_so(SO_update_mode_t) override { return SO_update_unchanged; }
    int ask_extract_defining_data(tag_t** parents, tag_t** xforms) override {
        *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * 2));
        *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * 2));
        OM_ask_tags(this, sourcesAttId, 0, 2, *parents);
        OM_ask_tags(this, xformsAttId, 0, 2, *xforms);
        return m_count;
    }
    tag_t m_sources[2];
    tag_t m_xforms[2];
    int m_count;

protected:
    friend struct Orvo::Docu::ClassAccess;
    LinkParms(int id, void* omData) : Orvo::SO_parms(id, omData) {}
};
inline int& LinkParms::ThisClassId = LinkParms::classId;

class Linked : public Orvo::SO {
public:
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId parmsAttId;
    Orvo::SO_parms* GetParms() const override { return static_cast<Orvo::SO_parms*>(m_parms); }
    void SetParms(Orvo::SO_parms* parms) override { OM_set_subobject(this, parmsAttId, parms); }
    Orvo::OM::Object* m_parms;

    static constexpr int kType = 905;

    // Registers both classes once and maps the entity type.
    static void Register() {
        using Orvo::Docu::AttributeEntry;
        namespace OM = Orvo::OM;
        static const char* const parmsTarget[] = {"Test::LinkParms"};
        static OM::ClassAttributeStruct linkedAtts[] = {
            AttributeEntry(&classId, &parmsAttId, "parms", 101, OM_FIELD_OFFSET(Linked, m_parms), OM::kTypeSubObject,
                           OM::kAttOwnedSubObject, 0, parmsTarget, 1)};
        static OM::ClassAttributeStruct parmsAtts[] = {
            AttributeEntry(&LinkParms::classId, &LinkParms::sourcesAttId, "sources", 201,
                           OM_FIELD_OFFSET(LinkParms, m_sources), OM::kTypeTag, OM::kAttReference, 2),
            AttributeEntry(&LinkParms::classId, &LinkParms::xformsAttId, "xforms", 202,
                           OM_FIELD_OFFSET(LinkParms, m_xforms), OM::kTypeTag, 0, 2),
            AttributeEntry(&LinkParms::classId, &LinkParms::countAttId, "count", 203,
                           OM_FIELD_OFFSET(LinkParms, m_count), OM::kTypeInt)};
        static OM::ClassRegistrant linked("Test::Linked", 0, nullptr, &classId, 1, 0, 1, linkedAtts, "Orvo::SO",
                                          "Test::Interpart", 0, nullptr, 1, Orvo::Docu::ClassAccess::Create<Linked>,
                                          Orvo::Docu::ClassAccess::Size<Linked>, nullptr, nullptr);
        static OM::ClassRegistrant parms("Test::LinkParms", 0, nullptr, &LinkParms::classId, 2, OM::kClassSubObject, 3,
                                         parmsAtts, "Orvo::SO_parms", "Test::Interpart", 0, nullptr, 1,
                                         Orvo::Docu::ClassAccess::Create<LinkParms>,
                                         Orvo::Docu::ClassAccess::Size<LinkParms>, nullptr, nullptr);
        static const bool mapped = (RM_set_type_class_mapping(kType, 0, classId), true);
        (void)mapped;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    Linked(int id, void* omData) : Orvo::SO(id, omData) {}
};
inline int& Linked::ThisClassId = Linked::classId;

// A linked object of the part with its defining pairs (source, transform).
inline tag_t NewLinked(tag_t part, std::initializer_list<std::pair<tag_t, tag_t>> pairs,
                       SO_update_option_t option = SO_update_after_modeling) {
    Linked::Register();
    auto* object = static_cast<Linked*>(OM_create_object(Linked::classId));
    const tag_t tag = RM_init_entity(object, part);
    auto* parms = static_cast<LinkParms*>(OM_create_object(LinkParms::classId));
    object->SetParms(parms);
    int i = 0;
    for (const auto& [source, xform] : pairs) {
        OM_set_tag_elem(parms, LinkParms::sourcesAttId, i, source);
        OM_set_tag_elem(parms, LinkParms::xformsAttId, i, xform);
        ++i;
    }
    OM_set_int(parms, LinkParms::countAttId, i);
    SO_set_update_option(tag, option);
    return tag;
}

// Test transforms (entities of type 219) and their assembly contexts (type 906):
// the state of each is the test's to set. Install() registers the transform
// queries of both test classes in the class table, where the interpart services
// find them, and the destructor takes them away again.
class TestTransforms {
public:
    struct State {
        tag_t context = NULL_TAG;
        bool dumb = false;
        bool delta = false;
        bool suppressed = false;
        OM_rog_t sourceGroup = 0;
        tag_t sourceInstance = NULL_TAG;
        int inactiveBits = 0;
        tag_t usedConfig = NULL_TAG;
        std::vector<OM_rog_t> pathGroups;
        std::vector<tag_t> upPath, downPath;
        bool pilo = false;
        // An alternate instance the transform references (0: none), and whether
        // it is the active member.
        tag_t alternateSet = NULL_TAG;
        bool alternateActive = false;
        bool pathUnloaded = false;
    };
    using Xform = TypedEntity<219>;
    using Context = TypedEntity<906>;

    TestTransforms() { Install(); }
    ~TestTransforms() {
        CLASS_unregister_services(Xform::Register());
        CLASS_unregister_services(Context::Register());
    }
    TestTransforms(const TestTransforms&) = delete;
    TestTransforms& operator=(const TestTransforms&) = delete;

    void Install() {
        Current() = this;
        m_states.clear();
        CLASS_services_s services{};
        services.transform_queries = &kQueries;
        CLASS_register_services(Xform::Register(), services);
        CLASS_register_services(Context::Register(), services);
    }

    // A transform of `holder` whose context's source part is `sourcePart`.
    tag_t NewXform(tag_t holder, tag_t sourcePart) {
        const tag_t xform = Xform::Create(holder);
        State& state = m_states[xform];
        state.context = Context::Create(holder);
        state.sourceGroup = OM_ask_root_object_group(TAG_ask_pointer_of_tag(sourcePart));
        return xform;
    }
    State& operator[](tag_t xform) { return m_states[xform]; }

private:
    static TestTransforms*& Current() {
        static TestTransforms* current = nullptr;
        return current;
    }
    static const State* Of(tag_t xform) {
        auto& states = Current()->m_states;
        auto it = states.find(xform);
        return it == states.end() ? nullptr : &it->second;
    }
    static const State* OfContext(tag_t context) {
        for (const auto& [xform, state] : Current()->m_states)
            if (state.context == context) return &state;
        return nullptr;
    }
    template <class T>
    static int Give(const std::vector<T>& items, T** out) {
        *out = static_cast<T*>(SM_alloc(sizeof(T) * (items.empty() ? 1 : items.size())));
        for (std::size_t i = 0; i < items.size(); ++i) (*out)[i] = items[i];
        return static_cast<int>(items.size());
    }
    static inline const IP_transform_queries_s kQueries{
        [](tag_t x) { return Of(x) != nullptr; },
        [](tag_t x) { return Of(x) ? Of(x)->context : NULL_TAG; },
        [](tag_t c) { return OfContext(c) && OfContext(c)->dumb; },
        [](tag_t x, bool* active, tag_t* alternateSet) {
            if (!Of(x) || Of(x)->alternateSet == NULL_TAG) return false;
            *active = Of(x)->alternateActive;
            *alternateSet = Of(x)->alternateSet;
            return true;
        },
        [](tag_t x) { return Of(x) && Of(x)->suppressed; },
        [](tag_t x) { return Of(x) && Of(x)->delta; },
        [](tag_t x) { return Of(x) && Of(x)->dumb; },
        [](tag_t x, int* reason) {
            if (!Of(x) || !Of(x)->inactiveBits) return false;
            *reason |= Of(x)->inactiveBits;
            return true;
        },
        [](tag_t x) -> OM_rog_t { return Of(x) ? Of(x)->sourceGroup : 0; },
        [](tag_t c) { return OfContext(c) ? OfContext(c)->sourceInstance : NULL_TAG; },
        [](tag_t c) { return OfContext(c) && OfContext(c)->pathUnloaded; },
        [](tag_t c) { return OfContext(c) ? OfContext(c)->usedConfig : NULL_TAG; },
        [](tag_t c, OM_rog_t** groups) {
            return Give(OfContext(c) ? OfContext(c)->pathGroups : std::vector<OM_rog_t>{}, groups);
        },
        [](tag_t c, int which, tag_t** instances) {
            const State* s = OfContext(c);
            return Give(s ? (which == 0 ? s->upPath : s->downPath) : std::vector<tag_t>{}, instances);
        },
        [](tag_t x) { return Of(x) && Of(x)->pilo; },
    };

    std::map<tag_t, State> m_states;
};

// The parts of a test of objects linked across parts: the source part of the
// transforms' contexts, a part elsewhere and the assembly that holds the linked
// objects (files "<prefix>_source.prt", "<prefix>_elsewhere.prt",
// "<prefix>_assy.prt"), with the test transforms.
struct InterpartParts {
    explicit InterpartParts(const std::string& prefix)
        : source{prefix + "_source.prt"}, elsewhere{prefix + "_elsewhere.prt"}, assembly{prefix + "_assy.prt"} {}
    ScratchPart source;
    ScratchPart elsewhere;
    ScratchPart assembly;
    TestTransforms xforms;
};

// The save-as question of objects extracted across parts: `staying`, whose parent
// is still in the transform's source part, names nothing; `moving`, whose parent
// went to another part, names that parent (`moved`) with the transform's source
// instance (`instance`).
template <class Parms>
void ExpectSaveAsNamesOnlyTheMovedParent(Parms* staying, Parms* moving, tag_t moved, tag_t instance) {
    int count = 0;
    tag_t* objects = nullptr;
    tag_t* instances = nullptr;
    EXPECT_FALSE(staying->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(moving->detect_save_as(&objects, &instances, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(objects[0], moved);
    EXPECT_EQ(instances[0], instance);
    SM_free(objects);
    SM_free(instances);
}

}  // namespace testsupport
