// Sheet bodies made from faces: the faces of one or several kernel bodies sewn
// into one new sheet body.
#pragma once

// Sews copies of the faces (kernel tags) into one new sheet body: edges closer
// than `tolerance` (part units, converted to kernel lengths by pxsfac) become
// shared. *n_sheets receives the number of connected sheets in the body (1
// when the faces join up). 0 success with the body in *sheet; 1 bad input
// (no faces, null outputs, a tolerance that is not a positive number); 2 the
// kernel could not sew them (*sheet 0).
int SECSRF__mk_sewed_sheet(int face_count, const int* faces, double tolerance, int* sheet, int* n_sheets);
