// The display's hook for a plane that is being listed: it receives the plane's
// absolute point and normal. This host draws nothing; it records the last pair
// received for its callers (tests) to read.
#pragma once

// Receives the point and normal (in place; this host leaves them as they are).
void b601(double point[3], double normal[3]);
// The last point and normal received; false when none was received since the
// record was cleared.
bool b601_ask_received(double point[3], double normal[3]);
void b601_clear_received();
