// Links of an assembly to one placed component, for tests and benchmarks of
// extracted objects:
//  - ComponentLink: frames of the assembly through the assembly context of the
//    component (empty up path, the component's instance as down path), as linked
//    objects of the assembly read a source of the component through them;
//  - LinkedAssembly: two scratch parts, the component placed in the assembly by a
//    quarter turn about Z and a move by (10, 20, 30), with its link, the host's
//    interpart update, and the assembly saved and opened again without the
//    component.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "core/interpart.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/types.h"
#include "testsupport/part.h"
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

class LinkedAssembly {
public:
    // The placement: p maps to (-y + 10, x + 20, z + 30), a direction d to (-dy, dx, dz).
    static constexpr double kPlacement[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    static Orvo::Math::Point3 Placed(const Orvo::Math::Point3& p) { return {-p.y + 10, p.x + 20, p.z + 30}; }
    static Orvo::Math::Vector3 Turned(const Orvo::Math::Vector3& d) { return {-d.y, d.x, d.z}; }

    // Parts "<prefix>_component.prt" and "<prefix>_assembly.prt"; the assembly is
    // the work and root part.
    explicit LinkedAssembly(const std::string& prefix)
        : component(prefix + "_component.prt"), assembly(prefix + "_assembly.prt") {
        instance = OCC_create_instance(assembly.Tag(), component.Tag(), kPlacement, "C");
        link.emplace(assembly.Tag(), instance);
        CONTEXT_set_work_part(assembly.Tag());
        CONTEXT_set_root_part_quiet(assembly.Tag());
    }

    // The host's interpart update: with updates delayed, the linked objects logged
    // for an interpart change are brought up to date.
    static void InterpartUpdate(std::initializer_list<tag_t> linked) {
        DUC_set_delayed_update(true);
        for (tag_t object : linked) IP_log_for_change(object);
        UPDATE_do_update();
        DUC_set_delayed_update(false);
    }
    // Saves both parts, closes them and opens the assembly alone as the work and
    // root part; answers it.
    tag_t SaveCloseAndOpenTheAssemblyAlone() {
        PART_save(component.Tag(), nullptr);
        PART_save(assembly.Tag(), nullptr);
        PART_close(assembly.Tag());
        PART_close(component.Tag());
        const tag_t part = PART_open(assembly.Path().c_str());
        assembly.Reopened(part);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        return part;
    }
    // The last entity of the type in the part (0 for none).
    static tag_t LastOfType(tag_t part, int type) {
        tag_t state = NULL_TAG, last = NULL_TAG;
        RM_cycle_entities_by_type(part, type, &state);
        while (tag_t t = RM_next_entity_of_type(part, type, &state)) last = t;
        return last;
    }

    ScratchPart component;
    ScratchPart assembly;
    tag_t instance = NULL_TAG;
    std::optional<ComponentLink> link;
};

}  // namespace testsupport
