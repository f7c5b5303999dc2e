// The legacy intersection routine b416, called through the shared record `acom`
// (numera/wcs.h): the caller writes the curve's and the other object's tags and a
// help point, runs b416 and reads the status word (0: one solution), the
// solution's parameters and its point back. The host uses it on its one thread
// only.
//
// Nothing stands behind the routine in this host: b416 always answers "no
// solution" (a status word of 1) and leaves the rest of the record as it was.
#pragma once

// Runs the legacy intersection on what `acom` holds (here: no solution).
void b416();
