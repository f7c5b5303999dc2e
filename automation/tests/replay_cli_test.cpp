// The command-line replay: a recorded journal replays into a fresh part and the
// replay, recorded, is the same journal; progress on long journals; a failing
// call or an unreadable journal stops it with the line and a non-zero status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "automation/ja_math_utils.h"
#include "automation/ja_qvmatrix_collection.h"
#include "testsupport/automation.h"
#include "testsupport/paths.h"

namespace {

// Drives the replay program as a child process and judges it by its exit status and printed text.
// Each test puts journal text into temporary files with Write, runs the program on them through
// Replay, searches the merged output for expected messages, and removes the files at the end. Both
// file helpers work in binary, so a recorded journal is compared with its source byte for byte.
class ReplayCli : public testsupport::AutomationTest {};

struct Outcome {
    int status;
    std::string out;
};

// Runs the program; its standard output and error together, and its exit status.
Outcome Replay(const std::string& arguments) {
    const std::string command = std::string(FIGUR_REPLAY) + " " + arguments + " 2>&1";
    Outcome run{0, ""};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    const int raw = pclose(pipe);
    // A program ended by a signal has no exit status; it becomes -1, which matches none of the
    // statuses the tests expect.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// replay can open it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ReplayCli, ReplaysRecordsTheSameJournalAndShowsProgress) {
    const MTX3_s identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const std::string text = testsupport::Journaled([&] {
        tag_t m = NULL_TAG;
        XJA_MATRIX_create(part, &identity, &m);
        MTX3_s out;
        // With the matrix creation above, 150 rounds make the 151 calls that the progress text
        // counts.
        for (int i = 0; i < 150; ++i) {
            const MTX3_s skew = {{1, 0, 0, 0.001 * i, 1, 0, 0, 0, 1}};
            XJA_MATH_UTILS_orthonormalize(&skew, &out);
        }
    });
    const std::string journal = testsupport::TempPath("cli_long.jnl");
    const std::string again = testsupport::TempPath("cli_again.jnl");
    Write(journal, text);
    const Outcome run = Replay("--record " + again + " " + journal);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(journal + ":3: QVMatrixCollection.Create returned 0\n  result matrix tag QVMatrix o2\n"),
              std::string::npos)
        << run.out.substr(0, 400);
    // Progress in twentieths, up to the end.
    std::size_t reports = 0;
    for (std::size_t at = run.out.find("of 151 calls replayed"); at != std::string::npos;
         at = run.out.find("of 151 calls replayed", at + 1))
        ++reports;
    EXPECT_EQ(reports, 20u);
    EXPECT_NE(run.out.find("151 of 151 calls replayed"), std::string::npos);
    EXPECT_TRUE(Read(again) == text) << "the replay's journal differs";
    // Recording onto the journal being replayed is refused with status 2.
    EXPECT_EQ(Replay("--record " + journal + " " + journal).status, 2);
    std::remove(again.c_str());
    std::remove(journal.c_str());
}

TEST_F(ReplayCli, StopsAtTheFailingLine) {
    const std::string good = testsupport::TempPath("cli_good.jnl");
    const std::string bad = testsupport::TempPath("cli_bad.jnl");
    const std::string failing = testsupport::TempPath("cli_failing.jnl");
    const std::string call =
        "call o1 QVMatrixCollection method Create\n"
        "  in element struct Matrix3x3 1 0 0 0 1 0 0 0 1\n"
        "  result matrix tag QVMatrix o2\n"
        "end 0\n";
    Write(good, "FIGUR-JOURNAL 1\npart o1\n" + call);
    Write(bad, "FIGUR-JOURNAL 1\npart o1\n" + call.substr(0, call.size() - 1));  // cut short
    // A scaled matrix is refused: the journal's result code 0 is not met.
    std::string scaled = call;
    // The nine digits and eight spaces of the identity make the 17 characters replaced.
    scaled.replace(scaled.find("1 0 0 0 1 0 0 0 1"), 17, "2 0 0 0 2 0 0 0 2");
    Write(failing, "FIGUR-JOURNAL 1\npart o1\n" + call + scaled);

    Outcome run = Replay(good + " " + bad);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find(bad + ":6: the line is truncated"), std::string::npos) << run.out;
    // The good journal comes first on the command line, yet none of its calls run: the unreadable
    // second one stops the program beforehand.
    EXPECT_EQ(run.out.find("returned"), std::string::npos) << "nothing is replayed";
    run = Replay(failing);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(failing + ":7: the call returned 3520002, the journal recorded 0"), std::string::npos)
        << run.out;
    for (const std::string& p : {good, bad, failing}) std::remove(p.c_str());
}

}  // namespace
