// LZMA decoder core: range decoder over adaptive 11-bit probabilities, literal coder, two length
// coders and the distance model. Portable: built for the board and for the host.
//
// One routine with everything but the workspace's set-up inlined, so that the range decoder's state, the output position,
// the reps and the state number stay in registers throughout. Each kind of tree is walked at one
// place only (both length coders share one walk, both reverse trees another), which keeps the
// inlined code small.
#include "lzma_decoder.h"

#include "memory_map.h"

// The board's choices or the host's, by default those of the machine built for; the fuzz target
// and a host test build the board's on the host too.
// - Tree bits (literals, lengths, distances) decoded with or without a branch on the bit: the
//   bits are what a host's branch predictor guesses worst, while on the board, which has no
//   predictor to miss, the branching form takes fewer instructions.
// - Matches copied byte by byte or in words where their distance allows it: on the board byte
//   stores are as cheap as word stores, and the byte loop is the smaller code.
#ifndef VORN_LZMA_BOARD_CHOICES
#if defined(__mips__)
#define VORN_LZMA_BOARD_CHOICES 1
#else
#define VORN_LZMA_BOARD_CHOICES 0
#endif
#endif

#define VORN_LZMA_INLINE [[gnu::always_inline]] inline

namespace vorn {
namespace {

constexpr uint32_t probability_bits = 11;
constexpr uint32_t probability_one = 1u << probability_bits;
constexpr uint32_t probability_half = probability_one / 2;
constexpr uint32_t move_bits = 5;
constexpr uint32_t range_top = 1u << 24;
constexpr uint32_t range_start_bytes = 5;

constexpr uint32_t state_count = 12;
constexpr uint32_t literal_states = 7;  // states below this follow a literal
constexpr uint32_t pos_states_max = 16;
constexpr uint32_t length_states = 4;
constexpr uint32_t pos_slot_bits = 6;
constexpr uint32_t first_direct_slot = 14;  // slots from here on use direct and align bits
constexpr uint32_t align_bits = 4;
constexpr uint32_t min_match = 2;
constexpr uint32_t end_marker_distance = 0xFFFFFFFFu;  // zero-based distance of the marker

// One length coder: choice, second choice, low and mid trees per position state, high tree.
constexpr uint32_t length_low_bits = 3;
constexpr uint32_t length_mid_bits = 3;
constexpr uint32_t length_high_bits = 8;
constexpr uint32_t length_choice = 0;
constexpr uint32_t length_choice2 = 1;
constexpr uint32_t length_low = 2;
constexpr uint32_t length_mid = length_low + (pos_states_max << length_low_bits);
constexpr uint32_t length_high = length_mid + (pos_states_max << length_mid_bits);
constexpr uint32_t length_coder_cells = length_high + (1u << length_high_bits);

// The workspace, cell group by cell group.
constexpr uint32_t cells_is_match = 0;
constexpr uint32_t cells_is_rep = cells_is_match + state_count * pos_states_max;
constexpr uint32_t cells_is_rep_g0 = cells_is_rep + state_count;
constexpr uint32_t cells_is_rep_g1 = cells_is_rep_g0 + state_count;
constexpr uint32_t cells_is_rep_g2 = cells_is_rep_g1 + state_count;
constexpr uint32_t cells_is_rep0_long = cells_is_rep_g2 + state_count;
constexpr uint32_t cells_pos_slot = cells_is_rep0_long + state_count * pos_states_max;
constexpr uint32_t cells_spec_pos = cells_pos_slot + (length_states << pos_slot_bits);
constexpr uint32_t cells_align = cells_spec_pos + 114;  // reverse bits of slots 4 to 13
constexpr uint32_t cells_match_length = cells_align + (1u << align_bits);
constexpr uint32_t cells_rep_length = cells_match_length + length_coder_cells;
constexpr uint32_t cells_literal = cells_rep_length + length_coder_cells;
constexpr uint32_t literal_coder_cells = 0x300;

static_assert(length_coder_cells == 514);
static_assert(cells_literal == lzma_workspace_cells(0, 0) - literal_coder_cells);

// A cell of a tree addressed by its offset in bytes from the tree's base. Tree walks keep the
// node as a byte offset: the child of a 0 is then the offset doubled and that of a 1 four bytes
// further, so that each path of the bit's branch ends with its own update and no join.
VORN_LZMA_INLINE uint32_t* cell_at(uint32_t* base, uint32_t offset) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(base) + offset);
}

constexpr uint32_t cell_bytes = sizeof(uint32_t);

// Range decoder, held by value in lzma_decode so that its fields live in registers. Running out
// of input is sticky rather than an immediate exit, so that the bit decoder stays a plain inline
// function; every symbol checks it before it writes output, which keeps the output exactly as it
// was when the input ran out.
struct range_decoder {
  uint32_t range;
  uint32_t code;
  const uint8_t* next;
  const uint8_t* end;
  uint32_t out_of_input;  // 0 or 1: a word, so that testing it takes no masking

  VORN_LZMA_INLINE void normalize() {
    if (range < range_top) [[unlikely]] {
      range <<= 8;
      code <<= 8;
      if (next != end) {
        code |= *next++;
      } else {
        out_of_input = 1;
      }
    }
  }

  VORN_LZMA_INLINE bool bit(uint32_t* cell) {
    normalize();
    const uint32_t probability = *cell;
    const uint32_t bound = (range >> probability_bits) * probability;
    if (code < bound) {
      range = bound;
      *cell = probability + ((probability_one - probability) >> move_bits);
      return false;
    }
    range -= bound;
    code -= bound;
    *cell = probability - (probability >> move_bits);
    return true;
  }

#if !VORN_LZMA_BOARD_CHOICES
  // The bit decoder without a branch on the bit, for the cell and the probability it holds: 0 or
  // 1. A zero's update p + ((2048 - p) >> 5) equals p - ((p - 2017) >> 5) with an arithmetic
  // shift, so both updates are p - ((p - target) >> 5).
  VORN_LZMA_INLINE uint32_t branchless_bit(uint32_t* cell, uint32_t probability) {
    normalize();
    const uint32_t bound = (range >> probability_bits) * probability;
    const uint32_t one = code >= bound ? 1 : 0;
    const uint32_t target = one ? 0 : probability_one - (1u << move_bits) + 1;
    range = one ? range - bound : bound;
    code -= one ? bound : 0;
    *cell = probability -
            static_cast<uint32_t>(static_cast<int32_t>(probability - target) >> move_bits);
    return one;
  }

  VORN_LZMA_INLINE uint32_t branchless_bit(uint32_t* cell) { return branchless_bit(cell, *cell); }

  // Tree walk from offset until it reaches end_offset. Each level's two cells are loaded before
  // the bit above them is known, which takes the load off the chain from one bit to the next.
  // The cells read below the last level lie within the workspace: every tree is followed by
  // other cells.
  VORN_LZMA_INLINE void walk(uint32_t* base, uint32_t& offset, uint32_t end_offset) {
    uint32_t probability = *cell_at(base, offset);
    do {
      const uint32_t if_zero = *cell_at(base, offset << 1);
      const uint32_t if_one = *cell_at(base, (offset << 1) + cell_bytes);
      const uint32_t one = branchless_bit(cell_at(base, offset), probability);
      offset = (offset << 1) + one * cell_bytes;
      probability = one ? if_one : if_zero;
    } while (offset < end_offset);
  }

#else
  // One bit of a tree walk: the cell at base + offset, offset moved to the child.
  VORN_LZMA_INLINE bool tree_bit(uint32_t* base, uint32_t& offset) {
    normalize();
    uint32_t* const cell = cell_at(base, offset);
    const uint32_t probability = *cell;
    const uint32_t bound = (range >> probability_bits) * probability;
    offset <<= 1;
    if (code < bound) {
      range = bound;
      *cell = probability + ((probability_one - probability) >> move_bits);
      return false;
    }
    range -= bound;
    code -= bound;
    *cell = probability - (probability >> move_bits);
    offset += cell_bytes;
    return true;
  }

  // Tree walk from offset until it reaches end_offset.
  VORN_LZMA_INLINE void walk(uint32_t* base, uint32_t& offset, uint32_t end_offset) {
    do {
      tree_bit(base, offset);
    } while (offset < end_offset);
  }
#endif

  // Bit tree with its root at cells[1] and `leaves` leaves: the value, most significant bit first.
  VORN_LZMA_INLINE uint32_t tree(uint32_t* cells, uint32_t leaves) {
    uint32_t offset = cell_bytes;
    walk(cells, offset, leaves * cell_bytes);
    return offset / cell_bytes - leaves;
  }

  // Reverse bit tree of `bits` bits with its root at cells[1]: the value, least significant bit
  // first.
  VORN_LZMA_INLINE uint32_t reverse_tree(uint32_t* cells, uint32_t bits) {
#if !VORN_LZMA_BOARD_CHOICES
    // Walked as a forward tree, its bits reversed afterwards.
    const uint32_t forward = tree(cells, 1u << bits);
    uint32_t value = 0;
    for (uint32_t i = 0; i < bits; ++i) {
      value |= ((forward >> i) & 1) << (bits - 1 - i);
    }
    return value;
#else
    uint32_t offset = cell_bytes;
    uint32_t value = 0;
    uint32_t weight = 1;
    const uint32_t end_weight = 1u << bits;
    do {
      if (tree_bit(cells, offset)) {
        value += weight;
      }
      weight <<= 1;
    } while (weight != end_weight);
    return value;
#endif
  }

  // `count` bits of equal probability, most significant first.
  VORN_LZMA_INLINE uint32_t direct_bits(uint32_t count) {
    uint32_t value = 0;
    do {
      normalize();
      range >>= 1;
      code -= range;
      // All ones when code was below range (a 0), else zero; code < 2 * range keeps the sign
      // bit meaningful.
      const uint32_t below = static_cast<uint32_t>(static_cast<int32_t>(code) >> 31);
      code += range & below;
      value = (value << 1) + below + 1;
    } while (--count != 0);
    return value;
  }

  // Match length less min_match, 0 to 271.
  VORN_LZMA_INLINE uint32_t length(uint32_t* coder, uint32_t pos_state) {
    uint32_t* cells = coder + length_low + (pos_state << length_low_bits);
    uint32_t leaves = 1u << length_low_bits;
    uint32_t base = 0;
    if (bit(coder + length_choice)) {
      if (!bit(coder + length_choice2)) {
        cells += length_mid - length_low;
        base = 1u << length_low_bits;
      } else {
        cells = coder + length_high;
        leaves = 1u << length_high_bits;
        base = (1u << length_low_bits) + (1u << length_mid_bits);
      }
    }
    return base + tree(cells, leaves);
  }

  // Zero-based distance of a new match; length is the match length less min_match.
  VORN_LZMA_INLINE uint32_t distance(uint32_t* cells, uint32_t length) {
    const uint32_t length_state = length < length_states - 1 ? length : length_states - 1;
    const uint32_t slot =
        tree(cells + cells_pos_slot + (length_state << pos_slot_bits), 1u << pos_slot_bits);
    if (slot < 4) {
      return slot;
    }
    uint32_t extra_bits = (slot >> 1) - 1;
    uint32_t dist = (2 | (slot & 1)) << extra_bits;
    uint32_t* reverse_cells;
    if (slot < first_direct_slot) {
      // Each slot's reverse tree starts where the previous one's cells end.
      reverse_cells = cells + cells_spec_pos + dist - slot - 1;
    } else {
      dist += direct_bits(extra_bits - align_bits) << align_bits;
      reverse_cells = cells + cells_align;
      extra_bits = align_bits;
    }
    return dist + reverse_tree(reverse_cells, extra_bits);
  }
};

// Copies a match of count bytes (at least 1) from src, distance bytes back, to dst, so that a
// match longer than its distance repeats the pattern: each byte is read once the one distance
// bytes before it holds its final value.
VORN_LZMA_INLINE void copy_match(uint8_t* dst, const uint8_t* src, uint32_t count,
                                 uint32_t distance) {
#if !VORN_LZMA_BOARD_CHOICES
  // Eight or four bytes a move where the distance allows it; the last move of a match may cover
  // bytes of the one before it again, with the same values.
  const auto copy_words = [](uint8_t* to, const uint8_t* from, uint32_t bytes, auto word) {
    const auto move = [&word](uint8_t* into, const uint8_t* out_of) {
      __builtin_memcpy(&word, out_of, sizeof word);
      __builtin_memcpy(into, &word, sizeof word);
    };
    uint8_t* const last = to + bytes - sizeof word;
    for (; to < last; to += sizeof word, from += sizeof word) {
      move(to, from);
    }
    move(last, from - (to - last));
  };
  if (distance >= 8 && count >= 8) {
    copy_words(dst, src, count, uint64_t{});
    return;
  }
  if (distance >= 4 && count >= 4) {
    copy_words(dst, src, count, uint32_t{});
    return;
  }
#else
  (void)distance;
#endif
  // Byte by byte, two a turn after a single first byte when the count is odd.
  uint8_t* const dst_end = dst + count;
  if ((count & 1) != 0) {
    *dst++ = *src++;
  }
  while (dst != dst_end) {
    dst[0] = src[0];
    dst[1] = src[1];
    src += 2;
    dst += 2;
  }
}

// Sets every cell to a probability of one half. Out of line, so that an instrumented build (the
// fuzz target) can leave this loop, most of a short stream's work, uninstrumented.
[[gnu::noinline]] void fill_cells(uint32_t* cells, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    cells[i] = probability_half;
  }
}

VORN_LZMA_INLINE uint32_t state_after_literal(uint32_t state) {
  return state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
}

}  // namespace

lzma_result lzma_decode(const uint8_t* input, uint32_t input_length, uint8_t* output,
                        uint32_t output_size, uint32_t* workspace, uint32_t lc, uint32_t lp,
                        uint32_t pb) {
  uint32_t* const cells = workspace;
  fill_cells(cells, lzma_workspace_cells(lc, lp));

  range_decoder rc{0xFFFFFFFFu, 0, input, input + input_length, 0};
  for (uint32_t i = 0; i < range_start_bytes; ++i) {
    if (rc.next == rc.end) {
      return lzma_data_error;
    }
    rc.code = (rc.code << 8) | *rc.next++;
  }

  const uint32_t pb_mask = (1u << pb) - 1;
  // The literal context from (pos << 8) + previous byte in one mask: its lp low bits of pos and
  // the lc high bits of the previous byte, shifted by lc that comes to the context times 256.
  const uint32_t context_mask = (0x100u << lp) - (0x100u >> lc);
  uint32_t state = 0;
  uint32_t rep0 = 1;
  uint32_t rep1 = 1;
  uint32_t rep2 = 1;
  uint32_t rep3 = 1;
  uint32_t previous = 0;
  uint32_t pos = 0;

  while (pos < output_size) {
    const uint32_t pos_state = pos & pb_mask;

    if (!rc.bit(cells + cells_is_match + (state << 4) + pos_state)) {
      uint32_t* const coder =
          cells + cells_literal + 3 * ((((pos << 8) + previous) & context_mask) << lc);
      // The symbol as a byte offset into the coder: that of cell 1 at the root, of cell 0x100 +
      // the byte once done.
      uint32_t symbol = cell_bytes;
      if (state >= literal_states) {
        // Matched literal: while its bits agree with the byte at rep0, they are coded with the
        // cells chosen by that byte's bits; from the first difference on, as a plain literal.
        uint32_t match_byte = output[pos - rep0];
#if !VORN_LZMA_BOARD_CHOICES
        // agree: the offset of the cells chosen by the byte's bits while they agree, then 0.
        uint32_t agree = 0x100 * cell_bytes;
        match_byte *= cell_bytes;
        do {
          match_byte <<= 1;
          const uint32_t match_bit = match_byte & agree;
          const uint32_t one = rc.branchless_bit(cell_at(coder, agree + match_bit + symbol));
          symbol = (symbol << 1) + one * cell_bytes;
          agree &= match_bit ^ (one - 1);
        } while (symbol < 0x100 * cell_bytes);
#else
        do {
          match_byte <<= 1;
          const uint32_t match_bit = match_byte & 0x100;
          // Each of the bit's two paths tests the match bit on its own.
          if (rc.tree_bit(coder + 0x100 + match_bit, symbol)) {
            if (match_bit == 0) {
              break;
            }
          } else if (match_bit != 0) {
            break;
          }
        } while (symbol < 0x100 * cell_bytes);
#endif
      }
      if (symbol < 0x100 * cell_bytes) {
        rc.walk(coder, symbol, 0x100 * cell_bytes);
      }
      if (rc.out_of_input) {
        return lzma_data_error;
      }
      symbol /= cell_bytes;
      previous = symbol & 0xFF;
      output[pos++] = static_cast<uint8_t>(previous);
      state = state_after_literal(state);
      continue;
    }

    uint32_t* length_coder;
    if (!rc.bit(cells + cells_is_rep + state)) {
      length_coder = cells + cells_match_length;
      state = state < literal_states ? 7 : 10;
    } else {
      if (!rc.bit(cells + cells_is_rep_g0 + state)) {
        if (!rc.bit(cells + cells_is_rep0_long + (state << 4) + pos_state)) {
          // Short rep: one byte from rep0.
          if (rc.out_of_input || pos == 0) {
            return lzma_data_error;
          }
          previous = output[pos - rep0];
          output[pos++] = static_cast<uint8_t>(previous);
          state = state < literal_states ? 9 : 11;
          continue;
        }
      } else {
        uint32_t dist;
        if (!rc.bit(cells + cells_is_rep_g1 + state)) {
          dist = rep1;
        } else {
          if (!rc.bit(cells + cells_is_rep_g2 + state)) {
            dist = rep2;
          } else {
            dist = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = dist;
      }
      length_coder = cells + cells_rep_length;
      state = state < literal_states ? 8 : 11;
    }

    const uint32_t length = rc.length(length_coder, pos_state);
    if (length_coder == cells + cells_match_length) {
      const uint32_t dist = rc.distance(cells, length);
      if (dist == end_marker_distance) {
        // A marker here comes before the full output: the image would be incomplete.
        return lzma_data_error;
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = dist + 1;
    }
    if (rc.out_of_input || rep0 > pos) {
      return lzma_data_error;
    }

    // Cut at the end of the output.
    uint32_t count = length + min_match;
    if (count > output_size - pos) {
      count = output_size - pos;
    }
    uint8_t* const dst = output + pos;
    pos += count;
    copy_match(dst, dst - rep0, count, rep0);
    previous = dst[count - 1];
  }
  rc.normalize();
  return rc.out_of_input ? lzma_data_error : lzma_ok;
}

}  // namespace vorn
