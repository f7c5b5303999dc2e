// The assembly-context tests' fixture: the three-level assembly of the test
// support with the frame module started, a context of requested paths, its
// transform and entries, points mapped by a transform or carried by hand through
// the occurrences; for the frame tests, a frame's context and a dumb frame.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bedrock/om.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/link_context.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/assembly.h"
#include "testsupport/expect.h"
#include "timeline/frec.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

namespace assy_context_fixture {

using namespace Orvo;

using testsupport::ExpectNear3;

using Path = std::vector<tag_t>;

inline std::array<double, 3> Map(const MTX4_s& m, double x, double y, double z) {
    double p[3] = {x, y, z}, q[3];
    MTX4_transform_point(&m, p, q);
    return {q[0], q[1], q[2]};
}

// The three-level assembly of the test support, with the frame module started.
class AssyContexts : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    void SetUp() override {
        SO_init_modules();
        XFORM_init_module();
        Build("ctx");
    }
    void TearDown() override {
        UPDATE_clear_log();
        Close();
    }
    XFORM_assy_context* Context(const Path& up, const Path& down, tag_t explosion = NULL_TAG) {
        OCC_instance_path_ptr upPath(OCC_build_ipath_of_instances(static_cast<int>(up.size()), up.data()));
        OCC_instance_path_ptr downPath(OCC_build_ipath_of_instances(static_cast<int>(down.size()), down.data()));
        return XFORM_assy_contextFactory::Object(a, upPath.get(), downPath.get(), explosion, nullptr);
    }
    MTX4_s Transform(XFORM_assy_context* context) {
        MTX4_s t;
        context->EvaluateTransformOfPath(&t);
        return t;
    }
    static Path Entries(XFORM_assy_context* c) {
        Path p;
        for (int i = 0; i < c->GetLengthOfPath(); ++i) p.push_back(c->GetNthInstanceInPath(i));
        return p;
    }
};

using P3 = std::array<double, 3>;

inline void ExpectNear(const P3& got, const P3& want, double tol = 1e-12) {
    ExpectNear3(got.data(), want[0], want[1], want[2], tol);
}

// The same assembly for the tests of assembly-context frames: a frame's context,
// a dumb frame of a part, the contexts of the top part.
class AssyContextFrames : public AssyContexts {
protected:
    XFORM_assy_context* ContextOf(tag_t xform) {
        return OM::TagToPointer<XFORM_assy_context>(XFORM_ask_assy_context_of_xform(xform));
    }
    tag_t DumbFrame(tag_t part) {
        const Math::Point3 origin{1, 2, 3};
        const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
        return XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    }
    // A second child of S1 (L2 moved 7 mm along Y), so that S1's occurrence is the
    // lowest common ancestor of two part occurrences below the root; answers the
    // new part occurrence under S1's.
    tag_t AddSecondChildOfS1() {
        double m[16];
        testsupport::Move(0, 7, 0, m);
        l2InS1 = OCC_create_instance(s1, l2, m, "L2B");
        return OCC_find_child_part_occ_of_instance(s1Occ, l2InS1);
    }
    tag_t l2InS1 = NULL_TAG;
    int ContextsOfA() {
        auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
        return set->Size();
    }
};

inline P3 Map(const MTX4_s& m, const P3& p) { return Map(m, p[0], p[1], p[2]); }

// A point of one part occurrence's part seen from another's through the
// occurrence transforms (each maps a point already scaled into the root's units).
inline P3 ByHand(tag_t sourceOcc, tag_t targetOcc, const P3& scaled) {
    double source[16], target[16], inverse[16];
    OCC_ask_transform_of_part_occ(sourceOcc, source);
    OCC_ask_transform_of_part_occ(targetOcc, target);
    OCC_invert_transform(target, inverse);
    P3 inRoot, inTarget;
    OCC_apply_transform_to_pt(source, scaled.data(), inRoot.data());
    OCC_apply_transform_to_pt(inverse, inRoot.data(), inTarget.data());
    return inTarget;
}

// Lists the objects as the record's outputs, so that the record refers to them
// and is their feature.
inline void ListAsOutputs(tag_t record, const std::vector<tag_t>& outputs) {
    OM::Object* object = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(object, FEATURE_RECORD::outputsAttId, static_cast<int>(outputs.size()));
    OM_set_tags(object, FEATURE_RECORD::outputsAttId, 0, static_cast<int>(outputs.size()), outputs.data());
}

inline Path PathEntries(OCC_instance_path* path) {
    OCC_instance_path_ptr owned(path);
    return owned ? owned->instances : Path{};
}

}  // namespace assy_context_fixture
