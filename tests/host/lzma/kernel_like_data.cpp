/*
 * Generates test data that compresses somewhat like a MIPS kernel image, by mixing plausible code,
 * message strings, pointer tables, zero runs and incompressible blocks. A seeded generator drives
 * the choices, and the builder appends blocks until the wanted size is reached, then cuts off the
 * excess. Functions record their addresses, and later calls and pointer tables pick from that
 * list, which gives the repeated values that a compressor can find. random_data uses the same
 * generator for plain noise.
 */
#include "kernel_like_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace vorn::test {
namespace {

// splitmix64: small, fast and the same on every host.
class random_source {
 public:
  explicit random_source(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The limit must not be 0, as it is the divisor.
  uint32_t below(uint32_t limit) { return static_cast<uint32_t>(next() % limit); }
  // Small values far more often than large ones.
  uint32_t skewed(uint32_t limit) { return std::min(below(limit), below(limit)); }
  // An element, the first ones far more often than the last.
  template <typename Container>
  auto skewed_pick(const Container& c) {
    return c[skewed(static_cast<uint32_t>(c.size()))];
  }

 private:
  uint64_t state_;
};

class image_builder {
 public:
  image_builder(size_t size, uint64_t seed) : size_(size), random_(seed) { bytes_.reserve(size); }

  // Call it once per builder, since it moves the bytes out at the end.
  std::vector<uint8_t> build() {
    head();
    // Gives calls and pointer tables targets before the first function exists. skewed_pick would
    // divide by zero on an empty list.
    for (uint32_t i = 0; i < 64; ++i) {
      functions_.push_back(0x80002000u + 4 * random_.below(0x2C0000u));
    }
    while (!full()) {
      // The shares count blocks, not bytes: 78 percent functions, 6 strings, 4 pointer tables, 2
      // zero runs and 10 payloads. A payload draw that is over its share adds nothing, and the
      // loop draws again.
      const uint32_t pick = random_.below(100);
      if (pick < 78) {
        function();
      } else if (pick < 84) {
        strings();
      } else if (pick < 88) {
        pointer_table();
      } else if (pick < 90) {
        // Masking the low two bits keeps the length a multiple of 4, so the code that follows
        // stays word-aligned.
        zeros(random_.below(2048) & ~3u);
      } else if (payload_bytes_ * 100 < bytes_.size() * payload_percent) {
        packed_payload();
      }
    }
    // Blocks may overshoot, and the head is written even if the wanted size is smaller than it, so
    // the result is trimmed here.
    bytes_.resize(size_);
    return std::move(bytes_);
  }

 private:
  bool full() const { return bytes_.size() >= size_; }

  void word(uint32_t w) {
    for (int i = 0; i < 4; ++i) {
      bytes_.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
  }

  void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  // The address the next byte would have with the image loaded at 0x80001000.
  uint32_t address() const { return 0x80001000u + static_cast<uint32_t>(bytes_.size()); }

  // Zero words, the jump to the entry, its delay slot, the marker and a small device tree.
  void head() {
    zeros(0x400);
    // A jump holds bits 2 to 27 of its target, so 0x80003000 becomes 0xC00 and the word is
    // 0x08000C00.
    word((2u << 26) | ((0x80001000u + 0x2000u) >> 2 & 0x3FFFFFFu));
    word(0);
    for (char c : std::string_view("OWRTDTB:")) {
      bytes_.push_back(static_cast<uint8_t>(c));
    }
    // Stored lowest byte first this gives D0 0D FE ED, the big-endian magic of a flattened device
    // tree.
    word(0xEDFE0DD0u);
    for (uint32_t i = 0; i < 120; ++i) {
      word(random_.below(4) == 0 ? random_.below(0x200) : 0);
    }
  }

  uint32_t reg() {
    // The order matters, because skewed_pick takes the front entries most often. One draw in four
    // ignores the list and uses all 32 registers.
    static constexpr std::array<uint32_t, 16> common{2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 8, 9, 10,
                                                     29, 31, 0};
    return random_.below(4) == 0 ? random_.below(32) : random_.skewed_pick(common);
  }

  uint32_t immediate() {
    switch (random_.below(4)) {
      case 0:
        return random_.below(0x10000);
      case 1:
        // Small negative multiples of 4 in 16 bits: a draw of 2 gives 0xFFF8, which is -8. The
        // mask turns the 0x10000 from a draw of 0 into 0.
        return (0x10000 - 4 * random_.skewed(64)) & 0xFFFF;
      default:
        return 4 * random_.skewed(48);
    }
  }

  static uint32_t r_type(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
  }
  static uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
  }

  // Out of 100 draws about 28 give register operations, 50 immediate, branch or memory operations,
  // 8 lui, 8 jal and 6 nop.
  uint32_t instruction() {
    static constexpr std::array<uint32_t, 9> r_functs{0x21, 0x23, 0x24, 0x25, 0x26,
                                                      0x2A, 0x2B, 0x00, 0x02};
    static constexpr std::array<uint32_t, 11> i_ops{0x09, 0x23, 0x2B, 0x24, 0x28, 0x25,
                                                    0x0D, 0x0C, 0x04, 0x05, 0x0A};
    const uint32_t pick = random_.below(100);
    if (pick < 28) {
      const uint32_t funct = random_.skewed_pick(r_functs);
      // Functs 0x00 and 0x02 are the shifts sll and srl, which use the shift amount. For the
      // others the field is 0.
      const uint32_t sa = funct <= 0x02 ? random_.below(32) : 0;
      return r_type(reg(), reg(), reg(), sa, funct);
    }
    if (pick < 78) {
      const uint32_t op = random_.skewed_pick(i_ops);
      // Opcodes from 0x20 on are loads and stores. A third of them use the stack pointer, register
      // 29, as base directly, as compiled code often does.
      return i_type(op, op >= 0x20 ? (random_.below(3) == 0 ? 29 : reg()) : reg(), reg(),
                    immediate());
    }
    if (pick < 86) {
      return i_type(0x0F, 0, reg(), 0x8000 + random_.skewed(0xB9));  // lui of a kernel address
    }
    if (pick < 94) {
      const uint32_t target = random_.skewed_pick(functions_);
      return (3u << 26) | ((target >> 2) & 0x3FFFFFFu);  // jal
    }
    return 0;  // nop
  }

  void function() {
    // Recorded before the body is written, so the function can also call itself.
    functions_.push_back(address());
    if (functions_.size() > 4096) {
      // Drops the 1024 oldest addresses. As the front of the list is picked most often, the
      // favourite call targets move on as the image grows.
      functions_.erase(functions_.begin(), functions_.begin() + 1024);
    }
    // The frame is a multiple of 8 from 16 to 104 bytes. With a frame of 48 and two saved
    // registers, the code lowers sp by 48, stores ra at 44 and registers 16 and 17 at 40 and 36.
    // The end loads them from the same offsets.
    const uint32_t frame = 8 * (2 + random_.skewed(12));
    const uint32_t saved = random_.skewed(6);
    word(i_type(0x09, 29, 29, 0x10000 - frame));
    word(i_type(0x2B, 29, 31, frame - 4));
    for (uint32_t s = 0; s < saved; ++s) {
      word(i_type(0x2B, 29, 16 + s, frame - 8 - 4 * s));
    }
    const uint32_t body = 4 + random_.skewed(160);
    for (uint32_t i = 0; i < body && !full(); ++i) {
      word(instruction());
    }
    for (uint32_t s = 0; s < saved; ++s) {
      word(i_type(0x23, 29, 16 + s, frame - 8 - 4 * s));
    }
    word(i_type(0x23, 29, 31, frame - 4));
    word(r_type(31, 0, 0, 0, 0x08));  // jr ra
    // Sits in the delay slot of the jump, so the frame is released while the function returns.
    word(i_type(0x09, 29, 29, frame));
  }

  void strings() {
    static constexpr std::array<std::string_view, 24> words{
        "device", "driver", "memory", "failed", "error", "init", "probe", "irq", "clock",
        "reset", "bus", "pci", "usb", "eth", "phy", "link", "up", "down", "%s", "%d", "0x%08x",
        "not", "found", "timeout"};
    const uint32_t count = 4 + random_.below(40);
    for (uint32_t i = 0; i < count && !full(); ++i) {
      const uint32_t parts = 1 + random_.skewed(6);
      for (uint32_t p = 0; p < parts; ++p) {
        const std::string_view w = random_.skewed_pick(words);
        bytes_.insert(bytes_.end(), w.begin(), w.end());
        // Words are joined by spaces and the last one gets a newline. The zero bytes below end the
        // string and pad it to a word boundary, which the following code needs.
        bytes_.push_back(p + 1 < parts ? ' ' : '\n');
      }
      bytes_.push_back(0);
      while (bytes_.size() % 4 != 0) {
        bytes_.push_back(0);
      }
    }
  }

  void pointer_table() {
    const uint32_t count = 8 + random_.below(128);
    for (uint32_t i = 0; i < count; ++i) {
      // About one entry in eight is null, the others are recorded function addresses.
      word(random_.below(8) == 0 ? 0 : random_.skewed_pick(functions_));
    }
  }

  // Already compressed data inside the image, such as an embedded file system.
  void packed_payload() {
    const uint32_t count = 1024 + random_.below(48 * 1024);
    payload_bytes_ += count;
    // Appends 8 bytes per step, so a count that is not a multiple of 8 is rounded up and the word
    // alignment holds.
    for (uint32_t i = 0; i < count; i += 8) {
      const uint64_t r = random_.next();
      for (int b = 0; b < 8; ++b) {
        bytes_.push_back(static_cast<uint8_t>(r >> (8 * b)));
      }
    }
  }

  // Compared before a payload is added, so one block can exceed it. At 100000 bytes a new payload
  // is allowed while fewer than 20000 are counted.
  static constexpr size_t payload_percent = 20;

  size_t size_;
  size_t payload_bytes_ = 0;
  random_source random_;
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> functions_;
};

}  // namespace

std::vector<uint8_t> kernel_like_data(size_t size, uint64_t seed) {
  return image_builder(size, seed).build();
}

std::vector<uint8_t> random_data(size_t size, uint64_t seed) {
  random_source random(seed);
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t r = random.next();
    // The last step copies just what is left: for 12 bytes it copies 8 and then 4.
    std::memcpy(bytes.data() + i, &r, std::min<size_t>(8, size - i));
  }
  return bytes;
}

}  // namespace vorn::test
