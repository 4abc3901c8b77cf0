// What the project's configure found for linking the loader: the linker, the link script and the
// loader's board objects.
#pragma once

#include <string>
#include <vector>

namespace vorn {

std::string default_linker();
std::string default_link_script();
std::vector<std::string> default_loader_objects();
// The same objects without boot_main's, for test programs that link their own.
std::vector<std::string> loader_objects_without_main();

}  // namespace vorn
