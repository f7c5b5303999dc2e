// Customer defaults: settings that a site fixes for every session. Each is read
// once, on first use, from its environment variable (a whole number) and can
// be set for the rest of the session.
#pragma once

// "Freeform edits associative" (SITEDEFS_EDITFF_ASSOC; 1, the default, when
// freeform edits stay associative, 0 when they make plain geometry). The
// context argument is not read: the default is the same in every context.
// Returns 0 with the value, or 1 for a null output.
int cdUIaskoutput_editff_assoc(int context, int* value);
void SITEDEFS_set_output_editff_assoc(int value);
