// Densities of kernel bodies: the mass per unit volume of a body's material, in
// kilograms per cubic metre (the kernel's units), as whoever gives bodies their
// materials sets it. Kept for the session, keyed by the kernel body; a body whose
// density was never set has none.
#pragma once

// Sets the body's density; PX_ERROR_bad_value (nothing changed) for a value that
// is not finite or is negative, PX_ERROR_no_kernel_entity for a dead body.
int ES_set_tavrid_body_density(int body, double density);
// 0 with the body's density; PX_ERROR_no_result (density 0) when none was set,
// PX_ERROR_no_kernel_entity for a dead body.
int ES_ask_tavrid_body_density(int body, double* density);
