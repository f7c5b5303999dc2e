// Validity checks of objects. A check runs with a control that collects the
// messages it issues; each object checked reports what is wrong with it through
// the calls below and ends with its status (0 good; higher is worse, 4 suspicious,
// 5 bad). Versioned objects check themselves (VersionedObject::check_validity);
// the part library runs its entity checkers with the same control.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

using OM_check_status_t = int;

// What a check collects: the messages issued, each with its severity, and the
// worst status set (OM_set_check_status) by the objects checked.
struct OM_check_control_s {
    std::vector<std::string> messages;
    std::vector<int> severities;
    OM_check_status_t status = 0;
};

// Inside a check: reports a message about the object being checked (severity 0,
// or the one given); outside a check the message goes to the host log.
void OM_check_message(const char* format, ...);
void OM_check_message_with_severity(int severity, const char* format, ...);
// Raises the status to at least `atLeast` and reports the message.
void OM_escalate_status(OM_check_status_t* status, OM_check_status_t atLeast, const char* format, ...);
// Inside a check: the status of the object being checked; the control keeps the
// worst status set. Outside a check it does nothing.
void OM_set_check_status(OM_check_status_t status);

struct OM_check_result_s {
    OM_check_status_t status = 0;       // the worst status met
    std::vector<std::string> messages;  // in order of issue
};
// Checks one object (a versioned object's check_validity; other objects have no
// check of their own and pass).
OM_check_result_s OM_check_object(Orvo::OM::Object* object);
// Checks every top object of the group.
OM_check_result_s OM_check_root_object_group(OM_rog_t group);

namespace Orvo::OM {

// Makes `control` the control of the checks run during its life (nested scopes
// restore the outer control).
class CheckScope {
public:
    explicit CheckScope(OM_check_control_s* control);
    ~CheckScope();
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;

private:
    OM_check_control_s* m_outer;
};

}  // namespace Orvo::OM
