// An operator role object of the analysis application for tests: a frame (origin
// and rows X, Y, Z) and a geometry, kept by tag in a table the test clears; and an
// offset role object that names one offset object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <new>

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "core/ModlUtils_ISoParmOffset.h"
#include "core/ModlUtils_ISoParmOperator.h"

namespace frametest {

// An operator of the analysis application: a frame and a geometry, kept by tag.
struct OperatorData {
    double origin[3];
    double axes[9];
    tag_t geometry;
};
inline std::map<tag_t, OperatorData>& Operators() {
    static std::map<tag_t, OperatorData> data;
    return data;
}

class TestOperator : public Orvo::ModlUtils::ISoParmOperator {
public:
    static int classId;
    static int& ThisClassId;
    static int Register() {
        static Orvo::OM::ClassRegistrant registrant("Test::Operator", 0, nullptr, &classId, 1, 0, 0, nullptr,
                                                    "Orvo::ModlUtils::ISoParmOperator", "Test::Operators", 0, nullptr,
                                                    1, Create, Size, nullptr, nullptr);
        return classId;
    }
    static tag_t Make(tag_t part, const OperatorData& data) {
        auto* op = static_cast<TestOperator*>(OM_create_object(Register()));
        op->InitObject(TAG_ask_pointer_of_tag(part));
        Operators()[op->ask_tag()] = data;
        return op->ask_tag();
    }
    void ask_csys_for_object(double origin[3], double matrix[9]) const override {
        const OperatorData& d = Operators().at(ask_tag());
        std::copy(d.origin, d.origin + 3, origin);
        std::copy(d.axes, d.axes + 9, matrix);
    }
    tag_t ask_operator_geometry() const override { return Operators().at(ask_tag()).geometry; }

private:
    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) TestOperator(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(TestOperator); }
    TestOperator(int id, void* omData) : ISoParmOperator(id, omData) {}
};
inline int TestOperator::classId = 0;
inline int& TestOperator::ThisClassId = TestOperator::classId;

// An offset role object of the analysis application: the offset object it names.
class TestOffset : public Orvo::ModlUtils::ISoParmOffset {
public:
    static int classId;
    static int& ThisClassId;
    static int Register() {
        static Orvo::OM::ClassRegistrant registrant("Test::Offset", 0, nullptr, &classId, 1, 0, 0, nullptr,
                                                    "Orvo::ModlUtils::ISoParmOffset", "Test::Offsets", 0, nullptr, 1,
                                                    Create, Size, nullptr, nullptr);
        return classId;
    }
    static tag_t Make(tag_t part, tag_t object) {
        auto* offset = static_cast<TestOffset*>(OM_create_object(Register()));
        offset->InitObject(TAG_ask_pointer_of_tag(part));
        offset->m_object = object;
        return offset->ask_tag();
    }
    tag_t ask_offset_object() const override { return m_object; }

private:
    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) TestOffset(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(TestOffset); }
    TestOffset(int id, void* omData) : ISoParmOffset(id, omData) {}
    tag_t m_object = NULL_TAG;
};
inline int TestOffset::classId = 0;
inline int& TestOffset::ThisClassId = TestOffset::classId;

}  // namespace frametest
