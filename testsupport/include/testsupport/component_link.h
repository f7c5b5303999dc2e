// Frames of an assembly through the assembly context of one placed component
// (empty up path, the component's instance as down path), as linked objects of
// the assembly read a source of the component through them. For tests and
// benchmarks of extracted objects.
#pragma once

#include "docu/so.h"
#include "instances/occ.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"

namespace testsupport {

class ComponentLink {
public:
    // The context is made at the first frame, once the instance exists.
    ComponentLink(tag_t assembly, tag_t instance) : m_assembly(assembly), m_instance(instance) {}

    // A new frame of the assembly through the component's context, updated once.
    tag_t NewFrame() {
        Orvo::XFORM_assy_context* context = Context();
        const tag_t xform = XFORM__create(m_assembly, Orvo::XFORM_assy_context_parmsClassId);
        static_cast<Orvo::XFORM_assy_context_parms*>(SO_ask_parms(xform))->SetContext(context->ask_tag());
        context->IncrementReferenceCount();
        SO_update_called_from_create(xform, SO_update_within_modeling);
        return xform;
    }
    Orvo::XFORM_assy_context* Context() {
        if (!m_context) {
            OCC_instance_path_ptr up(OCC_build_ipath_of_instances(0, nullptr));
            OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &m_instance));
            m_context = Orvo::XFORM_assy_contextFactory::Object(m_assembly, up.get(), down.get(), NULL_TAG, nullptr);
        }
        return m_context;
    }

private:
    tag_t m_assembly;
    tag_t m_instance;
    Orvo::XFORM_assy_context* m_context = nullptr;
};

}  // namespace testsupport
