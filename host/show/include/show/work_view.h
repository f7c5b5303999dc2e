// The work view of the display: the view in which the user works (picks,
// drags), and its orientation.
#pragma once

#include "show/views.h"

// The work view: the first view opened; null when no view is open.
VIEW_base* DSS_VIEW_ask_work_view();
// The view's 3x3 orientation matrix (rows X, Y, Z of the view in model
// coordinates) into `matrix`: 0, or 1 (the identity written) for a null view.
int DSS_VIEW_ask_3x3(const VIEW_base* view, double matrix[9]);
// The view sequence of a view (its number); 0 for a null view.
int DSS_VIEW_ask_vseq_of_tag(const VIEW_base* view);
