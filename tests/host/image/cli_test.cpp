// vorn-image as users run it: exit status, messages on standard error, files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "elf_file.h"
#include "lzma_header.h"
#include "test_data.h"
#include "test_support.h"

namespace {

using vorn::test::contains;
using vorn::test::stream_with;
using vorn::test::VornImageCli;

// Compares backwards from the last byte of each vector. The size check comes first because
// std::equal walks the whole tail and would run off the front of a shorter vector. An empty tail
// matches anything.
bool ends_with(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& tail) {
  return bytes.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), bytes.rbegin());
}

// Each stream goes through compose twice in one directory: a plain run must refuse it and write
// nothing, then --allow-invalid must turn the same message into a warning and link the stream as
// it is.
TEST_F(VornImageCli, RefusesBrokenStreamsUnlessAllowed) {
  struct example {
    const char* what;
    std::vector<uint8_t> stream;
    const char* message;
  };
  // The rows sit on the edges. A properties byte packs (pb * 5 + lp) * 9 + lc, so its largest
  // value is (4 * 5 + 4) * 9 + 8 = 224 and 225 is the first bad one; 0x6D = 109 is lc 1, lp 2, pb
  // 2. The room is 0x82000000 - 0x80001000 = 0x1FFF000 bytes, so 0x1FFF001 is one byte too many.
  const example examples[] = {
      {"shorter than the header", {0x6D, 0, 0, 0x80, 0, 5}, "stream of 6 bytes is shorter than its 13-byte header"},
      {"properties 225", stream_with(225, 4096, 20), "stream properties byte 225 (0xE1) is not below 225 (0xE1)"},
      {"properties 255", stream_with(255, 4096, 20), "stream properties byte 255 (0xFF) is not below 225 (0xE1)"},
      {"size all ones", stream_with(0x6D, UINT64_MAX, 20),
       "stream size field is all ones (0xFFFFFFFFFFFFFFFF): the loader needs the kernel's true size, "
       "not a stream without a stated size"},
      {"size 0", stream_with(0x6D, 0, 20), "kernel of 0 bytes: the kernel image must not be empty"},
      {"size beyond the room", stream_with(0x6D, 0x1FFF001, 20),
       "kernel of 33550337 bytes exceeds the kernel room of 33550336 bytes (0x80001000..0x82000000)"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    write("stream", e.stream);

    const auto refused = tool({"compose", "--stream", "@stream", "-o", "@image"});
    EXPECT_EQ(refused.status, 1);
    // The newline in the expected text pins the end of the message, so nothing may follow it on
    // that line.
    EXPECT_TRUE(contains(refused.err, std::string("vorn-image: ") + e.message + "\n")) << refused.err;
    EXPECT_EQ(files(), std::vector<std::string>{"stream"});

    const auto allowed = tool({"compose", "--stream", "@stream", "-o", "@image", "--allow-invalid"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_TRUE(contains(allowed.err, std::string("vorn-image: warning: ") + e.message + "\n")) << allowed.err;
    // An assertion that stops the test, since the next check reads the image.
    ASSERT_EQ(files(), (std::vector<std::string>{"image", "stream"}));
    // The stream closes the loaded segment, so comparing the tail shows that --allow-invalid
    // changed none of its bytes.
    EXPECT_TRUE(ends_with(vorn::read_single_load_segment(read("image"), "image").bytes, e.stream));
    // The next round's refusal expects the stream to be the only file; a leftover image would fail
    // it.
    std::filesystem::remove(path("image"));
  }
}

// The same two size limits as for a ready-made stream, now checked on a kernel file, by pack and
// by compose --kernel alike. Here the message must name the offending file by its full path.
TEST_F(VornImageCli, RefusesKernelsOutsideTheRoom) {
  write("empty", {});
  // One byte more than the room of 0x1FFF000 bytes.
  write("big", std::vector<uint8_t>(0x1FFF001, 0));
  struct example {
    std::vector<std::string> args;
    const char* file;  // named at the start of the message
    const char* message;
  };
  const example examples[] = {
      {{"pack", "@empty", "-o", "@out"}, "empty", "kernel of 0 bytes: the kernel image must not be empty"},
      {{"compose", "--kernel", "@empty", "-o", "@out"}, "empty", "kernel of 0 bytes"},
      {{"pack", "@big", "-o", "@out", "--preset", "0"}, "big",
       "kernel of 33550337 bytes exceeds the kernel room of 33550336 bytes (0x80001000..0x82000000)"},
      {{"compose", "--kernel", "@big", "-o", "@out", "--preset", "0"}, "big", "kernel of 33550337 bytes exceeds"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.args[0] + " " + e.args[1] + " " + e.args[2]);
    const auto result = tool(e.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "vorn-image: " + path(e.file) + ": " + e.message)) << result.err;
    // Both inputs are written once and shared by the rows, so the same two names must remain after
    // each run, with no output beside them.
    EXPECT_EQ(files(), (std::vector<std::string>{"big", "empty"}));
  }
}

// The largest size allowed, one byte below the one refused above. Zeros compress to very little,
// so the loader image stays far under its own limit and only the kernel's size is put to the test.
TEST_F(VornImageCli, AcceptsAKernelFillingTheRoom) {
  write("kernel", std::vector<uint8_t>(0x1FFF000, 0));
  const auto result = tool({"compose", "--kernel", "@kernel", "--preset", "0", "-o", "@image",
                            "--loader-elf", "@loader.elf"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const auto elf = read("loader.elf");
  const auto segment = vorn::read_single_load_segment(elf, "loader.elf");
  const auto stream_at = vorn::find_elf_symbol(elf, "packed_stream");
  ASSERT_TRUE(stream_at);
  // The symbol is an address, while the segment's bytes count from 0, so the segment's start is
  // subtracted: a stream at vaddr + 0x400 begins at byte 0x400. The span then starts at the
  // stream's header.
  const auto header = vorn::read_lzma_header(std::span(segment.bytes).subspan(*stream_at - segment.vaddr));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->uncompressed_size, 0x1FFF000u);
  // The boot image and the linked loader carry the same bytes; they differ in the address they are
  // given.
  EXPECT_EQ(vorn::read_single_load_segment(read("image"), "image").bytes, segment.bytes);
}

TEST_F(VornImageCli, RefusesALoaderImageOverItsLimit) {
  // The stated kernel size of 4096 is fine, so the kernel check stays quiet. The data alone fills
  // all 0x1FFF000 bytes of the limit, and the 13-byte header and the loader's code go beyond it.
  write("stream", stream_with(0x6D, 4096, 0x1FFF000));
  const auto result = tool({"compose", "--stream", "@stream", "-o", "@image"});
  EXPECT_EQ(result.status, 1);
  // The match starts after the number of bytes, which depends on the size of the loader's own
  // code.
  EXPECT_TRUE(contains(result.err, "bytes exceeds its limit of 33550336 bytes (the loaded segment from "
                                   "0x80001000 must end at or below 0x82000000)"))
      << result.err;
  // The message must speak of the image limit alone, not of the workspace as well.
  EXPECT_FALSE(contains(result.err, "workspace")) << result.err;
  EXPECT_EQ(files(), std::vector<std::string>{"stream"});
}

TEST_F(VornImageCli, RefusesAWorkspaceBeyondRam) {
  // lc 8 + lp 4: 12,590,296 bytes of workspace, which leave RAM once S passes 0xD37C300.
  write("stream", stream_with(0xE0, 4096, 0xD37C301));
  const auto result = tool({"compose", "--stream", "@stream", "-o", "@image"});
  EXPECT_EQ(result.status, 1);
  // The text stops at 0x because the address after it moves with the loader's size.
  EXPECT_TRUE(contains(result.err, "vorn-image: LZMA workspace of 12590296 bytes (lc 8 + lp 4) from stack_top 0x"))
      << result.err;
  EXPECT_TRUE(contains(result.err, "beyond the end of RAM at 0x90000000\n")) << result.err;
  EXPECT_EQ(files(), std::vector<std::string>{"stream"});
}

TEST_F(VornImageCli, PackOptionsReachTheHeader) {
  const auto kernel = vorn::test::kernel_like_data(3000, 5);
  write("kernel", kernel);
  const auto result = tool({"pack", "@kernel", "-o", "@stream", "--lc", "0", "--lp", "4", "--pb", "4",
                            "--dict-size", "0x10000", "--preset", "1"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto header = vorn::read_lzma_header(read("stream"));
  ASSERT_TRUE(header);
  // (pb 4 * 5 + lp 4) * 9 + lc 0 = 216. Three different factors make a swapped lc and lp or a
  // dropped option show up here.
  EXPECT_EQ(header->properties, 216);
  // The dictionary size given by hand must win over the one that belongs to preset 1.
  EXPECT_EQ(header->dict_size, 0x10000u);
  EXPECT_EQ(header->uncompressed_size, kernel.size());

  const auto defaults = tool({"pack", "@kernel", "-o", "@default"});
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  const auto default_header = vorn::read_lzma_header(read("default"));
  // With no options: lc 1, lp 2, pb 2, which is (2 * 5 + 2) * 9 + 1 = 109, and a dictionary of 8
  // MiB.
  EXPECT_EQ(default_header->properties, 0x6D);
  EXPECT_EQ(default_header->dict_size, 8u << 20);

  // Each value is within its own range, but 3 + 2 = 5 is over the encoder's limit on the sum. That
  // counts as a usage error, status 2, and no output appears.
  const auto refused = tool({"pack", "@kernel", "-o", "@refused", "--lc", "3", "--lp", "2"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(contains(refused.err, "liblzma's encoder allows lc + lp of at most 4")) << refused.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"default", "kernel", "stream"}));
}

// Compose saves its linked loader, and wrap must turn that ELF into the same image and the same
// flat binary, byte for byte.
TEST_F(VornImageCli, WrapGivesTheComposedImage) {
  write("kernel", vorn::test::kernel_like_data(5000, 9));
  const auto composed = tool({"compose", "--kernel", "@kernel", "-o", "@image", "--loader-bin",
                              "@loader.bin", "--loader-elf", "@loader.elf"});
  ASSERT_EQ(composed.status, 0) << composed.err;
  EXPECT_EQ(composed.err, "");
  // The flat binary is exactly the content of the image's load segment, without ELF headers.
  EXPECT_EQ(vorn::read_single_load_segment(read("image"), "image").bytes, read("loader.bin"));

  const auto wrapped = tool({"wrap", "@loader.elf", "-o", "@image2", "--loader-bin", "@loader2.bin"});
  ASSERT_EQ(wrapped.status, 0) << wrapped.err;
  EXPECT_EQ(read("image2"), read("image"));
  EXPECT_EQ(read("loader2.bin"), read("loader.bin"));

  // The boot image is no linked loader: it lies at the load address.
  const auto refused = tool({"wrap", "@image", "-o", "@image3"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vorn-image: " + path("image") +
                             ": loadable segment at 0x80001000 instead of the link address 0x82000000\n");
  // A missing input gives status 1, not 2: the command line itself is well formed, so no usage
  // text follows the message.
  const auto missing = tool({"wrap", "@nothing", "-o", "@image3"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vorn-image: " + path("nothing") + ": No such file or directory\n");
  // Checked once for both refused runs, which name the same output.
  EXPECT_FALSE(std::filesystem::exists(path("image3")));
}

TEST_F(VornImageCli, UsageErrors) {
  // The input exists, so a complaint cannot come from a missing file.
  write("kernel", {1, 2, 3});
  // Besides missing, extra and unknown arguments, the rows cover options that belong to another
  // command or mode, and numbers just outside their ranges: preset 10, lc 9, lp 5, pb 5, and
  // dictionaries of 4095 and 0x60000001 bytes, one step beyond 4096 and 0x60000000.
  const std::vector<std::vector<std::string>> examples = {
      {},
      {"unpack", "@kernel", "-o", "@out"},
      {"pack", "@kernel"},
      {"pack", "-o", "@out"},
      {"pack", "@kernel", "@kernel", "-o", "@out"},
      {"pack", "@kernel", "-o", "@out", "--lc", "one"},
      {"pack", "@kernel", "-o", "@out", "--lc", "-1"},
      {"pack", "@kernel", "-o", "@out", "--preset", "10"},
      {"pack", "@kernel", "-o", "@out", "--lc", "9"},
      {"pack", "@kernel", "-o", "@out", "--lp", "5"},
      {"pack", "@kernel", "-o", "@out", "--pb", "5"},
      {"pack", "@kernel", "-o", "@out", "--lc", "3", "--lp", "2"},
      {"pack", "@kernel", "-o", "@out", "--dict-size", "4095"},
      {"pack", "@kernel", "-o", "@out", "--dict-size", "0x60000001"},
      {"compose", "--kernel", "@kernel", "-o", "@out", "--pb", "5"},
      {"pack", "@kernel", "-o", "@out", "--stream", "@kernel"},
      {"pack", "@kernel", "-o"},
      {"wrap", "@kernel", "-o", "@out", "--allow-invalid"},
      {"wrap", "@kernel", "-o", "@out", "--lc", "1"},
      {"compose", "-o", "@out"},
      {"compose", "--kernel", "@kernel", "--stream", "@kernel", "-o", "@out"},
      {"compose", "--stream", "@kernel", "-o", "@out", "--lc", "1"},
      {"compose", "--kernel", "@kernel", "-o", "@out", "extra"},
      {"compose", "--kernel", "@kernel", "-o", "@out", "--bogus"},
  };
  for (const auto& args : examples) {
    SCOPED_TRACE(vorn::test::joined(args));
    const auto result = tool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("vorn-image: ")) << result.err;
    // The leading newline requires the complaint to have a line of its own before the usage text.
    EXPECT_TRUE(contains(result.err, "\nusage: vorn-image pack KERNEL -o STREAM")) << result.err;
    EXPECT_EQ(files(), std::vector<std::string>{"kernel"});
  }
}

// The first complaint is about what the usage line asks for first.
TEST_F(VornImageCli, UsageErrorsNameTheFirstThingMissing) {
  write("kernel", {1, 2, 3});
  struct example {
    std::vector<std::string> args;
    const char* message;
  };
  // Several rows have more than one fault, and the expected message fixes which is reported. A
  // bare pack lacks both KERNEL and -o, and KERNEL is named. With --lc 9 the range comes before
  // the missing -o. That row also needs each value checked by itself: (2 * 5 + 2) * 9 + 9 = 117 is
  // below 225, but it is the byte of lc 0, lp 3, pb 2.
  const example examples[] = {
      {{"pack"}, "expected one KERNEL, got 0 arguments"},
      {{"wrap"}, "expected one LINKED_LOADER_ELF, got 0 arguments"},
      {{"compose"}, "compose needs exactly one of --kernel and --stream"},
      {{"pack", "@kernel"}, "no output file given (-o)"},
      {{"pack", "@kernel", "--lc", "9"},
       "lc 9, lp 2, pb 2 give no stream properties byte below 225 (lc 0..8, lp 0..4, pb 0..4)"},
      {{"pack", "@kernel", "-o", "@out", "--dict-size", "4095"},
       "dictionary of 4095 bytes is below liblzma's minimum of 4096"},
      {{"pack", "@kernel", "-o", "@out", "--dict-size", "0xFFFFFFFF"},
       "dictionary of 4294967295 bytes is above liblzma's maximum of 1610612736"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(vorn::test::joined(e.args));
    const auto result = tool(e.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with(std::string("vorn-image: ") + e.message + "\nusage: ")) << result.err;
  }
}

TEST_F(VornImageCli, HelpGoesToStandardOutput) {
  // The last row names a file that does not exist: help must win before any input is opened.
  const std::vector<std::vector<std::string>> examples = {
      {"--help"}, {"-h"}, {"pack", "--help"}, {"compose", "-h"}, {"wrap", "@missing", "--help"},
  };
  for (const auto& args : examples) {
    SCOPED_TRACE(vorn::test::joined(args));
    const auto result = tool(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("usage: vorn-image pack KERNEL -o STREAM")) << result.out;
    EXPECT_TRUE(result.out.ends_with("       vorn-image -h | --help\n")) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(files(), std::vector<std::string>{});
  }
}

// Runs the other tool, standin-image, in the same kind of private directory, so its tests can use
// the same @name arguments and file lists.
class StandinImageCli : public ::testing::Test, protected vorn::test::tool_dir {
 protected:
  vorn::test::run_result tool(const std::vector<std::string>& args) const {
    return run_tool(STANDIN_IMAGE_TOOL, args);
  }
};

TEST_F(StandinImageCli, HelpGoesToStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const auto result = tool({option});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("usage: standin-image KERNEL_ELF -o IMAGE")) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

// The two outputs succeed or fail together, and an output path that is a symbolic link is written
// through, not replaced.
TEST_F(StandinImageCli, OutputsOfOneRun) {
  std::filesystem::copy_file(VORN_STANDIN_ELF, path("kernel.elf"));
  struct example {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> after;
  };
  // In the last row the -o path is usable and only --elf cannot be created, yet no image may
  // appear: the failure of one output must hold back the other.
  const example examples[] = {
      {"both outputs, the image through a link", {"@kernel.elf", "-o", "@link", "--elf", "@direct.elf"}, 0,
       {"direct.elf", "image", "kernel.elf", "link"}},
      {"-o and --elf on one file", {"@kernel.elf", "-o", "@x", "--elf", "@x"}, 2, {"kernel.elf", "link"}},
      {"-o on the input", {"@kernel.elf", "-o", "@kernel.elf"}, 2, {"kernel.elf", "link"}},
      {"the second output impossible", {"@kernel.elf", "-o", "@link", "--elf", "@missing/direct.elf"}, 1,
       {"kernel.elf", "link"}},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.what);
    // Brings each row back to the kernel alone. Removing the link takes away the link itself, and
    // creating it again below would throw if the old one were still there.
    for (const auto& name : files()) {
      if (name != "kernel.elf") std::filesystem::remove(path(name));
    }
    // The target is relative, so it means a file named image beside the link. It dangles until a
    // run writes through it.
    std::filesystem::create_symlink("image", path("link"));
    const auto result = tool(e.args);
    EXPECT_EQ(result.status, e.status) << result.err;
    EXPECT_EQ(files(), e.after);
    // Renaming a finished file onto the link's own path would leave a regular file here.
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    if (e.status == 2) EXPECT_TRUE(contains(result.err, "\nusage: standin-image")) << result.err;
  }
}

}  // namespace
