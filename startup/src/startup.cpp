// The library's start-up call: every registration, checker and module
// initialisation in its fixed order. It is the one place that calls into every
// family; a family's step takes its place here when the family is built. It is
// compiled once for each build: the older one (FIGUR_OLDER_BUILD) ends the table
// with the step of its own family.
#include "startup/startup.h"

#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_geom.h"
#include "startup/klink_geom.h"
#include "core/matrix.h"
#include "core/so_parm_utils.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "curves/curve_services.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/axis.h"
#include "frames/csystem.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "points/point.h"
#include "points/point_reference_cache.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/bcurve.h"
#include "text/ttg.h"
#include "xforms/xform.h"

#ifdef FIGUR_OLDER_BUILD
// The older build's own start-up (legacy/): it checks that every class of the
// older build registered when the library loaded.
void LEGACY_init_module();
#endif

namespace {

void InstallEntityCheckers() {
    RM_add_entity_checker(ES_MATRIX_TYPE, check_matrix, nullptr);
    RM_add_entity_checker(ES_ARC_TYPE, ES__check_arc, nullptr);
    RM_add_entity_checker(ES_BCURVE_TYPE, check_bcurve, nullptr);
}

struct Step {
    const char* name;
    void (*run)();
};

// In this order; the resolvers of foreign references come after the modules.
const Step kSteps[] = {
    {"KLINK_geom_init", KLINK_geom_init},
    {"ES__geom_init", ES__geom_init},
    {"entity checkers", InstallEntityCheckers},
    {"MATRIX_init_module", MATRIX_init_module},
    {"CURVE_init_error_table", CURVE_init_error_table},
    {"SO_init_modules", SO_init_modules},
    {"SO_PARM_UTILS_init_module", SO_PARM_UTILS_init_module},
    {"SCALAR_init_module", SCALAR_init_module},
    {"DIRR_init_module", DIRR_init_module},
    {"OFFSET_init_module", OFFSET_init_module},
    {"AXIS_init_module", AXIS_init_module},
    {"XFORM_init_module", XFORM_init_module},
    {"POINT_init_module", POINT_init_module},
    {"CURVE_init_module", CURVE_init_module},
    {"LINE_init_module", LINE_init_module},
    {"CONIC_init_module", CONIC_init_module},
    {"ARC_init_module", ARC_init_module},
    {"ELLIPSE_init_module", ELLIPSE_init_module},
    {"PARABOLA_init_module", PARABOLA_init_module},
    {"HYPERBOLA_init_module", HYPERBOLA_init_module},
    {"BCURVE_init_module", BCURVE_init_module},
    {"DAXIS_init_module", DAXIS_init_module},
    {"DPLANE_init_module", DPLANE_init_module},
    {"PLANE_init_module", PLANE_init_module},
    {"TTG_init_module", TTG_init_module},
    {"CSYSTEM_init_module", CSYSTEM_init_module},
    {"DATUM_register_reference_caches", DATUM_register_reference_caches},
    {"POINT_register_reference_cache", POINT_register_reference_cache},
#ifdef FIGUR_OLDER_BUILD
    {"LEGACY_init_module", LEGACY_init_module},
#endif
};

bool g_started = false;

}  // namespace

void LIBFIGUR_init_zwufun() {
    if (g_started) return;
    for (const Step& step : kSteps) step.run();
    g_started = true;
}

const std::vector<const char*>& LIBFIGUR_ask_startup_steps() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> list;
        for (const Step& step : kSteps) list.push_back(step.name);
        return list;
    }();
    return names;
}
