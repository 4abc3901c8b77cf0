// vorn-image's inputs and outputs under hostile use: links, FIFOs and devices as outputs, endless
// and huge inputs, failed and interrupted runs, one file named twice, names near the limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "test_data.h"
#include "unique_fd.h"

namespace {

namespace fs = std::filesystem;
using vorn::test::contains;
using vorn::test::joined;
using vorn::test::stream_with;
using strings = std::vector<std::string>;

// Runs the vorn-image tool as a child process in a test directory and judges it by its exit
// status, its message and the files left there. Arguments that begin with @ name files in that
// directory. The tests mostly share one pattern: prepare inputs, walk a table of command lines or
// setups, and compare files() with an exact list, so that a leftover temporary file fails the test
// as surely as a missing output. Where the bytes matter, a plain run first writes a reference file
// named expected. Status 1 stands for a failed run and 2 for a usage error.
class VornImageFiles : public vorn::test::VornImageCli {
 protected:
  // Removes everything but KEEP, between the cases of a table.
  void keep_only(const strings& keep) const {
    for (const auto& name : files()) {
      // remove_all does not follow a symbolic link, so clearing a link never touches what it
      // points to.
      if (std::find(keep.begin(), keep.end(), name) == keep.end()) fs::remove_all(path(name));
    }
  }
  bool is_device(const std::string& name, unsigned major, unsigned minor) const {
    // lstat looks at the name itself, so neither a link to the device nor a regular file put in
    // its place counts as the device.
    struct stat info {};
    return lstat(path(name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(major, minor);
  }
};

// Each row prepares the output's place, runs the same pack command and then checks two things: the
// bytes or node behind the name, and the complete list of files.
TEST_F(VornImageFiles, OutputsOfEveryKind) {
  write("kernel", vorn::test::kernel_like_data(3000, 4));
  ASSERT_EQ(tool({"pack", "@kernel", "-o", "@expected"}).status, 0);
  const auto expected = read("expected");
  const std::vector<uint8_t> old_bytes{1, 2, 3};

  struct example {
    const char* what;
    std::function<bool()> setup;  // false: the case cannot be made here
    const char* output;
    std::function<void()> check;
    // Compared with files() element by element, so the names stand in alphabetical order.
    strings after;
  };
  const example examples[] = {
      {"a new file", [] { return true; }, "out", [&] { EXPECT_EQ(read("out"), expected); },
       {"expected", "kernel", "out"}},
      {"a regular file, replaced",
       [&] {
         write("out", old_bytes);
         return true;
       },
       "out", [&] { EXPECT_EQ(read("out"), expected); }, {"expected", "kernel", "out"}},
      {"a link: its target is replaced, the link kept",
       [&] {
         write("target", old_bytes);
         fs::create_symlink("target", path("link"));
         return true;
       },
       "link",
       [&] {
         EXPECT_EQ(fs::read_symlink(path("link")), "target");
         EXPECT_EQ(read("target"), expected);
       },
       {"expected", "kernel", "link", "target"}},
      {"a dangling link: its target is made",
       [&] {
         fs::create_symlink("new", path("link"));
         return true;
       },
       "link",
       [&] {
         EXPECT_EQ(fs::read_symlink(path("link")), "new");
         EXPECT_EQ(read("new"), expected);
       },
       {"expected", "kernel", "link", "new"}},
      {"relative links through another directory",
       [&] {
         write("target", old_bytes);
         fs::create_directory(path("sub"));
         fs::create_symlink("sub/inner", path("link"));
         // A relative link is resolved from the directory that holds it: link leads to sub/inner,
         // and ../target from there is the target beside link. Resolved from the test directory
         // instead, ../target would lie outside it.
         fs::create_symlink("../target", path("sub/inner"));
         return true;
       },
       "link",
       [&] {
         EXPECT_TRUE(fs::is_symlink(path("link")));
         EXPECT_TRUE(fs::is_symlink(path("sub/inner")));
         // Nothing but the link may remain in the directory passed on the way, so a temporary file
         // left there is caught too.
         EXPECT_EQ(vorn::test::list_dir(path("sub")), strings{"inner"});
         EXPECT_EQ(read("target"), expected);
       },
       {"expected", "kernel", "link", "sub", "target"}},
      {"a copy of the null device, written through",
       [&] { return make_device("null", 1, 3); }, "null", [&] { EXPECT_TRUE(is_device("null", 1, 3)); },
       {"expected", "kernel", "null"}},
      {"a link to a copy of the null device",
       [&] {
         fs::create_symlink("null", path("link"));
         return make_device("null", 1, 3);
       },
       "link",
       [&] {
         EXPECT_TRUE(fs::is_symlink(path("link")));
         EXPECT_TRUE(is_device("null", 1, 3));
       },
       {"expected", "kernel", "link", "null"}},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    // Rows reuse names such as out and link, so the previous row's files have to go before the
    // setup; create_symlink throws if its name exists.
    keep_only({"expected", "kernel"});
    if (!e.setup()) {
      std::printf("skipped: %s (no device nodes here)\n", e.what);
      continue;
    }
    const auto result = tool({"pack", "@kernel", "-o", std::string("@") + e.output});
    ASSERT_EQ(result.status, 0) << result.err;
    e.check();
    EXPECT_EQ(files(), e.after);
  }
}

TEST_F(VornImageFiles, FifoOutputIsWrittenThrough) {
  write("stream", stream_with(0x6D, 4096, 200000));
  ASSERT_EQ(tool({"compose", "--stream", "@stream", "-o", "@expected"}).status, 0);
  const auto expected = read("expected");
  make_fifo("fifo");

  vorn::test::child_process child(tool_command({"compose", "--stream", "@stream", "-o", "@fifo"}));
  // With O_NONBLOCK the open for reading returns at once even if no writer has come yet. A
  // blocking open would hang the test if the tool failed before it opened the FIFO.
  const vorn::unique_fd reader(open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(reader.get(), 0);
  // Reading comes before wait(), since a run whose output exceeds the pipe's capacity cannot end
  // until somebody drains it. The limit is one byte above the expected size, so that a surplus
  // byte shows up in the comparison.
  const auto received = vorn::test::read_while_running(reader.get(), child, expected.size() + 1);
  const auto result = child.wait();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_EQ(files(), (strings{"expected", "fifo", "stream"}));
}

TEST_F(VornImageFiles, FifoInputIsReadToItsEnd) {
  write("kernel", vorn::test::kernel_like_data(5000, 8));
  ASSERT_EQ(tool({"pack", "@kernel", "-o", "@expected"}).status, 0);
  make_fifo("fifo");
  // The paths reach the shell as $0 and $1, so they need no quoting inside the script. The shell's
  // open of the FIFO waits for the tool to open the other end, which is why the writer is started
  // first; exec makes the status that of cat.
  vorn::test::child_process writer({"/bin/sh", "-c", "exec cat \"$0\" > \"$1\"", path("kernel"), path("fifo")});
  const auto result = tool({"pack", "@fifo", "-o", "@stream"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(writer.wait().status, 0);
  EXPECT_EQ(read("stream"), read("expected"));
}

// Devices read up to the input's limit; regular files refused by their size before they are
// read: a sparse file of 4 GiB would take long to read and more memory than the test may use.
TEST_F(VornImageFiles, InputsAreBoundedByTheMemoryMap) {
  // 2^32 is the smallest size that no longer fits 32 bits: cut to a uint32_t it would be 0 and
  // pass any upper limit.
  const uint64_t huge_size = uint64_t{1} << 32;
  {
    const vorn::unique_fd huge(open(path("huge").c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(ftruncate(huge.get(), static_cast<off_t>(huge_size)), 0);
    // The row that composes from @huge as a stream expects the message about the size limit, so
    // the file begins with an encoded header. The rest stays a hole.
    const auto header = vorn::encode_lzma_header({0x6D, 0x800000, 4096});
    ASSERT_EQ(pwrite(huge.get(), header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
  }
  const std::string huge = path("huge");
  struct example {
    strings args;
    std::string message;  // the whole line on standard error
  };
  // The devices have no size to look up, so their messages only say "larger than", while those for
  // the sparse file mostly give its 4294967296 bytes. The kernel room is 0x82000000 - 0x80001000 =
  // 33550336 bytes. With --allow-invalid the rows expect the board's RAM, 268435456 bytes, as the
  // limit instead.
  const example examples[] = {
      {{"pack", "/dev/zero", "-o", "@out"}, "/dev/zero: larger than the kernel room of 33550336 bytes"},
      {{"compose", "--kernel", "/dev/zero", "-o", "@out"}, "/dev/zero: larger than the kernel room of 33550336 bytes"},
      {{"compose", "--stream", "/dev/zero", "-o", "@out"}, "/dev/zero: larger than the kernel room of 33550336 bytes"},
      {{"compose", "--stream", "/dev/zero", "-o", "@out", "--allow-invalid"},
       "/dev/zero: larger than the board's RAM of 268435456 bytes"},
      {{"wrap", "/dev/zero", "-o", "@out"}, "/dev/zero: larger than the board's RAM of 268435456 bytes"},
      {{"compose", "--kernel", "/dev/null", "-o", "@out"},
       "/dev/null: kernel of 0 bytes: the kernel image must not be empty"},
      {{"pack", "@huge", "-o", "@out"},
       huge + ": kernel of 4294967296 bytes exceeds the kernel room of 33550336 bytes (0x80001000..0x82000000)"},
      {{"compose", "--kernel", "@huge", "-o", "@out", "--allow-invalid"},
       huge + ": 4294967296 bytes, larger than the board's RAM of 268435456 bytes"},
      {{"compose", "--stream", "@huge", "-o", "@out"},
       "loader image of more than 4294967296 bytes exceeds its limit of 33550336 bytes (the loaded "
       "segment from 0x80001000 must end at or below 0x82000000)"},
      {{"wrap", "@huge", "-o", "@out"}, huge + ": 4294967296 bytes, larger than the board's RAM of 268435456 bytes"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(joined(e.args));
    const auto result = tool(e.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "vorn-image: " + e.message + "\n")) << result.err;
    EXPECT_EQ(files(), strings{"huge"});
  }
}

TEST_F(VornImageFiles, FailedRunsLeaveNoOutput) {
  write("stream", stream_with(0x6D, 4096, 3000));
  // Run only for loader.elf, which the wrap rows take as input; its image is removed again so that
  // it does not blur the list of files.
  ASSERT_EQ(tool({"compose", "--stream", "@stream", "-o", "@first.img", "--loader-elf", "@loader.elf"}).status, 0);
  fs::remove(path("first.img"));
  fs::create_directory(path("dir"));
  const bool full = make_device("full", 1, 7);  // every write: no space left on the device

  struct example {
    strings args;
    const char* message;
  };
  // In each row one output could be written and the other cannot: its directory is missing, it is
  // a directory itself, or its parent is a regular file. The good one must not appear either.
  std::vector<example> examples = {
      {{"wrap", "@loader.elf", "-o", "@w.img", "--loader-bin", "@missing/l.bin"},
       "missing/l.bin: No such file or directory"},
      {{"compose", "--stream", "@stream", "-o", "@c.img", "--loader-elf", "@missing/l.elf"},
       "missing/l.elf: No such file or directory"},
      {{"compose", "--stream", "@stream", "-o", "@c.img", "--loader-bin", "@dir"}, "dir: Is a directory"},
      {{"compose", "--stream", "@stream", "-o", "@c.img", "--loader-bin", "@stream/l.bin"},
       "stream/l.bin: Not a directory"},
  };
  // Written through at the end, after the other outputs were made ready beside their places.
  if (full) {
    // The full device stands once for loader.bin and once for the image, so the other output,
    // c.img or w.bin, has to vanish in both roles.
    examples.push_back({{"compose", "--stream", "@stream", "-o", "@c.img", "--loader-bin", "@full"},
                        "full: No space left on device"});
    examples.push_back({{"wrap", "@loader.elf", "--loader-bin", "@w.bin", "-o", "@full"},
                        "full: No space left on device"});
  } else {
    std::printf("skipped: the full device's cases (no device nodes here)\n");
  }
  const strings before = files();
  for (const auto& e : examples) {
    SCOPED_TRACE(joined(e.args));
    const auto result = tool(e.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, e.message)) << result.err;
    EXPECT_EQ(files(), before);
  }
}

// A signal while the image is written through to a FIFO, with loader.bin ready beside its place.
TEST_F(VornImageFiles, InterruptedRunsLeaveNothingBehind) {
  // Far more than a pipe holds, so that the run waits inside the write.
  write("stream", stream_with(0x6D, 4096, 1u << 20));
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    make_fifo("image");
    vorn::test::child_process child(
        tool_command({"compose", "--stream", "@stream", "-o", "@image", "--loader-bin", "@loader.bin"}));
    const vorn::unique_fd reader(open(path("image").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_GE(reader.get(), 0);
    // One byte received proves that the run has reached its write, and taking no more leaves it
    // waiting there. The wait() in the message is evaluated only when the assertion fails;
    // otherwise it would block on the stalled child.
    ASSERT_EQ(vorn::test::read_while_running(reader.get(), child, 1).size(), 1u) << child.wait().err;
    const strings during = files();
    // In alphabetical order these are image, the temporary file for loader.bin, and stream, so
    // index 1 is the temporary one.
    ASSERT_EQ(during.size(), 3u);
    EXPECT_TRUE(during[1].starts_with("loader.bin.tmp")) << during[1];

    kill(child.pid(), signal_number);
    // 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
    EXPECT_EQ(child.wait().status, 128 + signal_number);
    EXPECT_EQ(files(), (strings{"image", "stream"}));
    fs::remove(path("image"));
  }
}

TEST_F(VornImageFiles, OneFileForTwoOutputsOrAnOutputAndAnInputIsAUsageError) {
  write("kernel", vorn::test::kernel_like_data(2000, 3));
  write("stream", stream_with(0x6D, 4096, 100));
  ASSERT_EQ(tool({"compose", "--stream", "@stream", "-o", "@first.img", "--loader-elf", "@loader.elf"}).status, 0);
  fs::remove(path("first.img"));
  fs::create_symlink("stream", path("to-stream"));
  // Points to a file that does not exist yet, so this pair cannot be matched by looking up two
  // existing files.
  fs::create_symlink("new.img", path("to-new"));
  // A hard link shares the file but not the path, so resolving names does not reveal that the two
  // are one.
  fs::create_hard_link(path("kernel"), path("kernel-too"));
  fs::create_directory(path("sub"));

  const std::vector<strings> examples = {
      {"compose", "--stream", "@stream", "-o", "@img", "--loader-bin", "@img"},
      {"compose", "--stream", "@stream", "-o", "@img", "--loader-elf", "@img"},
      {"compose", "--stream", "@stream", "-o", "@img", "--loader-bin", "@x", "--loader-elf", "@x"},
      {"compose", "--stream", "@stream", "-o", "@img", "--loader-bin", "@sub/../img"},
      {"compose", "--stream", "@stream", "-o", "@to-new", "--loader-bin", "@new.img"},
      {"compose", "--stream", "@stream", "-o", "@stream"},
      {"compose", "--stream", "@stream", "-o", "@img", "--loader-elf", "@to-stream"},
      {"compose", "--kernel", "@kernel", "-o", "@kernel-too"},
      {"pack", "@kernel", "-o", "@./kernel"},
      {"wrap", "@loader.elf", "-o", "@loader.elf"},
      {"wrap", "@loader.elf", "-o", "@w.img", "--loader-bin", "@w.img"},
  };
  const strings before = files();
  const auto stream = read("stream");
  for (const auto& args : examples) {
    SCOPED_TRACE(joined(args));
    const auto result = tool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("vorn-image: ")) << result.err;
    EXPECT_TRUE(contains(result.err, " is the same file as ")) << result.err;
    EXPECT_TRUE(contains(result.err, "\nusage: vorn-image pack KERNEL -o STREAM")) << result.err;
    EXPECT_EQ(files(), before);
    // The list of names would not show an input overwritten in place, so the content is compared
    // too.
    EXPECT_EQ(read("stream"), stream);
  }
}

TEST_F(VornImageFiles, OutputNamesUpToTheFileSystemsLimit) {
  write("stream", stream_with(0x6D, 4096, 100));
  const std::string name250(250, 'a'), name255(255, 'b'), other255(255, 'c');
  // The usual limit for a name is 255 bytes. A temporary name made by appending to the output's
  // own, as in loader.bin.tmp, would break it: 250 + 4 leaves room for one more character, and 255
  // for none.
  const std::vector<strings> examples = {
      {"compose", "--stream", "@stream", "-o", "@" + name250},
      {"compose", "--stream", "@stream", "-o", "@" + name255, "--loader-bin", "@" + other255},
  };
  for (const auto& args : examples) {
    SCOPED_TRACE(args[4].size());
    keep_only({"stream"});
    const auto result = tool(args);
    ASSERT_EQ(result.status, 0) << result.err;
    strings expected{"stream"};
    // Outputs stand at index 4 and, in the second row, 6, each behind its option; substr drops the
    // @.
    for (size_t i = 4; i < args.size(); i += 2) expected.push_back(args[i].substr(1));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
  }
}

}  // namespace
