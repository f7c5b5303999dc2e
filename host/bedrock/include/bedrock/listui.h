// Clearing the listing window. The window itself belongs to the toolbox library,
// which stands above this one: it installs its clear when it loads, and until
// then clearing has nothing to clear.
#pragma once

// Empties the listing window.
void listUIclear();
// Installs the window's clear (the toolbox library does; null removes it).
void listUI_set_clear(void (*clear)());
