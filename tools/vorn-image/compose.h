// The boot image from a linked loader (wrap), from a stream or from a kernel image (compose).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loader_config.h"
#include "lzma_pack.h"

namespace vorn {

struct wrapped_loader {
  std::vector<uint8_t> loader_bin;  // the linked loader's segment
  std::vector<uint8_t> image;       // the boot image
  std::vector<std::string> warnings;  // limits broken, when they were allowed
};

// The boot image of a linked loader: its single PT_LOAD segment at the link address, entered at
// its first byte, with no zero-filled part, and the stream at the `packed_stream` symbol. Checks
// the limits of the map (a limit_error unless ALLOW_INVALID); other faults are tool_errors
// naming NAME.
wrapped_loader wrap_loader(std::span<const uint8_t> loader_elf, const std::string& name,
                           bool allow_invalid = false);

struct compose_options {
  std::vector<std::string> objects = default_loader_objects();
  std::string link_script = default_link_script();
  std::string linker = default_linker();
  bool allow_invalid = false;  // compose images that break limits, returning warnings
};

struct composed_image : wrapped_loader {
  std::vector<uint8_t> loader_elf;  // the linked loader, with its symbols
};

// Links STREAM, byte for byte, as the loader's last item and wraps the result. The stream's
// header is checked before the link, the image after it; nothing is written to disk but the
// linker's temporary files.
composed_image compose_image(std::span<const uint8_t> stream, const compose_options& options = {});

// Packs KERNEL, after checking its size, and composes the stream. The size's message names the
// kernel's file NAME, when given.
composed_image compose_kernel(std::span<const uint8_t> kernel, const pack_options& pack,
                              const compose_options& options = {}, std::string_view name = {});

}  // namespace vorn
