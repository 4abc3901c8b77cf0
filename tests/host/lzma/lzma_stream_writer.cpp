/*
 * Turns LZMA symbols into range-coded bytes while keeping the model a decoder would have at the
 * same point: adaptive cells, state_, the four distances in reps_ and the bytes in produced_. A
 * symbol method codes its choices through bit, tree and direct_bits, which narrow low_ and range_,
 * and normalize and shift_low move finished bytes to out_. Only then does it change state_ and
 * produced_, because both select the cells being coded. finish comes last, since it flushes the
 * coder and gives out_ away.
 */
#include "lzma_stream_writer.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace vorn::test {
namespace {

constexpr uint32_t probability_bits = 11;
constexpr uint32_t probability_one = 1u << probability_bits;
constexpr uint32_t move_bits = 5;
constexpr uint32_t range_top = 1u << 24;
constexpr uint32_t literal_states = 7;

// Cell layout, group by group, as the decoder has it.
constexpr uint32_t is_match = 0;
constexpr uint32_t is_rep = is_match + 12 * 16;
constexpr uint32_t is_rep_g0 = is_rep + 12;
constexpr uint32_t is_rep_g1 = is_rep_g0 + 12;
constexpr uint32_t is_rep_g2 = is_rep_g1 + 12;
constexpr uint32_t is_rep0_long = is_rep_g2 + 12;
constexpr uint32_t pos_slot = is_rep0_long + 12 * 16;
constexpr uint32_t spec_pos = pos_slot + 4 * 64;
// The largest index used in the group before this one is 113: slot 13 has base 96, so its tree
// starts at 96 - 13 - 1 = 82, and its last node is 31.
constexpr uint32_t align = spec_pos + 114;
constexpr uint32_t match_length = align + 16;
constexpr uint32_t length_coder = 2 + 16 * 8 + 16 * 8 + 256;
constexpr uint32_t rep_length = match_length + length_coder;
constexpr uint32_t literal_base = rep_length + length_coder;
// One plain tree of 0x100 cells, then two more for matched literals, one per value of the match
// bit.
constexpr uint32_t literal_coder = 0x300;

constexpr uint32_t length_choice = 0;
constexpr uint32_t length_choice2 = 1;
constexpr uint32_t length_low = 2;
constexpr uint32_t length_mid = length_low + 16 * 8;
constexpr uint32_t length_high = length_mid + 16 * 8;

static_assert(literal_base == 1846);

void check_length(uint32_t length) {
  if (length < 2 || length > 273) {
    throw std::invalid_argument("match length outside 2..273");
  }
}

}  // namespace

// Cells start at 1024, half of probability_one, so 0 and 1 are equally likely at first. With lc 3
// and lp 0 there are 1846 + 768 * 8 = 7990 cells.
lzma_stream_writer::lzma_stream_writer(uint32_t lc, uint32_t lp, uint32_t pb)
    : lc_(lc), lp_(lp), pb_(pb), cells_(literal_base + (literal_coder << (lc + lp)), 1024) {
  if (lc > 8 || lp > 4 || pb > 4) {
    throw std::invalid_argument("lc, lp or pb out of range");
  }
}

// Position modulo 2^pb, taken from the bytes produced before the current symbol. Callers must
// therefore code their bits before they extend produced_.
uint32_t lzma_stream_writer::pos_state() const {
  return static_cast<uint32_t>(produced_.size()) & ((1u << pb_) - 1);
}

void lzma_stream_writer::shift_low() {
  // A byte is held back while it may still take a carry: the cache byte and any 0xFF bytes
  // after it are written once the next byte shows whether a carry arrives.
  if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
    const auto carry = static_cast<uint8_t>(low_ >> 32);
    uint8_t byte = cache_;
    // pending_ is at least 1 here, so the cache byte goes out first and the held 0xFF bytes
    // follow. A carry turns those into 0x00.
    do {
      out_.push_back(static_cast<uint8_t>(byte + carry));
      byte = 0xFF;
    } while (--pending_ != 0);
    cache_ = static_cast<uint8_t>(low_ >> 24);
  }
  ++pending_;
  // The top byte dropped here is not lost: it is either in cache_ now or counted in pending_ as
  // one more 0xFF.
  low_ = (low_ & 0x00FFFFFFu) << 8;
}

// Restores range_ to at least 2^24 after a coded bit. One shift is enough, as cells stay within
// 31..2017 and a direct bit only halves the range. last_bit_shifted_ describes the latest bit
// alone, which end_symbol relies on.
void lzma_stream_writer::normalize() {
  last_bit_shifted_ = false;
  while (range_ < range_top) {
    range_ <<= 8;
    shift_low();
    ++shifts_;
    last_bit_shifted_ = true;
  }
}

// A 0 keeps the lower part of the range and a 1 the upper part. The cell then moves 1/32 of the
// way towards the value seen: from 1024 to 1056 after a 0, or to 992 after a 1.
void lzma_stream_writer::bit(uint32_t& cell, uint32_t value) {
  const uint32_t bound = (range_ >> probability_bits) * cell;
  if (value == 0) {
    range_ = bound;
    cell += (probability_one - cell) >> move_bits;
  } else {
    low_ += bound;
    range_ -= bound;
    cell -= cell >> move_bits;
  }
  normalize();
}

void lzma_stream_writer::direct_bits(uint32_t value, uint32_t count) {
  while (count-- != 0) {
    range_ >>= 1;
    if ((value >> count) & 1) {
      low_ += range_;
    }
    normalize();
  }
}

// Codes the highest bit first. The node number is a leading 1 followed by the bits so far, so 5 in
// three bits uses cells 1, 3 and 6, and cell 0 stays unused.
void lzma_stream_writer::tree(uint32_t* cells, uint32_t bits, uint32_t value) {
  uint32_t node = 1;
  while (bits-- != 0) {
    const uint32_t b = (value >> bits) & 1;
    bit(cells[node], b);
    node = (node << 1) | b;
  }
}

// Same node numbering, lowest bit first: 6 in three bits goes out as 0, 1, 1 through cells 1, 2
// and 5.
void lzma_stream_writer::reverse_tree(uint32_t* cells, uint32_t bits, uint32_t value) {
  uint32_t node = 1;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint32_t b = (value >> i) & 1;
    bit(cells[node], b);
    node = (node << 1) | b;
  }
}

// Lengths 2..9 use the low tree, 10..17 the mid tree and 18..273 the high one, which does not
// depend on position. Length 12 becomes value 10 and is coded as 2 in the mid tree.
void lzma_stream_writer::length(uint32_t* coder, uint32_t len) {
  const uint32_t value = len - 2;
  if (value < 8) {
    bit(coder[length_choice], 0);
    tree(coder + length_low + pos_state() * 8, 3, value);
  } else if (value < 16) {
    bit(coder[length_choice], 1);
    bit(coder[length_choice2], 0);
    tree(coder + length_mid + pos_state() * 8, 3, value - 8);
  } else {
    bit(coder[length_choice], 1);
    bit(coder[length_choice2], 1);
    tree(coder + length_high, 8, value - 16);
  }
}

void lzma_stream_writer::distance(uint32_t zero_based, uint32_t len) {
  // Lengths 2, 3 and 4 have their own slot trees; 5 and above share the fourth.
  const uint32_t length_state = len - 2 < 3 ? len - 2 : 3;
  uint32_t slot = zero_based;
  if (zero_based >= 4) {
    uint32_t top = 31;
    while ((zero_based >> top) == 0) {
      --top;
    }
    // The slot holds the position of the top bit and the bit below it. For 100 the top bit is 6
    // and the next is 1, giving slot 13, then base 96 and a rest of 4 in five extra bits.
    slot = 2 * top + ((zero_based >> (top - 1)) & 1);
  }
  tree(cells_.data() + pos_slot + length_state * 64, 6, slot);
  if (slot < 4) {
    return;
  }
  const uint32_t extra_bits = slot / 2 - 1;
  const uint32_t base = (2 | (slot & 1)) << extra_bits;
  const uint32_t rest = zero_based - base;
  if (slot < 14) {
    reverse_tree(cells_.data() + spec_pos + base - slot - 1, extra_bits, rest);
  } else {
    direct_bits(rest >> 4, extra_bits - 4);
    reverse_tree(cells_.data() + align, 4, rest & 15);
  }
}

// Goes byte by byte because the source may overlap the bytes being added: distance 1 repeats the
// last byte len times.
void lzma_stream_writer::copy(uint32_t dist, uint32_t len) {
  for (uint32_t i = 0; i < len; ++i) {
    const size_t pos = produced_.size();
    produced_.push_back(dist <= pos ? produced_[pos - dist] : 0);
  }
}

void lzma_stream_writer::end_symbol() {
  // The 5 stands for the bytes a decoder loads before its first bit. The shift after the last bit
  // is left out of input_read, since a decoder may put it off until it needs another bit.
  symbol_ends_.push_back({5 + shifts_ - (last_bit_shifted_ ? 1 : 0), 5 + shifts_, produced_.size()});
}

void lzma_stream_writer::literal(uint8_t byte) {
  const auto pos = static_cast<uint32_t>(produced_.size());
  bit(cells_[is_match + state_ * 16 + pos_state()], 0);
  const uint32_t previous = pos == 0 ? 0 : produced_.back();
  // With lc 3, lp 1, position 5 and previous byte 0x61, this is (1 << 3) + 3 = 11.
  const uint32_t context = ((pos & ((1u << lp_) - 1)) << lc_) + (previous >> (8 - lc_));
  uint32_t* coder = cells_.data() + literal_base + literal_coder * context;
  uint32_t symbol = 1;
  bool matched = state_ >= literal_states;
  const uint32_t match_byte = reps_[0] <= pos ? produced_[pos - reps_[0]] : 0;
  for (int i = 7; i >= 0; --i) {
    const uint32_t b = (byte >> i) & 1;
    if (matched) {
      const uint32_t match_bit = (match_byte >> i) & 1;
      bit(coder[0x100 + (match_bit << 8) + symbol], b);
      // After the first bit that differs from the match byte, the remaining bits use the plain
      // tree.
      matched = match_bit == b;
    } else {
      bit(coder[symbol], b);
    }
    symbol = (symbol << 1) | b;
  }
  produced_.push_back(byte);
  // The result is below literal_states in each case (9 becomes 6, 11 becomes 5), so a literal
  // after a literal is never matched.
  state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
  end_symbol();
}

void lzma_stream_writer::literals(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    literal(b);
  }
}

void lzma_stream_writer::match(uint32_t dist, uint32_t len) {
  check_length(len);
  bit(cells_[is_match + state_ * 16 + pos_state()], 1);
  bit(cells_[is_rep + state_], 0);
  length(cells_.data() + match_length, len);
  distance(dist - 1, len);
  reps_[3] = reps_[2];
  reps_[2] = reps_[1];
  reps_[1] = reps_[0];
  reps_[0] = dist;
  state_ = state_ < literal_states ? 7 : 10;
  copy(dist, len);
  end_symbol();
}

// Coded as a new match, but reps_ and produced_ stay as they were; only state_ moves on.
void lzma_stream_writer::end_marker(uint32_t len) {
  check_length(len);
  bit(cells_[is_match + state_ * 16 + pos_state()], 1);
  bit(cells_[is_rep + state_], 0);
  length(cells_.data() + match_length, len);
  distance(0xFFFFFFFFu, len);
  state_ = state_ < literal_states ? 7 : 10;
  end_symbol();
}

void lzma_stream_writer::rep_match(uint32_t index, uint32_t len) {
  check_length(len);
  if (index > 3) {
    throw std::invalid_argument("rep index outside 0..3");
  }
  bit(cells_[is_match + state_ * 16 + pos_state()], 1);
  bit(cells_[is_rep + state_], 1);
  if (index == 0) {
    bit(cells_[is_rep_g0 + state_], 0);
    bit(cells_[is_rep0_long + state_ * 16 + pos_state()], 1);
  } else {
    bit(cells_[is_rep_g0 + state_], 1);
    if (index == 1) {
      bit(cells_[is_rep_g1 + state_], 0);
    } else {
      bit(cells_[is_rep_g1 + state_], 1);
      bit(cells_[is_rep_g2 + state_], index == 2 ? 0 : 1);
    }
    const uint32_t dist = reps_[index];
    // Moves the chosen distance to the front: 10, 20, 30, 40 with index 2 becomes 30, 10, 20, 40.
    for (uint32_t i = index; i > 0; --i) {
      reps_[i] = reps_[i - 1];
    }
    reps_[0] = dist;
  }
  length(cells_.data() + rep_length, len);
  state_ = state_ < literal_states ? 8 : 11;
  copy(reps_[0], len);
  end_symbol();
}

void lzma_stream_writer::short_rep() {
  bit(cells_[is_match + state_ * 16 + pos_state()], 1);
  bit(cells_[is_rep + state_], 1);
  bit(cells_[is_rep_g0 + state_], 0);
  bit(cells_[is_rep0_long + state_ * 16 + pos_state()], 0);
  state_ = state_ < literal_states ? 9 : 11;
  copy(reps_[0], 1);
  end_symbol();
}

std::vector<uint8_t> lzma_stream_writer::finish() {
  // Five shifts push out the cache byte and the four bytes still in low_.
  for (int i = 0; i < 5; ++i) {
    shift_low();
  }
  return std::move(out_);
}

void write_varied_symbols(lzma_stream_writer& w, uint64_t seed, int symbols) {
  std::mt19937_64 random(seed);
  auto below = [&random](uint64_t limit) { return static_cast<uint32_t>(random() % limit); };
  auto length = [&below]() {
    switch (below(3)) {
      case 0:
        return 2 + below(8);
      case 1:
        return 10 + below(8);
      default:
        return 18 + below(256);
    }
  };
  // These leave enough history for the initial distances of 1 and for the new matches below, which
  // never reach back further than pos.
  for (int i = 0; i < 300; ++i) {
    w.literal(static_cast<uint8_t>(below(256)));
  }
  for (int i = 0; i < symbols; ++i) {
    const auto pos = static_cast<uint32_t>(w.produced().size());
    const uint32_t pick = below(100);
    if (pick < 25) {
      w.literal(static_cast<uint8_t>(below(256)));
    } else if (pick < 40) {
      // The flips agree fully, differ at the first bit, at the last, or at the fourth one coded.
      static constexpr uint8_t flips[] = {0x00, 0x80, 0x01, 0x10};
      const uint8_t match_byte = w.produced()[pos - w.rep(0)];
      w.literal(static_cast<uint8_t>(match_byte ^ flips[below(4)]));
    } else if (pick < 65) {
      // Limits 4, 128 and 8192 admit distances without extra bits, with reverse-coded ones and
      // with direct bits; the last leaves pos as the only limit.
      static constexpr uint32_t reach[] = {4, 128, 8192, 0xFFFFFFFFu};
      w.match(1 + below(std::min(pos, reach[below(4)])), length());
    } else if (pick < 85) {
      w.rep_match(below(4), length());
    } else {
      w.short_rep();
    }
  }
}

}  // namespace vorn::test
