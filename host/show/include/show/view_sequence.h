// Views by their sequence number: the work view's number, and a view's
// orientation and origin.
#pragma once

// The sequence number of the work view; 0 when no view is open.
int DSS_VIEW_ask_work_vseq();
// The orientation matrix (rows X, Y, Z of the view in model coordinates) and the
// origin of the view of that sequence number: 0, or 1 for a number no open view
// has (the identity and the absolute origin written then).
int v6055(int vseq, double matrix[9], double origin[3]);
