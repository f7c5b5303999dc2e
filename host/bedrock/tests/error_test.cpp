// Host errors and memory: codes and texts travel with the exception, decoder
// ranges answer their codes, and the memory manager catches misuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "testsupport/log.h"

TEST(Error, RaiseCarriesCodeTextAndSource) {
    // The three raising calls take the same arguments and throw the same exception.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"raise", [] { ERROR_raise("here.cpp", 42, 1705003, "Point %u is not on curve %s", 7u, "C1"); }},
        {"exception", [] { ERROR_exception("here.cpp", 42, 1705003, "Point %u is not on curve %s", 7u, "C1"); }},
        {"severe", [] { ERROR_severe("here.cpp", 42, 1705003, "Point %u is not on curve %s", 7u, "C1"); }},
    };
    for (const auto& [what, call] : calls) {
        try {
            call();
            ADD_FAILURE() << what << " returned";
        } catch (const Orvo::Error::Severe& e) {
            EXPECT_EQ(e.Code(), 1705003) << what;
            EXPECT_STREQ(e.what(), "Point 7 is not on curve C1") << what;
            EXPECT_STREQ(e.File(), "here.cpp") << what;
            EXPECT_EQ(e.Line(), 42) << what;
            EXPECT_FALSE(e.IsOutOfMemory()) << what;
        }
    }
    // An impossible state and a failed assertion carry no code of the caller's:
    // they throw their own codes, which every handler passes on, with the text
    // and the source as given.
    const std::pair<int, std::function<void()>> reports[] = {
        {Orvo::Error::kInternalErrorCode, [] { ERROR_internal("here.cpp", 42, "Loop %d has no end", 3); }},
        {Orvo::Error::kAssertionFailedCode, [] { ERROR_assertion_failed("here.cpp", 42, "Loop %d has no end", 3); }},
    };
    for (const auto& [code, call] : reports) {
        try {
            call();
            ADD_FAILURE() << code << " returned";
        } catch (const Orvo::Error::Severe& e) {
            EXPECT_EQ(e.Code(), code);
            EXPECT_TRUE(ERROR_should_be_reraised(e.Code())) << code;
            EXPECT_STREQ(e.what(), "Loop 3 has no end") << code;
            EXPECT_STREQ(e.File(), "here.cpp") << code;
            EXPECT_EQ(e.Line(), 42) << code;
        }
    }
}

TEST(Error, NotesAreWholeLinesOfTheLog) {
    testsupport::LogCapture log;
    ERROR_note("rib %d", 3);
    ERROR_note("web\n");  // a note that ends its line gets no second end
    EXPECT_EQ(log.Text(), "rib 3\nweb\n");
}

TEST(Error, DecoderRangesAnswerTheirCodesAndRefuseOverlap) {
    static const ERROR_table_entry_s table[] = {{1710001, "first"}, {1710003, "third"}, {0, nullptr}};
    ERROR_register_decoder_fn(1710000, 5000, ERROR_decode_in_table, table);
    ERROR_register_decoder_fn(1710000, 5000, ERROR_decode_in_table, table);  // same again: accepted
    EXPECT_STREQ(ERROR_ask_code_text(1710003), "third");
    EXPECT_EQ(ERROR_ask_code_text(1710002), nullptr);
    EXPECT_EQ(ERROR_ask_code_text(1715000), nullptr);
    EXPECT_THROW(ERROR_register_decoder_fn(1714999, 10, ERROR_decode_in_table, table), Orvo::Error::Severe);
    EXPECT_THROW(ERROR_register_decoder_fn(1709999, 2, ERROR_decode_in_table, table), Orvo::Error::Severe);
    // the same first code with another count, decoder or table is another range
    // over it; an empty range or no decoder is no registration: all refused, and
    // the range keeps its texts
    static const ERROR_table_entry_s other[] = {{1710003, "other"}, {0, nullptr}};
    const ERROR_decoder_fn_t none = [](int, const void*) -> const char* { return nullptr; };
    EXPECT_THROW(ERROR_register_decoder_fn(1710000, 4000, ERROR_decode_in_table, table), Orvo::Error::Severe);
    EXPECT_THROW(ERROR_register_decoder_fn(1710000, 5000, none, table), Orvo::Error::Severe);
    EXPECT_THROW(ERROR_register_decoder_fn(1710000, 5000, ERROR_decode_in_table, other), Orvo::Error::Severe);
    EXPECT_THROW(ERROR_register_decoder_fn(1740000, 0, ERROR_decode_in_table, table), Orvo::Error::Severe);
    EXPECT_THROW(ERROR_register_decoder_fn(1740000, 5000, nullptr, table), Orvo::Error::Severe);
    EXPECT_STREQ(ERROR_ask_code_text(1710003), "third");
    EXPECT_EQ(ERROR_ask_code_text(1740000), nullptr);
    // a range past the largest code, or of no positive codes, is refused, not wrapped
    EXPECT_THROW(ERROR_register_decoder_fn(2147483000, 5000, ERROR_decode_in_table, table), Orvo::Error::Severe);
    EXPECT_THROW(ERROR_register_decoder_fn(-100, 50, ERROR_decode_in_table, table), Orvo::Error::Severe);
    EXPECT_EQ(ERROR_ask_code_text(2147483647), nullptr);
    // a code just past a range is not the range's, even where its table names it
    static const ERROR_table_entry_s beyond[] = {{1730001, "inside"}, {1735000, "beyond"}, {0, nullptr}};
    ERROR_register_decoder_fn(1730000, 5000, ERROR_decode_in_table, beyond);
    EXPECT_STREQ(ERROR_ask_code_text(1730001), "inside");
    EXPECT_EQ(ERROR_ask_code_text(1735000), nullptr);
    // a range may end at the largest code
    static const ERROR_table_entry_s top[] = {{2147483647, "last"}, {0, nullptr}};
    ERROR_register_decoder_fn(2147483647 - 4999, 5000, ERROR_decode_in_table, top);
    EXPECT_STREQ(ERROR_ask_code_text(2147483647), "last");
}

TEST(Error, DecodeGivesTheRegisteredTextOrNamesTheCode) {
    static const ERROR_table_entry_s table[] = {{1720005, "Curve is degenerate"}, {0, nullptr}};
    ERROR_register_decoder_fn(1720000, 5000, ERROR_decode_in_table, table);
    EXPECT_STREQ(ERROR_decode(1720005), "Curve is degenerate");
    EXPECT_STREQ(ERROR_decode(1720006), "Error 1720006");
    EXPECT_STREQ(ERROR_decode(42), "Error 42");
    // the host's own failures travel on; coded errors of the libraries may be translated
    EXPECT_TRUE(ERROR_should_be_reraised(Orvo::Error::kOutOfMemoryCode));
    EXPECT_TRUE(ERROR_should_be_reraised(Orvo::Error::kInternalErrorCode));
    EXPECT_TRUE(ERROR_should_be_reraised(Orvo::Error::kAssertionFailedCode));
    EXPECT_FALSE(ERROR_should_be_reraised(1720005));
    EXPECT_TRUE(ERROR_is_out_of_memory_code(Orvo::Error::kOutOfMemoryCode));
    EXPECT_FALSE(ERROR_is_out_of_memory_code(Orvo::Error::kInternalErrorCode));
}

TEST(Memory, OutOfMemoryIsDistinguishable) {
    SM_set_limit(1024);
    try {
        SM_alloc(4096);
        FAIL();
    } catch (const Orvo::Error::Severe& e) {
        EXPECT_TRUE(e.IsOutOfMemory());
    }
    SM_set_limit(0);
    EXPECT_THROW(SM_calloc(SIZE_MAX / 2, 4), Orvo::Error::OutOfMemory);
    EXPECT_THROW(SM_calloc(SIZE_MAX / 2 + 1, 2), Orvo::Error::OutOfMemory);  // the product wraps to 0
}

TEST(Memory, FreedAndMovedBlocksGiveTheirBytesBackToTheLimit) {
    constexpr std::size_t kBig = 16u << 20;
    SM_set_limit(kBig + kBig / 2);  // room for one big block besides what the process holds
    void* first = SM_alloc(kBig);
    SM_free(first);
    void* grown = SM_realloc(SM_alloc(1024), kBig);  // moves to another size class
    SM_free(grown);
    void* again = nullptr;
    EXPECT_NO_THROW(again = SM_alloc(kBig));
    SM_free(again);
    SM_set_limit(0);
}

TEST(Memory, ForeignBlocksAreRefusedAndCountsBalance) {
    std::size_t before = SM_ask_live_blocks();
    char* s = SM_sprintf("%d-%s", 5, "x");
    EXPECT_STREQ(s, "5-x");
    char* copy = SM_string_copy("edge");
    char* kept = SM_string_copy_persistent("face");
    EXPECT_STREQ(copy, "edge");
    EXPECT_STREQ(kept, "face");
    EXPECT_EQ(SM_string_copy(nullptr), nullptr);
    auto* zeros = static_cast<int*>(SM_calloc_persistent(4, sizeof(int)));
    EXPECT_EQ(zeros[3], 0);
    zeros = static_cast<int*>(SM_realloc_persistent(zeros, 64 * sizeof(int)));
    EXPECT_EQ(zeros[3], 0);
    SM_free(zeros);
    SM_free(copy);
    SM_free(kept);
    void* p = SM_calloc(4, 8);
    p = SM_realloc(p, 1000);
    EXPECT_EQ(SM_ask_live_blocks(), before + 2);
    SM_free(s);
    SM_free(p);
    SM_free(nullptr);
    EXPECT_EQ(SM_ask_live_blocks(), before);
    alignas(16) char foreign[64] = {};
    EXPECT_THROW(SM_free(foreign + 16), Orvo::Error::Severe);
}

namespace {

int g_deleted_faces = 0;
int g_deleted_parts = 0;

struct Topology {
    virtual ~Topology() = default;
    int kind = 0;
};
struct Extra {
    virtual ~Extra() { ++g_deleted_parts; }
    int padding[4] = {};
};
// Topology is not the first base: its part sits inside the face at an offset.
struct Face : Extra, Topology {
    ~Face() override { ++g_deleted_faces; }
};

}  // namespace

TEST(Memory, SharedPointersDeleteTheWholeObjectOnceWithTheLastOwner) {
    using Orvo::Memory::SharedPtr;
    const std::size_t before = SM_ask_live_blocks();
    {
        SharedPtr<Topology> topology;
        {
            SharedPtr<Face> face(new Face);
            EXPECT_EQ(face.use_count(), 1);
            topology = face;  // the base part of the face, with the face's count record
            EXPECT_EQ(static_cast<Topology*>(face.get()), topology.get());
            EXPECT_EQ(face.use_count(), 2);
            SharedPtr<Topology> third = topology;
            EXPECT_EQ(topology.use_count(), 3);
        }
        EXPECT_EQ(topology.use_count(), 1);
        EXPECT_EQ(g_deleted_faces, 0);
        topology->kind = 2;
    }
    EXPECT_EQ(g_deleted_faces, 1);  // deleted as a face, once
    EXPECT_EQ(g_deleted_parts, 1);
    {
        SharedPtr<Topology> none;  // no object, but a count record of its own
        EXPECT_FALSE(none);
        EXPECT_EQ(none.use_count(), 1);
        SharedPtr<Topology> copy = none;
        EXPECT_EQ(none.use_count(), 2);
    }
    EXPECT_EQ(SM_ask_live_blocks(), before);  // every count record freed
}

// A shared pointer whose count record cannot be had deletes the object it was
// handed and raises the memory manager's error again, noting its own location.
TEST(Memory, SharedPointerWithoutCountRecordDeletesTheObjectAndNotesItsLocation) {
    using Orvo::Memory::SharedPtr;
    const int deleted = g_deleted_faces;
    Face* face = new Face;
    SM_set_limit(1);
    try {
        SharedPtr<Face> owner(face);
        SM_set_limit(0);
        FAIL();
    } catch (const Orvo::Error::Exception& e) {
        SM_set_limit(0);
        EXPECT_TRUE(e.IsOutOfMemory());
        EXPECT_NE(std::strstr(e.CatchFile(), "bedrock/memory.h"), nullptr) << e.CatchFile();
        EXPECT_GT(e.CatchLine(), 0);
    }
    EXPECT_EQ(g_deleted_faces, deleted + 1);
}

// A boundary that catches an exception notes its site and marks it handled; a
// re-raise keeps the exception's class, and foreign exceptions convert to host
// codes.
TEST(Error, CatchSiteHandledMarkRethrowAndConvert) {
    try {
        throw Orvo::Error::OutOfMemory(64);
    } catch (const Orvo::Error::Exception& e) {
        e.RecordCatchSite("ja_arc_scriptor", 120, 2);
        e.MarkHandled(2);
        EXPECT_STREQ(e.CatchFile(), "ja_arc_scriptor");
        EXPECT_EQ(e.CatchLine(), 120);
        EXPECT_TRUE(e.IsHandled());
        EXPECT_EQ(e.HandledMode(), 2);
        try {
            e.Rethrow();
        } catch (const Orvo::Error::Severe& again) {
            EXPECT_TRUE(again.IsOutOfMemory());
            EXPECT_EQ(again.askCode(), Orvo::Error::kOutOfMemoryCode);
        }
    }
    Orvo::Error::Severe holder;
    EXPECT_EQ(holder.Convert(std::bad_alloc()).askCode(), Orvo::Error::kOutOfMemoryCode);
    const Orvo::Error::Exception& converted = holder.Convert(std::runtime_error("boom"));
    EXPECT_EQ(converted.askCode(), Orvo::Error::kInternalErrorCode);
    EXPECT_NE(std::string(converted.what()).find("boom"), std::string::npos);

    Orvo::Error::Severe raised(3520021, "Not valid for SO", "jax_arc.cpp", 7);
    raised.RecordCatchSite("ja_arc_scriptor", 9, 2);
    testsupport::LogCapture log;
    raised.AdditionalReport();
    EXPECT_NE(log.Text().find("3520021"), std::string::npos);
    EXPECT_NE(log.Text().find("ja_arc_scriptor:9"), std::string::npos);
}
