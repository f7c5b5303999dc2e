// Corners of a box by index.
#include <gtest/gtest.h>

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/es_layer.h"

namespace {

// Corner lookup over a box stored as min, max pairs per axis: bit 0 of the index picks the x
// maximum, bit 1 y and bit 2 z, so index 5 gives (2, -3, 6), and indexes outside 0 to 7 throw.
TEST(BoxCorner, IndexBitsPickTheMaxima) {
    const double box[6] = {-1, 2, -3, 4, -5, 6};
    const double expected[8][3] = {{-1, -3, -5}, {2, -3, -5}, {-1, 4, -5}, {2, 4, -5},
                                   {-1, -3, 6},  {2, -3, 6},  {-1, 4, 6},  {2, 4, 6}};
    for (int i = 0; i < 8; ++i) {
        double corner[3];
        BOX3_get_corner_pt3(box, i, corner);
        EXPECT_EQ(corner[0], expected[i][0]) << i;
        EXPECT_EQ(corner[1], expected[i][1]) << i;
        EXPECT_EQ(corner[2], expected[i][2]) << i;
    }
    for (const int bad : {-1, 8}) {
        // No box value is 7, so a write made before the throw would show.
        double corner[3] = {7, 7, 7};
        try {
            BOX3_get_corner_pt3(box, bad, corner);
            ADD_FAILURE() << "corner " << bad << " accepted";
        } catch (const Orvo::Error::Severe& e) {
            EXPECT_EQ(e.Code(), DOCU_ERR_BAD_ARGUMENT);
        }
        EXPECT_EQ(corner[0], 7.0);
    }
}

}  // namespace
