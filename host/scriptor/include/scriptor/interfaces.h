// The automation manager's registry of interface objects. Each automation class
// with methods offers two interface objects: a journalled one, whose operations
// record the call in the journal before running it, and an unjournalled one,
// which runs it without recording. A library registers both under the class
// name with a ClassInitializer that lives as long as the library; callers find
// them again by class name.
//
// The host's own automation classes are registered here too
// (expression_collection.h, session_update.h). The journalled objects of the
// library's classes record their calls (call.h); the host's own classes record
// nothing yet, their journalled objects run like the unjournalled ones.
#pragma once

namespace Orvo::SCRIPTOR {

// Base of every interface object. The interface classes derived from it put
// their operations in a fixed slot order, the first being GetInterfaceConstant;
// callers that found an object by class name convert it to that class.
class IJAInterface {
protected:
    IJAInterface() = default;
    ~IJAInterface() = default;
};

// Registers the interface objects of an automation class for its lifetime. A
// later registration of the same class name takes precedence until it ends; the
// earlier one then answers again.
class ClassInitializer {
public:
    ClassInitializer(const char* className, IJAInterface* journalled, IJAInterface* unjournalled);
    ~ClassInitializer();
    ClassInitializer(const ClassInitializer&) = delete;
    ClassInitializer& operator=(const ClassInitializer&) = delete;

    // The interface objects registered for a class name; null when none is.
    static IJAInterface* GetJournalledInterface(const char* className);
    static IJAInterface* GetUnjournalledInterface(const char* className);

private:
    const char* m_className;
    IJAInterface* m_journalled;
    IJAInterface* m_unjournalled;
};

}  // namespace Orvo::SCRIPTOR
