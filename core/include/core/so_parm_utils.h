// Start-up of the definition role interfaces (locator, director, operator, offset).
#pragma once

// Declares the director, operator and offset interfaces moved out of the former
// schema "SO_PARM_UTILS", so that parts stored with it still load. Called once from
// the library's start-up.
void SO_PARM_UTILS_init_module();
