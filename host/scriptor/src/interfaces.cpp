// The registry of interface objects by automation class name. Registrations of
// one name stack: the newest answers.
#include "scriptor/interfaces.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Orvo::SCRIPTOR {

namespace {

// Built on first use, so that interface objects of libraries loaded later can
// register from their static initialisers; ClassInitializers end before it.
std::map<std::string, std::vector<const ClassInitializer*>>& Registry() {
    static std::map<std::string, std::vector<const ClassInitializer*>> registry;
    return registry;
}

const ClassInitializer* Newest(const char* className) {
    if (!className) return nullptr;
    auto it = Registry().find(className);
    return it == Registry().end() || it->second.empty() ? nullptr : it->second.back();
}

}  // namespace

ClassInitializer::ClassInitializer(const char* className, IJAInterface* journalled, IJAInterface* unjournalled)
    : m_className(className), m_journalled(journalled), m_unjournalled(unjournalled) {
    if (className) Registry()[className].push_back(this);
}

ClassInitializer::~ClassInitializer() {
    if (!m_className) return;
    auto it = Registry().find(m_className);
    if (it == Registry().end()) return;
    auto& stack = it->second;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (stack.empty()) Registry().erase(it);
}

IJAInterface* ClassInitializer::GetJournalledInterface(const char* className) {
    const ClassInitializer* c = Newest(className);
    return c ? c->m_journalled : nullptr;
}

IJAInterface* ClassInitializer::GetUnjournalledInterface(const char* className) {
    const ClassInitializer* c = Newest(className);
    return c ? c->m_unjournalled : nullptr;
}

}  // namespace Orvo::SCRIPTOR
