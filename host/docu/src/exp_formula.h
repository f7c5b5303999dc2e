// Formula texts of expressions: which names a formula refers to, and its value
// once those names are bound. Parsing is muparser's; names and values are ours.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Orvo::Docu {

// The variable names a formula refers to, in first-use order. Raises the
// expression syntax error when the text does not parse.
std::vector<std::string> FormulaVariables(const std::string& formula);

// The value of a formula; `lookup` answers the value of each referenced name.
// Raises the syntax error for an unparsable text and the arithmetic error when
// the result is not a finite number (a division by zero, a logarithm of 0 ...).
double EvaluateFormula(const std::string& formula, const std::function<double(const std::string&)>& lookup);

// True when the text is a valid variable name (letter or '_', then letters,
// digits or '_').
bool IsValidVariableName(const std::string& name);

}  // namespace Orvo::Docu
