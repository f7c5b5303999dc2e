// Kernel geometry made for a measurement from a host entity that has no kernel
// entity of its own (docutools/measured_entities.h).
#pragma once

#include "bedrock/om.h"

namespace Orvo::DocuTools {

// Holds the kernel geometry made for one entity and deletes it when it goes.
class MeasuredGeometry {
public:
    MeasuredGeometry() = default;
    MeasuredGeometry(const MeasuredGeometry&) = delete;
    MeasuredGeometry& operator=(const MeasuredGeometry&) = delete;
    ~MeasuredGeometry();

    // The kernel entity that stands for `entity` in kernel lengths (pxsfac): a
    // new kernel B-curve of a curve entity over its range (exact for lines, arcs,
    // conics and B-curves), or a kernel point at a point entity's position. 0 with
    // *status PX_ERROR_no_kernel_entity when the entity is neither, or the kernel's
    // refusal.
    int Of(tag_t entity, int* status);

private:
    int m_made = 0;
};

}  // namespace Orvo::DocuTools
