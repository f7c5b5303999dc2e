// Compiled once for each build; FIGUR_OLDER_BUILD is defined for the older one.
#include "core/build_variant.h"

#include "bedrock/om_class.h"

bool FIGUR_is_older_build() {
#ifdef FIGUR_OLDER_BUILD
    return true;
#else
    return false;
#endif
}

void FIGUR_declare_class_moved_to_routing(const char* oldSchema, unsigned oldSchemaVersion, const char* className,
                                          const char* routingSchema) {
#ifdef FIGUR_OLDER_BUILD
    (void)oldSchema, (void)oldSchemaVersion, (void)className, (void)routingSchema;
#else
    OM_declare_class_moved(oldSchema, oldSchemaVersion, className, routingSchema, 1, className, 0, nullptr);
#endif
}
