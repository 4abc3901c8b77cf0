#include "compose.h"

#include <algorithm>
#include <optional>

#include "boot_image.h"
#include "elf_file.h"
#include "image_limits.h"
#include "loader_link.h"
#include "memory_map.h"
#include "numbers.h"
#include "tool_error.h"

namespace vorn {
namespace {

// Appends the messages of FROM that TO does not hold yet.
void append_new(std::vector<std::string>& to, std::vector<std::string>& from) {
  for (auto& message : from) {
    if (std::find(to.begin(), to.end(), message) == to.end()) to.push_back(std::move(message));
  }
}

}  // namespace

wrapped_loader wrap_loader(std::span<const uint8_t> loader_elf, const std::string& name,
                           bool allow_invalid) {
  elf_segment segment = read_single_load_segment(loader_elf, name);
  const auto fail = [&name](const std::string& reason) { return tool_error(name + ": " + reason); };
  if (segment.vaddr != loader_link_address) {
    throw fail("loadable segment at " + hex(segment.vaddr) + " instead of the link address " +
               hex(loader_link_address));
  }
  if (segment.entry != loader_link_address) {
    throw fail("entry at " + hex(segment.entry) + " instead of the image's first byte " +
               hex(loader_link_address));
  }
  if (segment.memsz != segment.bytes.size()) {
    throw fail("loadable segment of " + std::to_string(segment.bytes.size()) + " file bytes and " +
               std::to_string(segment.memsz) + " memory bytes: the loader image has no zero-filled part");
  }
  const auto stream_address = find_elf_symbol(loader_elf, "packed_stream");
  // The lower bound is tested first, so that the difference is a true offset into the segment. A
  // symbol exactly at the segment's end passes and gives an empty stream, which check_stream then
  // reports as shorter than its header.
  if (!stream_address || *stream_address < segment.vaddr ||
      *stream_address - segment.vaddr > segment.bytes.size()) {
    throw fail("no packed_stream symbol inside the loadable segment");
  }
  const auto stream = std::span<const uint8_t>(segment.bytes).subspan(*stream_address - segment.vaddr);

  wrapped_loader out;
  // Both lists are joined before they are enforced, so that one error names all the limits broken.
  std::vector<std::string> broken = check_stream(stream);
  const auto image_limits = check_loader_image(segment.bytes.size(), stream);
  broken.insert(broken.end(), image_limits.begin(), image_limits.end());
  enforce_limits(broken, allow_invalid, out.warnings);

  // The image must be built before the next line moves the segment's bytes away.
  out.image = build_boot_image(segment.bytes);
  out.loader_bin = std::move(segment.bytes);
  return out;
}

composed_image compose_image(std::span<const uint8_t> stream, const compose_options& options) {
  std::vector<std::string> warnings;
  enforce_limits(check_stream(stream), options.allow_invalid, warnings);

  composed_image out;
  out.loader_elf = link_loader(stream, options.objects, options.link_script, options.linker);
  // The cast assigns only the wrapped_loader part and leaves loader_elf, filled one line above, in
  // place.
  static_cast<wrapped_loader&>(out) = wrap_loader(out.loader_elf, "linked loader", options.allow_invalid);

  // The loader takes everything from packed_stream to its image's end as the stream.
  const auto& image = out.loader_bin;
  // The size test must come first, as it keeps image.end() minus the stream's size inside the
  // image. For an image of 5000 bytes and a stream of 3000, the last 3000 bytes must match and
  // packed_stream must lie at loader_link_address + 2000.
  if (image.size() < stream.size() ||
      !std::equal(stream.begin(), stream.end(), image.end() - static_cast<std::ptrdiff_t>(stream.size())) ||
      find_elf_symbol(out.loader_elf, "packed_stream") !=
          loader_link_address + (image.size() - stream.size())) {
    throw tool_error("linked loader: the stream is not the image's last item (see " +
                     options.link_script + ")");
  }
  // wrap_loader has checked the same stream again, so its repeated messages are dropped and those
  // from before the link stay in front.
  append_new(warnings, out.warnings);
  out.warnings = std::move(warnings);
  return out;
}

composed_image compose_kernel(std::span<const uint8_t> kernel, const pack_options& pack,
                              const compose_options& options, std::string_view name) {
  std::vector<std::string> warnings;
  const std::vector<std::string> broken = check_kernel_size(kernel.size());
  enforce_limits(named_messages(name, broken), options.allow_invalid, warnings);
  composed_image out = compose_image(pack_kernel(kernel, pack), options);
  // The stream's size field repeats the kernel's size: its message is the one above, unnamed.
  for (const auto& repeated : broken) std::erase(out.warnings, repeated);
  append_new(warnings, out.warnings);
  out.warnings = std::move(warnings);
  return out;
}

}  // namespace vorn
