// Formula texts of expressions: which names a formula refers to, and its value
// once those names are bound. Parsing is muparser's; names and values are ours.
//
// A formula names an expression of its own part by its name, and one of another
// part by a foreign name: the other part's name in double quotes, two colons and
// the expression's name, with no spaces ("bracket"::length). A part name holds
// any characters but double quotes and line ends. The names a formula refers to
// are given back as written, foreign names whole.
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

// The foreign name of the expression `name` of the part named `part`. Raises
// DOCU_ERR_BAD_ARGUMENT when the part name is empty or cannot stand between
// quotes, or the name is no valid variable name.
std::string ForeignName(const std::string& part, const std::string& name);
// True when the whole text is one foreign name; its part's and expression's
// names then go to `part` and `name`.
bool SplitForeignName(const std::string& text, std::string* part, std::string* name);

// The formula with uses of the expression name `from` given the name `to`:
// without `foreignUse` every plain use (foreign names stay as they stand); with
// it, the foreign uses of `from` for which it answers true (their part's name
// stays as written), and no plain use.
std::string RenameInFormula(const std::string& formula, const std::string& from, const std::string& to,
                            const std::function<bool(const std::string& foreignName)>& foreignUse = {});

}  // namespace Orvo::Docu
