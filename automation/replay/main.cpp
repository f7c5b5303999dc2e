// figur_replay: replays journals into a fresh part.
//
//   figur_replay [options] journal...
//     --inches          the part is in inches (default millimetres)
//     --record FILE     records the replay into a new journal FILE
//     --update          runs the update after each journal
//     --save FILE       saves the part to FILE at the end
//     --quiet           prints only failures and progress
//
// Every journal is read whole before anything is replayed, so a journal that
// cannot be read changes nothing. Each call prints where it was recorded, what it
// called and what it returned; a long journal shows its progress on standard
// error. The program stops at the first call that fails, names its file and line,
// and exits with status 1 (2 for a journal that cannot be read or bad options).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/update.h"
#include "scriptor/journal.h"

namespace {

using namespace Orvo::SCRIPTOR;

// Journals with more calls than this show their progress, in twentieths.
constexpr std::size_t kLongJournal = 100;

struct Options {
    bool inches = false;
    bool update = false;
    bool quiet = false;
    std::string record;
    std::string save;
    std::vector<std::string> journals;
};

int Usage(const char* why) {
    std::fprintf(stderr,
                 "figur_replay: %s\nusage: figur_replay [--inches] [--record FILE] [--update] [--save FILE] "
                 "[--quiet] journal...\n",
                 why);
    return 2;
}

const char* KindName(CallKind kind) {
    switch (kind) {
    case CallKind::Get: return "get ";
    case CallKind::Set: return "set ";
    default: return "";
    }
}

int Replay(const Options& options) {
    std::vector<Journal> journals;
    for (const std::string& path : options.journals) {
        try {
            journals.push_back(Journal::ReadFile(path.c_str()));
        } catch (const Orvo::Error::Severe& e) {
            std::fprintf(stderr, "figur_replay: %s\n", e.what());
            return 2;
        }
    }
    LIBFIGUR_init_zwufun();
    const std::string partName = options.save.empty() ? "replay.prt" : options.save;
    tag_t part = NULL_TAG;
    PART_create_part(partName.c_str(), options.inches ? PART_UNITS_INCHES : PART_UNITS_MM, &part);
    CONTEXT_set_work_part(part);
    if (!options.record.empty()) StartJournal(options.record.c_str());
    for (std::size_t j = 0; j < journals.size(); ++j) {
        const std::string& path = options.journals[j];
        std::size_t shown = 0;  // the twentieths of the journal reported so far
        ReplayOptions replay;
        replay.rollBackOnFailure = false;
        replay.onCall = [&](const ReplayedCall& r, std::size_t done, std::size_t all) {
            const JournalCall& c = *r.call;
            if (!options.quiet || !r.failure.empty()) {
                std::printf("%s:%d: %s.%s%s returned %d\n", path.c_str(), c.line, c.className.c_str(), KindName(c.kind),
                            c.name.c_str(), r.status);
                std::fputs(r.outputs.c_str(), stdout);
                for (const std::string& note : r.notes) std::printf("  note: %s\n", note.c_str());
            }
            if (all > kLongJournal && done * 20 / all > shown) {
                shown = done * 20 / all;
                std::fprintf(stderr, "%s: %zu of %zu calls replayed\n", path.c_str(), done, all);
            }
        };
        const ReplayResult result = Orvo::SCRIPTOR::Replay(journals[j], part, replay);
        if (!result.ok) {
            std::fflush(stdout);
            std::fprintf(stderr, "figur_replay: %s:%d: %s\n", path.c_str(), result.failedLine, result.failure.c_str());
            StopJournal();
            return 1;
        }
        if (options.update) {
            const int failed = UPDATE_do_update();
            if (!options.quiet || failed) std::printf("%s: update: %d object(s) failed\n", path.c_str(), failed);
            if (failed) {
                std::fprintf(stderr, "figur_replay: %s: %d object(s) failed to update\n", path.c_str(), failed);
                StopJournal();
                return 1;
            }
        }
    }
    StopJournal();
    if (!options.save.empty()) PART_save(part, options.save.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--inches")
            options.inches = true;
        else if (a == "--update")
            options.update = true;
        else if (a == "--quiet")
            options.quiet = true;
        else if ((a == "--record" || a == "--save") && i + 1 < argc)
            (a == "--record" ? options.record : options.save) = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return Usage(("unknown option " + a).c_str());
        else
            options.journals.push_back(a);
    }
    if (options.journals.empty()) return Usage("no journal given");
    for (const std::string& j : options.journals) {
        std::error_code error;
        if (j == options.record || std::filesystem::equivalent(j, options.record, error))
            return Usage("a journal cannot be replayed and recorded into the same file");
    }
    try {
        return Replay(options);
    } catch (const Orvo::Error::Severe& e) {
        std::fprintf(stderr, "figur_replay: %s\n", e.what());
        return 1;
    }
}
