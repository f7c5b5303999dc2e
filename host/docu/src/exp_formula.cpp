// Formula parsing and evaluation over muparser. A parser is built per call:
// formulas are short and evaluated only when an expression or one of its
// inputs changes, so caching compiled parsers would buy nothing measurable.
#include "exp_formula.h"

#include <cctype>
#include <cmath>
#include <deque>
#include <muParser.h>

#include "bedrock/error.h"
#include "docu/errors.h"

namespace Orvo::Docu {
namespace {

// Variable factory for the name-collecting pass: every unknown name gets a slot.
double* CollectVariable(const char* /*name*/, void* user)
{
    auto* slots = static_cast<std::deque<double>*>(user);
    slots->push_back(1.0);
    return &slots->back();
}

[[noreturn]] void RaiseSyntax(const std::string& formula, const mu::Parser::exception_type& e)
{
    ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" cannot be parsed: %s",
                formula.c_str(), e.GetMsg().c_str());
}

std::vector<std::string> UsedNames(mu::Parser& parser)
{
    std::vector<std::string> names;
    for (const auto& [name, slot] : parser.GetUsedVar()) {
        (void)slot;
        names.push_back(name);
    }
    return names;
}

}  // namespace

bool IsValidVariableName(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    // The parser's own constants (_pi, _e) cannot be variables: a formula naming
    // them would read the constant, never the expression.
    try {
        mu::Parser parser;
        double slot = 0.0;
        parser.DefineVar(name, &slot);
    } catch (const mu::Parser::exception_type&) {
        return false;
    }
    return true;
}

std::vector<std::string> FormulaVariables(const std::string& formula)
{
    if (formula.find_first_not_of(" \t") == std::string::npos)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" cannot be parsed: %s",
                    formula.c_str(), "empty formula");
    std::deque<double> slots;
    mu::Parser parser;
    try {
        parser.SetVarFactory(CollectVariable, &slots);
        parser.SetExpr(formula);
        // GetUsedVar parses the text; evaluation is not needed to know the names.
        return UsedNames(parser);
    } catch (const mu::Parser::exception_type& e) {
        RaiseSyntax(formula, e);
    }
}

double EvaluateFormula(const std::string& formula,
                       const std::function<double(const std::string&)>& lookup)
{
    std::vector<std::string> names = FormulaVariables(formula);
    std::deque<double> values;
    mu::Parser parser;
    double result = 0.0;
    try {
        for (const std::string& name : names) {
            values.push_back(lookup(name));
            parser.DefineVar(name, &values.back());
        }
        parser.SetExpr(formula);
        result = parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        RaiseSyntax(formula, e);
    }
    if (!std::isfinite(result))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_ARITHMETIC,
                    "Expression \"%s\" has no finite value (division by zero or a function outside its domain)",
                    formula.c_str());
    return result;
}

}  // namespace Orvo::Docu
