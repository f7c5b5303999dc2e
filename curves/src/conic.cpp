// Conic entities (entity type 6): the start-up mappings of their subtypes.
#include "curves/conic_services.h"

#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "docu/rm.h"

void ELLIPSE_init_module() { RM_set_type_class_mapping(6, 2, Orvo::ELLIPSEClassId); }

void PARABOLA_init_module() { RM_set_type_class_mapping(6, 3, Orvo::PARABOLAClassId); }

void HYPERBOLA_init_module() { RM_set_type_class_mapping(6, 4, Orvo::HYPERBOLAClassId); }
