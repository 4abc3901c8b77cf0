// What a signal that ends a tool leaves behind: nothing of what was registered, and nothing of
// compose's working directory while the linker runs. Each case runs in a forked child that the
// test stops by a signal once the child says it is ready.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compose.h"
#include "lzma_header.h"
#include "signal_cleanup.h"
#include "test_support.h"
#include "unique_fd.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

class SignalCleanup : public ::testing::Test, protected vorn::test::tool_dir {
 protected:
  // A FIFO the child writes one line to when it is ready; opened here first, so that the child
  // never waits for a reader.
  vorn::unique_fd ready_fifo() const {
    make_fifo("ready");
    return vorn::unique_fd(open(path("ready").c_str(), O_RDONLY | O_NONBLOCK));
  }
};

[[noreturn]] void wait_for_the_signal() {
  for (;;) pause();
}

TEST_F(SignalCleanup, RemovesWhatIsRegisteredAndEndsByTheSignal) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal_number));
    const auto ready = ready_fifo();
    vorn::test::child_process child([&] {
      fs::create_directory(path("work"));
      std::ofstream(path("work/file")) << "x";
      std::ofstream(path("kept")) << "x";
      std::ofstream(path("forgotten")) << "x";
      const vorn::removed_on_signal dir(path("work"), vorn::removed_on_signal::kind::directory);
      const vorn::removed_on_signal file(path("work/file"));
      { const vorn::removed_on_signal forgotten(path("forgotten")); }
      std::ofstream(path("ready")) << "ready\n";
      wait_for_the_signal();
    });
    ASSERT_EQ(vorn::test::read_while_running(ready.get(), child, 6).size(), 6u) << child.wait().err;
    ASSERT_EQ(files(), (strings{"forgotten", "kept", "ready", "work"}));

    kill(child.pid(), signal_number);
    EXPECT_EQ(child.wait().status, 128 + signal_number);
    EXPECT_EQ(files(), (strings{"forgotten", "kept", "ready"}));
    for (const auto& name : files()) fs::remove(path(name));
  }
}

// A stand-in for the linker: it leaves part of its output, says it is ready and waits to be
// stopped; the signal that ends compose must end it too before the directory can go.
constexpr const char* stalling_linker = R"(#!/bin/sh
dir=$(dirname "$0")
while [ $# -gt 1 ]; do
  if [ "$1" = -o ]; then out=$2; fi
  shift
done
printf partial > "$out"
printf '%010d\n' $$ > "$dir/ready"
exec cat "$dir/never" > /dev/null
)";

TEST_F(SignalCleanup, InterruptedLinkLeavesNoWorkingDirectory) {
  {
    std::ofstream(path("linker")) << stalling_linker;
  }
  fs::permissions(path("linker"), fs::perms::owner_all);
  make_fifo("never");
  fs::create_directory(path("tmp"));
  const auto header = vorn::encode_lzma_header({0x6D, 0x800000, 4096});
  std::vector<uint8_t> stream(header.begin(), header.end());
  stream.resize(stream.size() + 100, 0x5A);

  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    const auto ready = ready_fifo();
    vorn::test::child_process child([&] {
      setenv("TMPDIR", path("tmp").c_str(), 1);
      vorn::compose_options options;
      options.linker = path("linker");
      vorn::compose_image(stream, options);
    });
    const auto line = vorn::test::read_while_running(ready.get(), child, 11);
    ASSERT_EQ(line.size(), 11u) << child.wait().err;
    const pid_t linker = std::atoi(std::string(line.begin(), line.end()).c_str());
    // Should the clean-up fail to end it, it must not wait for ever all the same.
    struct stopper {
      pid_t pid;
      bool gone = false;
      ~stopper() {
        if (!gone) kill(pid, SIGKILL);
      }
    } stop_linker{linker};
    const strings work = vorn::test::list_dir(path("tmp"));
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(vorn::test::list_dir(path("tmp/" + work[0])), (strings{"loader.elf", "stream.o"}));

    kill(child.pid(), signal_number);
    EXPECT_EQ(child.wait().status, 128 + signal_number);
    EXPECT_EQ(vorn::test::list_dir(path("tmp")), strings{});
    const int alive = kill(linker, 0);
    const int error = errno;
    EXPECT_EQ(alive, -1);  // ended and waited for
    EXPECT_EQ(error, ESRCH);
    stop_linker.gone = alive == -1 && error == ESRCH;
    fs::remove(path("ready"));
  }
}

}  // namespace
