// Variant records of the automation manager.
#include "scriptor/variant.h"

#include "bedrock/memory.h"

void SCRIPTOR_init_variant(SCRIPTOR_variant_s* variant) {
    variant->kind = SCRIPTOR_VARIANT_EMPTY;
    variant->reserved = 0;
    variant->value.integer = 0;
}

void SCRIPTOR_copy_variant(const SCRIPTOR_variant_s* source, SCRIPTOR_variant_s* destination) {
    destination->kind = source->kind;
    destination->reserved = 0;
    destination->value = source->value;
}

char* SCRIPTOR_ask_string_of_variant(const SCRIPTOR_variant_s* variant) {
    switch (variant->kind) {
    case SCRIPTOR_VARIANT_INT: return SM_sprintf("%lld", static_cast<long long>(variant->value.integer));
    case SCRIPTOR_VARIANT_DOUBLE: return SM_sprintf("%g", variant->value.real);
    case SCRIPTOR_VARIANT_LOGICAL: return SM_string_copy(variant->value.integer ? "true" : "false");
    case SCRIPTOR_VARIANT_TAG: return SM_sprintf("tag %u", static_cast<unsigned>(variant->value.tag));
    case SCRIPTOR_VARIANT_EMPTY: return SM_string_copy("empty");
    default: return SM_sprintf("kind %d", variant->kind);
    }
}

SCRIPTOR_variant_s SCRIPTOR_int_variant(int value) {
    SCRIPTOR_variant_s variant;
    SCRIPTOR_init_variant(&variant);
    variant.kind = SCRIPTOR_VARIANT_INT;
    variant.value.integer = value;
    return variant;
}

SCRIPTOR_variant_s SCRIPTOR_double_variant(double value) {
    SCRIPTOR_variant_s variant;
    SCRIPTOR_init_variant(&variant);
    variant.kind = SCRIPTOR_VARIANT_DOUBLE;
    variant.value.real = value;
    return variant;
}
