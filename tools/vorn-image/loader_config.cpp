/*
 * Returns settings fixed at build time by macros; those for objects expand inside braces to the
 * list's elements.
 */
#include "loader_config.h"

#include "image_config.h"

namespace vorn {

std::string default_linker() { return VORN_IMAGE_LINKER; }
std::string default_link_script() { return VORN_IMAGE_LINK_SCRIPT; }
std::vector<std::string> default_loader_objects() { return {VORN_IMAGE_LOADER_OBJECTS}; }
std::vector<std::string> loader_objects_without_main() { return {VORN_IMAGE_LOADER_OBJECTS_NO_MAIN}; }

}  // namespace vorn
