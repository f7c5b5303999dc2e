// Records of mixed int and real elements over the plain real records: element k
// of width w is items (k - 1) w + 1 to k w.
#include "docu/rm_elements.h"

#include <cmath>
#include <vector>

#include "docu_internal.h"

namespace {

void CheckWidth(int width) {
    if (width < 1) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad element width %d", width);
}

// The first item of positions [first, first + count) of an element, after the
// element and the positions are checked against the record.
int FirstItem(tag_t entity, int code, int width, int element, int first, int count) {
    CheckWidth(width);
    const int elements = RM_count_elements(entity, code, width);
    // Counted wide, so that a first position and count near the int limit cannot wrap into range.
    const long long last = static_cast<long long>(first) - 1 + count;
    if (element < 1 || element > elements || first < 1 || count < 0 || last > width)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_RECORD_RANGE,
                    "Positions %d to %lld of element %d are outside record 0x%x of entity %u, which has %d of width %d",
                    first, last, element, code, entity, elements, width);
    return (element - 1) * width + first;
}

}  // namespace

int RM_count_elements(tag_t entity, int code, int width) {
    CheckWidth(width);
    return rm503(entity, code) / width;
}

void RM_append_element(tag_t entity, int code, int width, const double* positions) {
    CheckWidth(width);
    rm203(entity, code, width, positions);
}

void RM_ask_element_reals(tag_t entity, int code, int width, int element, int first, int count, double* values) {
    const int item = FirstItem(entity, code, width, element, first, count);
    if (count > 0) rm403(entity, code, item, count, values);
}

void RM_set_element_reals(tag_t entity, int code, int width, int element, int first, int count, const double* values) {
    const int item = FirstItem(entity, code, width, element, first, count);
    if (count > 0) rm413(entity, code, item, count, values);
}

void rm425(tag_t entity, int code, int width, int element, int first, int count, int* values) {
    const int item = FirstItem(entity, code, width, element, first, count);
    if (count <= 0) return;
    std::vector<double> held(static_cast<std::size_t>(count));
    rm403(entity, code, item, count, held.data());
    for (int i = 0; i < count; ++i) values[i] = static_cast<int>(std::lround(held[static_cast<std::size_t>(i)]));
}

void rm435(tag_t entity, int code, int width, int element, int first, int count, const int* values) {
    const int item = FirstItem(entity, code, width, element, first, count);
    if (count <= 0) return;
    std::vector<double> held(values, values + count);
    rm413(entity, code, item, count, held.data());
}

void RM_delete_element(tag_t entity, int code, int width, int element) {
    const int item = FirstItem(entity, code, width, element, 1, width);
    rm222(entity, code, item, width);
    if (rm503(entity, code) == 0) rm221(entity, code);
}
