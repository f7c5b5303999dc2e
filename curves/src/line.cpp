// Line entities (Orvo::WireFrame::Line): the start-up mapping of entity type 3,
// the factory of plain lines, the end-point query and the end-point writers with
// the refresh of a line's optional direction record.
#include "curves/line_services.h"

#include "bedrock/error.h"
#include "curves/WireFrame_Line.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "numera/vec.h"
#include "curve_internal.h"

namespace {

constexpr int kWrongClassCode = 660008;
// Entry of the record-type table under which a line keeps its unit direction, so
// that a line whose ends meet keeps a direction. The host's real records hold one
// double per item: the direction is items 1 to 3.
constexpr int kDirectionRecordEntry = 57;

int DirectionRecord() { return RM__record_type_codes[kDirectionRecordEntry]; }

// After end points are written: a line with a direction record stores the new
// direction, unless its ends now meet, in which case it keeps the old one.
void RefreshDirection(tag_t tag, const Orvo::WireFrame::Line* line) {
    if (rm503(tag, DirectionRecord()) == 0) return;
    Orvo::Math::Point3 start, end;
    line->ask_end_points(start, end);
    double d[3], unit[3], length = 0.0;
    VEC3_sub(end.data(), start.data(), d);
    VEC3_unitize(d, 1e-10, &length, unit);
    if (VEC3_dot(unit, unit) > 1e-20) rm413(tag, DirectionRecord(), 1, 3, unit);
}

}  // namespace

namespace curves {

Orvo::OM::Object* ObjectOfClass(tag_t tag, int classId, const char* cName) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !Orvo::OM::IsSubClass(object->GetClassId(), classId))
        ERROR_raise(__FILE__, __LINE__, kWrongClassCode, "%s %u is not of class %s",
                    object ? OM_ask_class_name(object->GetClassId()) : "Deleted object", tag, cName);
    return object;
}

Orvo::WireFrame::Line* LineOf(tag_t tag) { return OfClass<Orvo::WireFrame::Line>(tag, "LINE_c"); }

}  // namespace curves

namespace Orvo::WireFrame {

void Line::init_create_from_points(tag_t part, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end) {
    const tag_t tag = RM_init_entity(this, part);
    LINE_set_end_points(tag, start, end);
}

void Line::ask_end_points(Orvo::Math::Point3& start, Orvo::Math::Point3& end) const {
    GetStartPoint(start.data());
    GetEndPoint(end.data());
}

}  // namespace Orvo::WireFrame

void LINE_init_module() {
    using namespace Orvo::WireFrame;
    RM_set_type_class_mapping(3, 101, LineReferenceClassId);
    RM_set_type_class_mapping(3, 1, LineClassId);
    RM_set_type_class_mapping(3, 0, LineClassId);
    RM_set_ambiguous_subtype_mapping(3, LineClassId);
}

void LINE__set_end_points(tag_t tag, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end) {
    auto* line = curves::LineOf(tag);
    RM_set_modified(RM_ask_non_null_entity(tag, 0));
    line->SetStartPoint(start.data());
    line->SetEndPoint(end.data());
    RefreshDirection(tag, line);
}

void LINE_set_end_points(tag_t tag, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end) {
    curves::LineOf(tag);
    // A smart line's geometry belongs to its definition. (A drafting edge would be
    // written all the same; this host draws no drawings, so there are none.)
    if (SO_is_so(tag)) return;
    LINE__set_end_points(tag, start, end);
}
