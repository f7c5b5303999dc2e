// The host's system log stream: lines for the session's log, written through the
// host log (ERROR_set_log_sink decides where they go).
#pragma once

#include <ostream>

namespace Orvo {
// The stream; each complete line goes to the host log once written.
std::ostream& syslog();
}  // namespace Orvo
