// Conic entities (entity type 6): the start-up mappings of their subtypes, the
// links of their rule-language classes and the checker of their records.
#include "curves/conic_services.h"

#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/conic_entities.h"
#include "docu/rm.h"

namespace {

constexpr int kConicType = 6;

}  // namespace

void ELLIPSE_init_module() {
    RM_set_type_class_mapping(kConicType, 2, Orvo::ELLIPSEClassId);
    ELLIPSE_install_klink_services();
    // One checker serves the three kinds; start-up may run more than once.
    static const bool checkerAdded = (RM_add_entity_checker(kConicType, &CONIC_check_entity, nullptr), true);
    (void)checkerAdded;
}

void PARABOLA_init_module() {
    RM_set_type_class_mapping(kConicType, 3, Orvo::PARABOLAClassId);
    PARABOLA_install_klink_services();
}

void HYPERBOLA_init_module() {
    RM_set_type_class_mapping(kConicType, 4, Orvo::HYPERBOLAClassId);
    HYPERBOLA_install_klink_services();
}
