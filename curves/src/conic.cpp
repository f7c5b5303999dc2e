// Conic entities (entity type 6): the start-up mappings of their subtypes, the
// links of their rule-language classes and the checker of their records.
#include "curves/conic_services.h"

#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/conic_entities.h"
#include "core/es_matrix.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docutools/ellipse_entity.h"
#include "docu/part.h"

namespace {

constexpr int kConicType = 6;
constexpr int kSubtypeEllipse = 2;

// The ellipse of a placed record, with its matrix when none is given, in the
// work part as one undoable step: data that make no ellipse raise and leave
// nothing.
int MakeEllipse(const K0671_ellipse_s* r, const double rows[9], tag_t matrix, tag_t* ellipse) {
    CALC_CURVE_conic_s data{};
    data.type = kSubtypeEllipse;
    data.rotation = r->rotation;
    data.start = r->start, data.end = r->end;
    data.centre[0] = r->centre_x, data.centre[1] = r->centre_y, data.centre[2] = r->centre_z;
    data.k1 = r->major, data.k2 = r->minor;
    double values[CONIC_RECORD_ITEMS];
    CONIC_record_of(&data, values);
    *ellipse = Orvo::Core::RunUndoable([&] {
        tag_t placed = matrix, made = NULL_TAG;
        if (placed == NULL_TAG) ES_create_matrix_in_part(CONTEXT_ask_work_part(), rows, ES_MATRIX_NEW, &placed);
        CONIC_create_in_part(NULL_TAG, kSubtypeEllipse, values, placed, &made);
        return made;
    });
    return 0;
}

}  // namespace

void ELLIPSE_init_module() {
    RM_set_type_class_mapping(kConicType, kSubtypeEllipse, Orvo::ELLIPSEClassId);
    ELLIPSE_install_klink_services();
    K0671_set_ellipse_maker(&MakeEllipse);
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
