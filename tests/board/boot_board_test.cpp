// The whole boot on the emulated board: the good boot of the default
// image (console bytes, the kernel image in RAM, the cache sweep over it, the hand-off), the
// variables at the decoder's entry, every failure end, the cache lines of tiny kernels and the
// dictionary size that nothing reads.
//
// The 12,105,328-byte default image takes about half a minute per boot (with --run-kernel), so it
// boots three times in all (one set of entry arguments each) and every check of the good boot
// runs on each of them; one more run stops it at the decoder's entry.
// Everything else boots kernels of a few bytes to 64 KiB, composed in the test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board_fixture.h"
#include "elf_file.h"
#include "lzma_header.h"
#include "lzma_pack.h"

// Streams with a distance beyond the output or an early end-of-stream marker cannot come out of
// liblzma: the symbol-level writer of the decoder tests makes them.
#include "lzma_stream_writer.h"
#include "numbers.h"

namespace {

using board_test::boot;
using board_test::symbol;
using rk50::trace_event;

constexpr uint32_t kernel_base = 0x80001000u;
constexpr uint32_t loader_link_address = 0x82000000u;
constexpr uint32_t kernel_room = 0x1FFF000u;
constexpr uint32_t default_kernel_size = 12'105'328;
constexpr uint32_t default_last_line = 0x80B8C660u;
constexpr uint32_t default_lines = 378'292;
constexpr uint8_t default_properties = 0x6D;  // lc 1, lp 2, pb 2

// The console as it leaves the UART: a carriage return after every line feed.
const std::string banner =
    "\n\r\n\rVorn boot loader for RK-50\n\rCopyright (C) 2026 The Vorn developers\n\r";
const std::string good_end = "Decompressing kernel... done!\n\rStarting kernel at 80001000...\n\r\n\r";
const std::string data_error_end =
    "Decompressing kernel... failed, data error!\n\r\n\rSystem halted!\n\r";
const std::string properties_end = "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
const std::string size_end = "Incorrect LZMA stream size!\n\r\n\rSystem halted!\n\r";

// Eight lower-case hexadecimal digits, as the stand-in kernel prints a word.
std::string hex8(uint32_t value) { return vorn::hex(value).substr(2); }

// What the stand-in kernel prints when it was handed ARGS and its image is intact.
std::string standin_output(const std::array<uint32_t, 4>& args) {
  std::string text = "Stand-in kernel:";
  for (int i = 0; i < 4; ++i) text += " a" + std::to_string(i) + "=" + hex8(args[i]);
  return text + "\r\nStand-in kernel: image CRC matched\r\n";
}

// ---- streams -------------------------------------------------------------------------------

std::vector<uint8_t> header(uint8_t properties, uint32_t dict_size, uint64_t size) {
  const auto bytes = vorn::encode_lzma_header({properties, dict_size, size});
  return {bytes.begin(), bytes.end()};
}

void set_properties(std::vector<uint8_t>& stream, uint8_t properties) { stream.at(0) = properties; }

void set_dict_size(std::vector<uint8_t>& stream, uint32_t dict_size) {
  for (int i = 0; i < 4; ++i) stream.at(1 + i) = static_cast<uint8_t>(dict_size >> (8 * i));
}

void set_size_field(std::vector<uint8_t>& stream, uint64_t size) {
  for (int i = 0; i < 8; ++i) stream.at(5 + i) = static_cast<uint8_t>(size >> (8 * i));
}

std::vector<uint8_t> pack(std::span<const uint8_t> kernel, uint32_t dict_size = 8u << 20) {
  vorn::pack_options options;
  options.dict_size = dict_size;
  return vorn::pack_kernel(kernel, options);
}

// Bytes that are not all alike, for kernels that never run.
std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random() % 7 + 'a');
  return bytes;
}

// A small packed kernel that the header tests edit: 4 KiB, lc 1, lp 2, pb 2.
const std::vector<uint8_t>& small_stream() {
  static const auto stream = pack(pattern(4096, 5));
  return stream;
}

// The stream of the writer's symbols with a header for lc 1, lp 2, pb 2 and SIZE.
std::vector<uint8_t> written_stream(vorn::test::lzma_stream_writer& writer, uint64_t size) {
  auto stream = header(default_properties, 8u << 20, size);
  const auto data = writer.finish();
  stream.insert(stream.end(), data.begin(), data.end());
  return stream;
}

// ---- booting ---------------------------------------------------------------------------------

struct composed_boot {
  vorn::composed_image image;
  boot run;
};

rk50::board_config small_config() {
  rk50::board_config config;
  config.args = {0x01234567u, 0x89ABCDEFu, 0xFFFFFFFEu, 0x00000000u};
  config.fill = {true, 0, 0x5EED};  // no byte is zero by chance of a cleared RAM
  config.check_writes = true;
  return config;
}

composed_boot boot_stream(std::span<const uint8_t> stream, const rk50::board_config& config) {
  composed_boot result{board_test::compose_stream(stream), {}};
  result.run = board_test::run_image(result.image.image, config);
  return result;
}

// The eight variables at bss_start + 4 * i, read from the board.
struct variables {
  uint32_t packed_bytes_left, packed_read_pos, lzma_lc, lzma_lp, lzma_pb, lzma_probs, kernel_size,
      kernel_base;
};
constexpr std::array<std::string_view, 8> variable_names = {
    "packed_bytes_left", "packed_read_pos", "lzma_lc",     "lzma_lp",
    "lzma_pb",           "lzma_probs",      "kernel_size", "kernel_base"};

variables read_variables(const rk50::board& board, std::span<const uint8_t> loader_elf) {
  const uint32_t bss = symbol(loader_elf, "bss_start");
  std::array<uint32_t, 8> words{};
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(symbol(loader_elf, variable_names[i]), bss + 4 * i) << variable_names[i];
    words[i] = board.read_word(bss + 4 * i);
  }
  return {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
}

// The loader's trace after start-up's SYNC, which must be the only SYNC of the boot. From that
// SYNC on the loader runs at its link address; events below it are the kernel's (--run-kernel).
std::vector<trace_event> after_startup_sync(const std::vector<trace_event>& trace) {
  const auto is_sync = [](const trace_event& e) { return e.is<rk50::sync_op>(); };
  const auto sync = std::find_if(trace.begin(), trace.end(), is_sync);
  EXPECT_NE(sync, trace.end()) << "no SYNC: start-up did not synchronise its copy";
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(), is_sync), 1) << "SYNC after start-up's";
  std::vector<trace_event> events;
  if (sync == trace.end()) return events;
  std::copy_if(sync + 1, trace.end(), std::back_inserter(events),
               [](const trace_event& e) { return e.pc >= loader_link_address; });
  return events;
}

// EVENTS are exactly the sweep over LINES lines from FIRST up: 0x15 then 0x10 on each, once,
// ascending by 32, nothing else.
void expect_sweep(std::span<const trace_event> events, uint32_t first, uint64_t lines) {
  ASSERT_EQ(events.size(), 2 * lines) << "events after start-up's SYNC";
  uint64_t wrong = 0;
  size_t first_wrong = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto* op = events[i].get<rk50::cache_op>();
    const uint32_t line = first + static_cast<uint32_t>(i / 2) * 32;
    const uint32_t operation = i % 2 == 0 ? vorn::mips::cache_d_hit_writeback_invalidate
                                          : vorn::mips::cache_i_hit_invalidate;
    if (op == nullptr || op->operation != operation || op->address != line) {
      if (wrong++ == 0) first_wrong = i;
    }
  }
  const auto* wrong_op = events[first_wrong].get<rk50::cache_op>();
  EXPECT_EQ(wrong, 0u) << "first wrong event: #" << first_wrong << ", "
                       << (wrong_op == nullptr ? std::string("not a cache operation")
                                               : "op " + vorn::hex(wrong_op->operation) + ", address " +
                                                     vorn::hex(wrong_op->address));
  const auto address = [](const trace_event& e) { return e.is<rk50::cache_op>() ? e.get<rk50::cache_op>()->address : 0; };
  if (!events.empty()) {
    EXPECT_EQ(address(events.front()), first);
    EXPECT_EQ(address(events.back()), first + static_cast<uint32_t>(lines - 1) * 32);
  }
}

void expect_clean_uart(const boot& run) {
  EXPECT_TRUE(run.board->uart_violations().empty())
      << run.board->uart_violations().size() << " UART violations, first "
      << rk50::violation_name(run.board->uart_violations().front().what);
}

// The hand-off: a0..a3 as the firmware gave them, Status as start-up set it (its MTC0).
void expect_handoff(const boot& run, const rk50::board_config& config) {
  ASSERT_TRUE(run.result.handed_off);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(run.result.gpr_at_handoff[4 + i], config.args[i]) << "a" << i;
  }
  EXPECT_EQ(run.result.status_at_handoff, board_test::status_after_startup(config.status));
  // Start-up's one write of Status comes first; the stand-in kernel writes its own later.
  const auto& trace = run.board->trace();
  const auto status_write = std::find_if(trace.begin(), trace.end(), [](const trace_event& e) {
    const auto* w = e.get<rk50::cp0_write>();
    return w != nullptr && w->reg == vorn::mips::cp0_status.number && w->select == vorn::mips::cp0_status.select;
  });
  ASSERT_NE(status_write, trace.end()) << "start-up wrote no Status";
  EXPECT_EQ(run.result.status_at_handoff, status_write->get<rk50::cp0_write>()->value)
      << "Status since start-up's MTC0";
}

void expect_kernel_in_ram(const rk50::board& board, std::span<const uint8_t> kernel) {
  const auto ram = board.read_memory(kernel_base, static_cast<uint32_t>(kernel.size()));
  const auto diff = std::mismatch(ram.begin(), ram.end(), kernel.begin());
  EXPECT_TRUE(diff.first == ram.end())
      << "RAM differs from the kernel image at offset 0x" << std::hex << (diff.first - ram.begin());
}

// ---- the good boot of the default image ------------------------------------------------------

void expect_good_default_boot(const rk50::board_config& config) {
  const auto& kernel = board_test::default_kernel();
  ASSERT_EQ(kernel.size(), default_kernel_size);
  const auto run = board_test::run_default(config);

  EXPECT_EQ(run.result.how, rk50::outcome::kernel_done)
      << rk50::outcome_name(run.result.how) << " " << run.result.fault;
  EXPECT_EQ(run.board->console(), banner + good_end + standin_output(config.args));
  expect_clean_uart(run);
  expect_handoff(run, config);
  expect_kernel_in_ram(*run.board, kernel);
  expect_sweep(after_startup_sync(run.board->trace()), kernel_base, default_lines);
  EXPECT_EQ(kernel_base + (default_lines - 1) * 32, default_last_line);
}

rk50::board_config default_boot_config(std::array<uint32_t, 4> args) {
  rk50::board_config config;
  config.args = args;
  config.run_kernel = true;
  return config;
}

TEST(BootBoard, DefaultImageRandomArguments) {
  std::mt19937 random(20260105);
  std::array<uint32_t, 4> args{};
  for (auto& word : args) word = static_cast<uint32_t>(random());
  auto config = default_boot_config(args);
  config.fill = {true, 0, 77};  // a kernel byte that was never written would show
  expect_good_default_boot(config);
}

TEST(BootBoard, DefaultImageZeroArguments) {
  auto config = default_boot_config({0, 0, 0, 0});
  // BEV and the interrupt mask set, CU0 clear: start-up keeps the first two and sets CU0.
  config.status = 0x0040FF00u;
  expect_good_default_boot(config);
}

TEST(BootBoard, DefaultImageAllOnesArguments) {
  auto config = default_boot_config({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  config.fill = {false, 0xFF, 0};
  expect_good_default_boot(config);
}

// ---- the decoder's entry ---------------------------------------------------------------------

// A boot of STREAM's image (ELF: its linked loader) stopped at the entry of lzma_decode_kernel:
// the header is read, the variables set; VARS receives them.
void expect_decoder_entry(std::span<const uint8_t> elf, const boot& run,
                          std::span<const uint8_t> stream, variables& vars) {
  ASSERT_EQ(run.result.how, rk50::outcome::stopped)
      << rk50::outcome_name(run.result.how) << " " << run.result.fault << " console "
      << run.board->console();
  EXPECT_EQ(run.result.pc, symbol(elf, "lzma_decode_kernel"));
  EXPECT_EQ(run.board->console(), banner + "Decompressing kernel... ");
  vars = read_variables(*run.board, elf);
  const uint32_t stream_at = symbol(elf, "packed_stream");
  EXPECT_EQ(symbol(elf, "loader_image_end") - stream_at, stream.size()) << "stream at the end";
  EXPECT_EQ(vars.packed_read_pos, stream_at + 13);
  EXPECT_EQ(vars.packed_bytes_left, stream.size() - 13);
  EXPECT_EQ(vars.lzma_probs, symbol(elf, "stack_top"));
  EXPECT_EQ(vars.kernel_base, kernel_base);
  EXPECT_TRUE(after_startup_sync(run.board->trace()).empty()) << "cache operation before decoding";
}

rk50::board_config stop_config(std::span<const uint8_t> loader_elf) {
  auto config = small_config();
  config.stop_at = symbol(loader_elf, "lzma_decode_kernel");
  return config;
}

TEST(BootBoard, DecoderEntryOfDefaultImage) {
  const auto& stream = board_test::default_stream();
  ASSERT_GE(stream.size(), 13u);
  EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 5),
            (std::vector<uint8_t>{0x6D, 0x00, 0x00, 0x80, 0x00}))
      << "properties bytes: 0x6D and an 8 MiB dictionary";
  const auto& elf = board_test::default_loader_elf();
  auto config = stop_config(elf);
  config.check_writes = false;
  const auto run = board_test::run_default(config);
  variables vars{};
  expect_decoder_entry(elf, run, stream, vars);
  EXPECT_EQ(vars.kernel_size, default_kernel_size);
  EXPECT_EQ(vars.lzma_lc, 1u);
  EXPECT_EQ(vars.lzma_lp, 2u);
  EXPECT_EQ(vars.lzma_pb, 2u);
}

TEST(BootBoard, DecoderEntryPropertiesSplit) {
  struct example {
    uint8_t properties;
    uint32_t lc, lp, pb;
  };
  for (const example& e : {example{0, 0, 0, 0}, example{44, 8, 4, 0}, example{45, 0, 0, 1},
                           example{0x5D, 3, 0, 2}, example{0x6D, 1, 2, 2},
                           example{0xE0, 8, 4, 4}}) {
    SCOPED_TRACE("properties byte " + std::to_string(e.properties));
    auto stream = small_stream();
    set_properties(stream, e.properties);
    auto image = board_test::compose_stream(stream);
    const auto run = board_test::run_image(image.image, stop_config(image.loader_elf));
    variables vars{};
    expect_decoder_entry(image.loader_elf, run, stream, vars);
    EXPECT_EQ(vars.lzma_lc, e.lc);
    EXPECT_EQ(vars.lzma_lp, e.lp);
    EXPECT_EQ(vars.lzma_pb, e.pb);
    EXPECT_EQ(vars.kernel_size, 4096u);
    EXPECT_EQ(run.board->write_violation_count(), 0u);
  }
}

TEST(BootBoard, DecoderEntryKernelSizeIsLowHalfOfSizeField) {
  struct example {
    uint64_t field;
    uint32_t kernel_size;
  };
  for (const example& e : {example{(uint64_t{1} << 32) + 5, 5}, example{0x123456780000ABCDu, 0xABCD},
                           example{0xFFFFFFFF01FFF000u, kernel_room}}) {
    SCOPED_TRACE("size field " + vorn::hex(e.field));
    auto stream = small_stream();
    set_size_field(stream, e.field);
    auto image = board_test::compose_stream(stream);
    const auto run = board_test::run_image(image.image, stop_config(image.loader_elf));
    variables vars{};
    expect_decoder_entry(image.loader_elf, run, stream, vars);
    EXPECT_EQ(vars.kernel_size, e.kernel_size);
    EXPECT_EQ(vars.lzma_lc, 1u);
    EXPECT_EQ(vars.lzma_lp, 2u);
    EXPECT_EQ(vars.lzma_pb, 2u);
  }
}

// ---- the order of the variables' stores ---------------------------------------------------------

// A write trace of the eight variables, attached through the board's configuration: a store hook
// on their 32 bytes only.
class variable_stores final : public rk50::watcher {
 public:
  struct store {
    uint32_t pc;
    uint32_t slot;
  };

  explicit variable_stores(uint32_t bss_start) : first_(bss_start) {}

  void attach(rk50::machine& board) override {
    board.on_store(first_, first_ + vorn::variables_size - 1, [this, &board](uint32_t address, uint32_t size) {
      stores_.push_back({board.instruction_of(address, size, true), (address - first_) / 4});
    });
  }
  const std::vector<store>& stores() const { return stores_; }

 private:
  uint32_t first_;
  std::vector<store> stores_;
};

TEST(BootBoard, VariablesAreStoredInTheOrderTheLoaderSetsThem) {
  const auto image = board_test::compose_stream(small_stream());
  const auto& elf = image.loader_elf;
  const auto watch = std::make_shared<variable_stores>(symbol(elf, "bss_start"));
  auto config = small_config();
  config.watchers.push_back(watch);
  const auto run = board_test::run_image(image.image, config);
  ASSERT_EQ(run.result.how, rk50::outcome::handoff) << rk50::outcome_name(run.result.how) << " " << run.result.fault;

  const auto symbols = vorn::read_elf_symbols(elf);
  const auto routine = [&](uint32_t pc) -> std::string {
    if (pc < loader_link_address) return "start-up at its running address";
    for (const auto& s : symbols) {
      if (s.function && pc >= s.value && pc < s.value + s.size) return s.name;
    }
    return "?";
  };
  std::vector<uint32_t> startup, main;
  for (const auto& store : watch->stores()) {
    const std::string by = routine(store.pc);
    if (by == "start-up at its running address") {
      startup.push_back(store.slot);
    } else if (by == "boot_main" || by == "next_packed_byte") {
      main.push_back(store.slot);
    } else {
      ADD_FAILURE() << "variable " << store.slot << " stored by " << by << " at " << vorn::hex(store.pc);
    }
  }
  EXPECT_EQ(startup, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "start-up clears them upward";

  // boot_main sets kernel_base, packed_read_pos and packed_bytes_left; next_packed_byte lowers
  // packed_bytes_left and raises packed_read_pos for each of the 13 header bytes, and after the
  // ninth boot_main stores kernel_size; after the check it stores lzma_pb, lzma_lp and lzma_lc,
  // and lzma_probs as the decoder starts.
  std::vector<uint32_t> expected{vorn::slot_kernel_base, vorn::slot_packed_read_pos, vorn::slot_packed_bytes_left};
  for (int byte = 0; byte < 13; ++byte) {
    expected.push_back(vorn::slot_packed_bytes_left);
    expected.push_back(vorn::slot_packed_read_pos);
    if (byte == 8) expected.push_back(vorn::slot_kernel_size);
  }
  for (const uint32_t slot : {vorn::slot_lzma_pb, vorn::slot_lzma_lp, vorn::slot_lzma_lc, vorn::slot_lzma_probs}) {
    expected.push_back(slot);
  }
  EXPECT_EQ(main, expected);
}

// ---- failure ends ----------------------------------------------------------------------------

// A halt with exactly END after the banner, no cache operation after start-up's and no jump.
void expect_halt(const composed_boot& b, const std::string& end) {
  const auto& run = b.run;
  EXPECT_EQ(run.result.how, rk50::outcome::halt)
      << rk50::outcome_name(run.result.how) << " " << run.result.fault;
  EXPECT_EQ(run.board->console(), banner + end);
  EXPECT_FALSE(run.result.handed_off);
  EXPECT_TRUE(after_startup_sync(run.board->trace()).empty()) << "cache operation over the kernel";
  EXPECT_EQ(run.board->write_violation_count(), 0u);
  expect_clean_uart(run);
}

TEST(BootBoard, PropertiesByteRefused) {
  for (const uint8_t properties : {uint8_t{0xE1}, uint8_t{0xF0}, uint8_t{0xFF}}) {
    SCOPED_TRACE("properties byte " + std::to_string(properties));
    auto stream = small_stream();
    set_properties(stream, properties);
    const auto b = boot_stream(stream, small_config());
    expect_halt(b, properties_end);
    const auto vars = read_variables(*b.run.board, b.image.loader_elf);
    // All 13 header bytes read; the split and the workspace never reached.
    EXPECT_EQ(vars.packed_read_pos, symbol(b.image.loader_elf, "packed_stream") + 13);
    EXPECT_EQ(vars.packed_bytes_left, stream.size() - 13);
    EXPECT_EQ(vars.kernel_size, 4096u);
    EXPECT_EQ(vars.kernel_base, kernel_base);
    EXPECT_EQ(vars.lzma_lc, 0u);
    EXPECT_EQ(vars.lzma_lp, 0u);
    EXPECT_EQ(vars.lzma_pb, 0u);
    EXPECT_EQ(vars.lzma_probs, 0u);
  }
}

TEST(BootBoard, KernelSizeRefused) {
  for (const uint64_t field : {uint64_t{0}, uint64_t{kernel_room} + 1, uint64_t{0xFFFFFFFFu},
                               uint64_t{1} << 32, UINT64_MAX}) {
    SCOPED_TRACE("size field " + vorn::hex(field));
    auto stream = small_stream();
    set_size_field(stream, field);
    const auto b = boot_stream(stream, small_config());
    expect_halt(b, size_end);
    const auto vars = read_variables(*b.run.board, b.image.loader_elf);
    EXPECT_EQ(vars.kernel_size, static_cast<uint32_t>(field));
    EXPECT_EQ(vars.lzma_probs, 0u) << "the decoder's step never reached";
  }
}

TEST(BootBoard, KernelRoomAcceptedInFull) {
  // 0x1FFF000 passes the size check; the 4 KiB stream then runs out: a data error.
  auto stream = small_stream();
  set_size_field(stream, kernel_room);
  const auto b = boot_stream(stream, small_config());
  expect_halt(b, data_error_end);
}

TEST(BootBoard, StreamCutShort) {
  const auto kernel = board_test::standin_kernel(64 * 1024);
  const auto full = pack(kernel);
  for (const size_t length : {size_t{13}, size_t{13 + 5}, 13 + (full.size() - 13) / 2, full.size() - 8}) {
    SCOPED_TRACE("stream cut to " + std::to_string(length) + " of " + std::to_string(full.size()));
    const std::vector<uint8_t> stream(full.begin(), full.begin() + static_cast<ptrdiff_t>(length));
    const auto b = boot_stream(stream, small_config());
    expect_halt(b, data_error_end);
    if (length > full.size() / 2) {
      // What was decoded stays: the zero words of the kernel's head over the random fill.
      expect_kernel_in_ram(*b.run.board, std::span(kernel).first(0x400));
    }
  }
}

TEST(BootBoard, DistanceBeyondOutput) {
  // Four literals, then a match that reaches one byte before the first.
  {
    vorn::test::lzma_stream_writer writer(1, 2, 2);
    writer.literals(pattern(4, 1));
    writer.match(5, 2);
    writer.literals(pattern(58, 2));
    expect_halt(boot_stream(written_stream(writer, 64), small_config()), data_error_end);
  }
  {
    vorn::test::lzma_stream_writer writer(1, 2, 2);
    writer.literals(pattern(100, 3));
    writer.match(1000, 20);
    writer.literals(pattern(100, 4));
    expect_halt(boot_stream(written_stream(writer, 220), small_config()), data_error_end);
  }
  // The contrast: a match from the very first byte is good.
  {
    vorn::test::lzma_stream_writer writer(1, 2, 2);
    writer.literals(pattern(4, 1));
    writer.match(4, 2);
    writer.literals(pattern(58, 2));
    const auto produced = writer.produced();
    const auto config = small_config();
    const auto b = boot_stream(written_stream(writer, produced.size()), config);
    EXPECT_EQ(b.run.result.how, rk50::outcome::handoff) << rk50::outcome_name(b.run.result.how);
    EXPECT_EQ(b.run.board->console(), banner + good_end);
    expect_kernel_in_ram(*b.run.board, produced);
    expect_handoff(b.run, config);
  }
}

TEST(BootBoard, EndMarkerBeforeKernelSize) {
  // A marker before kernel_size bytes is a data error.
  vorn::test::lzma_stream_writer early(1, 2, 2);
  early.literals(pattern(100, 6));
  early.end_marker();
  expect_halt(boot_stream(written_stream(early, 200), small_config()), data_error_end);

  // A marker right after kernel_size bytes is never read: the boot goes on.
  vorn::test::lzma_stream_writer after(1, 2, 2);
  after.literals(pattern(100, 6));
  after.end_marker();
  const auto produced = after.produced();
  const auto config = small_config();
  const auto b = boot_stream(written_stream(after, 100), config);
  EXPECT_EQ(b.run.result.how, rk50::outcome::handoff) << rk50::outcome_name(b.run.result.how);
  EXPECT_EQ(b.run.board->console(), banner + good_end);
  expect_kernel_in_ram(*b.run.board, std::span(produced).first(100));
  expect_sweep(after_startup_sync(b.run.board->trace()), kernel_base, 4);
}

// ---- cache lines of tiny kernels -------------------------------------------------------------

TEST(BootBoard, CacheLinesOfTinyKernels) {
  struct example {
    uint32_t size;
    uint32_t lines;
  };
  for (const example& e : {example{1, 1}, example{31, 1}, example{32, 1}, example{33, 2},
                           example{64, 2}, example{65, 3}}) {
    SCOPED_TRACE("kernel_size " + std::to_string(e.size));
    const auto kernel = pattern(e.size, e.size);
    const auto config = small_config();
    const auto b = boot_stream(pack(kernel), config);
    EXPECT_EQ(b.run.result.how, rk50::outcome::handoff)
        << rk50::outcome_name(b.run.result.how) << " " << b.run.result.fault;
    EXPECT_EQ(b.run.board->console(), banner + good_end);
    expect_kernel_in_ram(*b.run.board, kernel);
    expect_handoff(b.run, config);
    expect_sweep(after_startup_sync(b.run.board->trace()), kernel_base, e.lines);
    EXPECT_EQ(b.run.board->write_violation_count(), 0u);
    expect_clean_uart(b.run);
  }
}

// ---- the dictionary size ---------------------------------------------------------------------

TEST(BootBoard, AnyDictionarySizeBootsTheSame) {
  const auto kernel = board_test::standin_kernel(64 * 1024);
  const auto packed = pack(kernel);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
  for (const uint32_t dict : {0u, 1u, 4096u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    auto stream = packed;
    set_dict_size(stream, dict);
    streams.emplace_back("8 MiB stream, field " + vorn::hex(dict), stream);
  }
  streams.emplace_back("packed with a 4 KiB dictionary", pack(kernel, 4096));

  auto config = small_config();
  config.run_kernel = true;
  config.check_writes = false;  // the kernel writes its own data and stack
  const std::string console = banner + good_end + standin_output(config.args);
  const uint64_t lines = (kernel.size() + 31) / 32;
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    const auto b = boot_stream(stream, config);
    EXPECT_EQ(b.run.result.how, rk50::outcome::kernel_done)
        << rk50::outcome_name(b.run.result.how) << " " << b.run.result.fault;
    EXPECT_EQ(b.run.board->console(), console);
    expect_kernel_in_ram(*b.run.board, kernel);
    expect_handoff(b.run, config);
    expect_sweep(after_startup_sync(b.run.board->trace()), kernel_base, lines);
  }
}

}  // namespace
