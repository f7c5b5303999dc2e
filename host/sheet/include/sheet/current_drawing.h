// The drawing the user works on and the display view that shows its sheet, and
// the types of views. This host opens no drawing of its own: whoever shows one
// (tests) names it here for the session.
#pragma once

#include "bedrock/om_class.h"

class VIEW_base;

// Makes the drawing current, shown in the display view (0 and null: no current
// drawing); the display shows a drawing layout while one is current
// (DSS_LYT_is_drawing, show/entity_display.h).
void DWG_set_current_drawing(tag_t drawing, VIEW_base* drawing_view);
// The current drawing; 0 when none.
tag_t DWG_ask_current_drawing();
// The display view that shows the drawing's sheet; null for a drawing that is
// not current.
VIEW_base* DWG_ask_drawing_view(tag_t drawing);

// View types: the display's kind of a view (tag of a drawing view or of a view
// of a part). A view whose type was never set is a modelling view.
inline constexpr int VIEW_TYPE_MODELING = 0;
// Sets the type of the view for the session.
void VIEW_set_type(tag_t view, int type);
int VIEW_ask_type(tag_t view);
