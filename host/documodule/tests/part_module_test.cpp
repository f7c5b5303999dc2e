// Part-module transfers are told by their data's run-time type, and the
// utilities are found only while the part-module library has them registered.
#include <gtest/gtest.h>

#include "documodule/part_module.h"

namespace {

struct OtherData : OM_xfer_app_data_s {};

struct Utilities : IPartModuleUtils {
    bool IsFeatureOfPartModule(tag_t feature, tag_t moduleFeature) override { return feature == moduleFeature; }
};

TEST(PartModule, TransferDataAndUtilities) {
    PartModule_xfer_s module(NULL_TAG, 7);
    OtherData other;
    OM_xfer_data_s transfer{NULL_TAG, nullptr};
    EXPECT_EQ(PartModule_ask_xfer_data(&transfer), nullptr);
    transfer.application = &other;
    EXPECT_EQ(PartModule_ask_xfer_data(&transfer), nullptr);
    transfer.application = &module;
    EXPECT_EQ(PartModule_ask_xfer_data(&transfer), &module);
    EXPECT_EQ(PartModule_ask_xfer_data(nullptr), nullptr);

    EXPECT_EQ(IPartModuleUtils::Find(), nullptr);
    Utilities utilities;
    IPartModuleUtils::Register(&utilities);
    EXPECT_EQ(IPartModuleUtils::Find(), &utilities);
    IPartModuleUtils::Register(nullptr);
    EXPECT_EQ(IPartModuleUtils::Find(), nullptr);
}

}  // namespace
