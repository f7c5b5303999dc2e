// Formula parsing and evaluation over muparser. One parser per thread serves
// every call: building a parser (its tables of operators and functions) costs
// many times more than parsing a short formula, which shows when an edit
// recomputes a long chain of expressions. Each use starts by clearing the
// variables of the one before.
#include "exp_formula.h"

#include <cctype>
#include <cmath>
#include <deque>
#include <memory>
#include <muParser.h>

#include "bedrock/error.h"
#include "docu/errors.h"

namespace Orvo::Docu {
namespace {

// Variable factory for the name-collecting pass: every unknown name gets a slot.
double* CollectVariable(const char* /*name*/, void* user) {
    auto* slots = static_cast<std::deque<double>*>(user);
    slots->push_back(1.0);
    return &slots->back();
}

// Variable factory of an evaluation: each name gets a slot holding its value.
struct Values {
    std::deque<double> slots;
    const std::function<double(const std::string&)>* lookup;
};
double* LookUpVariable(const char* name, void* user) {
    auto* values = static_cast<Values*>(user);
    values->slots.push_back((*values->lookup)(name));
    return &values->slots.back();
}

// The thread's parser for one parse, its variables made by `factory` and
// cleared again when the lease ends (their slots go with the caller). A parse
// started from inside another one's variable lookup gets a parser of its own.
class ParserLease {
public:
    ParserLease(mu::facfun_type factory, void* user) {
        thread_local mu::Parser shared;
        thread_local bool busy = false;
        if (busy) {
            m_own = std::make_unique<mu::Parser>();
            m_parser = m_own.get();
        } else {
            m_parser = &shared;
            m_busy = &busy;
            busy = true;
        }
        m_parser->ClearVar();
        m_parser->SetVarFactory(factory, user);
    }
    ParserLease(const ParserLease&) = delete;
    ParserLease& operator=(const ParserLease&) = delete;
    ~ParserLease() {
        m_parser->ClearVar();
        if (m_busy) *m_busy = false;
    }
    mu::Parser& operator*() { return *m_parser; }

private:
    mu::Parser* m_parser = nullptr;
    std::unique_ptr<mu::Parser> m_own;
    bool* m_busy = nullptr;
};

[[noreturn]] void RaiseSyntax(const std::string& formula, const mu::Parser::exception_type& e) {
    ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" cannot be parsed: %s", formula.c_str(),
                e.GetMsg().c_str());
}

std::vector<std::string> UsedNames(mu::Parser& parser) {
    std::vector<std::string> names;
    for (const auto& [name, slot] : parser.GetUsedVar()) {
        (void)slot;
        names.push_back(name);
    }
    return names;
}

}  // namespace

bool IsValidVariableName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    // The parser's own constants (_pi, _e) cannot be variables: a formula naming
    // them would read the constant, never the expression.
    try {
        std::deque<double> slots;
        ParserLease parser(CollectVariable, &slots);
        double slot = 0.0;
        (*parser).DefineVar(name, &slot);
    } catch (const mu::Parser::exception_type&) {
        return false;
    }
    return true;
}

std::vector<std::string> FormulaVariables(const std::string& formula) {
    if (formula.find_first_not_of(" \t") == std::string::npos)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" cannot be parsed: %s", formula.c_str(),
                    "empty formula");
    std::deque<double> slots;
    try {
        ParserLease parser(CollectVariable, &slots);
        (*parser).SetExpr(formula);
        // GetUsedVar parses the text; evaluation is not needed to know the names.
        return UsedNames(*parser);
    } catch (const mu::Parser::exception_type& e) {
        RaiseSyntax(formula, e);
    }
}

double EvaluateFormula(const std::string& formula, const std::function<double(const std::string&)>& lookup) {
    if (formula.find_first_not_of(" \t") == std::string::npos)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" cannot be parsed: %s", formula.c_str(),
                    "empty formula");
    Values values{{}, &lookup};
    double result = 0.0;
    try {
        // the names are looked up as the parse meets them
        ParserLease parser(LookUpVariable, &values);
        (*parser).SetExpr(formula);
        result = (*parser).Eval();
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
