// The older build's own family: what only `figur_legacy` carries (the classes and
// creators of the routing and tolerance-feature definitions, the curve networks,
// the kernel loaded on first use). A program links `figur` or `figur_legacy`,
// never both.
#pragma once

// Error codes of the older build (2700001 onward).
inline constexpr int LEGACY_ERR_KERNEL_NOT_LOADED = 2700001;     // the kernel library cannot be loaded
inline constexpr int LEGACY_ERR_CLASS_NOT_REGISTERED = 2700002;  // a class of the older build is not registered

// The older build's start-up step (the last of LIBFIGUR_init_zwufun): registers
// the texts of its error codes and checks that every class of the older build
// registered when the library loaded; raises LEGACY_ERR_CLASS_NOT_REGISTERED
// naming the first class that did not. Registers the rule-language class
// "zw_component" (application "gateway") for the component link.
void LEGACY_init_module();
