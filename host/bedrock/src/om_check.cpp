// Validity checks of objects (bedrock/om_check.h).
#include "bedrock/om_check.h"

#include <cstdarg>

#include "bedrock/error.h"
#include "bedrock/om_class.h"

using namespace Orvo;

namespace {

// Control of the innermost live CheckScope. While null, Report sends the text to ERROR_note and
// the severity is dropped.
OM_check_control_s* g_control = nullptr;

void Report(int severity, const char* format, va_list args) {
    std::string text = ERROR_vformat(format, args);
    if (g_control) {
        g_control->messages.push_back(std::move(text));
        g_control->severities.push_back(severity);
    } else {
        ERROR_note("%s", text.c_str());
    }
}

}  // namespace

// Scopes nest: each keeps the control it displaces and its destructor puts that back, so they must
// end in reverse order of creation.
OM::CheckScope::CheckScope(OM_check_control_s* control) : m_outer(g_control) { g_control = control; }
OM::CheckScope::~CheckScope() { g_control = m_outer; }

void OM_check_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(0, format, args);
    va_end(args);
}

void OM_check_message_with_severity(int severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(severity, format, args);
    va_end(args);
}

// Raises but never lowers: with *status at 2 and atLeast at 1, it stays 2. A null status still
// reports, and a null format raises silently. The active control's status changes only through
// OM_set_check_status.
void OM_escalate_status(OM_check_status_t* status, OM_check_status_t atLeast, const char* format, ...) {
    if (status && *status < atLeast) *status = atLeast;
    if (format) {
        va_list args;
        va_start(args, format);
        Report(atLeast, format, args);
        va_end(args);
    }
}

void OM_set_check_status(OM_check_status_t status) {
    // Keeps the highest status set during the scope; without a scope the call does nothing.
    if (g_control && status > g_control->status) g_control->status = status;
}

namespace {

void CheckInto(OM::Object* object, OM_check_result_s& result) {
    // The downcast below relies on this test; objects it turns away leave the result unchanged.
    if (!object || !OM::IsSubClass(object->GetClassId(), OM::VersionedObjectClassId)) return;
    // A fresh control for each object keeps a check started inside check_validity from writing
    // into the outer one.
    OM_check_control_s control;
    {
        OM::CheckScope scope(&control);
        static_cast<OM::VersionedObject*>(object)->check_validity(&control);
    }
    if (control.status > result.status) result.status = control.status;
    result.messages.insert(result.messages.end(), control.messages.begin(), control.messages.end());
}

}  // namespace

OM_check_result_s OM_check_object(OM::Object* object) {
    OM_check_result_s result;
    CheckInto(object, result);
    return result;
}

OM_check_result_s OM_check_root_object_group(OM_rog_t group) {
    OM_check_result_s result;
    // NULL_TAG both starts and ends the cycle. Messages gather in cycle order, and the highest
    // status among the members becomes the group's.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        CheckInto(TAG_ask_pointer_of_tag(t), result);
    return result;
}

// The base has nothing to find wrong.
void OM::VersionedObject::check_validity(OM_check_control_s*) {}
