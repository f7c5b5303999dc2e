// The answers of the spline's condition objects to the smart constraints'
// questions (docusolid/smart_constraint.h), installed when the family starts.
#pragma once

void BCURVE_install_constraint_queries();
