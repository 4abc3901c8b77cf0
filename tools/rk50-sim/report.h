// The run's report as one JSON object.
#pragma once

#include <string>

#include "board.h"

namespace rk50 {

std::string report_json(const board& machine, const run_result& result, bool instructions_counted);

}  // namespace rk50
