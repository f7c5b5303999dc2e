// The line class's faces towards the rule language ("zw_line": "Start_Point" and
// "End_Point"), the display (boxes of the segment in views, area selection,
// attention point), the names under which lines show, blanking (a line of an
// annotation's frame bar is logged for update), and its repair after loading; and
// the line made from a rule-language instance.
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "core/es_line.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/update.h"
#include "notes/annotations.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "show/show.h"
#include "curve_internal.h"

#include <limits>

#include "docu/errors.h"
#include "docu/rm.h"

using namespace Orvo;
using Orvo::Math::Point3;

namespace {

// Tokens of the two attributes. The rows below hold their addresses, and
// LINE_create_line_for_klink calls KLINK_ask_tokens on the table before it reads them.
int g_startPoint, g_endPoint;

// The point of a rule value, which must be a point value whatever the checking
// level: a value of another class is refused, not read as a point.
IM::PointInstanceValue* PointValue(IM::InstanceValue* value) {
    if (!value || !OM::IsSubClass(value->GetClassId(), IM_PointInstanceValueClassId))
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_wrong_kind, "A rule value of class %s is no point",
                    value ? OM_ask_class_name(value->GetClassId()) : "none");
    return static_cast<IM::PointInstanceValue*>(value);
}

// The six coordinates hold the start in items 0 to 2 and the end in items 3 to 5, so the flag only
// picks the offset. A value that is no point raises in PointValue and is never written.
int ReadEnd(OM::Object* host, IM::InstanceValue* value, bool start) {
    double ends[6];
    ES_ask_coordinates_of_line(OM_ask_object_tag(host), ends);
    const double* p = start ? ends : ends + 3;
    PointValue(value)->SetPoint({p[0], p[1], p[2]});
    return 0;
}
int ReadStart(OM::Object* host, IM::InstanceValue* value) { return ReadEnd(host, value, true); }
int ReadFinish(OM::Object* host, IM::InstanceValue* value) { return ReadEnd(host, value, false); }
// The value is checked before the line is touched. LINE_set_start_point leaves a smart line as it
// is, and the status is 0 in that case too; on other lines it also refreshes a stored direction
// record.
int WriteStart(OM::Object* host, IM::InstanceValue* value) {
    LINE_set_start_point(OM_ask_object_tag(host), PointValue(value)->GetPoint());
    return 0;
}
int WriteFinish(OM::Object* host, IM::InstanceValue* value) {
    LINE_set_end_point(OM_ask_object_tag(host), PointValue(value)->GetPoint());
    return 0;
}

KLINK_attribute_s g_lineRows[] = {
    {"Start_Point", &g_startPoint, IM::kKindPoint, &ReadStart, &WriteStart},
    {"End_Point", &g_endPoint, IM::kKindPoint, &ReadFinish, &WriteFinish},
};
// The 2 is the number of rows in g_lineRows and must change with them.
KLINK_class_t g_lineTable = {0, 2, g_lineRows};

// The table first; the displayable entity only when the table neither handled the
// attribute nor answered an error.
template <class Next>
int Access(OM::Object* host, int token, IM::InstanceValue* value, bool write, Next next) {
    bool handled = false;
    const int status = write ? KLINK_set_attribute_value(&g_lineTable, host, token, value, &handled)
                             : KLINK_ask_attribute_value(&g_lineTable, host, token, value, &handled);
    if (handled || status != 0) return status;
    return next();
}

// A point rule of the instance; its copy is deleted after reading.
Point3 RequirePoint(IM::Instance* instance, int token, const char* name) {
    bool temporary = false;
    IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, token, &temporary);
    if (!value)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_no_value, "Rule instance %u has no value of \"%s\"",
                    OM_ask_object_tag(instance), name);
    // The point is copied out before a temporary value is deleted; a value that is not temporary
    // stays with the instance.
    const Point3 p = PointValue(value)->GetPoint();
    if (temporary) OM_delete_object(value);
    return p;
}

}  // namespace

namespace Orvo::WireFrame {

void Line::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    LINE_ask_kbe_attributes(count, tokens, kinds);
    RM_displayable_entity::ask_kbe_attributes(count, tokens, kinds);
}

int Line::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    // The base method is named with its class: a plain virtual call would come back to this
    // override and recurse without end.
    return Access(this, token, value, false,
                  [&] { return RM_displayable_entity::ask_kbe_attribute_value(token, value); });
}

int Line::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return Access(this, token, value, true,
                  [&] { return RM_displayable_entity::set_kbe_attribute_value(token, value); });
}

char* Line::ask_kbe_class_name() const { return SM_string_copy("zw_line"); }

KLINK* Line::create_klink(OM::Object* ruleInstance) {
    return KLINK_lineFactory::klink_line(OM::TagToPointer<IM::Instance>(OM_ask_object_tag(ruleInstance)), this);
}

char* Line::ask_icon_name() const { return SM_string_copy("line_wendpts"); }

char* Line::ask_journal_class_name() const {
    // A name from the smart object's side wins; "Line" is only the fallback for null.
    if (char* name = SO::ask_journal_class_name()) return name;
    return SM_string_copy("Line");
}

OM_can_delete_result_t Line::can_delete() const {
    const tag_t self = OM_ask_object_tag(this);
    // A line without a tag skips the axis test. The sketch axis answer comes before the general
    // one, so SO::can_delete is not asked about an axis.
    if (self != NULL_TAG && CS2__geom_is_cs_axis(self)) return kCanDeleteSketchAxis;
    return SO::can_delete();
}

char* Line::ask_user_class_name() const {
    SO_parms* parms = GetParms();
    if (parms && OM::IsSubClass(parms->GetClassId(), LineParmsClassId)) {
        // The definition's name is used only when it holds text. An empty one is freed here,
        // because it is not handed to the caller, and the curve's name is returned instead.
        char* name = static_cast<LineParms*>(parms)->ask_user_class_name();
        if (name && *name) return name;
        SM_free(name);
    }
    return Curve::ask_user_class_name();
}

int Line::ask_entity_subtype() const { return m_subtype; }

// A line given -1 while it stores -1 takes the plain line's subtype.
void Line::set_entity_subtype(int subtype) {
    // Example: a line storing 5 that is given -1 passes -1 on, a line already storing -1 that is
    // given -1 passes 0, and every other value goes through unchanged to the range check.
    curves::StoreEntitySubtype(this, subtype == -1 && m_subtype == -1 ? 0 : subtype);
}

void Line::cascade_post_load() {
    SO::cascade_post_load();
    // The cast gives null for a line without a definition, so plain lines stop after the base
    // call.
    if (auto* parms = dynamic_cast<LineParms*>(GetParms())) parms->PostLoad();
}

bool Line::AskInSelectionArea(SEL_area_test_context_s* context, const Point3& start, const Point3& end) {
    SEL_segment_scratch_s scratch{};
    const int answer = context->segment_test(context, start.data(), end.data(), &scratch);
    // The segment test settles most of the question by itself; only an undecided answer goes on to
    // the closing test, whose result is then final.
    if (answer != SEL_AREA_UNDECIDED) return answer == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

bool Line::ask_in_selection_area(SEL_area_test_context_s* context) {
    Point3 start, end;
    ask_end_points(start, end);
    return AskInSelectionArea(context, start, end);
}

bool Line::ask_attention_point(DSS_attention_point_context_s* context) {
    Point3 start, end;
    ask_end_points(start, end);
    return context->segment(start.data(), end.data(), context);
}

void Line::set_blank_status(bool blank) {
    RM_displayable_entity::set_blank_status(blank);
    const tag_t tag = OM_ask_object_tag(this);
    // Logged on blanking and on unblanking alike, after the base class has taken the new status.
    if (Annot::FrameBarUtils::IsComponentOfBaseFrameBar(tag)) UPDATE_log_entity_to_update(tag);
}

bool Line::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    return ask_box_of_segment_in_view(nullptr, view, view_matrix, box);
}

// The range gives two parameters along the line, 0 at the start and 1 at the end; null means the
// whole line. For a line from x = 0 to x = 8, the range 0.25 to 0.5 yields the points x = 2 and x
// = 4. Only these two points are mapped by the matrix and added to the box.
bool Line::ask_box_of_segment_in_view(const double* range, VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    Point3 start, end;
    ask_end_points(start, end);
    // Lines converted from the old record form may hold values that are not finite. They are
    // turned away before the box is touched, so one such line cannot spoil a box gathered over
    // several.
    if (!Math::AllFinite(start.data(), 3) || !Math::AllFinite(end.data(), 3)) return false;
    const double ts[2] = {range ? range[0] : 0.0, range ? range[1] : 1.0};
    for (double t : ts) {
        // This form gives the stored ends exactly at t = 0 and t = 1, which start + t * (end -
        // start) does not promise in floating point.
        const double p[3] = {(1 - t) * start.x + t * end.x, (1 - t) * start.y + t * end.y,
                             (1 - t) * start.z + t * end.z};
        double mapped[3];
        MTX4_transform_point(view_matrix, p, mapped);
        BOX3_expand_in_displayed_part(box, mapped);
    }
    return true;
}

}  // namespace Orvo::WireFrame

void LINE_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_lineTable, count, tokens, kinds);
}

WireFrame::Line* LINE_create_line_for_klink(KLINK_line* link) {
    IM::Instance* instance = OM::TagToPointer<IM::Instance>(OM_ask_tag(link, KLINK::im_objectAttId));
    if (!instance)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "Link %u has no rule instance",
                    OM_ask_object_tag(link));
    // Must come before the two reads below, which pass the tokens by value.
    KLINK_ask_tokens(&g_lineTable);
    // Both points are read before the line is made, so a missing rule or a value of the wrong
    // class raises without leaving a line behind.
    const Point3 start = RequirePoint(instance, g_startPoint, "Start_Point");
    const Point3 end = RequirePoint(instance, g_endPoint, "End_Point");
    const double ends[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
    tag_t tag = NULL_TAG;
    ES_create_line_in_part(PART_ask_part_of_object(OM_ask_object_tag(instance)), ends, &tag);
    WireFrame::Line* line = curves::LineOf(tag);
    // The instance's values of the displayable entity's attributes.
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    // Asked of the base class by name, so the line's own two attributes stay out of the loop; the
    // ends were already given at creation.
    line->RM_displayable_entity::ask_kbe_attributes(&count, &tokens, &kinds);
    for (int i = 0; i < count; ++i) {
        bool temporary = false;
        IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, tokens[i], &temporary);
        // Unlike the two points, these attributes are optional: one without a value in the
        // instance is skipped.
        if (!value) continue;
        line->RM_displayable_entity::set_kbe_attribute_value(tokens[i], value);
        if (temporary) OM_delete_object(value);
    }
    SM_free(tokens);
    SM_free(kinds);
    return line;
}

void curves::StoreEntitySubtype(Orvo::RM_entity* entity, int subtype) {
    // The attribute is a short. Without this test the cast would silently change a large value:
    // 40000 would be stored as -25536 where short has 16 bits.
    if (subtype < std::numeric_limits<short>::min() || subtype > std::numeric_limits<short>::max())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Subtype %d of entity %u is out of range", subtype,
                    OM_ask_object_tag(entity));
    OM_set_short(entity, Orvo::RM_entity::subtypeAttId, static_cast<short>(subtype));
}
