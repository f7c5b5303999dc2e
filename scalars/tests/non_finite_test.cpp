// Values that are no finite numbers, and dimensionalities outside the scalar's
// range, given to the creators and writers of scalars and offsets: each raises
// its refusal code and leaves the part as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "startup/startup.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "numera/mtx.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

using testsupport::kInf;
using testsupport::kNaN;

class NonFiniteScalars : public testsupport::LibraryPartTest {};

// Every row of the table holds a label, one call and a snapshot function, so a refusal is checked
// together with the state it must not touch.
TEST_F(NonFiniteScalars, CreatorsAndWritersChangeNothing) {
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 2.5, SCALAR_dim_length);
    const Point3 at{1, 2, 3};
    const Vector3 along{0, 0, 4};
    const tag_t offset = OFFSET_create_doubles(part, SO_update_within_modeling, &at, &along);
    // A valid expression, so that the row using it can be refused only for its dimensionality.
    const tag_t expression = EXP_create_exp_tag(part, "q = 2");

    // Captures by reference and reads the scalar afresh at each call, so results taken before and
    // after a refused call can be compared.
    const auto scalarState = [&] {
        return std::vector<double>{SCALAR_ask_double(scalar), double(SCALAR_ask_dimensionality(scalar))};
    };
    // Point and vector go into one list, so a write that changed just one of them still shows.
    const auto offsetState = [&] {
        const Point3 p = OFFSET__ask_point(offset);
        const Vector3 v = OFFSET_ask_offset(offset);
        return std::vector<double>{p.x, p.y, p.z, v.x, v.y, v.z};
    };
    // One bad component each, in x here and in y below, so testing a single fixed component would
    // not catch both.
    const Point3 nanPoint{kNaN, 0, 0};
    const Vector3 infVector{0, kInf, 0};
    MTX4_s infiniteScale, blowUp;
    MTX4_identity(&infiniteScale);
    infiniteScale.m[15] = kInf;
    // Finite, but the offset's point (1, 2, 3) overflows: its x is 6e308.
    MTX4_identity(&blowUp);
    // The x row gives 1e308 * (1 + 2 + 3), beyond the largest double of about 1.8e308. Each matrix
    // entry is finite, so only a check of the transformed result can refuse it.
    blowUp.m[0] = blowUp.m[1] = blowUp.m[2] = 1e308;
    using Case = testsupport::RefusalCase;
    // The dimensionalities lie on both sides of the range: -1 below it, SCALAR_dim_force + 1 and
    // 99 above it. An enumerator added after SCALAR_dim_force would make the middle one valid.
    const Case scalarCases[] = {
        {"NaN value", [&] { SCALAR_create_double(part, SO_update_within_modeling, kNaN, SCALAR_dim_none); },
         scalarState},
        {"infinite value", [&] { SCALAR_create_double(part, SO_update_dont_update, -kInf, SCALAR_dim_angle); },
         scalarState},
        {"dimensionality 99", [&] { SCALAR_create_double(part, SO_update_within_modeling, 1.0, 99); }, scalarState},
        {"expression, dimensionality 7",
         [&] { SCALAR_create_exp(part, SO_update_within_modeling, expression, SCALAR_dim_force + 1); }, scalarState},
        {"extract, dimensionality -1",
         [&] { SCALAR_create_extract(part, SO_update_within_modeling, scalar, NULL_TAG, -1); }, scalarState},
        {"value", [&] { SCALAR_set_double(scalar, kNaN); }, scalarState},
        {"value blindly", [&] { SCALAR_set_double_blindly(scalar, kInf); }, scalarState},
        {"dimensionality", [&] { SCALAR_set_dimensionality(scalar, 99); }, scalarState},
        {"scaled", [&] { SCALAR_transform(scalar, &infiniteScale); }, scalarState},
        {"offset, point", [&] { OFFSET_create_doubles(part, SO_update_within_modeling, &nanPoint, &along); },
         offsetState},
        {"offset, vector", [&] { OFFSET_create_doubles(part, SO_update_within_modeling, &at, &infVector); },
         offsetState},
        {"offset vector", [&] { OFFSET_set_offset(offset, &infVector); }, offsetState},
        {"offset edit",
         [&] {
             // The leading 1 differs from the stored x of 0, so a write that stopped only at the
             // NaN would show in the snapshot.
             double values[3] = {1, kNaN, 0};
             OFFSET_edit_offset(offset, values);
         },
         offsetState},
        {"offset scaled", [&] { OFFSET_transform(offset, &blowUp); }, offsetState},
    };
    testsupport::ExpectRefusedChangingNothing(scalarCases, SCALAR_ERR_INVALID_INPUT);
    // Offset rows are compared with the scalar code, so the build must stop if the two codes ever
    // part.
    static_assert(SCALAR_ERR_INVALID_INPUT == OFFSET_ERR_INVALID_INPUT, "one table for both families");
}

// An update option that is none of the enumeration's (a C caller's 5) is refused
// as an unknown option, not carried into the object, and nothing is left behind.
TEST_F(NonFiniteScalars, UnknownUpdateOptionIsRefused) {
    // Counted once before the loop, so an object left by any of the four options shows at the end.
    const std::size_t objects = OM_ask_object_count();
    for (int option : {-1, 4, 5, 255})
        EXPECT_EQ(testsupport::CodeOf([&] {
                      // Value and dimensionality are valid here, which leaves the option as the
                      // sole reason for refusal.
                      SCALAR_create_double(part, static_cast<SO_update_option_t>(option), 1.0, SCALAR_dim_none);
                  }),
                  DOCU_ERR_BAD_ARGUMENT)
            << option;
    EXPECT_EQ(OM_ask_object_count(), objects);
}

}  // namespace
