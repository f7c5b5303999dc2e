// The older build's start-up step.
#include "bedrock/error.h"
#include "legacy/legacy.h"
#include "legacy/older_build_classes.h"
#include "rulelink/klink.h"

namespace {

constexpr int kFirstLegacyError = 2700000;
constexpr int kLegacyErrorRange = 100;

// The entry with code 0 and a null text closes the table, since the decoder registration passes
// the error range but no count of entries.
const ERROR_table_entry_s kLegacyErrors[] = {
    {LEGACY_ERR_KERNEL_NOT_LOADED, "The kernel library cannot be loaded"},
    {LEGACY_ERR_CLASS_NOT_REGISTERED, "A class of the older build is not registered"},
    {0, nullptr},
};

}  // namespace

void LEGACY_init_module() {
    static bool registered = false;
    // The flag covers the decoder only, so a second call still repeats the class check and the
    // link registration below.
    if (!registered) {
        ERROR_register_decoder_fn(kFirstLegacyError, kLegacyErrorRange, ERROR_decode_in_table, kLegacyErrors);
        registered = true;
    }
    LEGACY_check_class_registration();
    // The rule language finds assembly components through their link class.
    const char* const gateway[] = {"gateway"};
    KLINK_register_class("zw_component", Orvo::KLINK_componentClassId, 1, gateway);
}
