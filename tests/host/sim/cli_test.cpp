// rk50-sim as users run it: a file the firmware cannot load is refused with a message that names
// the file and the reason and with exit status 65, never a crash; usage errors exit with 2.
// Every ELF file here is made in the test from a valid one holding a halt loop.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boot_image.h"
#include "elf_cases.h"
#include "sim_cli_fixture.h"

namespace {

using namespace sim_test;

TEST_F(Rk50SimCli, RunsTheValidFileToItsHalt) {
  write("image", good_elf());
  const auto r = sim({"@image"});
  expect_no_crash(r);
  EXPECT_EQ(r.status, exit_halt) << r.err;
  EXPECT_EQ(r.out, "") << "the halt loop prints nothing";
}

// ---------------------------------------------------------------------------------------------
// Files the firmware refuses.

class Rk50SimRefuses : public Rk50SimCli, public ::testing::WithParamInterface<refused_case> {};

TEST_P(Rk50SimRefuses, WithMessageAndStatus65) {
  const auto& c = GetParam();
  // Built anew for each row, so one row's change cannot reach another.
  auto file = good_elf();
  c.mutate(file);
  write("bad.elf", file);
  std::vector<std::string> args{"@bad.elf"};
  args.insert(args.end(), c.options.begin(), c.options.end());

  const auto r = sim(args);
  expect_no_crash(r);
  EXPECT_EQ(r.status, exit_bad_image) << r.err;
  EXPECT_EQ(r.out, "") << "nothing ran";
  EXPECT_TRUE(contains(r.err, path("bad.elf"))) << "names the file: " << r.err;
  EXPECT_TRUE(contains(r.err, c.reason)) << "says why (" << c.reason << "): " << r.err;
  // Counts newlines, so the message must be a single finished line; usage text printed after it
  // would fail here.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
}

// The row's name replaces the running index, which gives names like
// Sim/Rk50SimRefuses.WithMessageAndStatus65/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Sim, Rk50SimRefuses, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Near misses the firmware accepts: they run to the halt.

struct accepted_case {
  const char* name;
  void (*mutate)(std::vector<uint8_t>& file);
  std::vector<std::string> options = {};
};

// These rows sit just inside the limits that the refused ones cross: 0x8FFFFFF8 plus 8 bytes ends
// exactly at 0x90000000, the end of RAM. KSEG1 is the uncached view of the same memory, so
// 0xAFFFFFF8 is the same last place.
const accepted_case accepted_cases[] = {
    {"AsBuilt", [](std::vector<uint8_t>&) {}},
    {"LastBytesOfRam", [](std::vector<uint8_t>& f) { place(f, 0x8FFFFFF8u); }},
    {"ThroughKseg1", [](std::vector<uint8_t>& f) { place(f, 0xA0001000u); }},
    {"LastBytesOfRamKseg1", [](std::vector<uint8_t>& f) { place(f, 0xAFFFFFF8u); }},
    {"SecondProgramHeaderNotLoadable", [](std::vector<uint8_t>& f) { second_header(f, PT_NOTE); }},
    {"NoSectionHeaders",
     [](std::vector<uint8_t>& f) {
       // Loading needs only the program headers. Offset, count and name table index are cleared
       // together, so the header does not point to a table that it says is empty.
       put32(f, offsetof(Elf32_Ehdr, e_shoff), 0);
       put16(f, offsetof(Elf32_Ehdr, e_shnum), 0);
       put16(f, offsetof(Elf32_Ehdr, e_shstrndx), 0);
     }},
    {"LoadAddressAtTheLinkAddress", [](std::vector<uint8_t>&) {}, {"--load-address", "0x82000000"}},
    {"LoadAddressAtTheEndOfRam", [](std::vector<uint8_t>&) {}, {"--load-address", "0x8FFFFFF8"}},
};

class Rk50SimAccepts : public Rk50SimCli, public ::testing::WithParamInterface<accepted_case> {};

TEST_P(Rk50SimAccepts, AndRunsToTheHalt) {
  const auto& c = GetParam();
  auto file = good_elf();
  c.mutate(file);
  write("image", file);
  std::vector<std::string> args{"@image"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto r = sim(args);
  expect_no_crash(r);
  // The status tells a halt that was reached (1) from a fault or a used-up limit (3).
  EXPECT_EQ(r.status, exit_halt) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Sim, Rk50SimAccepts, ::testing::ValuesIn(accepted_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Never a crash: the valid file cut at many lengths, and with random bytes of its headers changed.

TEST_F(Rk50SimCli, CutAtAnyLengthIsRefusedOrRunsNeverCrashes) {
  const auto full = good_elf();
  std::vector<size_t> lengths;
  // Takes each length from 0 to 52 + 32 + 4 = 88, so that the cut falls once at each byte of both
  // headers and just behind them.
  for (size_t n = 0; n <= ph + sizeof(Elf32_Phdr) + 4; ++n) lengths.push_back(n);
  // At 0x1000 none of the segment's bytes are there, at 0x1007 the last one is missing, and 0x1008
  // is the first length that holds all eight.
  for (const size_t n : {size_t{0x100}, size_t{0xFFF}, size_t{0x1000}, size_t{0x1001}, size_t{0x1007},
                         size_t{0x1008}, full.size() - 1}) {
    lengths.push_back(n);
  }
  for (const size_t n : lengths) {
    SCOPED_TRACE("cut at " + std::to_string(n) + " bytes");
    // No length may exceed full.size(). The fixed ones fit because the segment alone makes the
    // file at least 0x1008 bytes long.
    write("cut.elf", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    // The limit bounds the run if a cut file loads but does not come to its halt.
    const auto r = sim({"@cut.elf", "--max-instructions", "10000"});
    expect_no_crash(r);
    if (n < 0x1008) {
      EXPECT_EQ(r.status, exit_bad_image) << r.err;  // the segment is not all there
    } else {
      // The code is complete from here on and only what follows it may be cut, so the test takes
      // either answer.
      EXPECT_TRUE(r.status == exit_bad_image || r.status == exit_halt) << r.status << ": " << r.err;
    }
  }
}

TEST_F(Rk50SimCli, RandomlyChangedHeadersNeverCrash) {
  const auto full = good_elf();
  // The standard fixes the sequence mt19937 yields for a seed, so a failing round fails again on
  // the next run. The raw values are used because the results of the standard distributions may
  // differ between libraries.
  std::mt19937 random(20240601);
  for (int round = 0; round < 48; ++round) {
    auto file = full;
    // Goes through 1, 2, 3 and 4 changes in turn; round 5 makes 1 + 5 % 4 = 2.
    const int changes = 1 + round % 4;
    for (int i = 0; i < changes; ++i) {
      // The index stays within the first 84 bytes, the two headers. A byte may be hit twice or get
      // its old value back, so a round can leave the file valid. The right side is evaluated
      // first, so the value is drawn before the index; drawing them in another order would change
      // the rounds.
      file[random() % (ph + sizeof(Elf32_Phdr))] = static_cast<uint8_t>(random());
    }
    SCOPED_TRACE("round " + std::to_string(round));
    write("changed.elf", file);
    const auto r = sim({"@changed.elf", "--max-instructions", "100000"});
    expect_no_crash(r);
    // A changed file may still load and then start or run elsewhere, so each way to end is
    // accepted except a usage error, as the arguments are right.
    EXPECT_TRUE(r.status == 0 || r.status == exit_halt || r.status == exit_fault_or_limit ||
                r.status == exit_bad_image)
        << r.status << ": " << r.err;
    if (r.status == exit_bad_image) EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(Rk50SimCli, MissingFileIsAnErrorNamingIt) {
  const auto r = sim({"@absent.elf"});
  expect_no_crash(r);
  EXPECT_NE(r.status, 0);
  // Being nonzero is not enough, since 1 would claim that a program ran to its halt.
  EXPECT_NE(r.status, exit_halt);
  EXPECT_TRUE(contains(r.err, path("absent.elf"))) << r.err;
}

// ---------------------------------------------------------------------------------------------
// Usage errors: a message and the usage, exit status 2, nothing run.

struct usage_case {
  const char* name;
  std::vector<std::string> args;  // "@image" is a valid image
};

const usage_case usage_cases[] = {
    {"NoArguments", {}},
    {"TwoImages", {"@image", "@image"}},
    {"UnknownOption", {"@image", "--no-such-option"}},
    {"ArgsThreeWords", {"@image", "--args", "1,2,3"}},
    {"ArgsFiveWords", {"@image", "--args", "1,2,3,4,5"}},
    {"ArgsNotANumber", {"@image", "--args", "x,0,0,0"}},
    {"ArgsWordTooLarge", {"@image", "--args", "0x100000000,0,0,0"}},
    {"ArgsMissingValue", {"@image", "--args"}},
    {"LoadAddressNotANumber", {"@image", "--load-address", "somewhere"}},
    {"LoadAddressNotWordAligned", {"@image", "--load-address", "0x82000002"}},
    {"LoadAddressAcrossTheEndOfRam", {"@image", "--load-address", "0x8FFFFFFC"}},
    {"LoadAddressInKuseg", {"@image", "--load-address", "0x1000"}},
    {"StatusNotANumber", {"@image", "--status", "0x1000000G"}},
    {"RamFillByteTooLarge", {"@image", "--ram-fill", "256"}},
    {"RamFillRandomWithoutSeed", {"@image", "--ram-fill", "random:"}},
    {"RamFillWord", {"@image", "--ram-fill", "noise"}},
    {"UartDelayNotANumber", {"@image", "--uart-delay", "slow"}},
    {"MaxInstructionsNotANumber", {"@image", "--max-instructions", "many"}},
    {"DumpWithoutFile", {"@image", "--dump", "0x80001000:16"}},
    {"DumpNotNumbers", {"@image", "--dump", "here:there:@dump"}},
    {"StopAtMissingValue", {"@image", "--stop-at"}},
};

class Rk50SimUsage : public Rk50SimCli, public ::testing::WithParamInterface<usage_case> {};

TEST_P(Rk50SimUsage, ExitsWith2) {
  // The image is valid and exists for each row, so only the arguments can be the cause of the
  // error.
  write("image", good_elf());
  const auto r = sim(GetParam().args);
  expect_no_crash(r);
  EXPECT_EQ(r.status, exit_usage) << r.err;
  // The usage text belongs on the error stream; standard output stays empty.
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "usage")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Sim, Rk50SimUsage, ::testing::ValuesIn(usage_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
