#include "image_limits.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "lzma_header.h"
#include "loader_map.h"

namespace vorn {
namespace {

// The attribute lets the compiler check the arguments against the pattern. vsnprintf cuts a text
// longer than 511 characters instead of writing past the buffer.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The limits of a loader image of IMAGE_BYTES bytes, or of more than that when AT_LEAST.
std::vector<std::string> image_violations(uint64_t image_bytes, std::span<const uint8_t> stream,
                                          bool at_least) {
  std::vector<std::string> broken;
  if (image_bytes > kernel_room) {
    broken.push_back(format("loader image of %s%" PRIu64 " bytes exceeds its limit of %" PRIu32
                            " bytes (the loaded segment from 0x%08" PRIX32
                            " must end at or below 0x%08" PRIX32 ")",
                            at_least ? "more than " : "", image_bytes, kernel_room,
                            kernel_load_address, loader_link_address));
  }
  // The workspace's size depends on lc and lp; without a usable properties byte there is none.
  const auto header = read_lzma_header(stream);
  if (header && header->properties < lzma_properties_limit) {
    const auto [lc, lp, pb] = split_properties(header->properties);
    const uint64_t start = lzma_workspace_start(at_least ? image_bytes + 1 : image_bytes);
    const uint64_t bytes = lzma_workspace_bytes(lc, lp);
    const char* higher = at_least ? " or higher" : "";
    if (start + bytes > ram_end) {
      broken.push_back(format("LZMA workspace of %" PRIu64 " bytes (lc %" PRIu32 " + lp %" PRIu32
                              ") from stack_top 0x%08" PRIX64 "%s ends at 0x%08" PRIX64
                              "%s, beyond the end of RAM at 0x%08" PRIX64,
                              bytes, lc, lp, start, higher, start + bytes, higher, ram_end));
    }
  }
  return broken;
}

}  // namespace

std::vector<std::string> check_kernel_size(uint64_t kernel_bytes) {
  if (kernel_bytes == 0) return {"kernel of 0 bytes: the kernel image must not be empty"};
  // The count has 64 bits because it can come from a stream's size field. A kernel of exactly
  // kernel_room bytes still passes.
  if (kernel_bytes > kernel_room) {
    return {format("kernel of %" PRIu64 " bytes exceeds the kernel room of %" PRIu32
                   " bytes (0x%08" PRIX32 "..0x%08" PRIX32 ")",
                   kernel_bytes, kernel_room, kernel_load_address, loader_link_address)};
  }
  return {};
}

std::vector<std::string> check_stream(std::span<const uint8_t> stream) {
  const auto header = read_lzma_header(stream);
  // Without a full header there are no fields to judge, so this message is returned alone.
  if (!header) {
    return {format("stream of %zu bytes is shorter than its %zu-byte header", stream.size(),
                   lzma_header_size)};
  }
  std::vector<std::string> broken;
  // The check goes on to the size after this, so both faults can be reported at once. The highest
  // usable byte is 8 + 9 * (4 + 5 * 4) = 224.
  if (header->properties >= lzma_properties_limit) {
    broken.push_back(format("stream properties byte %u (0x%02X) is not below %u (0x%02X)",
                            header->properties, header->properties, lzma_properties_limit,
                            lzma_properties_limit));
  }
  // All ones would fail the size check as well, but as an absurdly large kernel; this branch names
  // the real cause.
  if (header->uncompressed_size == lzma_unknown_size) {
    broken.push_back("stream size field is all ones (0xFFFFFFFFFFFFFFFF): the loader needs the "
                     "kernel's true size, not a stream without a stated size");
  } else {
    const auto kernel = check_kernel_size(header->uncompressed_size);
    broken.insert(broken.end(), kernel.begin(), kernel.end());
  }
  return broken;
}

std::vector<std::string> check_loader_image(uint64_t image_bytes, std::span<const uint8_t> stream) {
  return image_violations(image_bytes, stream, false);
}

std::vector<std::string> check_stream_file(uint64_t stream_bytes, std::span<const uint8_t> head) {
  std::vector<std::string> broken = check_stream(head);
  const auto image = image_violations(stream_bytes, head, true);
  broken.insert(broken.end(), image.begin(), image.end());
  return broken;
}

std::vector<std::string> named_messages(std::string_view name, std::vector<std::string> messages) {
  if (!name.empty()) {
    for (auto& message : messages) message = std::string(name) + ": " + message;
  }
  return messages;
}

// The base class is initialised before the member, so join_lines reads the messages before they
// are moved into violations.
limit_error::limit_error(std::vector<std::string> broken)
    : tool_error(join_lines(broken)), violations(std::move(broken)) {}

void enforce_limits(const std::vector<std::string>& violations, bool allow_invalid,
                    std::vector<std::string>& warnings) {
  // Must come before the throw, or a check that found nothing would raise an error without
  // messages.
  if (violations.empty()) return;
  if (!allow_invalid) throw limit_error(violations);
  for (const auto& message : violations) {
    if (std::find(warnings.begin(), warnings.end(), message) == warnings.end()) {
      warnings.push_back(message);
    }
  }
}

}  // namespace vorn
