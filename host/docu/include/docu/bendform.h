// The bend-allowance module root, as parts see it. The bend-allowance formulas
// belong to an application this host does not have: the root is absent unless
// a test installs one.
#pragma once

#include <vector>

namespace Orvo::Bendform {

// What the library asks of a bend-allowance formula.
class ModuleRoot {
public:
    virtual ~ModuleRoot() = default;
    // The formula's current input values (the first is the material thickness).
    virtual std::vector<double> AskValues() const = 0;
    // Sets the formula's thickness, radius and angle (radians) inputs.
    virtual void SetValues(double thickness, double radius, double angle) = 0;
    // The formula's result (a developed length) for the current inputs.
    virtual double Evaluate() const = 0;
};

}  // namespace Orvo::Bendform

// The bend-allowance module root of the work part; null when the module is
// absent (always, unless a test installed one).
Orvo::Bendform::ModuleRoot* PART_ask_bendform_module_root();
// Installs a module root (not owned; null removes it). For tests.
void PART_set_bendform_module_root(Orvo::Bendform::ModuleRoot* root);
