// Passing on a caught exception as the host's exception.
#include "bedrock/error_pass_on.h"

#include <exception>

#include "bedrock/error.h"

namespace {

// The catch mode noted on an exception that is only passed on (not handled).
constexpr int kPassedOn = 0;

}  // namespace

void ERROR_pass_on_caught(const char* file, int line) {
    try {
        throw;
    } catch (const Orvo::Error::Exception& e) {
        e.RecordCatchSite(file, line, kPassedOn);
        throw;
    } catch (const std::exception& foreign) {
        Orvo::Error::Severe holder;
        holder.Convert(foreign);
        holder.RecordCatchSite(file, line, kPassedOn);
        throw holder;
    }
}
