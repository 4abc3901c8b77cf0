// rk50-sim's command line read in process, under the sanitizers: which lines parse and what they
// set, which are usage errors or a request for help, and where the outputs may go.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "option_checks.h"
#include "options.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

// parse_options over ARGS as the command line after the program's name.
rk50::options parse(const strings& args) {
  strings line{"rk50-sim"};
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside line, so line must be complete before this loop and
  // stay alive and unchanged until parse_options returns.
  for (auto& arg : line) argv.push_back(arg.data());
  // argv ends in a null pointer as it does for main; the count passed below is line.size(), which
  // leaves the null out.
  argv.push_back(nullptr);
  return rk50::parse_options(static_cast<int>(line.size()), argv.data());
}

enum class gives { options, usage_error, help };

struct parse_case {
  const char* name;
  strings args;
  gives result;
  // Left empty by the rows that expect an exception, as there are no options to look at; the test
  // checks it before calling it.
  std::function<void(const rk50::options&)> check = {};
};

// Several rows sit at the edge of a range: 0xFFFFFFFF is taken as a word and 0x100000000 is
// refused, 0xAB can fill RAM and 0x100 is more than a byte. Help may come late or in a cluster: an
// image followed by --help and the cluster -hx both count as a request for it.
const parse_case parse_cases[] = {
    {"ImageOnly", {"image"}, gives::options,
     [](const rk50::options& o) {
       EXPECT_EQ(o.image, "image");
       EXPECT_FALSE(o.config.load_address);
       EXPECT_EQ(o.config.status, rk50::default_status);
       EXPECT_TRUE(o.dumps.empty());
       EXPECT_EQ(o.report, "");
     }},
    {"EveryOption",
     {"image", "--args", "1,2,3,0xFFFFFFFF", "--load-address", "0x82000000", "--status", "0x10000001", "--ram-fill",
      "0xAB", "--uart-delay", "5", "--max-instructions", "10", "--stop-at", "boot_main", "--run-kernel",
      "--check-writes", "--count-instructions", "--symbols", "loader.elf", "--dump", "0x80001000:16:a.bin", "--dump",
      "2147487744:0x20:b.bin", "--report", "report.json"},
     gives::options,
     [](const rk50::options& o) {
       EXPECT_EQ(o.config.args, (std::array<uint32_t, 4>{1, 2, 3, 0xFFFFFFFFu}));
       EXPECT_EQ(o.config.load_address, 0x82000000u);
       EXPECT_EQ(o.config.status, 0x10000001u);
       // The fill is either one fixed byte or random data from a seed; this flag tells which of
       // the two fields counts.
       EXPECT_FALSE(o.config.fill.random);
       EXPECT_EQ(o.config.fill.byte, 0xAB);
       EXPECT_EQ(o.config.uart_delay, 5u);
       EXPECT_EQ(o.config.max_instructions, 10u);
       EXPECT_EQ(o.stop_at, "boot_main");
       EXPECT_TRUE(o.config.run_kernel);
       EXPECT_TRUE(o.config.check_writes);
       EXPECT_TRUE(o.config.count_instructions);
       EXPECT_EQ(o.symbols, "loader.elf");
       ASSERT_EQ(o.dumps.size(), 2u);
       EXPECT_EQ(o.dumps[0].address, 0x80001000u);
       EXPECT_EQ(o.dumps[0].length, 16u);
       EXPECT_EQ(o.dumps[0].file, "a.bin");
       // This dump's address was given in decimal: 2147487744 is 0x80001000, the same as the first
       // dump's. Its length 0x20 is 32, so both number bases are read in either place.
       EXPECT_EQ(o.dumps[1].address, 0x80001000u);
       EXPECT_EQ(o.dumps[1].length, 32u);
       EXPECT_EQ(o.report, "report.json");
     }},
    {"OptionsBeforeTheImage", {"--run-kernel", "image"}, gives::options,
     [](const rk50::options& o) { EXPECT_EQ(o.image, "image"); }},
    {"RamFillRandom", {"image", "--ram-fill", "random:0x7"}, gives::options,
     [](const rk50::options& o) {
       EXPECT_TRUE(o.config.fill.random);
       EXPECT_EQ(o.config.fill.seed, 7u);
     }},
    {"ShortHelp", {"-h"}, gives::help},
    {"LongHelpAfterAnImage", {"image", "--help"}, gives::help},
    {"HelpInACluster", {"-hx"}, gives::help},
    {"NoImage", {}, gives::usage_error},
    {"TwoImages", {"image", "other"}, gives::usage_error},
    {"UnknownOption", {"image", "--fast"}, gives::usage_error},
    {"UnknownShortOption", {"image", "-q"}, gives::usage_error},
    {"OptionWithoutItsValue", {"image", "--report"}, gives::usage_error},
    {"ArgsOfThreeWords", {"image", "--args", "1,2,3"}, gives::usage_error},
    {"ArgsWithAnEmptyWord", {"image", "--args", "1,,3,4"}, gives::usage_error},
    {"ArgsAboveAWord", {"image", "--args", "0x100000000,0,0,0"}, gives::usage_error},
    {"NegativeStatus", {"image", "--status", "-1"}, gives::usage_error},
    {"LoadAddressNotWordAligned", {"image", "--load-address", "0x82000002"}, gives::usage_error},
    {"RamFillAboveAByte", {"image", "--ram-fill", "0x100"}, gives::usage_error},
    {"RamFillRandomWithoutASeed", {"image", "--ram-fill", "random:"}, gives::usage_error},
    {"NoInstructionsAllowed", {"image", "--max-instructions", "0"}, gives::usage_error},
    {"DumpOfTwoParts", {"image", "--dump", "0x80001000:16"}, gives::usage_error},
    {"DumpWithoutAFileName", {"image", "--dump", "0x80001000:16:"}, gives::usage_error},
    {"DumpOfFourParts", {"image", "--dump", "0x80001000:16:a:b"}, gives::usage_error},
    {"EmptyReportName", {"image", "--report="}, gives::usage_error},
    {"EmptySymbolsName", {"image", "--symbols="}, gives::usage_error},
};

class Rk50SimOptions : public ::testing::TestWithParam<parse_case> {};

TEST_P(Rk50SimOptions, ParseOrAreRefused) {
  const auto& c = GetParam();
  switch (c.result) {
    case gives::options: {
      // An exception thrown here leaves the test body, which googletest reports as a failure, so
      // no separate check that parsing succeeded is needed.
      const rk50::options parsed = parse(c.args);
      if (c.check) c.check(parsed);
      break;
    }
    case gives::usage_error: EXPECT_THROW(parse(c.args), rk50::usage_error); break;
    // EXPECT_THROW looks at the type, so a request for help that came out as a usage error would
    // fail here.
    case gives::help: EXPECT_THROW(parse(c.args), rk50::help_requested); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Sim, Rk50SimOptions, ::testing::ValuesIn(parse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Where the outputs go: declared with the inputs before the board starts, nothing made yet.

class Rk50SimOutputs : public ::testing::Test, protected vorn::test::tool_dir {};

TEST_F(Rk50SimOutputs, DeclaredBeforeTheRun) {
  // One byte each is enough: these files have to exist so that outputs can clash with them, and no
  // board is started on them.
  write("image", {1});
  write("loader.elf", {2});
  fs::create_directory(path("dir"));
  const auto at = [this](const std::string& name) { return path(name); };
  // Builds the ADDRESS:LENGTH:FILE form of --dump with the file inside the test's own directory.
  const auto dump = [this](const std::string& range, const std::string& name) { return range + ":" + path(name); };

  struct example {
    const char* what;
    strings args;          // after the image
    const char* refusal;   // the start of the usage error's message; none: declared
  };
  // The dump of 8 bytes from 0x8FFFFFFC would end at 0x90000004, 4 bytes past the end of RAM. In
  // the first row 0x80001000 and 0xA0001000 are the same RAM seen through KSEG0 and KSEG1, which
  // is accepted because the output files differ.
  const example examples[] = {
      {"a report and two dumps",
       {"--report", at("report.json"), "--dump", dump("0x80001000:4", "a"), "--dump", dump("0xA0001000:4", "b")},
       nullptr},
      {"a dump across the end of RAM", {"--dump", dump("0x8FFFFFFC:8", "a")}, "--dump 0x8ffffffc:8: not all of it is RAM"},
      {"a dump of KSEG2", {"--dump", dump("0xC0000000:4", "a")}, "--dump 0xc0000000:4: not all of it is RAM"},
      {"a dump and the report on one file", {"--dump", dump("0x80001000:4", "a"), "--report", at("a")},
       "--report: output "},
      {"the report over the image", {"--report", at("image")}, "--report: output "},
      {"a dump over --symbols", {"--symbols", at("loader.elf"), "--dump", dump("0x80001000:4", "loader.elf")},
       "--dump: output "},
      {"the report in a missing directory", {"--report", at("missing/report.json")}, "--report: "},
      {"the report as a directory", {"--report", at("dir")}, "--report: "},
  };
  const strings before = files();
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    strings args{at("image")};
    args.insert(args.end(), e.args.begin(), e.args.end());
    // Every row has to parse: this call stands outside the try block, so the refusals expected
    // below can only come from the run_outputs constructor.
    const rk50::options opts = parse(args);
    if (e.refusal == nullptr) {
      const rk50::run_outputs outputs(opts);
      EXPECT_EQ(outputs.dumps.size(), opts.dumps.size());
      EXPECT_EQ(outputs.report.has_value(), !opts.report.empty());
    } else {
      try {
        const rk50::run_outputs outputs(opts);
        ADD_FAILURE() << "declared";
      } catch (const rk50::usage_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with(e.refusal)) << error.what();
      }
    }
    // By now run_outputs has been destroyed or its constructor has thrown, so this shows that
    // neither declaring outputs nor refusing them leaves a file behind.
    EXPECT_EQ(files(), before);
  }
}

}  // namespace
