// Kernel geometry of curve and point entities for the distance measure.
#include "measured_geometry.h"

#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "calculus/kernel_bcurve.h"
#include "docutools/docutools.h"
#include "docutools/measured_entities.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// Turns a host curve or point entity into a temporary kernel entity for a distance measure. Of
// first tries the entity as a curve through its evaluator and then as a point through the reader
// installed with PX_set_point_reader; without a reader, points are not recognized. The object
// keeps the new entity in m_made and its destructor deletes it, so the returned id must not be
// used after the object is gone.
PX_point_reader_t g_pointReader = nullptr;

}  // namespace

void PX_set_point_reader(PX_point_reader_t reader) { g_pointReader = reader; }

namespace Orvo::DocuTools {

MeasuredGeometry::~MeasuredGeometry() {
    if (m_made) TK_ENTITY_delete(1, &m_made);
}

int MeasuredGeometry::Of(tag_t entity, int* status) {
    *status = PX_ERROR_no_kernel_entity;
    if (entity == NULL_TAG) return 0;
    if (const Calc::CurveHandle curve{evcrvu(entity)}) {
        int made = 0;
        if (EVC_make_kernel_bcurve(curve.get(), &made) != 0 || !made) {
            *status = PX_ERROR_no_result;
            return 0;
        }
        *status = 0;
        // m_made has room for one entity, so an object serves one successful call.
        return m_made = made;
    }
    double position[3];
    if (g_pointReader && g_pointReader(entity, position)) {
        if (!Orvo::Math::AllFinite(position, 3)) {
            *status = PX_ERROR_bad_value;
            return 0;
        }
        const double toKernel = pxsfac.part_to_kernel;
        TK_POINT_sf_s sf{{{position[0] * toKernel, position[1] * toKernel, position[2] * toKernel}}};
        int made = 0;
        if (const int err = TK_POINT_create(&sf, &made)) {
            *status = err;
            return 0;
        }
        *status = 0;
        return m_made = made;
    }
    return 0;
}

}  // namespace Orvo::DocuTools
