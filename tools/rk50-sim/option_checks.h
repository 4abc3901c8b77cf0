// Where the outputs go, checked before the board starts, so that a run never ends in an output it
// cannot write: every --dump range lies in RAM, every output's directory exists, and no path is
// given for two outputs, or for an output and an input.
#pragma once

#include "options.h"

namespace rk50 {

// Throws usage_error.
void check_outputs(const options& opts);

}  // namespace rk50
