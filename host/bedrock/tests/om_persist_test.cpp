// Part files: round trip with new tags, refusal of corrupt, truncated and newer
// files and of mismatched attributes without leaving anything loaded, safe
// saving, moved and renamed classes, and references outside the group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <csignal>
#include <random>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_convert.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "bedrock/om_unload.h"
#include "bedrock/om_group_classes.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"
#include "testsupport/om_classes.h"

using namespace omtest;
namespace fs = std::filesystem;
using testsupport::CodeOf;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Recomputes the trailing checksum, so that an edited file passes the integrity check
// and reaches the schema and attribute checks.
void Reseal(Bytes& b) { testsupport::ResealPartFile(b.data(), b.size()); }

Bytes LengthPrefixed(const std::string& s) {
    Bytes out(4 + s.size());
    std::uint32_t n = static_cast<std::uint32_t>(s.size());
    std::memcpy(out.data(), &n, 4);
    if (n) std::memcpy(out.data() + 4, s.data(), n);
    return out;
}

// Replaces the first stored string `from` by `to` (with its length prefix).
void ReplaceString(Bytes& b, const std::string& from, const std::string& to) {
    Bytes f = LengthPrefixed(from), t = LengthPrefixed(to);
    auto it = std::search(b.begin(), b.end(), f.begin(), f.end());
    ASSERT_NE(it, b.end()) << from;
    auto at = it - b.begin();
    b.erase(b.begin() + at, b.begin() + at + static_cast<std::ptrdiff_t>(f.size()));
    b.insert(b.begin() + at, t.begin(), t.end());
}

// Replaces the 32-bit word right after the stored string `after`.
void ReplaceWordAfter(Bytes& b, const std::string& after, std::uint32_t value, std::size_t skip = 0) {
    Bytes f = LengthPrefixed(after);
    auto it = std::search(b.begin(), b.end(), f.begin(), f.end());
    ASSERT_NE(it, b.end()) << after;
    std::memcpy(b.data() + (it - b.begin()) + f.size() + skip, &value, 4);
}

// Replaces the 32-bit word right before the stored string `before`.
void ReplaceWordBefore(Bytes& b, const std::string& before, std::uint32_t value) {
    Bytes f = LengthPrefixed(before);
    auto it = std::search(b.begin(), b.end(), f.begin(), f.end());
    ASSERT_NE(it, b.end()) << before;
    std::memcpy(b.data() + (it - b.begin()) - 4, &value, 4);
}

// The names in a directory: a save leaves no temporary file behind.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

int LoadCode(const std::string& path, std::string* text = nullptr) {
    try {
        OM_load_root_object_group(path.c_str(), "reloaded");
    } catch (const Orvo::Error::Severe& e) {
        if (text) *text = e.Text();
        return e.Code();
    }
    return 0;
}

// One attribute in its older and its current stored form: a pair of top objects
// held without being owned (schema "Test::HeldOld" version 1), and the pair of
// references that took its place (schema "Test::Held" version 2). A file of the
// older form becomes one of the current by renaming the class and the schema.
struct HolderOld : TaggedObject {
    Object* held[2];
    static inline AttributeId heldAttId;
    static inline int classId = 0;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) HolderOld(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(HolderOld); }

protected:
    HolderOld(int c, void* d) : TaggedObject(c, d) {}
};

struct Holder : TaggedObject {
    tag_t held[2];
    static inline AttributeId heldAttId;
    static inline int classId = 0;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Holder(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Holder); }

protected:
    Holder(int c, void* d) : TaggedObject(c, d) {}
};

bool RegisterHolders() {
    static ClassAttributeStruct old[] = {testsupport::Att(&HolderOld::classId, &HolderOld::heldAttId, "held", 101,
                                                          OM_FIELD_OFFSET(HolderOld, held), kTypeSubObject, 2, 0)};
    static ClassAttributeStruct current[] = {testsupport::Att(
        &Holder::classId, &Holder::heldAttId, "held", 101, OM_FIELD_OFFSET(Holder, held), kTypeTag, 2, kAttReference)};
    static ClassRegistrant oldR("Test::HolderOld", 0, nullptr, &HolderOld::classId, 100, 0, 1, old,
                                "Orvo::OM::TaggedObject", "Test::HeldOld", 0, nullptr, 1, HolderOld::Create,
                                HolderOld::Size, nullptr, nullptr);
    static ClassRegistrant currentR("Test::Holder", 0, nullptr, &Holder::classId, 100, 0, 1, current,
                                    "Orvo::OM::TaggedObject", "Test::Held", 0, nullptr, 2, Holder::Create, Holder::Size,
                                    nullptr, nullptr);
    return true;
}
const bool holdersRegistered = RegisterHolders();

class OmPersist : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("om_persist_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "part.prt").string();
    }
    void TearDown() override {
        for (const char* name : {"part", "reloaded", "again"}) {
            if (OM_rog_t g = TAG_ask_group_of_name(name)) OM_delete_root_object_group(g);
        }
        fs::remove_all(dir);
    }

    // A part: a root thing with every value kind, a sub-object, a child array, an
    // optional value and a reference to a second member and to an outside object.
    OM_rog_t MakePart() {
        OM_rog_t g = OM_create_root_object_group("part");
        root = NewThing();
        second = NewThing();
        outside = NewThing();
        OM_add_to_root_object_group(g, root);
        OM_add_to_root_object_group(g, second);
        OM_set_logical(root, Thing::flagAttId, true);
        OM_set_int(root, Thing::countAttId, 42);
        OM_set_short(root, Thing::smallAttId, -3);
        OM_set_char(root, Thing::chAttId, 'z');
        OM_set_real(root, Thing::valueAttId, 0.125);
        double xyz[3] = {1.5, -2.5, 3.5};
        OM_set_reals(root, Thing::coordsAttId, 0, 3, xyz);
        OM_set_string(root, Thing::nameAttId, "flange");
        OM_set_tag(root, Thing::otherAttId, OM_ask_object_tag(second));
        OM_set_tag(second, Thing::otherAttId, OM_ask_object_tag(outside));
        int marker = 0;
        OM_set_pointer(root, Thing::scratchAttId, &marker);  // transient: not saved
        Parms* p = NewParms();
        OM_set_subobject(root, Thing::parmsAttId, p);
        OM_set_tag(p, Parms::targetAttId, OM_ask_object_tag(second));
        OM_set_real(p, Parms::weightAttId, 6.0);
        OM_set_array_length(root, Thing::valuesAttId, 3);
        OM_set_real_elem(root, Thing::valuesAttId, 2, 9.75);
        OM_set_array_length(root, Thing::childrenAttId, 2);
        Parms* c = NewParms();
        PointerVla::SetSubObjectPointerValue(root, Thing::childrenAttId, 1, c);
        OM_set_real(c, Parms::weightAttId, -1.0);
        OM_set_int(root, Thing::noteAttId, 17);
        OM_set_root_object(g, OM_ask_object_tag(root));
        return g;
    }

    void ExpectPartLoaded(OM_rog_t g) {
        ASSERT_EQ(OM_ask_root_object_group_size(g), 2);
        tag_t rt = OM_ask_root_object(g);
        Thing* r = TagToPointer<Thing>(rt);
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r, root);  // new objects, new tags
        EXPECT_NE(rt, OM_ask_object_tag(root));
        EXPECT_TRUE(OM_ask_logical(r, Thing::flagAttId));
        EXPECT_EQ(OM_ask_int(r, Thing::countAttId), 42);
        EXPECT_EQ(OM_ask_short(r, Thing::smallAttId), -3);
        EXPECT_EQ(OM_ask_char(r, Thing::chAttId), 'z');
        EXPECT_EQ(OM_ask_real(r, Thing::valueAttId), 0.125);
        EXPECT_EQ(OM_ask_real_elem(r, Thing::coordsAttId, 1), -2.5);
        EXPECT_STREQ(OM_ask_string(r, Thing::nameAttId), "flange");
        EXPECT_EQ(OM_ask_pointer(r, Thing::scratchAttId), nullptr);
        tag_t st = OM_cycle_root_object_group(g, rt);
        EXPECT_EQ(OM_ask_tag(r, Thing::otherAttId), st);  // references follow the remapping
        Object* sub = OM_ask_subobject(r, Thing::parmsAttId);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(OM_ask_top_object(sub), r);
        EXPECT_EQ(OM_ask_tag(sub, Parms::targetAttId), st);
        EXPECT_EQ(OM_ask_real(sub, Parms::weightAttId), 6.0);
        EXPECT_EQ(OM_ask_array_length(r, Thing::valuesAttId), 3);
        EXPECT_EQ(OM_ask_real_elem(r, Thing::valuesAttId, 2), 9.75);
        ASSERT_EQ(OM_ask_array_length(r, Thing::childrenAttId), 2);
        EXPECT_EQ(OM_ask_pointer_elem(r, Thing::childrenAttId, 0), nullptr);
        auto* child = static_cast<Object*>(OM_ask_pointer_elem(r, Thing::childrenAttId, 1));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(OM_ask_real(child, Parms::weightAttId), -1.0);
        EXPECT_EQ(OM_ask_int(r, Thing::noteAttId), 17);
        EXPECT_FALSE(OM_is_opt_att_present(r, Thing::labelAttId));
        Object** list = nullptr;
        ASSERT_EQ(OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(st), ObjectClassId, &list), 1);
        EXPECT_EQ(list[0], r);
        SM_free(list);
        // the reference outside the group loads as an unloaded stub
        tag_t out = OM_ask_tag(TAG_ask_pointer_of_tag(st), Thing::otherAttId);
        EXPECT_NE(out, OM_ask_object_tag(outside));
        EXPECT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(out)));
        EXPECT_FALSE(TAG_ask_tag_loaded(out));
    }

    fs::path dir;
    std::string path;
    Thing* root = nullptr;
    Thing* second = nullptr;
    Thing* outside = nullptr;
};

}  // namespace

TEST_F(OmPersist, RoundTripRemapsTagsAndKeepsEveryValue) {
    OM_rog_t g = MakePart();
    OM_save_root_object_group(g, path.c_str());
    EXPECT_EQ(Names(dir), std::vector<std::string>{"part.prt"});
    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "reloaded");
    ExpectPartLoaded(loaded);
    // saved again and reloaded, the stub keeps the class it stands for
    std::string path2 = (dir / "again.prt").string();
    OM_save_root_object_group(loaded, path2.c_str());
    OM_rog_t again = OM_load_root_object_group(path2.c_str(), "again");
    EXPECT_EQ(OM_ask_root_object_group_size(again), 2);
    EXPECT_EQ(OM_ask_root_object_group_class_count(again, ThingClassId), 2);  // loaded members are counted
    OM_delete_object(outside);
}

TEST_F(OmPersist, LoadInsideAnUndoMarkIsRolledBack) {
    OM_rog_t g = MakePart();
    OM_save_root_object_group(g, path.c_str());
    std::size_t count = OM_ask_object_count();
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "reloaded");
    EXPECT_GT(OM_ask_object_count(), count);
    tag_t rt = OM_ask_root_object(loaded);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_object_count(), count);
    EXPECT_EQ(TAG_ask_pointer_of_tag(rt), nullptr);
    EXPECT_EQ(TAG_ask_group_of_name("reloaded"), 0u);  // the name is free again
    EXPECT_EQ(CodeOf([&] { OM_ask_root_object_group_size(loaded); }), kGroupError);
    OM_delete_object(outside);
}

TEST_F(OmPersist, CorruptAndTruncatedFilesAreRefusedAndNothingStays) {
    OM_rog_t g = MakePart();
    OM_save_root_object_group(g, path.c_str());
    Bytes good = ReadFile(path);
    std::size_t count = OM_ask_object_count();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"last byte missing", [](Bytes& b) { b.pop_back(); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"flipped byte", [](Bytes& b) { b[b.size() / 2] ^= 0x40; }},
        {"flipped checksum", [](Bytes& b) { b.back() ^= 1; }},
        {"not a part file", [](Bytes& b) { b[0] = 'X'; }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        WriteFile(path, b);
        std::string text;
        EXPECT_EQ(LoadCode(path, &text), kFileCorruptError) << c.what;
        EXPECT_NE(text.find("corrupt"), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(OM_ask_object_count(), count) << c.what;
        EXPECT_EQ(TAG_ask_group_of_name("reloaded"), 0u) << c.what;
    }
    // A resealed file whose object table is inconsistent fails half-way through
    // creating objects: they are all removed again.
    Bytes b = good;
    b.resize(b.size() - 12);  // drop the root word and 4 bytes of values
    Bytes tail(8);
    b.insert(b.end(), tail.begin(), tail.end());
    Reseal(b);
    WriteFile(path, b);
    EXPECT_EQ(LoadCode(path), kFileCorruptError);
    EXPECT_EQ(OM_ask_object_count(), count);
    EXPECT_EQ(LoadCode((dir / "missing.prt").string()), kFileIoError);
    OM_delete_object(outside);
}

// Sub-objects that own each other and no top object: the file names an owner
// for each, so only the walk to their top object can tell.
TEST_F(OmPersist, SubObjectsOwningEachOtherAreRefused) {
    OM_rog_t g = OM_create_root_object_group("part");
    Thing* top = NewThing();
    OM_add_to_root_object_group(g, top);
    OM_set_string(top, Thing::nameAttId, "cycle-marker");
    Link* a = NewLink();
    Link* b = NewLink();
    OM_set_subobject(top, Thing::parmsAttId, a);
    OM_set_subobject(a, Link::nextAttId, b);
    OM_save_root_object_group(g, path.c_str());
    Bytes file = ReadFile(path);
    // objects are stored top first, then depth first: top 1, a 2, b 3; b's values
    // (next, target, no optional ones) end just before the root and the checksum
    const std::size_t bNext = file.size() - 8 - 4 - 4 - 4 - 4;
    std::uint32_t word;
    std::memcpy(&word, file.data() + bNext, 4);
    ASSERT_EQ(word, 0u);
    word = 2;
    std::memcpy(file.data() + bNext, &word, 4);
    ReplaceWordAfter(file, "cycle-marker", 0, 8);  // the top's sub-object (after two tags): none
    Reseal(file);
    WriteFile(path, file);
    const std::size_t count = OM_ask_object_count();
    std::string text;
    EXPECT_EQ(LoadCode(path, &text), kFileCorruptError);
    EXPECT_NE(text.find("own each other"), std::string::npos) << text;
    EXPECT_EQ(OM_ask_object_count(), count);
}

TEST_F(OmPersist, SchemaAndAttributeMismatchesAreCaught) {
    OM_rog_t g = MakePart();
    OM_save_root_object_group(g, path.c_str());
    Bytes good = ReadFile(path);
    std::size_t count = OM_ask_object_count();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        int code;
        const char* mention;
    };
    const Case cases[] = {
        {"newer schema", [](Bytes& b) { ReplaceWordAfter(b, "Test::Things", 4); }, kFileNewerSchemaError, "newer"},
        // "count" stored under another number that the class does not know
        {"renumbered attribute", [](Bytes& b) { ReplaceWordBefore(b, "count", 150); }, kFileAttributeError,
         "number 150"},
        // number 102 now names "small": a wrong number is caught, not mis-mapped
        {"swapped number", [](Bytes& b) { ReplaceWordBefore(b, "count", 103); }, kFileAttributeError, "count"},
        {"changed type", [](Bytes& b) { ReplaceWordAfter(b, "count", 6); }, kFileAttributeError, "count"},
        {"unknown class", [](Bytes& b) { ReplaceString(b, "Test::Parms", "Test::Nowhere"); }, kFileUnknownClassError,
         "Test::Nowhere"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.edit(b);
        Reseal(b);
        WriteFile(path, b);
        std::string text;
        EXPECT_EQ(LoadCode(path, &text), c.code) << c.what << ": " << text;
        EXPECT_NE(text.find(c.mention), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(OM_ask_object_count(), count) << c.what;
        EXPECT_EQ(TAG_ask_group_of_name("reloaded"), 0u) << c.what;
    }
    // an older schema version loads; an attribute it lacks keeps its default
    Bytes b = good;
    ReplaceWordAfter(b, "Test::Things", 2);
    Reseal(b);
    WriteFile(path, b);
    EXPECT_EQ(LoadCode(path), 0);
    OM_delete_object(outside);
}

TEST_F(OmPersist, HeldObjectsOfAnOlderFileLoadAsReferences) {
    ASSERT_TRUE(holdersRegistered);
    OM_rog_t g = OM_create_root_object_group("part");
    Thing* held = NewThing();
    auto* holder = static_cast<HolderOld*>(OM_create_object(HolderOld::classId));
    OM_add_to_root_object_group(g, held);
    OM_add_to_root_object_group(g, holder);
    OM_set_int(held, Thing::countAttId, 5);
    OM_set_pointer_elem(holder, HolderOld::heldAttId, 0, held);
    OM_set_root_object(g, OM_ask_object_tag(holder));
    OM_save_root_object_group(g, path.c_str());
    Bytes older = ReadFile(path);
    ReplaceString(older, "Test::HeldOld", "Test::Held");
    ReplaceString(older, "Test::HolderOld", "Test::Holder");  // the class
    ReplaceString(older, "Test::HolderOld", "Test::Holder");  // the attribute's declaring class
    Reseal(older);
    WriteFile(path, older);

    const OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "reloaded");
    Object* root = TAG_ask_pointer_of_tag(OM_ask_root_object(loaded));
    ASSERT_EQ(root->GetClassId(), Holder::classId);
    const tag_t first = OM_ask_tag_elem(root, Holder::heldAttId, 0);
    Object* thing = TAG_ask_pointer_of_tag(first);
    ASSERT_NE(thing, nullptr);
    EXPECT_NE(thing, held);
    EXPECT_EQ(OM_ask_int(thing, Thing::countAttId), 5);
    EXPECT_EQ(OM_ask_tag_elem(root, Holder::heldAttId, 1), NULL_TAG);
    Object** referrers = nullptr;
    ASSERT_EQ(OM_ask_referencing_top_objects(thing, ObjectClassId, &referrers), 1) << "not in the reference index";
    EXPECT_EQ(referrers[0], root);
    SM_free(referrers);
    OM_delete_root_object_group(loaded);

    // The same file with the current version of the schema is refused: only the
    // older form is read so.
    ReplaceWordAfter(older, "Test::Held", 2);
    Reseal(older);
    WriteFile(path, older);
    const std::size_t count = OM_ask_object_count();
    std::string text;
    EXPECT_EQ(LoadCode(path, &text), kFileAttributeError) << text;
    EXPECT_EQ(OM_ask_object_count(), count);
}

// Objects of a schema stored older than it is now are converted after the load,
// told the stored version; objects stored at the current version, and classes of
// other schemas, are not.
std::vector<std::pair<Object*, unsigned>> g_converted;

TEST_F(OmPersist, ObjectsOfAnOlderSchemaAreConverted) {
    ASSERT_TRUE(holdersRegistered);
    OM_register_conversion(&Holder::classId, [](Object* o, unsigned v) { g_converted.emplace_back(o, v); });
    OM_rog_t g = OM_create_root_object_group("part");
    Thing* held = NewThing();
    auto* holder = static_cast<Holder*>(OM_create_object(Holder::classId));
    OM_add_to_root_object_group(g, held);
    OM_add_to_root_object_group(g, holder);
    OM_set_tag_elem(holder, Holder::heldAttId, 0, OM_ask_object_tag(held));
    OM_set_root_object(g, OM_ask_object_tag(holder));
    OM_save_root_object_group(g, path.c_str());

    g_converted.clear();
    OM_delete_root_object_group(OM_load_root_object_group(path.c_str(), "reloaded"));
    EXPECT_TRUE(g_converted.empty());

    Bytes older = ReadFile(path);
    ReplaceWordAfter(older, "Test::Held", 1);
    Reseal(older);
    WriteFile(path, older);
    const OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "reloaded");
    ASSERT_EQ(g_converted.size(), 1u);
    EXPECT_EQ(g_converted[0].first, TAG_ask_pointer_of_tag(OM_ask_root_object(loaded)));
    EXPECT_EQ(g_converted[0].second, 1u);
    g_converted.clear();
    EXPECT_ANY_THROW(OM_register_conversion(nullptr, [](Object*, unsigned) {}));
}

TEST_F(OmPersist, FailedSaveKeepsThePreviousFile) {
    OM_rog_t g = MakePart();
    OM_save_root_object_group(g, path.c_str());
    Bytes before = ReadFile(path);
    OM_set_int(root, Thing::countAttId, 43);
    // the file system refuses all but a few bytes: the write fails half way
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    int code = CodeOf([&] { OM_save_root_object_group(g, path.c_str()); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(code, kFileIoError);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"part.prt"});
    OM_save_root_object_group(g, path.c_str());
    EXPECT_NE(ReadFile(path), before);
    EXPECT_EQ(CodeOf([&] { OM_save_root_object_group(g, (dir / "no" / "such" / "dir.prt").string().c_str()); }),
              kFileIoError);
    fs::create_directory(dir / "folder.prt");
    EXPECT_EQ(CodeOf([&] { OM_save_root_object_group(g, (dir / "folder.prt").string().c_str()); }), kFileIoError);
    EXPECT_TRUE(fs::is_empty(dir / "folder.prt"));
    OM_delete_object(outside);
}

TEST_F(OmPersist, SavingKeepsModeAndLinksAndTakesLongNames) {
    OM_rog_t g = MakePart();
    auto mode = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::mask; };
    auto count = [](const std::string& p) {
        OM_rog_t l = OM_load_root_object_group(p.c_str(), "reloaded");
        int n = OM_ask_int(TAG_ask_pointer_of_tag(OM_ask_root_object(l)), Thing::countAttId);
        OM_delete_root_object_group(l);
        return n;
    };
    // a new file follows the umask; a private part stays private
    mode_t mask = ::umask(022);
    OM_save_root_object_group(g, path.c_str());
    EXPECT_EQ(mode(path), fs::perms(0644));
    fs::permissions(path, fs::perms(0600));
    OM_save_root_object_group(g, path.c_str());
    EXPECT_EQ(mode(path), fs::perms(0600));
    ::umask(mask);
    // through a chain of links (relative and absolute) the target is written and the links stay
    fs::create_directory(dir / "sub");
    fs::create_symlink("../part.prt", dir / "sub" / "inner.prt");
    fs::create_symlink(dir / "sub" / "inner.prt", dir / "outer.prt");
    OM_set_int(root, Thing::countAttId, 77);
    OM_save_root_object_group(g, (dir / "outer.prt").string().c_str());
    EXPECT_TRUE(fs::is_symlink(dir / "outer.prt"));
    EXPECT_TRUE(fs::is_symlink(dir / "sub" / "inner.prt"));
    EXPECT_EQ(count(path), 77);
    EXPECT_EQ(mode(path), fs::perms(0600));
    // a dangling link makes its target
    fs::create_symlink("made.prt", dir / "dangling.prt");
    OM_save_root_object_group(g, (dir / "dangling.prt").string().c_str());
    EXPECT_EQ(count((dir / "made.prt").string()), 77);
    // the longest name a directory takes can be saved, and saved again
    const std::string longest = (dir / (std::string(251, 'n') + ".prt")).string();
    OM_save_root_object_group(g, longest.c_str());
    OM_set_int(root, Thing::countAttId, 78);
    OM_save_root_object_group(g, longest.c_str());
    EXPECT_EQ(count(longest), 78);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"dangling.prt", "made.prt", std::string(251, 'n') + ".prt",
                                                    "outer.prt", "part.prt", "sub"}));
    OM_delete_object(outside);
}

TEST_F(OmPersist, WhatIsNotARegularFileIsRefusedAsUnreadable) {
    fs::create_directory(dir / "folder.prt");
    ASSERT_EQ(::mkfifo((dir / "pipe.prt").c_str(), 0600), 0);  // no writer: opening must not wait
    for (const std::string& p : {(dir / "folder.prt").string(), std::string("/dev/zero"), (dir / "pipe.prt").string(),
                                 (dir / "missing.prt").string()}) {
        std::string text;
        EXPECT_EQ(LoadCode(p, &text), kFileIoError) << p << ": " << text;
    }
}

// Two processes save one file over and over; one of them is killed at a random
// moment. The file always loads, a save that returned is on disk until a later
// save replaces it, and the last save to finish is the one that stays.
TEST_F(OmPersist, TwoSaversOfOneFileNeverLoseIt) {
    OM_rog_t g = MakePart();
    for (int i = 0; i < 2000; ++i) {  // enough for a save to take a while
        Thing* t = NewThing();
        OM_set_string(t, Thing::nameAttId, "padding of the part so that a save is not instantaneous");
        OM_add_to_root_object_group(g, t);
    }
    auto loadedCount = [&]() {
        OM_rog_t l = OM_load_root_object_group(path.c_str(), "reloaded");
        int n = OM_ask_int(TAG_ask_pointer_of_tag(OM_ask_root_object(l)), Thing::countAttId);
        OM_delete_root_object_group(l);
        return n;
    };
    constexpr int kOther = 1000000;  // the second saver's versions count from here
    std::mt19937 random(12345);
    for (int round = 0; round < 5; ++round) {
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
            ::close(reports[0]);
            for (int i = 0;; ++i) {
                try {
                    OM_set_int(root, Thing::countAttId, kOther + i);
                    OM_save_root_object_group(g, path.c_str());
                    if (::write(reports[1], &i, sizeof i) != sizeof i) ::_exit(1);
                } catch (...) {
                }
            }
        }
        ::close(reports[1]);
        struct Reaper {  // the other saver goes however this round ends
            pid_t pid;
            ~Reaper() {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        } reaper{other};
        const auto start = std::chrono::steady_clock::now();
        const auto killAt = std::chrono::milliseconds(20 + random() % 200);
        bool killed = false;
        int last = -1, afterKill = 0;
        for (int i = 0; afterKill < 3; ++i) {
            OM_set_int(root, Thing::countAttId, i);
            ASSERT_EQ(CodeOf([&] { OM_save_root_object_group(g, path.c_str()); }), 0);
            last = i;
            int n = loadedCount();  // ours, or a later one of the other saver
            ASSERT_TRUE(n == i || n >= kOther) << n;
            if (killed) {
                ++afterKill;
            } else if (std::chrono::steady_clock::now() - start > killAt) {
                ::kill(other, SIGKILL);
                killed = true;
                // killed at any point of a save: the file loads and holds our last save or
                // the other's last reported one or a later one
                int reported = -1, r;
                while (::read(reports[0], &r, sizeof r) == sizeof r) reported = r;
                n = loadedCount();
                ASSERT_TRUE(n == i || n >= kOther + std::max(reported, 0)) << n << " " << reported;
            }
        }
        ::close(reports[0]);
        EXPECT_EQ(loadedCount(), last);
    }
    OM_delete_object(outside);
}

// Saves killed part way leave their temporaries; the next save of the file removes
// them, but not the temporary of a save still under way (here a stopped one), nor
// temporaries of other files.
TEST_F(OmPersist, KilledSavesLeaveNoTemporariesBehind) {
    OM_rog_t g = MakePart();
    for (int i = 0; i < 20000; ++i) {  // enough for a save to take a while
        Thing* t = NewThing();
        OM_set_string(t, Thing::nameAttId, "padding of the part so that a save is not instantaneous");
        OM_add_to_root_object_group(g, t);
    }
    OM_save_root_object_group(g, path.c_str());
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const std::string& name : Names(dir))
            if (name.rfind(".part.prt.", 0) == 0) names.push_back(name);
        return names;
    };
    // Whether the temporary is locked by its writer (a save locks it right after
    // creating it; a lock the test can take means the writer has not yet).
    const auto lockedByItsWriter = [&](const std::string& name) {
        int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    };
    // A child saving over and over, stopped while a locked temporary of its own is
    // there (stopped again until it is), then killed when `kill` says so. The
    // directory is watched, so the child is stopped as soon as it creates a file
    // however busy the machine is.
    std::vector<pid_t> children;
    struct Reaper {  // the savers go however the test ends
        std::vector<pid_t>& pids;
        ~Reaper() {
            for (pid_t pid : pids) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{children};
    const auto catchMidSave = [&](bool kill) {
        const std::vector<std::string> before = temporaries();
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) return false;
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{watch};
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;) {
                try {
                    OM_save_root_object_group(g, path.c_str());
                } catch (...) {
                }
            }
        }
        children.push_back(child);
        const auto start = std::chrono::steady_clock::now();
        char events[4096];
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            ::kill(child, SIGSTOP);
            ::waitpid(child, nullptr, WUNTRACED);
            while (::read(watch, events, sizeof events) > 0 && ::poll(&ready, 1, 0) > 0) {
            }
            std::vector<std::string> fresh;
            for (const std::string& name : temporaries())
                if (std::find(before.begin(), before.end(), name) == before.end()) fresh.push_back(name);
            // not renamed just before it stopped, and already locked
            if (fresh.size() == 1 && lockedByItsWriter(fresh.front())) {
                if (kill) {
                    ::kill(child, SIGKILL);
                    ::waitpid(child, nullptr, 0);
                }
                return true;
            }
            ::kill(child, SIGCONT);
        }
        return false;
    };
    ASSERT_TRUE(catchMidSave(false));
    const std::vector<std::string> live = temporaries();
    ASSERT_EQ(live.size(), 1u);
    // The killed saver's own saves left the stopped one's temporary alone.
    ASSERT_TRUE(catchMidSave(true));
    ASSERT_EQ(temporaries().size(), 2u);
    const std::string otherFile = ".other.prt.0123456789abcdef.tmp";
    WriteFile((dir / otherFile).string(), Bytes{1, 2, 3});

    OM_save_root_object_group(g, path.c_str());
    EXPECT_EQ(temporaries(), live);
    EXPECT_TRUE(fs::exists(dir / otherFile));
    // Once its writer is gone, that one goes too.
    for (pid_t child : children) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    children.clear();
    OM_save_root_object_group(g, path.c_str());
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    OM_rog_t l = OM_load_root_object_group(path.c_str(), "reloaded");
    EXPECT_EQ(OM_ask_root_object_group_size(l), 20002);
    OM_delete_root_object_group(l);
    OM_delete_object(outside);
}

// Everything an aborted update may do to a part, rolled back: the members come
// back in their order, and the part saves byte for byte as before.
TEST_F(OmPersist, RolledBackChangesSaveByteForByteAsBefore) {
    OM_rog_t g = MakePart();
    std::vector<Thing*> more;
    for (int i = 0; i < 5; ++i) {
        more.push_back(NewThing());
        OM_set_int(more.back(), Thing::countAttId, 100 + i);
        OM_add_to_root_object_group(g, more.back());
    }
    auto members = [&] {
        tag_t* list = nullptr;
        int n = OM_ask_root_object_group_members(g, &list);
        std::vector<tag_t> out(list, list + n);
        SM_free(list);
        return out;
    };
    const std::vector<tag_t> order = members();
    OM_save_root_object_group(g, path.c_str());
    const Bytes before = ReadFile(path);
    OM_rog_t other = OM_create_root_object_group("again");

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(more[1]);                   // a member from the middle
    OM_set_int(more[2], Thing::countAttId, -1);  // changed, then deleted
    OM_delete_object(more[2]);
    OM_remove_from_root_object_group(more[0]);  // out of the group and back in, last
    OM_add_to_root_object_group(g, more[0]);
    OM_add_to_root_object_group(other, second);  // into another group
    OM_exchange_tags(more[3], more[4]);
    OM_delete_object(root);                      // the first member, with its sub-objects
    OM_add_to_root_object_group(g, NewThing());  // a new member
    EXPECT_NE(members(), order);
    OM_rollback_to_mark(mark);

    EXPECT_EQ(members(), order);
    OM_save_root_object_group(g, path.c_str());
    EXPECT_EQ(ReadFile(path), before);
    OM_delete_object(outside);
}

TEST_F(OmPersist, MovedAndRenamedClassesLoad) {
    OM_rog_t g = OM_create_root_object_group("part");
    Object* m = OM_create_object(MovableClassId);
    OM_set_int(m, Movable::levelAttId, 12);
    OM_add_to_root_object_group(g, m);
    OM_save_root_object_group(g, path.c_str());
    Bytes good = ReadFile(path);

    // stored under its former name
    Bytes b = good;
    ReplaceString(b, "Test::Movable", "MOVABLE");
    Reseal(b);
    WriteFile(path, b);
    OM_rog_t a = OM_load_root_object_group(path.c_str(), "reloaded");
    Object* loaded = TAG_ask_pointer_of_tag(OM_cycle_root_object_group(a, 0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassId(), MovableClassId);
    EXPECT_EQ(OM_ask_int(loaded, Movable::levelAttId), 12);
    OM_delete_root_object_group(a);

    // stored by another schema that has since moved the class
    b = good;
    ReplaceString(b, "Test::Movable", "LEGACY_level_holder");
    ReplaceString(b, "Test::MovSchema", "LEGACY");
    ReplaceString(b, "Test::Movable", "LEGACY_level_holder");  // the attribute's declaring class
    Reseal(b);
    WriteFile(path, b);
    EXPECT_EQ(LoadCode(path), kFileUnknownClassError);
    OM_declare_class_moved("LEGACY", 1, "LEGACY_level_holder", "Test::MovSchema", 1, "Test::Movable", 0, nullptr);
    a = OM_load_root_object_group(path.c_str(), "again");
    loaded = TAG_ask_pointer_of_tag(OM_cycle_root_object_group(a, 0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassId(), MovableClassId);
    EXPECT_EQ(OM_ask_int(loaded, Movable::levelAttId), 12);
}

TEST_F(OmPersist, StubsLeaveWithTheirGroupUnlessStillReferenced) {
    OM_rog_t g = MakePart();
    OM_save_root_object_group(g, path.c_str());
    std::size_t count = OM_ask_object_count();
    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "reloaded");
    tag_t st = OM_cycle_root_object_group(loaded, OM_ask_root_object(loaded));
    tag_t stub = OM_ask_tag(TAG_ask_pointer_of_tag(st), Thing::otherAttId);
    ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub)));
    Thing* keeper = NewThing();
    OM_set_tag(keeper, Thing::otherAttId, stub);
    OM_delete_root_object_group(loaded);
    EXPECT_NE(TAG_ask_pointer_of_tag(stub), nullptr);  // still referred to
    OM_delete_object(keeper);
    OM_delete_object(TAG_ask_pointer_of_tag(stub));
    EXPECT_EQ(OM_ask_object_count(), count);
    loaded = OM_load_root_object_group(path.c_str(), "reloaded");
    OM_delete_root_object_group(loaded);
    EXPECT_EQ(OM_ask_object_count(), count);
    OM_delete_object(outside);
}

// Before a group goes, the references of other groups to an object of it move to
// a stub of the object's class; references from its own group and from objects
// of no group stay. The stub outlives the group while referred to and goes with
// the last group that refers to it.
TEST_F(OmPersist, UnloadingMovesOtherGroupsReferencesToAStub) {
    const std::size_t count = OM_ask_object_count();
    OM_rog_t source = OM_create_root_object_group("unload_source");
    OM_rog_t referring = OM_create_root_object_group("unload_referring");
    Thing* target = NewThing();
    OM_add_to_root_object_group(source, target);
    const tag_t targetTag = OM_ask_object_tag(target);
    Thing* sibling = NewThing();
    OM_add_to_root_object_group(source, sibling);
    Thing* far = NewThing();
    OM_add_to_root_object_group(referring, far);
    Thing* loose = NewThing();
    for (Thing* referrer : {sibling, far, loose}) OM_set_tag(referrer, Thing::otherAttId, targetTag);

    EXPECT_EQ(CodeOf([&] { OM_unload_references_to_stub(nullptr); }), kBadObjectError);
    EXPECT_EQ(CodeOf([&] { OM_unload_references_to_stub(loose); }), kGroupError);
    EXPECT_EQ(OM_unload_references_to_stub(sibling), nullptr);  // no other group refers to it
    Object* stub = OM_unload_references_to_stub(target);
    ASSERT_TRUE(stub && OM_is_stub(stub));
    const tag_t stubTag = OM_ask_object_tag(stub);
    EXPECT_EQ(OM_ask_stub_class(stub), ThingClassId);
    EXPECT_EQ(OM_ask_tag(far, Thing::otherAttId), stubTag);
    EXPECT_EQ(OM_ask_tag(sibling, Thing::otherAttId), targetTag);
    EXPECT_EQ(OM_ask_tag(loose, Thing::otherAttId), targetTag);
    EXPECT_EQ(CodeOf([&] { OM_unload_references_to_stub(stub); }), kBadObjectError);

    OM_delete_object(loose);
    OM_delete_root_object_group(source);
    EXPECT_EQ(TAG_ask_pointer_of_tag(stubTag), stub);
    OM_delete_root_object_group(referring);
    EXPECT_EQ(TAG_ask_pointer_of_tag(stubTag), nullptr);
    EXPECT_EQ(OM_ask_object_count(), count);
}
