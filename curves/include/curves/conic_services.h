// Start-up mappings of the conic entities (entity type 6): subtype 2 ellipses,
// 3 parabolas, 4 hyperbolas.
#pragma once

void ELLIPSE_init_module();
void PARABOLA_init_module();
void HYPERBOLA_init_module();
