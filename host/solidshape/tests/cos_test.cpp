// Curves on surfaces: this host makes none, so every curve answers that it is
// none and has no faces.
#include "solidshape/cos.h"

#include <gtest/gtest.h>

TEST(CurvesOnSurfaces, NoneExist) {
    EXPECT_FALSE(COS_is_cos_curve(2));
    int count = 7;
    tag_t* faces = reinterpret_cast<tag_t*>(&count);
    EXPECT_EQ(COS_ask_faces_of_cos_curve(2, &count, &faces), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(faces, nullptr);
}
