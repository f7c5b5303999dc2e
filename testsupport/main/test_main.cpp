// The main of the test executables. One executable holds the tests of all the files
// of a family (or of a stand-in), and CTest runs the tests of each file as a test of
// its own:
//
//   <family>_tests [GoogleTest flags] [--test_file=<name>_test.cpp]
//
// --test_file runs only the tests defined in that source file (the file each test
// records where it is defined), within the --gtest_filter given as well. A file that
// defines no test fails, so that a misnamed file is not taken for one that passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// GoogleTest's wildcards: '*' any run of characters, '?' any one character.
bool MatchesPattern(const char* pattern, const char* name) {
    for (;; ++pattern, ++name) {
        switch (*pattern) {
        case '\0':
        case ':': return *name == '\0';
        case '?':
            if (*name == '\0') return false;
            break;
        case '*': return MatchesPattern(pattern + 1, name) || (*name != '\0' && MatchesPattern(pattern, name + 1));
        default:
            if (*pattern != *name) return false;
        }
    }
}

// Whether the name matches one of the ':'-separated patterns.
bool MatchesAny(std::string_view patterns, const std::string& name) {
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(':', start);
        if (end == std::string_view::npos) end = patterns.size();
        const std::string pattern(patterns.substr(start, end - start));
        if (MatchesPattern(pattern.c_str(), name.c_str())) return true;
        start = end + 1;
    }
    return false;
}

// Whether the full test name passes a --gtest_filter: its positive patterns (all
// when none is given), less its negative ones (after '-').
bool PassesFilter(std::string_view filter, const std::string& name) {
    const std::size_t dash = filter.find('-');
    const std::string_view positive = filter.substr(0, dash);
    const std::string_view negative = dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
    return (positive.empty() || MatchesAny(positive, name)) && (negative.empty() || !MatchesAny(negative, name));
}

// Whether `path` names the file `file` (the whole name after a directory).
bool IsFile(const char* path, std::string_view file) {
    const std::string_view p(path != nullptr ? path : "");
    if (p.size() < file.size() || p.substr(p.size() - file.size()) != file) return false;
    return p.size() == file.size() || p[p.size() - file.size() - 1] == '/';
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string file;
    for (int i = 1; i < argc; ++i) {
        constexpr const char kFile[] = "--test_file=";
        if (std::strncmp(argv[i], kFile, sizeof kFile - 1) != 0) {
            std::fprintf(stderr, "%s: unknown argument %s (usage: %s [GoogleTest flags] [--test_file=NAME_test.cpp])\n",
                         argv[0], argv[i], argv[0]);
            return 2;
        }
        file = argv[i] + sizeof kFile - 1;
    }
    if (!file.empty()) {
        const std::string given = GTEST_FLAG_GET(filter);
        std::string filter;
        int defined = 0;
        const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const testing::TestInfo& test = *suite.GetTestInfo(t);
                if (!IsFile(test.file(), file)) continue;
                ++defined;
                const std::string name = std::string(suite.name()) + "." + test.name();
                if (PassesFilter(given, name)) filter += (filter.empty() ? "" : ":") + name;
            }
        }
        if (defined == 0) {
            std::fprintf(stderr, "%s: no test is defined in %s\n", argv[0], file.c_str());
            return 1;
        }
        GTEST_FLAG_SET(filter, filter.empty() ? "-*" : filter);
    }
    return RUN_ALL_TESTS();
}
