// The assembly-context tests' fixture: the three-level assembly of the test
// support with the frame module started, a context of requested paths, its
// transform and entries, and points mapped by a transform.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "docu/so.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/assembly.h"
#include "testsupport/expect.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"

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

}  // namespace assy_context_fixture
