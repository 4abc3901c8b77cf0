// rk50-sim's outputs under hostile use: a link or a FIFO as output, one file named twice, an
// output over an input, an output with no place to go. A refused output is a usage error found
// before the board starts, so the image never runs and nothing is left behind; a run that ends in
// a fault still writes what it was asked to.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "boot_image.h"
#include "elf_cases.h"
#include "mips_programs.h"
#include "sim_cli_fixture.h"
#include "unique_fd.h"

namespace {

namespace fs = std::filesystem;
using namespace sim_test;
using namespace vorn::test::mips;
using strings = std::vector<std::string>;

// Prints 0xA5 on the console, then halts: a run that started shows on standard output.
const std::vector<uint8_t> console_program = program_bytes({console_byte, {halt, nop}});
const std::vector<uint8_t> fault_program = program_bytes({{nop, nop, reserved, halt}});

std::string count_of(const std::vector<uint8_t>& bytes) { return std::to_string(bytes.size()); }

class Rk50SimFiles : public Rk50SimCli {
 protected:
  // --dump's value: RANGE ("ADDR:LENGTH") into the file NAME of the test's directory.
  std::string dump_to(const std::string& range, const std::string& name) const { return range + ":" + path(name); }
  std::string outcome_in(const std::string& report) const {
    const auto bytes = read(report);
    return nlohmann::json::parse(bytes.begin(), bytes.end())["outcome"];
  }
};

TEST_F(Rk50SimFiles, RefusedOutputsAreUsageErrorsBeforeTheBoot) {
  write("image", vorn::build_boot_image(console_program));
  write("loader.elf", good_elf());
  fs::create_directory(path("dir"));
  fs::create_symlink("out", path("to-out"));

  struct example {
    const char* what;
    strings args;  // after the image
    const char* message;
  };
  const example examples[] = {
      {"the report and a dump on one path", {"--report", "@out", "--dump", dump_to("0x80001000:16", "out")},
       "same file"},
      {"two dumps on one path",
       {"--dump", dump_to("0x80001000:16", "out"), "--dump", dump_to("0x80002000:16", "out")}, "same file"},
      {"a dump through a link to the report", {"--report", "@out", "--dump", dump_to("0x80001000:16", "to-out")},
       "same file"},
      {"the report over the image", {"--report", "@image"}, "same file as input"},
      {"the report over the image by another name", {"--report", "@dir/../image"}, "same file as input"},
      {"a dump over --symbols", {"--symbols", "@loader.elf", "--dump", dump_to("0x80001000:16", "loader.elf")},
       "same file as input"},
      {"the report in a missing directory", {"--report", "@missing/report.json"}, "No such file or directory"},
      {"the report under a file", {"--report", "@image/report.json"}, "Not a directory"},
      {"the report as a directory", {"--report", "@dir"}, "Is a directory"},
      {"a dump as a directory", {"--dump", dump_to("0x80001000:16", "dir")}, "Is a directory"},
      {"a dump beyond RAM", {"--report", "@report.json", "--dump", dump_to("0x90000000:16", "dump")},
       "not all of it is RAM"},
      {"a dump across the end of RAM", {"--dump", dump_to("0x8FFFFFF0:32", "dump")}, "not all of it is RAM"},
      {"a dump through KUSEG", {"--dump", dump_to("0x1000:16", "dump")}, "not all of it is RAM"},
  };
  const strings before = files();
  const auto image = read("image");
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    strings args{"@image"};
    args.insert(args.end(), e.args.begin(), e.args.end());
    const auto r = sim(args);
    expect_no_crash(r);
    EXPECT_EQ(r.status, exit_usage) << r.err;
    EXPECT_EQ(r.out, "") << "the board never started";
    EXPECT_TRUE(r.err.starts_with("rk50-sim: ")) << r.err;
    EXPECT_EQ(r.err.find("rk50-sim:", 1), std::string::npos) << "one prefix: " << r.err;
    EXPECT_TRUE(contains(r.err, e.message)) << r.err;
    EXPECT_TRUE(contains(r.err, "\nusage: rk50-sim IMAGE")) << r.err;
    EXPECT_EQ(files(), before);
    EXPECT_EQ(read("image"), image);
  }
}

TEST_F(Rk50SimFiles, LinkedOutputReplacesItsTargetAndKeepsTheLink) {
  write("image", vorn::build_boot_image(console_program));
  write("target", {1, 2, 3});
  fs::create_symlink("target", path("link"));
  const auto r = sim({"@image", "--report", "@link"});
  ASSERT_EQ(r.status, exit_halt) << r.err;
  EXPECT_EQ(fs::read_symlink(path("link")), "target");
  EXPECT_EQ(outcome_in("target"), "halt");
  EXPECT_EQ(files(), (strings{"image", "link", "target"}));
}

TEST_F(Rk50SimFiles, FifoOutputIsWrittenThrough) {
  write("image", vorn::build_boot_image(console_program));
  make_fifo("fifo");
  vorn::test::child_process child(
      sim_command({"@image", "--dump", dump_to("0x80001000:" + count_of(console_program), "fifo")}));
  const vorn::unique_fd reader(open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(reader.get(), 0);
  const auto received = vorn::test::read_while_running(reader.get(), child, console_program.size() + 1);
  const auto r = child.wait();
  ASSERT_EQ(r.status, exit_halt) << r.err;
  EXPECT_EQ(received, console_program) << "the program's own bytes, read back from RAM";
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_EQ(files(), (strings{"fifo", "image"}));
}

TEST_F(Rk50SimFiles, FaultingRunWritesItsReportAndDumps) {
  write("image", vorn::build_boot_image(fault_program));
  const auto r =
      sim({"@image", "--report", "@report.json", "--dump", dump_to("0x80001000:" + count_of(fault_program), "dump")});
  ASSERT_EQ(r.status, exit_fault_or_limit) << r.err;
  EXPECT_EQ(outcome_in("report.json"), "fault");
  EXPECT_EQ(read("dump"), fault_program);
  EXPECT_EQ(files(), (strings{"dump", "image", "report.json"}));
}

// The report, the last output taken from the board, is written through to a full device at the
// commit: the dump made ready beside its place goes too, and the run ends with the fault status.
TEST_F(Rk50SimFiles, OutputThatCannotBeWrittenLeavesNothing) {
  write("image", vorn::build_boot_image(console_program));
  if (!make_device("full", 1, 7)) GTEST_SKIP() << "no device nodes here";
  const auto r = sim({"@image", "--dump", dump_to("0x80001000:16", "dump"), "--report", "@full"});
  EXPECT_EQ(r.status, exit_fault_or_limit) << r.err;
  EXPECT_EQ(r.err, "rk50-sim: " + path("full") + ": No space left on device\n");
  EXPECT_EQ(files(), (strings{"full", "image"}));
}

}  // namespace
