// The expression store of a part. Each expression keeps its formula, its value
// and the expressions its formula names, of its own part or of others (as
// references, so that the object manager knows who depends on whom and part
// files keep the links). Edits are checked in full (syntax, names, rings, finite
// values) before they take effect.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "docu/exp_generic.h"

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/update.h"
#include "docu_internal.h"
#include "exp_formula.h"

using namespace Orvo;

namespace {

EXP_expression* ExpOrNull(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), EXP_expression::ThisClassId)) return nullptr;
    return static_cast<EXP_expression*>(object);
}

// ---- The name index ------------------------------------------------------------------------
// Per part (root object group), the expression of each name, so that finding a
// name does not visit every object of the part. The store keeps it as it creates,
// renames and deletes expressions. What it does not see makes the index of every
// part stale, to be built again from the part's objects at the next look-up: an
// expression made elsewhere (a part file loading, a copy, the object manager
// directly; told through NoteExpressionMade) and undo rolling a mark back. A name
// found is checked against the expression (live, in the part, of that name), so
// that an expression deleted or moved elsewhere is not answered.
struct NameIndex {
    std::uint64_t epoch = 0;  // the session's epoch the index was built or kept in
    std::unordered_map<std::string, tag_t> tags;
    // The highest number n of the system names "p<n>" in the index, -1 for none;
    // unknown after the name holding it went, found again from the index when asked.
    long highestSystem = -1;
    bool highestKnown = true;
};

// The number n of a system name "p<n>", or -1 for any other name.
long SystemNumber(const char* name) {
    if (!name || name[0] != 'p' || !name[1] || std::strspn(name + 1, "0123456789") != std::strlen(name + 1)) return -1;
    return std::strtol(name + 1, nullptr, 10);
}

struct NameIndexes {
    std::uint64_t epoch = 1;  // a new epoch makes every index stale
    bool storeCreating = false;
    std::unordered_map<OM_rog_t, NameIndex> groups;
};

void Stale(int);

const OM_undo_client_s g_nameIndexUndo = {[](int) {}, Stale, [](int) {}};

NameIndexes& Indexes() {
    static NameIndexes* indexes = [] {
        OM_add_undo_client(&g_nameIndexUndo);
        return new NameIndexes;
    }();
    return *indexes;
}

void Stale(int) { ++Indexes().epoch; }

// The index of the group, built again from the group's objects when stale. Of two
// expressions of one name (only made past the store), the first in the group counts.
NameIndex& IndexOf(OM_rog_t group) {
    NameIndexes& all = Indexes();
    NameIndex& index = all.groups[group];
    if (index.epoch == all.epoch) return index;
    index.tags.clear();
    index.highestSystem = -1;
    index.highestKnown = true;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (EXP_expression* e = ExpOrNull(t))
            if (e->m_name) {
                index.tags.emplace(e->m_name, t);
                index.highestSystem = std::max(index.highestSystem, SystemNumber(e->m_name));
            }
    index.epoch = all.epoch;
    return index;
}

// Whether the index's entry still answers for the name.
bool Answers(tag_t tag, OM_rog_t group, const char* name) {
    const EXP_expression* e = ExpOrNull(tag);
    return e && e->m_name && std::strcmp(e->m_name, name) == 0 && OM_ask_root_object_group(e) == group;
}

tag_t FindByName(OM_rog_t group, const char* name) {
    for (int pass = 0; pass < 2; ++pass) {
        NameIndex& index = IndexOf(group);
        const auto it = index.tags.find(name);
        if (it == index.tags.end()) return NULL_TAG;
        if (Answers(it->second, group, name)) return it->second;
        ++Indexes().epoch;  // changed past the store: look again over the objects
    }
    return NULL_TAG;
}

// Keeps a fresh index of the expression's group as the store changes a name
// (from `former`, null for a new expression, to `name`, null when it goes).
void NoteName(const EXP_expression* exp, const char* former, const char* name) {
    NameIndexes& all = Indexes();
    const auto it = all.groups.find(OM_ask_root_object_group(exp));
    if (it == all.groups.end() || it->second.epoch != all.epoch) return;  // built afresh when asked
    const tag_t tag = OM_ask_object_tag(exp);
    NameIndex& index = it->second;
    auto& tags = index.tags;
    if (former) {
        const auto old = tags.find(former);
        if (old != tags.end() && old->second == tag) {
            tags.erase(old);
            if (SystemNumber(former) == index.highestSystem) index.highestKnown = false;
        }
    }
    if (name && tags.emplace(name, tag).second && index.highestKnown)
        index.highestSystem = std::max(index.highestSystem, SystemNumber(name));
}

EXP_expression* Exp(tag_t tag) {
    OM::Object* object = Docu::LiveObject(tag);
    if (!OM::IsSubClass(object->GetClassId(), EXP_expression::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object %u of class %s is not an expression", tag,
                    OM_ask_class_name(object->GetClassId()));
    return static_cast<EXP_expression*>(object);
}

std::string Trim(const std::string& text) {
    std::size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    std::size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

// A formula that is one quoted text ("steel") gives a string, not a number.
bool IsTextFormula(const std::string& formula) {
    return formula.size() >= 2 && formula.front() == '"' && formula.back() == '"' &&
           formula.find('"', 1) == formula.size() - 1;
}

bool IsNumber(const EXP_expression* exp) { return !exp->m_formula || !IsTextFormula(exp->m_formula); }

// The value of an expression that a formula names; a string has none.
double NamedValue(const EXP_expression* exp) {
    if (!IsNumber(exp))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_NOT_NUMBER, "Expression \"%s\" is a string, not a number",
                    exp->m_name ? exp->m_name : "");
    return exp->m_value;
}

std::vector<tag_t> RefsOf(const EXP_expression* exp) {
    int n = OM_ask_array_length(exp, EXP_expression::refsAttId);
    std::vector<tag_t> refs(n);
    if (n) OM_ask_tags(exp, EXP_expression::refsAttId, 0, n, refs.data());
    return refs;
}

void SetRefs(EXP_expression* exp, const std::vector<tag_t>& refs) {
    OM_set_array_length(exp, EXP_expression::refsAttId, static_cast<int>(refs.size()));
    for (std::size_t i = 0; i < refs.size(); ++i)
        OM_set_tag_elem(exp, EXP_expression::refsAttId, static_cast<int>(i), refs[i]);
}

// The loaded part of that name other than `own`; 0 when none. Raises when several
// loaded parts go by the name: a foreign name cannot say which of them it means.
tag_t OtherPartNamed(const std::string& name, tag_t own, const std::string& formula) {
    tag_t found = NULL_TAG;
    for (tag_t part : PART_ask_loaded_parts()) {
        if (part == own || ExpKq::AskNameOfPart(part) != name) continue;
        if (found != NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_AMBIGUOUS_PART,
                        "Expression \"%s\" names the part \"%s\", which is the name of several loaded parts",
                        formula.c_str(), name.c_str());
        found = part;
    }
    return found;
}

// The expressions a formula of the part names: plain names in the part, foreign
// names in the loaded part they name. Raises for a name that finds none.
std::vector<tag_t> ResolveNames(tag_t part, const std::vector<std::string>& names, const std::string& formula) {
    std::vector<tag_t> refs;
    for (const std::string& name : names) {
        std::string partName, lhs;
        tag_t t = NULL_TAG;
        const bool foreign = Docu::SplitForeignName(name, &partName, &lhs);
        if (!foreign)
            t = EXP_ask_exp_tag_of_var(part, name.c_str());
        else if (const tag_t other = OtherPartNamed(partName, part, formula))
            t = EXP_ask_exp_tag_of_var(other, lhs.c_str());
        if (t == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_UNKNOWN_NAME,
                        "Expression \"%s\" refers to \"%s\", which is %s", formula.c_str(), name.c_str(),
                        foreign ? "no expression of another loaded part" : "no expression of the part");
        refs.push_back(t);
    }
    return refs;
}

// A formula given to a creation or an edit may name other parts only while
// interpart expressions are on.
void RequireInterpartAllowed(const std::vector<std::string>& names, const std::string& formula) {
    if (EXP_ask_ipe_status()) return;
    for (const std::string& name : names)
        if (Docu::SplitForeignName(name, nullptr, nullptr))
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_INTERPART,
                        "Expression \"%s\" names \"%s\" of another part while interpart expressions are off",
                        formula.c_str(), name.c_str());
}

double ValueWith(const std::string& formula, const std::vector<std::string>& names, const std::vector<tag_t>& refs,
                 const std::unordered_map<tag_t, double>* pending) {
    return Docu::EvaluateFormula(formula, [&](const std::string& name) {
        auto it = std::find(names.begin(), names.end(), name);
        tag_t t = refs[static_cast<std::size_t>(it - names.begin())];
        if (pending) {
            auto p = pending->find(t);
            if (p != pending->end()) return p->second;
        }
        return NamedValue(Exp(t));
    });
}

// True when `target` is reached from `start` along formula references.
bool Reaches(const std::vector<tag_t>& start, tag_t target) {
    std::vector<tag_t> stack = start;
    std::unordered_set<tag_t> seen;
    while (!stack.empty()) {
        tag_t t = stack.back();
        stack.pop_back();
        if (t == target) return true;
        if (!seen.insert(t).second) continue;
        if (EXP_expression* e = ExpOrNull(t)) {
            std::vector<tag_t> refs = RefsOf(e);
            stack.insert(stack.end(), refs.begin(), refs.end());
        }
    }
    return false;
}

std::vector<tag_t> DirectDependants(tag_t tag) {
    std::vector<tag_t> result;
    OM::Object** referrers = nullptr;
    int count = OM_ask_referencing_top_objects(Docu::LiveObject(tag), EXP_expression::ThisClassId, &referrers);
    for (int i = 0; i < count; ++i) result.push_back(OM_ask_object_tag(referrers[i]));
    SM_free(referrers);
    return result;
}

// The expressions that read themselves through others. No edit closes a ring (it is
// refused), but part files can: two parts whose files name each other's
// expressions, one of them brought back from before the other named it. A ring's
// expressions keep their values. Found where a ring shows (an expression refreshed,
// the dependants of an edit), they are kept here for the session, so that a reader
// asking whether an expression follows its formula walks its references only for
// these; each is confirmed by that walk, which answers for undo and for a tag
// given to another expression since.
std::unordered_set<tag_t>& RingMembers() {
    static std::unordered_set<tag_t> members;
    return members;
}

// Keeps the expressions of the ring through `tag` among the ring members: those
// that it reads, directly or not, and that read it.
void NoteRing(tag_t tag) {
    std::unordered_set<tag_t> upstream;
    std::vector<tag_t> stack{tag};
    while (!stack.empty()) {
        const tag_t t = stack.back();
        stack.pop_back();
        if (EXP_expression* e = ExpOrNull(t))
            for (tag_t r : RefsOf(e))
                if (upstream.insert(r).second) stack.push_back(r);
    }
    stack.assign(1, tag);
    while (!stack.empty()) {
        const tag_t t = stack.back();
        stack.pop_back();
        for (tag_t d : DirectDependants(t))
            if (upstream.count(d) && RingMembers().insert(d).second) stack.push_back(d);
    }
}

[[noreturn]] void RaiseRing(const EXP_expression* exp) {
    ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_CYCLE,
                "Expression \"%s\" reads itself through the expressions it names (part files brought them together "
                "in a ring)",
                exp->m_name ? exp->m_name : "");
}

// The expressions depending on `tag`, each after every one of them it reads, and
// those of them in a ring, each where its ring stands (after what the ring reads
// from outside).
struct Dependants {
    std::vector<tag_t> ordered;
    std::unordered_set<tag_t> ringed;
};

Dependants DependantsInOrder(tag_t tag) {
    // The dependants and, for each expression met, those that read it.
    struct Node {
        std::vector<tag_t> readers;
        int waiting = 0;  // the gathered expressions it reads that are not placed yet
        bool queued = false;
    };
    std::unordered_map<tag_t, Node> nodes;
    std::vector<tag_t> all;
    std::vector<tag_t> frontier{tag};
    nodes[tag];
    while (!frontier.empty()) {
        std::vector<tag_t> next;
        for (tag_t from : frontier) {
            std::vector<tag_t> readers = DirectDependants(from);
            for (tag_t d : readers)
                if (nodes.try_emplace(d).second) {
                    all.push_back(d);
                    next.push_back(d);
                }
            nodes[from].readers = std::move(readers);
        }
        frontier.swap(next);
    }
    for (const auto& [from, node] : nodes)
        for (tag_t d : node.readers) ++nodes[d].waiting;
    // Placed once everything gathered that it reads is; when nothing is ready, what
    // is left reads a ring or is in one: the ring's expressions are placed there.
    Dependants result;
    std::vector<tag_t> ready;
    const auto queue = [&](tag_t t) {
        Node& node = nodes[t];
        if (node.queued) return;
        node.queued = true;
        ready.push_back(t);
    };
    for (tag_t d : nodes[tag].readers)
        if (--nodes[d].waiting == 0) queue(d);
    for (;;) {
        if (ready.empty()) {
            for (tag_t t : all)
                if (!nodes[t].queued && Reaches(RefsOf(Exp(t)), t)) {
                    result.ringed.insert(t);
                    queue(t);
                }
            if (ready.empty()) break;  // all placed
        }
        const tag_t t = ready.back();
        ready.pop_back();
        result.ordered.push_back(t);
        for (tag_t d : nodes[t].readers)
            if (--nodes[d].waiting == 0) queue(d);
    }
    return result;
}

// Of the references to other parts' expressions that a foreign name did not
// find by its part's name, the one whose part no foreign name of the formula
// names: that part was saved or opened under another name since the formula was
// written. 0 unless there is exactly one.
tag_t RenamedSource(const std::vector<tag_t>& candidates, const std::string& formula) {
    std::unordered_set<std::string> named;
    std::string partName;
    for (const std::string& name : Docu::FormulaVariables(formula))
        if (Docu::SplitForeignName(name, &partName, nullptr)) named.insert(partName);
    tag_t found = NULL_TAG;
    int count = 0;
    for (tag_t candidate : candidates)
        if (!named.count(ExpKq::AskNameOfPart(Docu::PartOfObject(Exp(candidate))))) {
            found = candidate;
            ++count;
        }
    return count == 1 ? found : NULL_TAG;
}

// The expression a stored formula of the part names, found among the
// expression's own references (kept with the formula, and renamed with it); 0
// when none is. A plain name is one of the part's, a foreign name one of another
// part: the part it names or, when that part goes by another name now, the one
// RenamedSource finds.
tag_t FindStored(const std::vector<tag_t>& refs, tag_t part, const std::string& name, const std::string& formula) {
    std::string partName, lhs = name;
    const bool foreign = Docu::SplitForeignName(name, &partName, &lhs);
    std::vector<tag_t> renamed;
    for (tag_t r : refs) {
        EXP_expression* e = ExpOrNull(r);
        if (!e || !e->m_name || lhs != e->m_name) continue;
        const tag_t in = Docu::PartOfObject(e);
        if (!foreign && in == part) return r;
        if (foreign && in != part) {
            if (ExpKq::AskNameOfPart(in) == partName) return r;
            renamed.push_back(r);
        }
    }
    return renamed.empty() ? NULL_TAG : RenamedSource(renamed, formula);
}

// Whether the expression names one of a part that is not loaded (an unloaded
// stub stands for it).
bool ReadsUnloadedPart(const EXP_expression* exp) {
    for (tag_t r : RefsOf(exp))
        if (!TAG_ask_tag_loaded(r)) return true;
    return false;
}

// The value of the expression's stored formula. Each name is found among the
// expression's references, so that recomputing a long chain does not search the
// part once per expression; a name none of them answers to (the expression it
// named was deleted and made again, or renamed, while this one's part was closed)
// is looked up, and the references then follow what the names found. Raises for a
// formula that does not parse and a name that finds nothing.
double StoredValue(EXP_expression* exp) {
    const tag_t part = Docu::PartOfObject(exp);
    const std::string f = exp->m_formula ? exp->m_formula : "";
    const std::vector<tag_t> stored = RefsOf(exp);
    std::vector<tag_t> named;
    bool lookedUp = false;
    const double v = Docu::EvaluateFormula(f, [&](const std::string& name) {
        tag_t t = FindStored(stored, part, name, f);
        if (t == NULL_TAG) {
            t = ResolveNames(part, {name}, f).front();
            lookedUp = true;
        }
        named.push_back(t);
        return NamedValue(Exp(t));
    });
    if (lookedUp) SetRefs(exp, named);
    return v;
}

// What keeps an expression from following its formula, whatever the values it reads:
// a formula that does not parse, or a name that finds no expression or several parts.
bool IsOwnFault(int code) {
    return code == DOCU_ERR_EXP_SYNTAX || code == DOCU_ERR_EXP_UNKNOWN_NAME || code == DOCU_ERR_EXP_AMBIGUOUS_PART;
}

// Says on the host log that a dependant keeps its value, and why.
void NotePassedBy(const EXP_expression* exp, int code, const std::string& why) {
    ERROR_note("Expression \"%s\" keeps its value: it cannot follow its formula (%d: %s)",
               exp->m_name ? exp->m_name : "", code, why.c_str());
}

// Recomputes the expressions that depend on `tag`, in its part and in others,
// each after those it reads; returns those to log: the ones whose value changed,
// and the ones that cannot follow their formulas. Those keep their values: one in
// a ring, one whose formula does not parse or names what it cannot find. They are
// their own readers' concern, never a reason to refuse the edit (their readers
// report it when they update, EXP_ask_formula_error). One that names an expression
// of a part not loaded keeps its value until that part is loaded again (it is then
// refreshed, EXP_refresh_exp).
std::vector<tag_t> RecomputeDependants(tag_t tag) {
    std::vector<tag_t> changed;
    const Dependants dependants = DependantsInOrder(tag);
    for (tag_t d : dependants.ordered) {
        EXP_expression* dep = Exp(d);
        if (ReadsUnloadedPart(dep)) continue;
        if (dependants.ringed.count(d)) {
            RingMembers().insert(d);
            NotePassedBy(dep, DOCU_ERR_EXP_CYCLE, "it reads itself through the expressions it names");
            changed.push_back(d);
            continue;
        }
        double v = 0.0;
        try {
            v = StoredValue(dep);
        } catch (const Error::Severe& e) {
            if (!IsOwnFault(e.Code())) throw;
            NotePassedBy(dep, e.Code(), e.Text());
            changed.push_back(d);
            continue;
        }
        if (v != dep->m_value) {
            OM_set_double(dep, EXP_expression::valueAttId, v);
            changed.push_back(d);
        }
    }
    return changed;
}

struct ParsedText {
    std::string name;
    std::string formula;
};

ParsedText SplitDefinition(const char* text) {
    if (!text) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "No expression text given");
    std::string s = text;
    std::size_t eq = s.find('=');
    // "==" and comparisons belong to formulas; the definition's '=' stands alone.
    while (eq != std::string::npos &&
           ((eq + 1 < s.size() && s[eq + 1] == '=') || (eq > 0 && std::strchr("<>!=", s[eq - 1]))))
        eq = s.find('=', eq + 2);
    if (eq == std::string::npos)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_SYNTAX, "Expression \"%s\" has no \"name=formula\" form", text);
    return {Trim(s.substr(0, eq)), Trim(s.substr(eq + 1))};
}

void CheckNewName(tag_t part, const std::string& name) {
    if (!Docu::IsValidVariableName(name))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_BAD_NAME, "\"%s\" is not a valid expression name", name.c_str());
    if (EXP_ask_exp_tag_of_var(part, name.c_str()) != NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_DUPLICATE_NAME, "The part already has an expression named \"%s\"",
                    name.c_str());
}

tag_t Create(tag_t partOrObject, const std::string& name, const std::string& formula, bool system, int unitType,
             bool constant = false) {
    Docu::EnsureErrorTexts();
    tag_t part = Docu::PartOfObject(Docu::LiveObject(partOrObject));
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Object %u is in no part", partOrObject);
    CheckNewName(part, name);
    const bool text = IsTextFormula(formula);
    std::vector<std::string> names = text ? std::vector<std::string>{} : Docu::FormulaVariables(formula);
    if (std::find(names.begin(), names.end(), name) != names.end())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_CYCLE, "Expression \"%s\" refers to itself", name.c_str());
    RequireInterpartAllowed(names, formula);
    std::vector<tag_t> refs = ResolveNames(part, names, formula);
    double value = text ? 0.0 : ValueWith(formula, names, refs, nullptr);
    // Everything is checked: now write.
    NameIndexes& indexes = Indexes();
    indexes.storeCreating = true;
    EXP_expression* exp;
    try {
        exp = static_cast<EXP_expression*>(OM_create_object(EXP_expression::ThisClassId));
    } catch (...) {
        indexes.storeCreating = false;
        throw;
    }
    indexes.storeCreating = false;
    OM_add_to_root_object_group(OM_ask_root_object_group(Docu::Part(part)), exp);
    OM_set_string(exp, EXP_expression::nameAttId, name.c_str());
    NoteName(exp, nullptr, name.c_str());
    OM_set_string(exp, EXP_expression::formulaAttId, formula.c_str());
    OM_set_double(exp, EXP_expression::valueAttId, value);
    OM_set_int(exp, EXP_expression::unitTypeAttId, unitType);
    OM_set_logical(exp, EXP_expression::systemAttId, system);
    if (constant) OM_set_logical(exp, EXP_expression::constantAttId, true);
    SetRefs(exp, refs);
    return OM_ask_object_tag(exp);
}

// Applies a new formula and recomputes the dependants. Raises on any refusal;
// the caller owns the undo mark.
std::vector<tag_t> Apply(tag_t tag, const std::string& formula) {
    EXP_expression* exp = Exp(tag);
    tag_t part = Docu::PartOfObject(exp);
    const bool text = IsTextFormula(formula);
    std::vector<std::string> names = text ? std::vector<std::string>{} : Docu::FormulaVariables(formula);
    RequireInterpartAllowed(names, formula);
    std::vector<tag_t> refs = ResolveNames(part, names, formula);
    if (std::find(refs.begin(), refs.end(), tag) != refs.end() || Reaches(refs, tag))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_EXP_CYCLE,
                    "Expression \"%s\" cannot be \"%s\": the expressions would refer to each other in a cycle",
                    exp->m_name, formula.c_str());
    std::vector<tag_t> changed;
    double value = text ? 0.0 : ValueWith(formula, names, refs, nullptr);
    const bool wasNumber = IsNumber(exp);
    OM_set_string(exp, EXP_expression::formulaAttId, formula.c_str());
    SetRefs(exp, refs);
    if (value != exp->m_value || wasNumber == text) {
        OM_set_double(exp, EXP_expression::valueAttId, value);
        changed.push_back(tag);
    }
    const std::vector<tag_t> dependants = RecomputeDependants(tag);
    changed.insert(changed.end(), dependants.begin(), dependants.end());
    return changed;
}

// Computes the expression's value again from its stored formula and references,
// then its dependants'. Raises on any failure (a ring among them); the caller owns
// the undo mark.
std::vector<tag_t> Recompute(tag_t tag) {
    EXP_expression* exp = Exp(tag);
    std::vector<tag_t> changed;
    if (IsNumber(exp)) {
        if (Reaches(RefsOf(exp), tag)) {
            NoteRing(tag);
            RaiseRing(exp);
        }
        const double v = StoredValue(exp);
        if (v != exp->m_value) {
            OM_set_double(exp, EXP_expression::valueAttId, v);
            changed.push_back(tag);
        }
    }
    const std::vector<tag_t> dependants = RecomputeDependants(tag);
    changed.insert(changed.end(), dependants.begin(), dependants.end());
    return changed;
}

// Runs a change of expressions under an undo mark: all of it, or, when it raises,
// nothing (the text is noted and the code returned; the note names `kept`, when
// given, as the expression that keeps its value). Logs the changed ones.
int RunChange(const std::function<std::vector<tag_t>()>& change, bool log, tag_t kept = NULL_TAG) {
    OM_undo_mark_t mark = OM_set_undo_mark();
    std::vector<tag_t> changed;
    try {
        changed = change();
    } catch (const Error::Severe& e) {
        OM_rollback_to_mark(mark);
        if (const EXP_expression* exp = ExpOrNull(kept))
            NotePassedBy(exp, e.Code(), e.Text());
        else
            ERROR_note("%s", e.Text().c_str());
        return e.Code();
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
    OM_discard_undo_mark(mark);
    if (log)
        for (tag_t t : changed) UPDATE_log_entity_changed(t);
    return 0;
}

int Edit(tag_t tag, const char* formula, bool log) {
    Docu::EnsureErrorTexts();
    (void)Exp(tag);
    const std::string trimmed = Trim(formula ? formula : "");
    return RunChange([&] { return Apply(tag, trimmed); }, log);
}

}  // namespace

tag_t EXP_create_exp_tag(tag_t part, const char* text) {
    ParsedText parsed = SplitDefinition(text);
    return Create(part, parsed.name, parsed.formula, false, -1);
}

tag_t EXP_create_constant_exp_tag(tag_t part, const char* text) {
    ParsedText parsed = SplitDefinition(text);
    return Create(part, parsed.name, parsed.formula, false, -1, true);
}

bool EXP_is_constant(tag_t exp) { return Exp(exp)->m_constant; }

std::string EXP_create_system_name(tag_t part) {
    tag_t p = Docu::PartOfObject(Docu::LiveObject(part));
    // One above the highest "p<number>" in use, and above every name proposed
    // before in the session, so that a caller that asks again gets a new name.
    static std::unordered_map<tag_t, long> proposed;
    // The part's name index knows the highest system name in use (built from
    // the part's expressions when stale), so asking costs no walk of the part.
    NameIndex& index = IndexOf(OM_ask_root_object_group(Docu::Part(p)));
    if (!index.highestKnown) {
        index.highestSystem = -1;
        for (const auto& [name, tag] : index.tags)
            index.highestSystem = std::max(index.highestSystem, SystemNumber(name.c_str()));
        index.highestKnown = true;
    }
    const long highest = index.highestSystem;
    long& last = proposed.try_emplace(p, -1).first->second;
    last = std::max(last + 1, highest + 1);
    std::string name = "p";
    name += std::to_string(last);
    return name;
}

tag_t EXP_create_system_exp_tag(tag_t part, const char* formula) {
    return Create(part, EXP_create_system_name(part), Trim(formula ? formula : ""), true, -1);
}

EXP_expression* EXP_create_system_exp(tag_t part, const char* formula) {
    return Exp(EXP_create_system_exp_tag(part, formula));
}

tag_t EXP_create_sys_exp_with_units(tag_t part, const char* formula, int unitType) {
    return Create(part, EXP_create_system_name(part), Trim(formula ? formula : ""), true, unitType);
}

int EXP_edit_exp_tag(tag_t exp, const char* formula) { return Edit(exp, formula, true); }

int EXP_edit_exp_no_update(tag_t exp, const char* formula) { return Edit(exp, formula, false); }

// The part named must be the one the expression lives in.
static int CheckEditPart(tag_t part, tag_t exp) {
    Docu::EnsureErrorTexts();
    tag_t own = Docu::PartOfObject(Exp(exp));
    OM::Object* given = TAG_ask_pointer_of_tag(part);
    if (given && Docu::PartOfObject(given) == own && OM_ask_object_tag(given) == own) return 0;
    ERROR_note("Expression %u cannot be edited in part %u: it belongs to part %u", exp, part, own);
    return DOCU_ERR_BAD_ARGUMENT;
}

int EXP_edit_exp_tag(tag_t part, tag_t exp, const char* formula) {
    if (int code = CheckEditPart(part, exp)) return code;
    return Edit(exp, formula, true);
}

int EXP_edit_exp_no_update(tag_t part, tag_t exp, const char* formula) {
    if (int code = CheckEditPart(part, exp)) return code;
    return Edit(exp, formula, false);
}

void EXP_sys_rename_exp(tag_t tag, const char* newName) {
    EXP_expression* exp = Exp(tag);
    std::string name = Trim(newName ? newName : "");
    std::string old = exp->m_name ? exp->m_name : "";
    if (name == old) return;
    tag_t part = Docu::PartOfObject(exp);
    CheckNewName(part, name);
    // Formulas of the part name the expression plainly; those of other parts by
    // foreign names, each found among the formula's references while the
    // expression still has its old name (the part's name they carry stays).
    std::vector<std::pair<EXP_expression*, std::string>> formulas;
    for (tag_t d : DirectDependants(tag)) {
        EXP_expression* dep = Exp(d);
        const std::string f = dep->m_formula ? dep->m_formula : "";
        const tag_t in = Docu::PartOfObject(dep);
        const std::vector<tag_t> refs = RefsOf(dep);
        const auto namesIt = [&](const std::string& foreign) { return FindStored(refs, in, foreign, f) == tag; };
        formulas.emplace_back(
            dep, in == part ? Docu::RenameInFormula(f, old, name) : Docu::RenameInFormula(f, old, name, namesIt));
    }
    OM_set_string(exp, EXP_expression::nameAttId, name.c_str());
    NoteName(exp, old.c_str(), name.c_str());
    for (const auto& [dep, f] : formulas) OM_set_string(dep, EXP_expression::formulaAttId, f.c_str());
}

void EXP_delete_exp_tag(tag_t tag) {
    EXP_expression* exp = Exp(tag);
    std::vector<tag_t> dependants = DirectDependants(tag);
    if (!dependants.empty())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT,
                    "Expression \"%s\" cannot be deleted: expression %u refers to it", exp->m_name, dependants[0]);
    std::vector<tag_t> readers = SO_ask_children(tag, 3);
    if (!readers.empty())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT,
                    "Expression \"%s\" cannot be deleted: smart object %u reads it", exp->m_name, readers[0]);
    NoteName(exp, exp->m_name, nullptr);
    OM_delete_object(exp);
}

static int g_interpartExpressions = 0;

int EXP_ask_ipe_status() { return g_interpartExpressions; }

void EXP_set_ipe_status(int enabled) { g_interpartExpressions = enabled ? 1 : 0; }

std::string Orvo::ExpKq::AskNameOfPart(tag_t part) {
    const char* file = PART_ask_filename_of_part(part);
    std::string leaf(std::strlen(file) + 1, '\0');
    if (PART_get_leaf(file, leaf.data(), static_cast<int>(leaf.size())) != 0) return "";
    leaf.resize(std::strlen(leaf.c_str()));
    return leaf;
}

std::string EXP_generate_foreign_name(const char* partName, const char* lhs) {
    Docu::EnsureErrorTexts();
    return Docu::ForeignName(partName ? partName : "", lhs ? lhs : "");
}

int EXP_ask_formula_error(tag_t tag, std::string* text) {
    Docu::EnsureErrorTexts();
    EXP_expression* exp = Exp(tag);
    // One waiting for a part to be loaded follows once it is.
    if (!IsNumber(exp) || ReadsUnloadedPart(exp)) return 0;
    try {
        if (RingMembers().count(tag) && Reaches(RefsOf(exp), tag)) RaiseRing(exp);
        const tag_t part = Docu::PartOfObject(exp);
        const std::string f = exp->m_formula ? exp->m_formula : "";
        const std::vector<tag_t> refs = RefsOf(exp);
        for (const std::string& name : Docu::FormulaVariables(f))
            if (FindStored(refs, part, name, f) == NULL_TAG) (void)ResolveNames(part, {name}, f);
    } catch (const Error::Severe& e) {
        if (ERROR_should_be_reraised(e.Code())) throw;
        if (text)
            *text = "Expression \"" + std::string(exp->m_name ? exp->m_name : "") +
                    "\" cannot follow its formula: " + e.Text();
        return e.Code();
    }
    return 0;
}

int EXP_refresh_exp(tag_t exp) {
    Docu::EnsureErrorTexts();
    (void)Exp(exp);
    return RunChange([&] { return Recompute(exp); }, true, exp);
}

void Orvo::EXP_expression::OnReferenceResolved(OM::MethodicObject*, const OM::AttributeId&,
                                               const OM::ReferenceChangeData&, OM::ReferenceResolvedResult* result) {
    *result = OM::ReferenceResolvedResult::LogToUpdate;
}

double EXP_ask_value_of_exp_tag(tag_t exp) { return Exp(exp)->m_value; }

double EXP_ask_value_of_exp(const EXP_expression* exp) {
    if (!exp) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No expression given");
    return exp->m_value;
}

const char* EXP_ask_name_of_exp_tag(tag_t exp) {
    const char* n = Exp(exp)->m_name;
    return n ? n : "";
}

const char* EXP_ask_formula_of_exp_tag(tag_t exp) {
    const char* f = Exp(exp)->m_formula;
    return f ? f : "";
}

tag_t EXP_ask_part_of_exp_tag(tag_t exp) { return Docu::PartOfObject(Exp(exp)); }

tag_t EXP_ask_exp_tag_of_var(tag_t part, const char* name) {
    if (!name) return NULL_TAG;
    tag_t p = Docu::PartOfObject(Docu::LiveObject(part));
    return FindByName(OM_ask_root_object_group(Docu::Part(p)), name);
}

void Orvo::Docu::NoteExpressionMade() {
    NameIndexes& indexes = Indexes();
    if (!indexes.storeCreating) ++indexes.epoch;
}

void Orvo::Docu::ForgetExpressionNames(OM_rog_t group) { Indexes().groups.erase(group); }

EXP_expression* EXP_ask_exp_of_var(tag_t part, const char* name) {
    return ExpOrNull(EXP_ask_exp_tag_of_var(part, name));
}

std::vector<tag_t> EXP_ask_dependants(tag_t exp) {
    (void)Exp(exp);
    return DirectDependants(exp);
}

int EXP_ask_unit_type(tag_t exp) { return Exp(exp)->m_unitType; }

void EXP__set_unit_type(tag_t exp, int unitType) { OM_set_int(Exp(exp), EXP_expression::unitTypeAttId, unitType); }

int EXP_ask_dimensionality(tag_t exp) { return Exp(exp)->m_dimensionality; }

void EXP_set_dimensionality(tag_t exp, int dimensionality) {
    if (dimensionality < EXP_dimensionless || dimensionality > EXP_force)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown dimensionality %d", dimensionality);
    OM_set_int(Exp(exp), EXP_expression::dimensionalityAttId, dimensionality);
}

std::string EXP_format_value(double value) {
    // The shortest text that gives the same double back ("0.1", not 0.1 to 17 digits).
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool EXP_ask_value_of_exp_str(const char* text, double* value) {
    if (!text) return false;
    try {
        if (!Docu::FormulaVariables(text).empty()) return false;
        double v = Docu::EvaluateFormula(text, [](const std::string&) { return 0.0; });
        if (value) *value = v;
        return true;
    } catch (const Error::Severe&) {
        return false;
    }
}

std::vector<std::string> EXP_ask_vars_of_exp_str(tag_t part, const char* text) {
    (void)Docu::LiveObject(part);
    return Docu::FormulaVariables(text ? text : "");
}

bool EXP__is_number_type(tag_t exp) { return IsNumber(Exp(exp)); }

bool EXP_is_generic(tag_t tag) { return ExpOrNull(tag) != nullptr; }
