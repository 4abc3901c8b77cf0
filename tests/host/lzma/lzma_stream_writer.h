// Writes LZMA range-coded data symbol by symbol, with the same adaptive model as a decoder, so
// that tests can reach every decoding path on purpose, refused sequences included: matches that
// reach before the first byte, reps and short reps with nothing produced, end markers anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn::test {

class lzma_stream_writer {
 public:
  // lc 0..8, lp 0..4, pb 0..4.
  lzma_stream_writer(uint32_t lc, uint32_t lp, uint32_t pb);

  // A literal; coded as a matched literal where the state calls for one.
  void literal(uint8_t byte);
  void literals(std::span<const uint8_t> bytes);
  // A new match; distance counted from 1 (1 is the byte produced last), length 2..273.
  void match(uint32_t distance, uint32_t length);
  // A match with the distance rep0..rep3 (index 0..3), length 2..273.
  void rep_match(uint32_t index, uint32_t length);
  // One byte from rep0.
  void short_rep();
  // The end-of-stream marker: a new match whose zero-based distance is all ones.
  void end_marker(uint32_t length = 2);

  // Flushes the range coder and returns the range-coded bytes. The writer is spent afterwards.
  std::vector<uint8_t> finish();

  // What a decoder produces from the symbols so far, matches at full length. Bytes a match
  // would take from before the first byte are given as 0.
  const std::vector<uint8_t>& produced() const { return produced_; }

  // For each symbol written: how many input bytes a decoder has read once it has decoded the
  // symbol, how many it has read if it stops there (after its final normalisation), and how many
  // bytes it has produced by then.
  struct symbol_end {
    size_t input_read;
    size_t input_to_stop;
    size_t produced;
  };
  const std::vector<symbol_end>& symbol_ends() const { return symbol_ends_; }

  // The distance rep0..rep3 (index 0..3) as it stands, counted from 1.
  uint32_t rep(uint32_t index) const { return reps_[index]; }


 private:
  void bit(uint32_t& cell, uint32_t value);
  void direct_bits(uint32_t value, uint32_t count);
  void tree(uint32_t* cells, uint32_t bits, uint32_t value);
  void reverse_tree(uint32_t* cells, uint32_t bits, uint32_t value);
  void length(uint32_t* coder, uint32_t length);
  void distance(uint32_t zero_based, uint32_t length);
  void normalize();
  void shift_low();
  void copy(uint32_t distance, uint32_t length);
  void end_symbol();
  uint32_t pos_state() const;

  uint32_t lc_;
  uint32_t lp_;
  uint32_t pb_;
  std::vector<uint32_t> cells_;
  uint32_t state_ = 0;
  uint32_t reps_[4] = {1, 1, 1, 1};

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t pending_ = 1;  // the cache byte and the 0xFF bytes behind it, not yet written
  size_t shifts_ = 0;
  bool last_bit_shifted_ = false;
  std::vector<uint8_t> out_;

  std::vector<uint8_t> produced_;
  std::vector<symbol_end> symbol_ends_;
};

// A valid sequence that takes every path, written from SEED: 300 literals, then SYMBOLS symbols
// of every kind: plain literals, matched literals that agree with the byte at rep0 fully, up to
// some bit or not at all, new matches over short, reverse-coded and direct-bit distances, rep
// matches 0..3, short reps, and lengths from all three length trees.
void write_varied_symbols(lzma_stream_writer& w, uint64_t seed, int symbols);

}  // namespace vorn::test
