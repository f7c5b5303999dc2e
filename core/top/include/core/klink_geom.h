// Start-up registration of the library's rule-language link classes by the
// rule-language class names they serve ("zw_arc", ...), in the applications of
// solid modelling and drafting.
#pragma once

void KLINK_geom_init();
