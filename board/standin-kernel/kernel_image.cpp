#include "kernel_image.h"

#include "elf_file.h"
#include "kernel_like_data.h"
#include "memory_map.h"
#include "numbers.h"
#include "standin_stamp.h"
#include "tool_error.h"

namespace standin {

std::vector<uint8_t> make_kernel_image(std::span<const uint8_t> linked_elf, const std::string& name,
                                       uint64_t size, uint64_t seed) {
  const vorn::elf_segment segment = vorn::read_single_load_segment(linked_elf, name);
  if (segment.vaddr != vorn::kernel_load_address)
    throw vorn::tool_error(name + ": not linked at the kernel load address " + vorn::hex(vorn::kernel_load_address));
  const auto stamp_address = vorn::find_elf_symbol(linked_elf, "standin_stamp");
  if (!stamp_address) throw vorn::tool_error(name + ": no symbol standin_stamp");

  std::vector<uint8_t> image = segment.bytes;
  const size_t code_size = image.size();
  if (size == 0) size = code_size;
  if (size < code_size || size > vorn::kernel_room)
    throw vorn::tool_error(name + ": size " + std::to_string(size) + " outside " + std::to_string(code_size) +
                           ".." + std::to_string(vorn::kernel_room) + " bytes");
  image.resize(size);
  fill_kernel_like(std::span(image).subspan(code_size), seed);
  stamp_image(image, *stamp_address - vorn::kernel_load_address);
  return image;
}

}  // namespace standin
