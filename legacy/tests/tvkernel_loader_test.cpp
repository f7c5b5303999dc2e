// The kernel on first use: a kernel that cannot be loaded fails the operation
// that asked, naming the file and the loader's reason, with the part unchanged,
// and a later call loads it; the library names no kernel library and serves
// every kernel function its objects call, and no other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "bedrock/om.h"
#include "core/es_point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "docutools/docutools.h"
#include "legacy/legacy.h"
#include "legacy/tvkernel_loader.h"
#include "numera/tol.h"
#include "testsupport/curve_part.h"
#include "testsupport/fresh_process.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// The kernel symbols in the symbol lines `text` (nm's posix format: name first).
std::set<std::string> KernelSymbols(const std::string& text) {
    std::set<std::string> symbols;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::string name = line.substr(0, line.find(' '));
        // Mangled names of the kernel's functions: _Z<length>TK_...
        const std::size_t digits = name.find_first_not_of("0123456789", 2);
        // (parts of functions the compiler split off, "<name>.cold", are not symbols of their own)
        if (name.rfind("_Z", 0) == 0 && digits != std::string::npos && digits > 2 &&
            name.compare(digits, 3, "TK_") == 0 && name.find('.') == std::string::npos)
            symbols.insert(name);
        at = end + 1;
    }
    return symbols;
}

class KernelOnFirstUse : public testsupport::LibraryPartTest {};

// Run in a process of its own, in which the kernel is not loaded yet.
TEST_F(KernelOnFirstUse, AMissingKernelFailsTheCallChangingNothingAndALaterCallLoadsIt) {
    testsupport::ExpectInFreshProcess([&] {
        ASSERT_FALSE(LEGACY_is_kernel_loaded()) << "the kernel was loaded before its first use";
        const double k = pxsfac.part_to_kernel;
        const int body = testsupport::TurnedCylinder(5 * k, 20 * k, 0);
        PX_create_body_entities(part, body);
        const tag_t rim = pxlook(testsupport::EdgesOf(body).front());
        ASSERT_NE(rim, NULL_TAG);
        const tag_t half = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);

        const std::string missing = "/nonexistent/figur/libtvkernel_missing.so";
        setenv("FIGUR_TVKERNEL", missing.c_str(), 1);
        const std::size_t objects = OM_ask_object_count();
        const auto pointOnRim = [&] {
            return POINT_create_on_curve(part, SO_update_within_modeling, rim, half, POINT_on_curve_parameter, false);
        };
        const std::string message = testsupport::RaisedText(LEGACY_ERR_KERNEL_NOT_LOADED, [&] { pointOnRim(); });
        EXPECT_NE(message.find(missing), std::string::npos) << message;
        EXPECT_NE(message.find("No such file"), std::string::npos) << "the loader's reason is missing: " << message;
        EXPECT_EQ(OM_ask_object_count(), objects) << "the failed creation left something behind";
        EXPECT_FALSE(LEGACY_is_kernel_loaded());

        unsetenv("FIGUR_TVKERNEL");
        const tag_t point = pointOnRim();
        EXPECT_TRUE(LEGACY_is_kernel_loaded());
        double at[3] = {0, 0, 0};
        ES_ask_coordinates_of_point(point, at);
        EXPECT_NEAR(std::hypot(at[0], at[1]), 5, 1e-9) << "the point is not on the rim";
    });
}

TEST(KernelCalls, TheLibraryNamesNoKernelLibraryAndServesExactlyTheKernelFunctionsItsObjectsCall) {
    const std::string library = FIGUR_LEGACY_LIBRARY;
    const std::string needed = Output("readelf -d '" + library + "'");
    ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("tvkernel"), std::string::npos) << needed;
    EXPECT_TRUE(KernelSymbols(Output("nm -D --undefined-only --format=posix '" + library + "'")).empty())
        << "a kernel function is left to the dynamic linker";

    std::ifstream list(FIGUR_LEGACY_OBJECTS);
    std::string objects, object;
    while (std::getline(list, object))
        if (!object.empty()) objects += " '" + object + "'";
    ASSERT_FALSE(objects.empty());
    const std::set<std::string> called = KernelSymbols(Output("nm -u --format=posix" + objects));
    int count = 0;
    const char* const* served = LEGACY_ask_kernel_functions(&count);
    const std::set<std::string> trampolines(served, served + count);
    EXPECT_EQ(static_cast<std::size_t>(count), trampolines.size()) << "a kernel function is served twice";
    EXPECT_EQ(trampolines, called);
    // The trampolines are the library's own, hidden: defined, and not exported.
    const std::set<std::string> defined = KernelSymbols(Output("nm --defined-only --format=posix '" + library + "'"));
    EXPECT_EQ(defined, called);
    EXPECT_TRUE(KernelSymbols(Output("nm -D --defined-only --format=posix '" + library + "'")).empty());
}

}  // namespace
