// Linking the loader with a stream as its last item.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn {

// Runs LINKER -T LINK_SCRIPT OBJECTS stream.o -o loader.elf in a temporary directory, which is
// removed afterwards, and returns the linked ELF file. Throws tool_error.
std::vector<uint8_t> link_loader(std::span<const uint8_t> stream,
                                 const std::vector<std::string>& objects,
                                 const std::string& link_script, const std::string& linker);

}  // namespace vorn
