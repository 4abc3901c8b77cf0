// Where the outputs go, checked before the board starts, so that a run never ends in an output it
// cannot write: every --dump range lies in RAM, and every output has a place of its own, apart
// from the other outputs and from the inputs (IMAGE, --symbols).
#pragma once

#include <optional>
#include <vector>

#include "options.h"
#include "output_set.h"

namespace rk50 {

// The run's outputs, declared; written after the run and committed together.
struct run_outputs {
  // Throws usage_error.
  explicit run_outputs(const options& opts);

  vorn::output_set files;
  std::vector<vorn::output_set::output_id> dumps;  // one for each of the options' dumps
  std::optional<vorn::output_set::output_id> report;
};

}  // namespace rk50
