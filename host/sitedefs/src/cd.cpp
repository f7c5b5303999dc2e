// Customer defaults from the environment, settable for the session.
#include "sitedefs/cd.h"

#include <cstdlib>
#include <optional>

#include "bedrock/env.h"

namespace {

// The value of an integer default: the session's setting, else the
// environment's (read once), else the built-in value.
class IntDefault {
public:
    IntDefault(const char* variable, int builtin) : m_variable(variable), m_builtin(builtin) {}
    int Value() {
        if (!m_value) {
            const char* text = ENV_translate_variable(m_variable);
            char* end = nullptr;
            const long v = text ? std::strtol(text, &end, 10) : 0;
            m_value = text && end != text && *end == '\0' ? static_cast<int>(v) : m_builtin;
        }
        return *m_value;
    }
    void Set(int value) { m_value = value; }

private:
    const char* m_variable;
    int m_builtin;
    std::optional<int> m_value;
};

IntDefault& EditFreeformAssociative() {
    static IntDefault value("SITEDEFS_EDITFF_ASSOC", 1);
    return value;
}

}  // namespace

int cdUIaskoutput_editff_assoc(int /*context*/, int* value) {
    if (!value) return 1;
    *value = EditFreeformAssociative().Value();
    return 0;
}

void SITEDEFS_set_output_editff_assoc(int value) { EditFreeformAssociative().Set(value); }
