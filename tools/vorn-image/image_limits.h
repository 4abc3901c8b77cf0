// The limits of the loader's memory map that a boot image must meet. Nothing checks them when the
// loader runs, so these checks, made before any output is written, are the only guard.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool_error.h"

namespace vorn {

// Each function returns one message per limit broken, empty when all hold.

// A kernel image of KERNEL_BYTES bytes: not empty and within the kernel room.
std::vector<std::string> check_kernel_size(uint64_t kernel_bytes);

// The stream's header: complete, a properties byte below 225, a stated size within the kernel room.
std::vector<std::string> check_stream(std::span<const uint8_t> stream);

// A linked loader image of IMAGE_BYTES bytes holding STREAM: the loaded segment ends at or below
// the link address, and the decoder's workspace for the stream's lc and lp lies within RAM.
std::vector<std::string> check_loader_image(uint64_t image_bytes, std::span<const uint8_t> stream);

// A stream file of STREAM_BYTES bytes beginning with HEAD (its first bytes), judged before it is
// read whole: the limits its header breaks, and those that any loader image holding it breaks,
// from the least size such an image can have (the stream and at least one byte of code).
std::vector<std::string> check_stream_file(uint64_t stream_bytes, std::span<const uint8_t> head);

// MESSAGES about a file, each starting with its NAME ("NAME: kernel of ..."), when NAME is given.
std::vector<std::string> named_messages(std::string_view name, std::vector<std::string> messages);

struct limit_error : tool_error {
  explicit limit_error(std::vector<std::string> broken);
  std::vector<std::string> violations;
};

// Throws limit_error for VIOLATIONS unless ALLOW_INVALID; then appends them to WARNINGS instead,
// each message once.
void enforce_limits(const std::vector<std::string>& violations, bool allow_invalid,
                    std::vector<std::string>& warnings);

}  // namespace vorn
