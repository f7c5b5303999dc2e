// Picked points as the model sees them.
#pragma once

// The model point of a point picked on the screen. A pick in a drawing view
// would be taken back from the drawing's sheet into the model; this host has no
// drawings, so a pick is already a model point and is copied.
void map06(const double picked[3], double model[3]);
