// Fuzz target of part files. Seeds are real part files: one of classes registered
// here with every kind of value, one of a part of the library's own classes
// (an orientation matrix, lines, an arc, a smart line, expressions), and one of a
// part that holds a kernel body with its solid entities and the smart objects
// the library makes (scalars, points on lines, arcs and edges, a general spline
// through points, a datum plane, a scalar that follows an expression). The checksum
// of every input is recomputed first, so that the mutations reach the parser
// behind the integrity check; the input is then loaded from memory as an object
// group, and written to a scratch file and opened as a part, the way a user opens
// one. Each load either succeeds (the group or part is then deleted or closed) or
// raises the host error; anything else (a crash, a hang, a leak, an object or a
// kernel entity left behind) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_persist.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "splines/bcurve_general.h"
#include "tvkernel/tvkernel.h"
#include "testsupport/curves.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"
#include "testsupport/splines.h"

using namespace Orvo::OM;
using testsupport::Att;

namespace {

int NodeClassId = 0;
int LeafClassId = 0;

struct Node : TaggedObject {
    Logical flag;
    short s;
    int i;
    char c;
    double xyz[3];
    String name;
    tag_t ref;
    Object* leaf;
    VarArray reals;
    VarArray leaves;
    Object* opt;
    static inline AttributeId flagAtt, sAtt, iAtt, cAtt, xyzAtt, nameAtt, refAtt, leafAtt, realsAtt, leavesAtt, optAtt,
        noteAtt;
    static Object* Create(void* m, int id, void* d) { return m ? new (m) Node(id, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Node); }

protected:
    Node(int id, void* d) : TaggedObject(id, d) {}
};

struct Leaf : SubObject {
    tag_t target;
    static inline AttributeId targetAtt;
    static Object* Create(void* m, int id, void* d) { return m ? new (m) Leaf(id, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Leaf); }

protected:
    Leaf(int id, void* d) : SubObject(id, d) {}
};

void Register() {
    static ClassAttributeStruct node[] = {
        Att(&NodeClassId, &Node::flagAtt, "flag", 101, OM_FIELD_OFFSET(Node, flag), kTypeLogical, 0, 0),
        Att(&NodeClassId, &Node::sAtt, "s", 102, OM_FIELD_OFFSET(Node, s), kTypeShort, 0, 0),
        Att(&NodeClassId, &Node::iAtt, "i", 103, OM_FIELD_OFFSET(Node, i), kTypeInt, 0, 0),
        Att(&NodeClassId, &Node::cAtt, "c", 104, OM_FIELD_OFFSET(Node, c), kTypeChar, 0, 0),
        Att(&NodeClassId, &Node::xyzAtt, "xyz", 105, OM_FIELD_OFFSET(Node, xyz), kTypeDouble, 3, 0),
        Att(&NodeClassId, &Node::nameAtt, "name", 106, OM_FIELD_OFFSET(Node, name), kTypeString, 0, 0),
        Att(&NodeClassId, &Node::refAtt, "ref", 107, OM_FIELD_OFFSET(Node, ref), kTypeTag, 0, kAttReference),
        Att(&NodeClassId, &Node::leafAtt, "leaf", 108, OM_FIELD_OFFSET(Node, leaf), kTypeSubObject, 0,
            kAttOwnedSubObject),
        Att(&NodeClassId, &Node::realsAtt, "reals", 109, OM_FIELD_OFFSET(Node, reals), kTypeDouble, kVariableLength,
            kAttVariableArray),
        Att(&NodeClassId, &Node::leavesAtt, "leaves", 110, OM_FIELD_OFFSET(Node, leaves), kTypeSubObject,
            kVariableLength, kAttVariableArray | kAttOwnedSubObject),
        Att(&NodeClassId, &Node::optAtt, "om_opt_att_values", 0xC0000064u, OM_FIELD_OFFSET(Node, opt), kTypeSubObject,
            0, kAttOwnedSubObject),
        Att(&NodeClassId, &Node::noteAtt, "note", 111, kOptionalFieldOffset, kTypeString, 0, 0),
    };
    static ClassAttributeStruct leaf[] = {
        Att(&LeafClassId, &Leaf::targetAtt, "target", 201, OM_FIELD_OFFSET(Leaf, target), kTypeTag, 0,
            kAttReference | kAttDeleteReferent),
    };
    static ClassRegistrant n("Fuzz::Node", 0, nullptr, &NodeClassId, 100, 0, sizeof node / sizeof node[0], node,
                             "Orvo::OM::TaggedObject", "Fuzz", 0, nullptr, 1, Node::Create, Node::Size, nullptr,
                             nullptr);
    static ClassRegistrant l("Fuzz::Leaf", 0, nullptr, &LeafClassId, 200, kClassSubObject, 1, leaf,
                             "Orvo::OM::SubObject", "Fuzz", 0, nullptr, 1, Leaf::Create, Leaf::Size, nullptr, nullptr);
}

// A small group of the classes above with every value kind.
void WriteClassSeed(const std::string& path) {
    OM_rog_t g = OM_create_root_object_group("seed");
    Object* a = OM_create_object(NodeClassId);
    Object* b = OM_create_object(NodeClassId);
    Object* outside = OM_create_object(NodeClassId);
    OM_add_to_root_object_group(g, a);
    OM_add_to_root_object_group(g, b);
    OM_set_logical(a, Node::flagAtt, true);
    OM_set_short(a, Node::sAtt, 3);
    OM_set_int(a, Node::iAtt, 4);
    OM_set_char(a, Node::cAtt, 'x');
    OM_set_real_elem(a, Node::xyzAtt, 2, 1.5);
    OM_set_string(a, Node::nameAtt, "seed");
    OM_set_tag(a, Node::refAtt, OM_ask_object_tag(b));
    OM_set_tag(b, Node::refAtt, OM_ask_object_tag(outside));
    Object* leaf = OM_create_object(LeafClassId);
    OM_set_subobject(a, Node::leafAtt, leaf);
    OM_set_tag(leaf, Leaf::targetAtt, OM_ask_object_tag(b));
    OM_set_array_length(a, Node::realsAtt, 2);
    OM_set_array_length(a, Node::leavesAtt, 1);
    OM_set_pointer_elem(a, Node::leavesAtt, 0, OM_create_object(LeafClassId));
    OM_set_string(b, Node::noteAtt, "optional");
    OM_set_root_object(g, OM_ask_object_tag(a));
    OM_save_root_object_group(g, path.c_str());
    OM_delete_root_object_group(g);
    OM_delete_object(outside);
}

// A part of the library's own classes, saved as a part is.
void WriteLibrarySeed(const std::string& path) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {10, 0, 0});
    const tag_t smart = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {0, 5, 0}));
    testsupport::MakeSmart(smart);
    Orvo::ARCFactory::object(part, 0.25, 2.0, 3.0, {1, 2, 4}, matrix, false, true);
    EXP_create_exp_tag(part, "width = 20");
    EXP_create_exp_tag(part, "height = width / 2 + 1");
    PART_save(part, nullptr);
    PART_close(part);
    UPDATE_clear_log();
}

// A loft between two circles: a kernel body of B-spline and planar faces, in
// kernel lengths.
int LoftBody() {
    TK_CIRCLE_sf_s rings[2] = {{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.02},
                               {{{{0, 0, 0.05}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.012}};
    int profiles[2] = {0, 0}, body = 0;
    for (int i = 0; i < 2; ++i) TK_CIRCLE_create(&rings[i], &profiles[i]);
    TK_BODY_make_lofted(2, profiles, &body);
    TK_ENTITY_delete(2, profiles);
    return body;
}

// A part with a kernel body and the smart objects that stand on it and beside it.
void WriteSolidSeed(const std::string& path) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    const int body = LoftBody();
    PX_create_body_entities(part, body);
    int n = 0;
    int* edges = nullptr;
    TK_BODY_ask_edges(body, &n, &edges);
    std::vector<tag_t> curves = {
        OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {40, 0, 0})),
        OM_ask_object_tag(Orvo::ARCFactory::object(part, 0.0, 3.0, 15.0, {0, 30, 0}, matrix, false, true))};
    if (n > 0) curves.push_back(pxlook(edges[0]));
    TK_MEMORY_free(edges);
    std::vector<tag_t> points;
    for (tag_t curve : curves) {
        for (double percent : {20.0, 70.0}) {
            const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, percent, 0);
            points.push_back(POINT_create_on_curve(part, SO_update_within_modeling, curve, scalar,
                                                   POINT_on_curve_percent_arc_length, false));
        }
    }
    BCURVE_GENERAL_data_s data;
    BCURVE_init_general(&data);
    const int count = static_cast<int>(points.size());
    data.meth = 0;  // through the points
    data.degree = 3;
    data.num_points = count;
    auto tags = [count] { return static_cast<tag_t*>(SM_calloc(count, sizeof(tag_t))); };
    data.poss = tags();
    data.dirs = tags();
    data.mags = tags();
    data.cvtrs = tags();
    data.dcvtrs = tags();
    data.ctypes = static_cast<int*>(SM_calloc(count, sizeof(int)));
    for (int i = 0; i < count; ++i) data.poss[i] = points[static_cast<std::size_t>(i)];
    BCURVE_create_general(SO_update_within_modeling, &data);
    BCURVE_free_general(&data);
    MTX3_s frame;
    MTX3_init(x, y, &frame);
    DPLANE_create_doubles(part, SO_update_within_modeling, {5, 0, 0}, frame);
    SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_exp_tag(part, "depth = 12.5"), 0);
    UPDATE_do_update();
    PART_save(part, nullptr);
    PART_close(part);
    UPDATE_clear_log();
}

// Kernel tags are never reused: the bodies that one input's loads read lie
// between two fresh tags, and are deleted after it (loaded bodies stay in the
// session when their part closes).
int FreshKernelTag() {
    TK_LINE_sf_s sf{{{{0, 0, 0}}, {{1, 0, 0}}}};
    int line = 0;
    TK_LINE_create(&sf, &line);
    TK_ENTITY_delete(1, &line);
    return line;
}

void DeleteBodiesSince(int first) {
    const int last = FreshKernelTag();
    for (int tag = first + 1; tag < last; ++tag) {
        TK_CLASS_t cls = TK_CLASS_null;
        if (TK_ENTITY_ask_class(tag, &cls) == TK_ERROR_no_errors && cls == TK_CLASS_body) TK_ENTITY_delete(1, &tag);
    }
}

// The scratch file each input is opened from (in memory where the system has it).
const std::string& InputFile() {
    static const std::string path = [] {
        std::error_code e;
        const bool shm = std::filesystem::is_directory("/dev/shm", e);
        return shm ? "/dev/shm/" + std::to_string(::getpid()) + "_fuzzed.prt" : testsupport::TempPath("fuzzed.prt");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Register();
    testsupport::StartSplines();
    testsupport::RegisterFixedCurveParms();
    // FIGUR_FUZZ_SEED=<directory>: writes the seeds there
    if (const char* seeds = std::getenv("FIGUR_FUZZ_SEED")) {
        std::filesystem::create_directories(seeds);
        WriteClassSeed((std::filesystem::path(seeds) / "classes.prt").string());
        WriteLibrarySeed((std::filesystem::path(seeds) / "part.prt").string());
        WriteSolidSeed((std::filesystem::path(seeds) / "solid.prt").string());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> copy(data, data + size);
    testsupport::ResealPartFile(copy.data(), copy.size());
    const std::size_t before = OM_ask_object_count();
    const int kernelEntities = TK_SESSION_ask_entity_count();
    const int firstTag = FreshKernelTag();
    try {
        OM_rog_t g = OM_load_root_object_group_from_memory(copy.data(), copy.size(), "fuzzed");
        OM_delete_root_object_group(g);
    } catch (const Orvo::Error::Severe&) {
    }
    // every object made by the load, stubs included, is gone again
    if (OM_ask_object_count() != before) std::abort();

    const std::string& file = InputFile();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool written = std::fwrite(copy.data(), 1, copy.size(), f) == copy.size();
        if (std::fclose(f) != 0 || !written) std::abort();
    }
    try {
        tag_t part = PART_open(file.c_str());
        PART_close(part);
    } catch (const Orvo::Error::Severe&) {
    }
    UPDATE_clear_log();
    if (OM_ask_object_count() != before) std::abort();
    // every kernel entity of a body read, or refused, is gone with its body
    DeleteBodiesSince(firstTag);
    if (TK_SESSION_ask_entity_count() != kernelEntities) std::abort();
    return 0;
}
