// The legacy intersection routine b416, called through the shared record `acom`
// (numera/wcs.h): the caller writes the curve's and the other object's tags and a
// help point, runs b416 and reads the status word (0: one solution), the
// solution's parameters and its point back. The host uses it on its one thread
// only.
//
// The routine answers the one place where the curve meets the object (a curve,
// an edge or a face) nearest the help point, found as the document's
// curve-object intersection finds them (docusolid/intersect_objects.h): the
// curve parameter (0 at the start of its range, 1 at its end), the object's u and
// v and the point. Without a meeting, with an object or curve that cannot be
// evaluated, or with a help point that is not finite, the status word is 1 and
// the rest of the record stays as it was.
#pragma once

// Runs the legacy intersection on what `acom` holds.
void b416();
