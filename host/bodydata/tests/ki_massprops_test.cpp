// Mass properties through the kernel interface on a 10 mm block: each request
// answers its item in the order asked; faces give their area (at unit density
// also their mass) and the length of their boundaries; edges their length; what the call refuses, and lists of reals beside lists of tags.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bodydata/ki.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using testsupport::CodeOf;

namespace {

constexpr double kClose = 1e-12;

// The reals of the first `count` items of a list (first real of each), the list deleted.
std::vector<double> FirstReals(int list, int count) {
    std::vector<double> reals;
    for (int item = 1; item <= count; ++item) {
        double value = -1;
        EXPECT_EQ(KI_gtrlli(list, item, 1, &value), KI_ERROR_none);
        reals.push_back(value);
    }
    EXPECT_EQ(KI_delist(list), KI_ERROR_none);
    return reals;
}

class KiMassProps : public ::testing::Test {
protected:
    KiMassProps() : block(testsupport::SolidBlockMm(10)) {
        const std::vector<int> edges = testsupport::EdgesOf(block);
        edge = edges.at(0);
        int n = 0, list = 0;
        EXPECT_EQ(KI_idcoen(edge, KI_CODE_faces, &n, &list), KI_ERROR_none);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(KI_gttgli(list, 1, 2, adjacent), KI_ERROR_none);
        KI_delist(list);
        secondEdge = edges.at(1);
    }
    ~KiMassProps() override { TK_ENTITY_delete(1, &block); }
    int block;
    int edge = 0, secondEdge = 0;
    int adjacent[2] = {0, 0};
};

}  // namespace

TEST_F(KiMassProps, RequestsAreAnsweredInTheOrderAsked) {
    const int all[] = {KI_MASS_amount, KI_MASS_mass, KI_MASS_periphery};
    int list = 0;
    ASSERT_EQ(KI_masspr(1, adjacent, 3, all, 1e-9, &list), KI_ERROR_none);
    const std::vector<double> one = FirstReals(list, 3);
    EXPECT_NEAR(one[0], 1e-4, kClose);  // a square of 0.01 (kernel lengths)
    EXPECT_NEAR(one[1], 1e-4, kClose);  // its mass at unit density
    EXPECT_NEAR(one[2], 0.04, kClose);  // its four edges
    // One item per code, no more.
    ASSERT_EQ(KI_masspr(1, adjacent, 3, all, 1e-9, &list), KI_ERROR_none);
    double beyond = -1;
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 4, 1, &beyond); }), KI_ERROR_bad_list);
    EXPECT_EQ(beyond, 0.0);
    KI_delist(list);

    // Two faces meeting at an edge: twice the area, and each face's boundary
    // (the edge they share counts for both).
    const int reversed[] = {KI_MASS_periphery, KI_MASS_amount};
    ASSERT_EQ(KI_masspr(2, adjacent, 2, reversed, 0, &list), KI_ERROR_none);
    const std::vector<double> two = FirstReals(list, 2);
    EXPECT_NEAR(two[0], 0.08, kClose);
    EXPECT_NEAR(two[1], 2e-4, kClose);

    // Edges: their length, at unit density also their mass; no boundary.
    const int edges[] = {edge, secondEdge};
    ASSERT_EQ(KI_masspr(2, edges, 3, all, 1, &list), KI_ERROR_none);
    const std::vector<double> lengths = FirstReals(list, 3);
    EXPECT_NEAR(lengths[0], 0.02, kClose);
    EXPECT_NEAR(lengths[1], 0.02, kClose);
    EXPECT_EQ(lengths[2], 0.0);
}

TEST_F(KiMassProps, RefusalsAndListsOfTwoKinds) {
    const int amount[] = {KI_MASS_amount};
    const int unknown[] = {KI_MASS_amount, 14003};
    const int mixed[] = {adjacent[0], edge};
    const int body[] = {block};
    int list = 7;
    struct Case {
        const char* what;
        int n;
        const int* entities;
        int nCodes;
        const int* codes;
        int* out;
        int code;
    };
    const Case cases[] = {
        {"no entities", 0, adjacent, 1, amount, &list, KI_ERROR_bad_argument},
        {"no entity array", 1, nullptr, 1, amount, &list, KI_ERROR_bad_argument},
        {"no codes", 1, adjacent, 0, amount, &list, KI_ERROR_bad_argument},
        {"no code array", 1, adjacent, 1, nullptr, &list, KI_ERROR_bad_argument},
        {"an unknown code", 1, adjacent, 2, unknown, &list, KI_ERROR_bad_argument},
        {"no output", 1, adjacent, 1, amount, nullptr, KI_ERROR_bad_argument},
        {"faces and edges mixed", 2, mixed, 1, amount, &list, KI_ERROR_wrong_entity},
        {"a body", 1, body, 1, amount, &list, KI_ERROR_wrong_entity},
    };
    for (const Case& c : cases) {
        list = 7;
        EXPECT_EQ(CodeOf([&] { KI_masspr(c.n, c.entities, c.nCodes, c.codes, 0, c.out); }), c.code) << c.what;
        if (c.out) { EXPECT_EQ(list, 0) << c.what; }
    }
    EXPECT_EQ(CodeOf([&] { KI_masspr(1, adjacent, 1, amount, NAN, &list); }), KI_ERROR_bad_argument);

    // Reading outside a list of reals, or a list of tags as one of reals (and
    // the other way round), fails as a bad list; a deleted list is gone.
    ASSERT_EQ(KI_masspr(1, adjacent, 1, amount, 0, &list), KI_ERROR_none);
    double value = -1;
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 2, 1, &value); }), KI_ERROR_bad_list);
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 1, 2, &value); }), KI_ERROR_bad_list);
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 0, 1, &value); }), KI_ERROR_bad_list);
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 1, 0, &value); }), KI_ERROR_bad_list);
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 1, 1, nullptr); }), KI_ERROR_bad_argument);
    int tags[1];
    EXPECT_EQ(CodeOf([&] { KI_gttgli(list, 1, 1, tags); }), KI_ERROR_bad_list);
    int n = 0, tagList = 0;
    ASSERT_EQ(KI_idcoen(edge, KI_CODE_faces, &n, &tagList), KI_ERROR_none);
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(tagList, 1, 1, &value); }), KI_ERROR_bad_list);
    EXPECT_EQ(KI_delist(tagList), KI_ERROR_none);
    EXPECT_EQ(KI_delist(list), KI_ERROR_none);
    EXPECT_EQ(CodeOf([&] { KI_gtrlli(list, 1, 1, &value); }), KI_ERROR_bad_list);
    EXPECT_EQ(CodeOf([&] { KI_delist(list); }), KI_ERROR_bad_list);
}
