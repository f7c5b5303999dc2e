// Proxies: the objects that stand in for an entity where the host asks for them.
// An entity class that has proxies implements PROXY_provider; the host asks any
// object through PROXY_ask_proxy_objects. A proxy query has a kind and a second
// word that qualifies it; the context of a query says whether it wants proxies of
// a query and whether it accepts an object as one. A set holds proxy objects of
// one kind; the factory makes the sets of objects (kind 1).
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo {

// A query for proxies: its kind and qualifying word.
struct PROXY_query_s {
    int kind = 0;
    int word = 0;
};

// Kinds of proxy sets.
inline constexpr int PROXY_SET_KIND_OBJECT = 1;
// The proxy query that asks for the features that own entities.
inline constexpr PROXY_query_s PROXY_QUERY_OWNING_FEATURE{205, 0};

// What a proxy query is made in. The base wants every query and accepts every
// live object.
class PROXY_context {
public:
    virtual ~PROXY_context() = default;
    virtual bool WantsProxies(const PROXY_query_s& query) const;
    virtual bool Accepts(tag_t object) const;
};

// A set of proxy objects of one kind: distinct live objects in the order added.
class PROXY_set {
public:
    explicit PROXY_set(int kind) : m_kind(kind) {}
    virtual ~PROXY_set() = default;
    int Kind() const { return m_kind; }
    // Adds the object; false, adding nothing, for a null or dead tag or one that
    // is in the set already.
    bool Add(tag_t object);
    const std::vector<tag_t>& Objects() const { return m_objects; }

private:
    int m_kind;
    std::vector<tag_t> m_objects;
};

struct PROXY_setFactory {
    // A new empty set of objects (kind 1); the caller deletes it.
    static PROXY_set* object();
};

// What an entity with proxies answers: a count and a new array (SM_free) of new
// proxy sets (delete each) for the context (null: any query, any object).
class PROXY_provider {
public:
    virtual void ask_proxy_objects(PROXY_context* context, int* count, PROXY_set*** sets) = 0;

protected:
    ~PROXY_provider() = default;
};

}  // namespace Orvo

// The proxies of an object: its own answer when its class provides proxies; 0 and
// null for any other object or tag.
void PROXY_ask_proxy_objects(tag_t object, Orvo::PROXY_context* context, int* count, Orvo::PROXY_set*** sets);
