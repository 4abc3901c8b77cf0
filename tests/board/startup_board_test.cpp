// Start-up on the emulated board, stopped at boot_main's entry: the copy region, the
// eight variables, the stack pointer, the argument registers, Status, the MTC0 writes and the
// cache trace, for the firmware's entry at 0x80001000, for an entry at the link address (no copy)
// and for running addresses at the ends of the limit and off the line size.
//
// The image is composed in the test run from the stand-in kernel at its linked size, so that the
// copy region is small (the image plus 512 KiB) and every boot takes a fraction of a second.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "lzma_pack.h"
#include "loader_map.h"
#include "numbers.h"

namespace {

using rk50::trace_event;
using vorn::hex;

constexpr uint32_t link_address = vorn::loader_link_address;
constexpr uint32_t line = vorn::mips::cache_line_size;
constexpr uint32_t status_cu0 = vorn::mips::status_cu0;
constexpr uint32_t status_bev = 1u << 22;
constexpr uint32_t status_im = 0xFFu << 8;
constexpr uint32_t status_low_five = vorn::mips::status_mode_bits;  // KSU (4..3), ERL, EXL, IE

// Coprocessor 0 registers that start-up writes.
constexpr uint32_t cp0_count = vorn::mips::cp0_count.number, cp0_compare = vorn::mips::cp0_compare.number,
                   cp0_status = vorn::mips::cp0_status.number, cp0_cause = vorn::mips::cp0_cause.number,
                   cp0_watchlo = vorn::mips::cp0_watchlo.number, cp0_watchhi = vorn::mips::cp0_watchhi.number;
constexpr uint32_t reg_a0 = 4, reg_sp = 29;

// The stand-in kernel at its linked size, packed with the fastest preset, behind the loader.
struct startup_image {
  vorn::composed_image composed;
  vorn::memory_map map{};
  uint32_t boot_main = 0;
  uint32_t size() const { return static_cast<uint32_t>(composed.loader_bin.size()); }
};

const startup_image& image() {
  static const startup_image value = [] {
    vorn::pack_options pack;
    pack.preset = 0;
    startup_image made{board_test::compose_stream(vorn::pack_kernel(board_test::standin_kernel(0), pack))};
    made.map = vorn::derive_memory_map(made.size());
    made.boot_main = board_test::symbol(made.composed.loader_elf, "boot_main");
    return made;
  }();
  return value;
}

uint32_t physical(uint32_t address) { return address & vorn::mips::kseg_physical_mask; }

// "" when the two byte ranges are equal, else where and how they first differ.
std::string difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected,
                       uint32_t base) {
  if (got.size() != expected.size()) {
    return "sizes differ: " + std::to_string(got.size()) + " against " + std::to_string(expected.size());
  }
  size_t first = got.size(), count = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == expected[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count == 0) return "";
  char text[128];
  std::snprintf(text, sizeof text, "%zu bytes differ, the first at %s: 0x%02X instead of 0x%02X", count,
                hex(static_cast<uint32_t>(base + first)).c_str(), got[first], expected[first]);
  return text;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// A boot stopped at boot_main's entry, with what RAM held once the firmware had loaded the image.
struct stopped_boot {
  std::unique_ptr<rk50::board> board;
  rk50::run_result result;
  uint32_t running = 0;              // where the firmware placed and entered the image
  std::vector<uint8_t> source;       // [running, running + copy) before the run
  std::vector<uint8_t> copy_region;  // [link_address, bss_start) before the run
};

stopped_boot boot_to_main(rk50::board_config config) {
  const auto& map = image().map;
  config.stop_at = image().boot_main;
  stopped_boot boot;
  boot.board = std::make_unique<rk50::board>(config);
  boot.board->load_image(image().composed.image, "startup test image");
  boot.running = boot.board->load_address();
  boot.source = boot.board->read_memory(boot.running, map.copy_bytes);
  boot.copy_region = boot.board->read_memory(link_address, map.copy_bytes);
  boot.result = boot.board->run();
  return boot;
}

// What the copy region must hold: start-up's word copy, ascending, replayed on the bytes RAM held
// before the run. A source word that lies in the copy region is read from it, as it stands by
// then (written already, or not yet); overlap is a matter of physical addresses.
std::vector<uint8_t> replayed_copy(const stopped_boot& boot) {
  const uint32_t copy = image().map.copy_bytes;
  std::vector<uint8_t> region = boot.copy_region;
  if (boot.running == link_address) return region;  // displacement 0: no copy at all
  const uint32_t region_begin = physical(link_address);
  for (uint32_t at = 0; at < copy; at += 4) {
    const uint32_t from = physical(boot.running + at);
    const uint8_t* word = (from >= region_begin && from - region_begin < copy)
                              ? &region[from - region_begin]
                              : &boot.source[at];
    uint8_t moved[4];
    std::memcpy(moved, word, 4);
    std::memcpy(&region[at], moved, 4);
  }
  return region;
}

void expect_stopped_at_boot_main(const stopped_boot& boot) {
  EXPECT_EQ(boot.result.how, rk50::outcome::stopped)
      << rk50::outcome_name(boot.result.how) << " at " << hex(boot.result.pc) << ": " << boot.result.fault;
  EXPECT_EQ(hex(boot.result.pc), hex(image().boot_main));
  EXPECT_EQ(boot.board->console(), "") << "start-up prints nothing";
  EXPECT_TRUE(boot.board->uart_violations().empty());
}

// ---------------------------------------------------------------------------------------------
// The composed image and its map

TEST(StartupImage, MapOfTheLinkedLoaderIsTheDerivedOne) {
  const auto& made = image();
  const auto& elf = made.composed.loader_elf;
  EXPECT_EQ(hex(board_test::symbol(elf, "startup")), hex(link_address));
  EXPECT_EQ(hex(board_test::symbol(elf, "bss_start")), hex(made.map.bss_start));
  EXPECT_EQ(hex(board_test::symbol(elf, "bss_end")), hex(made.map.bss_end));
  EXPECT_EQ(hex(board_test::symbol(elf, "stack_top")), hex(made.map.stack_top));
  EXPECT_EQ(made.map.copy_bytes, ((made.size() + 31u) & ~31u) + 0x80000u);
  EXPECT_GT(made.boot_main, link_address);
  EXPECT_LT(made.boot_main, link_address + made.size());
}

// ---------------------------------------------------------------------------------------------
// Running addresses: the firmware's, the link address, both ends of the limit, and addresses that
// are multiples of 4 but not of 32 (KSEG0 and KSEG1).

struct running_case {
  const char* name;
  uint32_t (*address)(const vorn::memory_map& map);
  bool overlaps;  // the source's tail reaches into the copy region
};

const running_case running_cases[] = {
    {"Firmware0x80001000", [](const vorn::memory_map&) { return 0x80001000u; }, false},
    {"LinkAddressNoCopy", [](const vorn::memory_map&) { return link_address; }, false},
    // The highest word-aligned address at which the image still ends below the link address.
    {"HighestBelowLinkAddress",
     [](const vorn::memory_map& map) { return (link_address - map.image_size) & ~3u; }, true},
    {"BssStart", [](const vorn::memory_map& map) { return map.bss_start; }, false},
    {"WordNotLineAligned0x80001004", [](const vorn::memory_map&) { return 0x80001004u; }, false},
    {"WordNotLineAligned0x8123451C", [](const vorn::memory_map&) { return 0x8123451Cu; }, false},
    {"Kseg1WordNotLineAligned0xA0400014", [](const vorn::memory_map&) { return 0xA0400014u; }, false},
};

class StartupRunningAddress : public ::testing::TestWithParam<running_case> {
 protected:
  uint32_t running() const { return GetParam().address(image().map); }
  bool copies() const { return running() != link_address; }
  rk50::board_config config() const {
    rk50::board_config c;
    c.load_address = running();
    c.fill = {.random = true, .seed = 0x5EED0000u + running()};
    return c;
  }
};

TEST_P(StartupRunningAddress, CopyRegionHoldsTheImageAndWhatFollowedIt) {
  const auto& map = image().map;
  const auto boot = boot_to_main(config());
  ASSERT_EQ(hex(boot.running), hex(running()));
  expect_stopped_at_boot_main(boot);

  const auto region = boot.board->read_memory(link_address, map.copy_bytes);
  EXPECT_EQ(difference(slice(region, 0, map.image_size), image().composed.loader_bin, link_address), "")
      << "the image at its link address";
  EXPECT_EQ(difference(region, replayed_copy(boot), link_address), "") << "start-up's word copy";
  if (!GetParam().overlaps) {
    // No overlap: the tail is exactly what followed the loaded segment (for the link address:
    // the region as it was).
    EXPECT_EQ(difference(slice(region, map.image_size, map.copy_bytes),
                         slice(boot.source, map.image_size, map.copy_bytes), map.image_end),
              "")
        << "the bytes that followed the loaded segment";
  }
}

TEST_P(StartupRunningAddress, CacheSweepCoversExactlyTheCopyRegionThenOneSync) {
  const auto& map = image().map;
  const auto boot = boot_to_main(config());
  expect_stopped_at_boot_main(boot);

  std::vector<trace_event> sweep;
  for (const auto& event : boot.board->trace()) {
    if (event.is<rk50::cache_op>() || event.is<rk50::sync_op>()) sweep.push_back(event);
  }
  const auto summary = rk50::summarize(boot.board->trace());
  if (!copies()) {
    EXPECT_TRUE(sweep.empty()) << sweep.size() << " cache or SYNC events without a copy";
    EXPECT_EQ(summary.count, 0u);
    EXPECT_EQ(summary.syncs, 0u);
    return;
  }

  const uint32_t lines = map.copy_bytes / line;
  ASSERT_EQ(sweep.size(), 2u * lines + 1u) << "two operations on each of " << lines << " lines, one SYNC";
  size_t wrong = 0;
  std::string first_wrong;
  for (uint32_t i = 0; i < lines; ++i) {
    const uint32_t address = link_address + i * line;
    const auto* data = sweep[2 * i].get<rk50::cache_op>();
    const auto* instruction = sweep[2 * i + 1].get<rk50::cache_op>();
    const bool good = data != nullptr && data->operation == vorn::mips::cache_d_hit_writeback_invalidate &&
                      data->address == address && instruction != nullptr &&
                      instruction->operation == vorn::mips::cache_i_hit_invalidate && instruction->address == address;
    if (!good && wrong++ == 0) {
      first_wrong = "line " + hex(address) + ": events " + std::to_string(2 * i) + " and " + std::to_string(2 * i + 1);
      if (data != nullptr && instruction != nullptr) {
        first_wrong += ": op " + hex(data->operation) + " at " + hex(data->address) + ", then op " +
                       hex(instruction->operation) + " at " + hex(instruction->address);
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << first_wrong;
  ASSERT_TRUE(sweep.back().is<rk50::sync_op>());
  EXPECT_EQ(sweep.back().get<rk50::sync_op>()->stype, 0u) << "SYNC stype 0";

  EXPECT_EQ(summary.count, 2u * lines);
  EXPECT_EQ(hex(summary.first), hex(link_address));
  EXPECT_EQ(hex(summary.last), hex(map.bss_start - line));
  EXPECT_EQ(summary.order_violations, 0u);
  EXPECT_EQ(summary.syncs, 1u);

  // Start-up runs at the running address until its jump into boot_main.
  for (const auto& event : sweep) {
    EXPECT_GE(event.pc, running());
    EXPECT_LT(event.pc, running() + map.image_size);
    if (event.pc < running() || event.pc >= running() + map.image_size) break;
  }
}

TEST_P(StartupRunningAddress, Cp0WritesInStartupOrder) {
  const auto boot = boot_to_main(config());
  expect_stopped_at_boot_main(boot);

  struct write {
    uint32_t reg, value;
  };
  const uint32_t status = board_test::status_after_startup(rk50::default_status);
  const write expected[] = {{cp0_watchlo, 0}, {cp0_watchhi, 0}, {cp0_cause, 0},
                            {cp0_status, status}, {cp0_count, 0}, {cp0_compare, 0}};
  std::vector<trace_event> writes;
  for (const auto& event : boot.board->trace()) {
    if (event.is<rk50::cp0_write>()) writes.push_back(event);
  }
  ASSERT_EQ(writes.size(), std::size(expected));
  for (size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE("MTC0 number " + std::to_string(i));
    const auto& w = *writes[i].get<rk50::cp0_write>();
    EXPECT_EQ(w.reg, expected[i].reg);
    EXPECT_EQ(w.select, 0u);
    EXPECT_EQ(hex(w.value), hex(expected[i].value));
    EXPECT_GE(writes[i].pc, running());
    EXPECT_LT(writes[i].pc, running() + image().map.image_size);
  }
  // All of them come before the copy's cache maintenance: only barriers lie between them.
  ASSERT_FALSE(boot.board->trace().empty());
  size_t writes_seen = 0;
  for (const auto& event : boot.board->trace()) {
    if (writes_seen == std::size(expected)) break;
    if (event.is<rk50::cp0_write>()) {
      ++writes_seen;
    } else {
      EXPECT_TRUE(event.is<rk50::hazard_barrier>()) << "an event other than MTC0 and EHB before the last MTC0";
    }
  }
  EXPECT_EQ(rk50::summarize(boot.board->trace()).cp0_writes, std::size(expected));
}

// The execution hazard barriers: one after the Status write, before Count and Compare are written,
// and one after the Compare write, before the address discovery; no other in start-up.
TEST_P(StartupRunningAddress, BarriersAfterTheStatusWriteAndAfterTheCompareWrite) {
  const auto boot = boot_to_main(config());
  expect_stopped_at_boot_main(boot);

  std::vector<std::string> order;
  for (const auto& event : boot.board->trace()) {
    if (const auto* w = event.get<rk50::cp0_write>()) order.push_back("MTC0 " + std::to_string(w->reg));
    if (event.is<rk50::hazard_barrier>()) order.push_back("EHB");
  }
  const auto mtc0 = [](uint32_t reg) { return "MTC0 " + std::to_string(reg); };
  const std::vector<std::string> expected{mtc0(cp0_watchlo), mtc0(cp0_watchhi), mtc0(cp0_cause), mtc0(cp0_status),
                                          "EHB",             mtc0(cp0_count),   mtc0(cp0_compare), "EHB"};
  EXPECT_EQ(order, expected);
  // They open the trace, at the running address, before any cache maintenance.
  ASSERT_GE(boot.board->trace().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& event = boot.board->trace()[i];
    EXPECT_TRUE(event.is<rk50::cp0_write>() || event.is<rk50::hazard_barrier>()) << "event " << i;
    EXPECT_GE(event.pc, running()) << "event " << i;
    EXPECT_LT(event.pc, running() + image().map.image_size) << "event " << i;
  }
}

TEST_P(StartupRunningAddress, StackPointerAndVariables) {
  const auto& map = image().map;
  const auto boot = boot_to_main(config());
  expect_stopped_at_boot_main(boot);
  EXPECT_EQ(hex(boot.result.gpr[reg_sp]), hex(map.stack_top - 16));
  EXPECT_EQ(hex(map.stack_top - 16), hex(map.initial_sp));
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(hex(boot.board->read_word(map.bss_start + 4 * i)), hex(0)) << "variable " << i;
  }
}

TEST_P(StartupRunningAddress, StoresOnlyInTheCopyRegionAndTheVariables) {
  auto c = config();
  c.check_writes = true;
  const auto boot = boot_to_main(c);
  expect_stopped_at_boot_main(boot);
  EXPECT_EQ(boot.board->write_violation_count(), 0u);
  if (!boot.board->write_violations().empty()) {
    const auto& first = boot.board->write_violations().front();
    ADD_FAILURE() << "first store outside the map: " << first.size << " bytes at " << hex(first.address)
                  << " from " << hex(first.pc);
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupRunningAddress, ::testing::ValuesIn(running_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Both paths, with RAM filled with other bytes and the variables holding words of an earlier run.

// The workspace of the shipped properties (lc 1, lp 2): start-up leaves it alone, like the stack.
constexpr uint32_t workspace_bytes = 31960;

struct entry_case {
  const char* name;
  uint32_t running;
};
const entry_case entry_cases[] = {{"Copy0x80001000", 0x80001000u}, {"NoCopy0x82000000", link_address}};

struct fill_case {
  const char* name;
  rk50::ram_fill fill;
};
const fill_case fill_cases[] = {
    {"ByteA5", {.random = false, .byte = 0xA5}},
    {"ByteFF", {.random = false, .byte = 0xFF}},
    {"Byte01", {.random = false, .byte = 0x01}},
    {"Random1", {.random = true, .seed = 1}},
    {"RandomDeadBeef", {.random = true, .seed = 0xDEADBEEF}},
};

class StartupVariables : public ::testing::TestWithParam<std::tuple<entry_case, fill_case>> {};

TEST_P(StartupVariables, AreZeroAndStackAndWorkspaceKeepTheirBytes) {
  const auto& [entry, fill] = GetParam();
  const auto& map = image().map;
  rk50::board_config config;
  config.load_address = entry.running;
  config.fill = fill.fill;
  config.stop_at = image().boot_main;

  rk50::board board(config);
  board.load_image(image().composed.image, "startup test image");
  // Words an earlier run could have left in the variables, beside the fill.
  for (uint32_t i = 0; i < 8; ++i) {
    if (i % 2 == 0) continue;  // every other one keeps the fill
    const uint32_t word = 0x8281D7E0u + 0x01010101u * i;
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    board.write_memory(map.bss_start + 4 * i, bytes);
  }
  const auto before = board.read_memory(map.bss_start, map.stack_top + workspace_bytes - map.bss_start);
  bool variables_non_zero = true;
  for (uint32_t i = 0; i < 8; ++i) variables_non_zero &= board.read_word(map.bss_start + 4 * i) != 0;
  ASSERT_TRUE(variables_non_zero) << "the fill must leave non-zero words in every variable";

  const auto result = board.run();
  ASSERT_EQ(result.how, rk50::outcome::stopped) << rk50::outcome_name(result.how) << ": " << result.fault;
  ASSERT_EQ(hex(result.pc), hex(image().boot_main));
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(hex(board.read_word(map.bss_start + 4 * i)), hex(0)) << "variable " << i;
  }
  const auto after = board.read_memory(map.bss_start, map.stack_top + workspace_bytes - map.bss_start);
  EXPECT_EQ(difference(slice(after, 32, after.size()), slice(before, 32, before.size()), map.bss_end), "")
      << "the stack area and the workspace";
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupVariables,
                         ::testing::Combine(::testing::ValuesIn(entry_cases), ::testing::ValuesIn(fill_cases)),
                         board_test::pair_name{});

// ---------------------------------------------------------------------------------------------
// The argument registers pass through untouched, and so does every register start-up does not own.

struct args_case {
  const char* name;
  std::array<uint32_t, 4> args;
};
const args_case args_cases[] = {
    {"Zeros", {0, 0, 0, 0}},
    {"AllOnes", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    {"Random", {0x3A94C1E7u, 0xC0FFEE11u, 0x00000001u, 0x8FFF0000u}},
    {"RandomOther", {0x7B2D09A4u, 0x80000000u, 0x5E1F0C63u, 0xFFFFFFFEu}},
    {"FirmwareDeviceTree", {0xFFFFFFFEu, 0x8FFF0000u, 0, 0}},
};

class StartupArguments : public ::testing::TestWithParam<std::tuple<entry_case, args_case>> {};

TEST_P(StartupArguments, ReachBootMainUnchanged) {
  const auto& [entry, args] = GetParam();
  rk50::board_config config;
  config.load_address = entry.running;
  config.args = args.args;
  config.fill = {.random = false, .byte = 0x5A};

  // The registers as the firmware entered: stopped before start-up's first instruction.
  auto at_entry_config = config;
  at_entry_config.stop_at = entry.running;
  const auto at_entry = board_test::run_image(image().composed.image, at_entry_config);
  ASSERT_EQ(at_entry.result.how, rk50::outcome::stopped) << rk50::outcome_name(at_entry.result.how);
  ASSERT_EQ(hex(at_entry.result.pc), hex(entry.running));
  for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(hex(at_entry.result.gpr[reg_a0 + i]), hex(args.args[i]));

  const auto boot = boot_to_main(config);
  expect_stopped_at_boot_main(boot);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hex(boot.result.gpr[reg_a0 + i]), hex(args.args[i])) << "a" << i;
  }
  EXPECT_EQ(hex(boot.result.gpr[reg_sp]), hex(image().map.stack_top - 16));
  // v0, v1, s0..s7, gp, fp and k0, k1: not start-up's scratch registers.
  for (uint32_t reg : {2u, 3u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 26u, 27u, 28u, 30u}) {
    EXPECT_EQ(hex(boot.result.gpr[reg]), hex(at_entry.result.gpr[reg])) << "register $" << reg;
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupArguments,
                         ::testing::Combine(::testing::ValuesIn(entry_cases), ::testing::ValuesIn(args_cases)),
                         board_test::pair_name{});

// ---------------------------------------------------------------------------------------------
// Status: CU0 set, IE, EXL, ERL and KSU clear, everything else (BEV, IM7..IM0 among it) as at entry.

struct status_case {
  const char* name;
  uint32_t status;
};
const status_case status_cases[] = {
    {"FirmwareDefault", rk50::default_status},
    {"BevAndAllInterruptMasks", status_cu0 | status_bev | status_im},
    {"ExlAndKsuUser", status_cu0 | (2u << 3) | 0x2u},
    {"ErlAndKsuSupervisor", status_cu0 | (1u << 3) | 0x4u},
    {"ExlErlKsuIeBevAlternateMasksNoCu0", status_bev | 0xA500u | 0x1Fu},
    {"ExlOnlyNoCu0", 0x2u},
    {"IeWithMasksClear", status_cu0 | 0x1u},
    {"ErlKsuBothBitsMasks5A", status_cu0 | 0x5A00u | (3u << 3) | 0x4u},
};

class StartupStatus : public ::testing::TestWithParam<std::tuple<entry_case, status_case>> {};

TEST_P(StartupStatus, KernelModeInterruptsMaskedRestAsAtEntry) {
  const auto& [entry, status] = GetParam();
  rk50::board_config config;
  config.load_address = entry.running;
  config.status = status.status;

  auto at_entry_config = config;
  at_entry_config.stop_at = entry.running;
  const auto at_entry = board_test::run_image(image().composed.image, at_entry_config);
  ASSERT_EQ(at_entry.result.how, rk50::outcome::stopped) << rk50::outcome_name(at_entry.result.how);
  const uint32_t entered = at_entry.result.status;
  EXPECT_EQ(hex(entered & (status_bev | status_im | status_low_five)),
            hex(status.status & (status_bev | status_im | status_low_five)))
      << "the board entered with the Status asked for";

  const auto boot = boot_to_main(config);
  expect_stopped_at_boot_main(boot);
  const uint32_t after = boot.result.status;
  EXPECT_NE(after & status_cu0, 0u) << "CU0 set: " << hex(after);
  EXPECT_EQ(after & status_low_five, 0u) << "IE, EXL, ERL and KSU clear: " << hex(after);
  EXPECT_EQ(hex(after & (status_bev | status_im)), hex(status.status & (status_bev | status_im)))
      << "BEV and IM7..IM0 as at entry";
  EXPECT_EQ(hex(after & ~(status_cu0 | status_low_five)), hex(entered & ~(status_cu0 | status_low_five)))
      << "every other bit as at entry";

  // One read, modify and write: the MTC0 of Status carries exactly that value.
  uint32_t written = 0, status_writes = 0;
  for (const auto& event : boot.board->trace()) {
    const auto* w = event.get<rk50::cp0_write>();
    if (w != nullptr && w->reg == cp0_status && w->select == 0) {
      written = w->value;
      ++status_writes;
    }
  }
  EXPECT_EQ(status_writes, 1u);
  EXPECT_EQ(hex(written), hex(board_test::status_after_startup(entered)));
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupStatus,
                         ::testing::Combine(::testing::ValuesIn(entry_cases), ::testing::ValuesIn(status_cases)),
                         board_test::pair_name{});

}  // namespace
