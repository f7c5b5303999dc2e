// A user's program built against the installed libfigur: in a millimetre part a
// line and an associative point at 30 % of its arc length; the line's end moves,
// the part updates, and the point must have followed. Exit status 0 when it has.
// Built against the older build (FIGUR_CONSUMER_OLDER_BUILD), it must be that one.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/es_line.h"
#include "core/build_variant.h"
#include "core/es_point.h"
#include "core/figur_register_schemas.h"
#include "startup/startup.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/update.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"

int main() {
    if (!FIGUR_ask_schemas_registered()) {
        std::printf("the library's classes did not register at load\n");
        return 1;
    }
#ifdef FIGUR_CONSUMER_OLDER_BUILD
    const bool olderBuild = true;
#else
    const bool olderBuild = false;
#endif
    if (FIGUR_is_older_build() != olderBuild) {
        std::printf("linked the wrong build of the library\n");
        return 1;
    }
    LIBFIGUR_init_zwufun();
    const std::string file = (std::filesystem::temp_directory_path() / "figur_consumer.prt").string();
    const tag_t part = PART_create_part(file.c_str(), PART_UNITS_MM, nullptr);
    const double ends[6] = {0, 0, 0, 100, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t percent = SCALAR_create_double(part, SO_update_within_modeling, 30.0, 0);
    const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, line, percent,
                                              POINT_on_curve_percent_arc_length, false);
    double before[3], after[3];
    ES_ask_coordinates_of_point(point, before);
    LINE_set_end_points(line, {0, 0, 0}, {60, 80, 0});
    UPDATE_log_entity_changed(line);
    const int failures = UPDATE_do_update();
    ES_ask_coordinates_of_point(point, after);
    std::printf("point at (%g, %g, %g), after the line's end moved (%g, %g, %g); %d update failure(s)\n", before[0],
                before[1], before[2], after[0], after[1], after[2], failures);
    PART_close(part);
    const bool followed = std::fabs(before[0] - 30) < 1e-9 && std::fabs(after[0] - 18) < 1e-9 &&
                          std::fabs(after[1] - 24) < 1e-9 && failures == 0;
    return followed ? 0 : 1;
}
