// Fuzz target of journals: each input is read as a journal and, when it reads,
// replayed into a fresh part, keeping what the calls before a failing call did
// (the replay that does the most). Reading either succeeds or raises the
// manager's journal error; a replay either runs to its end or reports the call
// that failed. Anything else is a finding: a crash or sanitizer report, another
// error escaping, a call left open, an undo mark left set.
//
// Seeds (FIGUR_FUZZ_SEED=<directory> writes them): the shipped demo journals and
// journals that try what a replay must refuse (arguments recorded with another
// struct, enum or class than the method's, a part or a curve where a point is
// asked, a call that fails after making something, non-finite values, a wide call).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/update.h"
#include "scriptor/call.h"
#include "scriptor/journal.h"
#include "testsupport/paths.h"

using namespace Orvo::SCRIPTOR;

namespace {

const char* const kHead = "FIGUR-JOURNAL 1\npart o1\n";
const char* const kLine =
    "call o1 CurveCollection method CreateLine\n"
    "  in startPoint struct Point3d 0 0 0\n"
    "  in endPoint struct Point3d 10 0 0\n"
    "  result line tag Line o2\n"
    "end 0\n";

std::vector<std::pair<std::string, std::string>> CraftedSeeds() {
    const std::string head = kHead;
    std::string wide = head + "call o1 PointCollection method DeletePoint\n";
    for (int i = 0; i < 2000; ++i) wide += "  in a" + std::to_string(i) + " int " + std::to_string(i) + "\n";
    wide += "end 0\n";
    return {
        {"small_struct_in", head + "call o1 CurveCollection method CreateLine\n"
                                   "  in startPoint struct Point2d 0 0\n"
                                   "  in endPoint struct Point2d 10 0\n"
                                   "  result line tag Line o2\nend 0\n"},
        {"small_struct_out",
         head + kLine + "call o2 Line get StartPoint\n  result startPoint struct Point2d 0 0\nend 0\n"},
        {"delete_the_part", head + "call o1 PointCollection method DeletePoint\n  in point tag Point o1\nend 0\n"},
        {"delete_a_line",
         head + kLine + "call o1 PointCollection method DeletePoint\n  in point tag Point o2\nend 0\n"},
        {"point_on_the_part", head + "call o1 ScalarCollection method CreateScalar\n"
                                     "  in value double 0 0.5\n"
                                     "  in dimensionality enum Scalar.DimensionalityType 0\n"
                                     "  in update enum SmartObject.UpdateOption 1\n"
                                     "  result scalar tag Scalar o2\nend 0\n"
                                     "call o1 PointCollection method CreatePoint\n"
                                     "  in edgeCurve tag IBaseCurve o1\n"
                                     "  in scalarT tag Scalar o2\n"
                                     "  in updateOption enum SmartObject.UpdateOption 1\n"
                                     "  result point tag Point o3\nend 0\n"},
        {"arc_refused_after_its_matrix", head + kLine +
                                             "call o1 CurveCollection method CreateArc\n"
                                             "  in center struct Point3d 0 0 0\n"
                                             "  in xDirection struct Vector3d 1 0 0\n"
                                             "  in yDirection struct Vector3d 0 1 0\n"
                                             "  in radius double 0 0\n"
                                             "  in startAngle double 2 0\n"
                                             "  in endAngle double 2 1\n"
                                             "  result arc tag Arc o3\nend 0\n"},
        {"non_finite_arc", head + "call o1 CurveCollection method CreateArc\n"
                                  "  in center struct Point3d 0 nan 0\n"
                                  "  in xDirection struct Vector3d 1 0 0\n"
                                  "  in yDirection struct Vector3d 0 1 0\n"
                                  "  in radius double 0 inf\n"
                                  "  in startAngle double 2 -inf\n"
                                  "  in endAngle double 2 1\n"
                                  "  result arc tag Arc o2\nend 0\n"},
        {"wide_call", wide},
    };
}

void WriteSeeds(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    for (const auto& [name, text] : CraftedSeeds())
        std::ofstream(directory / (name + ".jnl"), std::ios::binary) << text;
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(FIGUR_DEMO_JOURNALS, e))
        if (entry.path().extension() == ".jnl")
            std::filesystem::copy_file(entry.path(), directory / ("demo_" + entry.path().filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LIBFIGUR_init_zwufun();
    if (const char* seeds = std::getenv("FIGUR_FUZZ_SEED")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Journal journal;
    try {
        journal = Journal::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzzed");
    } catch (const Orvo::Error::Severe& e) {
        if (e.Code() != SCRIPTOR_ERR_JOURNAL) std::abort();
        return 0;
    }
    tag_t part = NULL_TAG;
    PART_create_part(testsupport::TempPath("fuzzed.prt").c_str(), PART_UNITS_MM, &part);
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    ReplayOptions options;
    options.rollBackOnFailure = false;
    try {
        Replay(journal, part, options);
    } catch (const Orvo::Error::Severe&) {
        // an error the manager passes on (exhausted memory, an internal error)
    }
    if (AskOpenCallDepth() != 0 || OM_ask_undo_mark_count() != 0) std::abort();
    UPDATE_clear_log();
    if (PART_is_part_loaded(part)) PART_close(part);
    return 0;
}
