/*
 * Gives each way a run can end the fixed string that the JSON report shows as its outcome.
 */
#include "run_result.h"

namespace rk50 {

const char* outcome_name(outcome value) {
  switch (value) {
    case outcome::handoff: return "handoff";
    case outcome::kernel_done: return "kernel-done";
    case outcome::halt: return "halt";
    case outcome::stopped: return "stopped";
    case outcome::fault: return "fault";
    case outcome::limit: return "limit";
  }
  return "?";
}

}  // namespace rk50
