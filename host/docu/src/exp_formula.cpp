// Formula parsing and evaluation over muparser. One parser per thread serves
// every call: building a parser (its tables of operators and functions) costs
// many times more than parsing a short formula, which shows when an edit
// recomputes a long chain of expressions. Each use starts by clearing the
// variables of the one before.
#include "exp_formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <memory>
#include <muParser.h>

#include "bedrock/error.h"
#include "docu/errors.h"

namespace Orvo::Docu {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The length of the foreign name ("part"::name) that starts at `at` of the text,
// 0 when none does; its part's and expression's names go to `part` and `name`.
std::size_t ForeignNameAt(const std::string& text, std::size_t at, std::string* part, std::string* name) {
    if (at >= text.size() || text[at] != '"') return 0;
    const std::size_t close = text.find_first_of("\"\r\n", at + 1);
    if (close == std::string::npos || close == at + 1 || text[close] != '"') return 0;
    if (text.compare(close + 1, 2, "::") != 0) return 0;
    const std::size_t start = close + 3;
    if (start >= text.size() || !IsIdentStart(text[start])) return 0;
    std::size_t end = start;
    while (end < text.size() && IsIdentChar(text[end])) ++end;
    if (part) *part = text.substr(at + 1, close - at - 1);
    if (name) *name = text.substr(start, end - start);
    return end - at;
}

// A formula as muparser reads it: muparser has no foreign names, so each is put
// as a plain placeholder, the prefix and the foreign name's number, with a prefix
// that no word of the formula begins with (so no name of the formula is taken
// for a placeholder).
struct ParserText {
    std::string text;
    std::string prefix;
    std::vector<std::string> foreign;  // the foreign name of each placeholder number

    explicit ParserText(const std::string& formula) {
        if (formula.find('"') == std::string::npos) {
            text = formula;
            return;
        }
        std::vector<std::string> words;
        for (std::size_t i = 0; i < formula.size();) {
            if (const std::size_t length = ForeignNameAt(formula, i, nullptr, nullptr)) {
                i += length;
            } else if (IsIdentChar(formula[i])) {
                const std::size_t start = i;
                while (i < formula.size() && IsIdentChar(formula[i])) ++i;
                words.push_back(formula.substr(start, i - start));
            } else {
                ++i;
            }
        }
        prefix = "_ipe";
        while (std::any_of(words.begin(), words.end(),
                           [&](const std::string& word) { return word.compare(0, prefix.size(), prefix) == 0; }))
            prefix.insert(0, "_");
        std::string name;
        for (std::size_t i = 0; i < formula.size();) {
            const std::size_t length = ForeignNameAt(formula, i, nullptr, nullptr);
            if (!length) {
                text += formula[i++];
                continue;
            }
            name = formula.substr(i, length);
            const auto known = std::find(foreign.begin(), foreign.end(), name);
            // Spaced, so that the placeholder never runs into a word beside it.
            text += ' ' + prefix + std::to_string(known - foreign.begin()) + ' ';
            if (known == foreign.end()) foreign.push_back(name);
            i += length;
        }
    }

    // A name muparser met, as the formula writes it.
    std::string Written(const std::string& name) const {
        if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0) return name;
        return foreign.at(std::stoul(name.substr(prefix.size())));
    }
};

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

std::vector<std::string> UsedNames(mu::Parser& parser, const ParserText& parsed) {
    std::vector<std::string> names;
    for (const auto& [name, slot] : parser.GetUsedVar()) {
        (void)slot;
        names.push_back(parsed.Written(name));
    }
    return names;
}

}  // namespace

bool IsValidVariableName(const std::string& name) {
    if (name.empty() || !IsIdentStart(name[0])) return false;
    for (char c : name)
        if (!IsIdentChar(c)) return false;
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
    const ParserText parsed(formula);
    try {
        ParserLease parser(CollectVariable, &slots);
        (*parser).SetExpr(parsed.text);
        // GetUsedVar parses the text; evaluation is not needed to know the names.
        return UsedNames(*parser, parsed);
    } catch (const mu::Parser::exception_type& e) {
        RaiseSyntax(formula, e);
    }
}

double EvaluateFormula(const std::string& formula, const std::function<double(const std::string&)>& lookup) {
    if (formula.find_first_not_of(" \t") == std::string::npos)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" cannot be parsed: %s", formula.c_str(),
                    "empty formula");
    const ParserText parsed(formula);
    const std::function<double(const std::string&)> written = [&](const std::string& name) {
        return lookup(parsed.Written(name));
    };
    Values values{{}, &written};
    double result = 0.0;
    try {
        // the names are looked up as the parse meets them
        ParserLease parser(LookUpVariable, &values);
        (*parser).SetExpr(parsed.text);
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

std::string ForeignName(const std::string& part, const std::string& name) {
    if (part.empty() || part.find_first_of("\"\r\n") != std::string::npos)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A part named \"%s\" cannot be named in a formula",
                    part.c_str());
    if (!IsValidVariableName(name))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "\"%s\" is not a valid expression name", name.c_str());
    return '"' + part + "\"::" + name;
}

bool SplitForeignName(const std::string& text, std::string* part, std::string* name) {
    std::string p, n;
    if (text.empty() || ForeignNameAt(text, 0, &p, &n) != text.size()) return false;
    if (part) *part = p;
    if (name) *name = n;
    return true;
}

std::string RenameInFormula(const std::string& formula, const std::string& from, const std::string& to,
                            const std::function<bool(const std::string& foreignName)>& foreignUse) {
    std::string out, foreignPart, foreignName;
    std::size_t i = 0;
    while (i < formula.size()) {
        if (const std::size_t length = ForeignNameAt(formula, i, &foreignPart, &foreignName)) {
            const std::string written = formula.substr(i, length);
            const bool renamed = foreignUse && foreignName == from && foreignUse(written);
            out += renamed ? ForeignName(foreignPart, to) : written;
            i += length;
            continue;
        }
        const char c = formula[i];
        // A word after a '.' belongs to a number ("1.e5") or a member, not a name.
        const bool starts = IsIdentStart(c) && (i == 0 || (!IsIdentChar(formula[i - 1]) && formula[i - 1] != '.'));
        if (!starts) {
            out += c;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < formula.size() && IsIdentChar(formula[j])) ++j;
        std::string word = formula.substr(i, j - i);
        out += !foreignUse && word == from ? to : word;
        i = j;
    }
    return out;
}

}  // namespace Orvo::Docu
