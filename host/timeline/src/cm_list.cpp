// Host lists of objects: a vector of nodes chained in order.
#include "timeline/cm_list.h"

// The vector gets its full size before any address is taken, so the next pointers stay valid;
// resizing it later would break the chain. For two objects, node 0 points to node 1 and node 1
// ends with null.
CM_LIST_t::CM_LIST_t(const std::vector<tag_t>& objects) : m_nodes(objects.size()) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        m_nodes[i].object = objects[i];
        m_nodes[i].next = i + 1 < objects.size() ? &m_nodes[i + 1] : nullptr;
    }
}

CM_LIST_node_p_t CM_LIST_ask_list_head(const CM_LIST_t* list) { return list ? list->Head() : nullptr; }

CM_LIST_node_p_t CM_LIST_ask_next_generic_node(CM_LIST_node_p_t node) { return node ? node->next : nullptr; }

tag_t CM_LIST_ask_cm_node_object(CM_LIST_node_p_t node) { return node ? node->object : NULL_TAG; }
