// Stored forms of kernel bodies for tests of reading them back: a body's form,
// bodies whose forms hold B-spline and periodic B-spline geometry, and damaged
// and crafted copies of a form (cut short, bits flipped, a count, an orientation
// or parameters changed). Uses GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace testsupport {

inline std::string StoredForm(int body) {
    int n = 0;
    char* bytes = nullptr;
    EXPECT_EQ(TK_BODY_write_to_memory(body, &n, &bytes), TK_ERROR_no_errors);
    std::string form(bytes, bytes + n);
    TK_MEMORY_free(bytes);
    return form;
}

// A loft between two circles of different radii, the second off the first's
// axis: a B-spline side, two planar caps.
inline int BSplineLoft() {
    int circles[2] = {Circle(Frame(), 0.01), Circle(Frame(0.004, 0, 0.03), 0.006)};
    int body = 0;
    EXPECT_EQ(TK_BODY_make_lofted(2, circles, &body), TK_ERROR_no_errors);
    TK_ENTITY_delete(2, circles);
    return body;
}

// A periodic cubic B-curve round the z axis at height z, over [0, period].
inline int PeriodicRing(double radius, double z, double period) {
    constexpr int n = 6;
    double vertices[3 * n];
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        vertices[3 * i] = radius * std::cos(a);
        vertices[3 * i + 1] = radius * std::sin(a);
        vertices[3 * i + 2] = z;
    }
    int mult[n + 1];
    double knots[n + 1];
    for (int i = 0; i <= n; ++i) {
        mult[i] = 1;
        knots[i] = period * i / n;
    }
    TK_BCURVE_sf_s sf{3, n, 3, 0, vertices, n + 1, mult, knots, 1, 0};
    int curve = 0;
    EXPECT_EQ(TK_BCURVE_create(&sf, &curve), TK_ERROR_no_errors);
    return curve;
}

// A loft between two periodic B-curves over [0, period]: its ring edges keep them.
inline int PeriodicLoft(double period) {
    int rings[2] = {PeriodicRing(0.01, 0, period), PeriodicRing(0.006, 0.03, period)};
    int body = 0;
    EXPECT_EQ(TK_BODY_make_lofted(2, rings, &body), TK_ERROR_no_errors);
    TK_ENTITY_delete(2, rings);
    return body;
}

// The offset of the first record of a section ("<name> <count>\n") of a form.
inline std::size_t SectionStart(const std::string& form, const std::string& name) {
    const std::size_t at = form.find(name + " ");
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? form.size() : form.find('\n', at) + 1;
}

template <class T>
void Poke(std::string& form, std::size_t at, T value) {
    ASSERT_LE(at + sizeof value, form.size());
    std::memcpy(&form[at], &value, sizeof value);
}

struct NamedForm {
    std::string name;
    std::string form;
};

// `cuts` forms cut short and `flips` forms with one bit flipped, at positions
// spread evenly over the form.
inline std::vector<NamedForm> DamagedForms(const std::string& form, int cuts, int flips) {
    std::vector<NamedForm> damaged;
    for (int i = 0; i < cuts; ++i) {
        const std::size_t n = 1 + (form.size() - 1) * i / cuts;
        damaged.push_back({"cut at " + std::to_string(n), form.substr(0, n)});
    }
    for (int i = 0; i < flips; ++i) {
        const std::size_t at = form.size() * i / flips + i % 7;
        if (at >= form.size()) continue;
        std::string flipped = form;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (i % 8)));
        damaged.push_back({"bit " + std::to_string(i % 8) + " of byte " + std::to_string(at), flipped});
    }
    return damaged;
}

// Crafted forms of a B-spline loft's form (BSplineLoft) and of a periodic
// loft's form (PeriodicLoft with `period`): a pole count of 2^31 - 1, shape
// orientations outside the four there are, the body named as a shape not read
// yet, and edge ranges 10^12 periods long on the periodic rings.
inline std::vector<NamedForm> CraftedForms(const std::string& loftForm, const std::string& periodicForm,
                                           double period) {
    std::vector<NamedForm> crafted;
    // The loft's side is its first surface after any planes (kind 1, a frame of
    // 12 reals), inside any trim (kind 10, four reals before the surface
    // trimmed): a B-spline surface (kind 9) of four flags, two degrees, then
    // the pole counts in u and v.
    std::string poles = loftForm;
    std::size_t surface = SectionStart(poles, "Surfaces");
    while (surface < poles.size() && (poles[surface] == 1 || poles[surface] == 10))
        surface += poles[surface] == 1 ? 1 + 12 * sizeof(double) : 1 + 4 * sizeof(double);
    EXPECT_EQ(poles[surface], 9) << "a B-spline surface";
    Poke<std::int32_t>(poles, surface + 9, 0x7fffffff);
    crafted.push_back({"pole count 2^31 - 1", poles});
    // The body is the last reference of the form: orientation, shape, location.
    for (int orientation : {4, 0x29, 0xff}) {
        std::string turned = loftForm;
        turned[turned.size() - 9] = static_cast<char>(orientation);
        crafted.push_back({"orientation " + std::to_string(orientation), turned});
    }
    // The body named as a shape not yet read.
    std::string ahead = loftForm;
    Poke<std::int32_t>(ahead, ahead.size() - 8, 0);
    crafted.push_back({"body after the last shape", ahead});
    // Every range of the periodic rings runs over [0, period]: it becomes 10^12
    // periods long.
    std::string far = periodicForm;
    char range[16];
    const double ends[2] = {0.0, period};
    std::memcpy(range, ends, sizeof range);
    int replaced = 0;
    for (std::size_t at = far.find(std::string(range, 16)); at != std::string::npos;
         at = far.find(std::string(range, 16), at + 16), ++replaced)
        Poke(far, at + 8, 1e12 * period);
    EXPECT_GT(replaced, 0);
    crafted.push_back({"periodic ranges of 10^12 periods", far});
    return crafted;
}

}  // namespace testsupport
