// The band store: large bands kept across the fits of a rebuild, cleared to
// the size asked, and kept within a bound for the next rebuild.
#include "../src/band_store.h"

#include <bedrock/memory.h>
#include <gtest/gtest.h>

#include "testsupport/memory.h"

namespace {

namespace Store = Orvo::Numerics::BandStore;

class BandStoreTest : public testsupport::HostMemoryTest {
protected:
    void SetUp() override {
        testsupport::HostMemoryTest::SetUp();
        Store::ReleaseKept();
    }
    void TearDown() override {
        Store::ReleaseKept();
        EXPECT_EQ(Store::KeptBlocks(), 0u);
        testsupport::HostMemoryTest::TearDown();
    }
};

// A band of 2000 rows of 100 doubles: 1.6 MB, large enough to be kept.
constexpr int kRows = 2000, kWidth = 100;

void Dirty(LINEAR_SYSTEM_INFO* s) {
    for (int i = 0; i < s->num_rows; ++i)
        for (int k = 0; k < s->num_columns; ++k) s->matrix[i][k] = 1.0 + i + k;
}

bool AllZero(const LINEAR_SYSTEM_INFO* s) {
    for (int i = 0; i < s->num_rows; ++i)
        for (int k = 0; k < s->num_columns; ++k)
            if (s->matrix[i][k] != 0.0) return false;
    for (int r = 0; r < s->num_rhs; ++r)
        for (int i = 0; i < s->num_rows; ++i)
            if (s->rhs[r][i] != 0.0) return false;
    return true;
}

// Within a scope a band given back serves the next request that fits, zeroed
// as far as that request reaches, even after the last one wrote all of it; a
// larger request takes a block that holds it; the next scope finds the blocks
// the last one kept.
TEST_F(BandStoreTest, KeepsBandsAndClearsWhatIsAsked) {
    const double* retained = nullptr;
    {
        const Store::Scope fits;
        LINEAR_SYSTEM_INFO* first = Store::System(kRows, kWidth, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(AllZero(first));
        Dirty(first);
        const double* block = first->matrix[0];
        FFU_destruct_linear_system(first);
        EXPECT_EQ(Store::KeptBlocks(), 1u);

        // Equal and smaller shapes take the kept block, cleared.
        for (const int width : {kWidth, kWidth - 7}) {
            LINEAR_SYSTEM_INFO* again = Store::System(kRows, width, 1);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->matrix[0], block);
            EXPECT_EQ(again->matrix[1], again->matrix[0] + width);
            EXPECT_TRUE(AllZero(again)) << "width " << width;
            Dirty(again);
            FFU_destruct_linear_system(again);
        }
        EXPECT_EQ(Store::KeptBlocks(), 1u);

        // A larger band than any kept: a new block, the kept one freed first.
        LINEAR_SYSTEM_INFO* larger = Store::System(kRows + 500, kWidth + 20, 1);
        ASSERT_NE(larger, nullptr);
        EXPECT_TRUE(AllZero(larger));
        Dirty(larger);  // writes every entry: the block holds the band
        EXPECT_EQ(Store::KeptBlocks(), 1u);
        retained = larger->matrix[0];
        // While it is taken, another band takes another block.
        LINEAR_SYSTEM_INFO* second = Store::System(kRows, kWidth, 1);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second->matrix[0], retained);
        Dirty(second);
        EXPECT_EQ(Store::KeptBlocks(), 2u);
        FFU_destruct_linear_system(second);
        FFU_destruct_linear_system(larger);
        EXPECT_EQ(Store::KeptBlocks(), 2u);
    }
    EXPECT_EQ(Store::KeptBlocks(), 2u);
    const Store::Scope next;
    LINEAR_SYSTEM_INFO* again = Store::System(kRows + 500, kWidth + 20, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->matrix[0], retained);
    EXPECT_TRUE(AllZero(again));
    FFU_destruct_linear_system(again);
}

// Scopes nest (the outermost frees what is not retained: at most 32 MiB); a
// band still taken when its scope closes stays usable and is freed when given
// back; outside a scope and for small bands the host memory manager serves.
TEST_F(BandStoreTest, ScopesNestAndBandsMayOutliveThem) {
    LINEAR_SYSTEM_INFO* outlives = nullptr;
    {
        const Store::Scope rebuild;
        {
            const Store::Scope fits;
            FFU_destruct_linear_system(Store::System(kRows, kWidth, 3));
            outlives = Store::System(kRows, kWidth, 3);
            ASSERT_NE(outlives, nullptr);
            // 40 MB: beyond what is retained.
            FFU_destruct_linear_system(Store::System(50000, 100, 1));
        }
        EXPECT_EQ(Store::KeptBlocks(), 2u);
    }
    EXPECT_EQ(Store::KeptBlocks(), 1u);
    Dirty(outlives);
    FFU_destruct_linear_system(outlives);
    EXPECT_EQ(Store::KeptBlocks(), 0u);

    const std::size_t live = SM_ask_live_blocks();
    LINEAR_SYSTEM_INFO* plain = Store::System(kRows, kWidth, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Store::KeptBlocks(), 0u);
    EXPECT_GT(SM_ask_live_blocks(), live);
    {
        const Store::Scope fits;
        LINEAR_SYSTEM_INFO* small = Store::System(10, 4, 1);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(Store::KeptBlocks(), 0u);
        FFU_destruct_linear_system(small);
    }
    FFU_destruct_linear_system(plain);

    // Shapes the records refuse are refused here.
    EXPECT_EQ(Store::System(0, kWidth, 1), nullptr);
    EXPECT_EQ(Store::System(kRows, 0, 1), nullptr);
    EXPECT_EQ(Store::System(kRows, kWidth, 0), nullptr);
}

}  // namespace
