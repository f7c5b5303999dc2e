// Host lists of objects as the current model hands them out: a chain of nodes,
// each naming one object, walked from its head. A list is a value the caller
// keeps: its nodes live as long as it does, and nothing needs freeing.
#pragma once

#include <cstddef>
#include <vector>

#include "bedrock/om.h"

struct CM_LIST_node_s {
    tag_t object;
    const CM_LIST_node_s* next;
};
using CM_LIST_node_p_t = const CM_LIST_node_s*;

class CM_LIST_t {
public:
    CM_LIST_t() = default;
    // A list of the objects in order.
    explicit CM_LIST_t(const std::vector<tag_t>& objects);
    CM_LIST_t(CM_LIST_t&&) = default;
    CM_LIST_t& operator=(CM_LIST_t&&) = default;
    // Copies would point into the nodes of the original.
    CM_LIST_t(const CM_LIST_t&) = delete;
    CM_LIST_t& operator=(const CM_LIST_t&) = delete;

    CM_LIST_node_p_t Head() const { return m_nodes.empty() ? nullptr : m_nodes.data(); }
    std::size_t Size() const { return m_nodes.size(); }

private:
    // Filled once; a move keeps the elements where they are, so the links hold.
    std::vector<CM_LIST_node_s> m_nodes;
};

// The first node of the list; null for an empty or null list.
CM_LIST_node_p_t CM_LIST_ask_list_head(const CM_LIST_t* list);
// The node after the node; null at the end or for a null node.
CM_LIST_node_p_t CM_LIST_ask_next_generic_node(CM_LIST_node_p_t node);
// The object the node names; 0 for a null node.
tag_t CM_LIST_ask_cm_node_object(CM_LIST_node_p_t node);
