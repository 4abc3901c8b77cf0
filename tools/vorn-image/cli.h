// The vorn-image command line: pack, wrap and compose.
#pragma once

namespace vorn {

// Exit status: 0 done, 1 a limit broken or another failure, 2 a usage error.
int vorn_image_main(int argc, char** argv);

}  // namespace vorn
