#include "output_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "unique_fd.h"

namespace vorn {
namespace {

// Writes all of BYTES and closes FD: 0, or the errno of the write or the close that failed
// first.
int write_and_close(unique_fd fd, std::span<const uint8_t> bytes) {
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    bytes = bytes.subspan(static_cast<size_t>(put));
  }
  if (fd.close() != 0 && error == 0) error = errno;
  return error;
}

std::string directory_of(const std::string& target) {
  const auto parent = std::filesystem::path(target).parent_path();
  return parent.empty() ? "." : parent.string();
}

// TARGET's own name, cut short where the suffix would make it longer than the file system
// allows, so that a name near the limit still gets a temporary beside it.
std::string temporary_path_beside(const std::string& target, unsigned attempt) {
  const std::string directory = directory_of(target);
  const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  const size_t name_max = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
  const std::string suffix = ".tmp" + std::to_string(::getpid()) + "." + std::to_string(attempt);
  const std::string name = std::filesystem::path(target).filename().string();
  return directory + "/" + name.substr(0, name_max - std::min(suffix.size(), name_max)) + suffix;
}

}  // namespace

output_set::~output_set() {
  for (auto& out : outputs_) discard_temporary(out);
}

void output_set::check_distinct(const file_identity& identity, const std::string& path, role as) const {
  const auto refuse = [&](const char* other_role, const std::string& other) {
    throw same_path_error(std::string(as == role::input ? "input" : "output") + " '" + path +
                          "' is the same file as " + other_role + " '" + other + "'");
  };
  for (const auto& out : outputs_) {
    if (out.identity.same_file(identity)) refuse("output", out.path);
  }
  // Two inputs may well be one file: only an output must not overwrite one.
  if (as == role::input) return;
  for (const auto& [input, input_identity] : inputs_) {
    if (input_identity.same_file(identity)) refuse("input", input);
  }
}

void output_set::add_input(const std::string& path) {
  file_identity identity = identify(path);
  check_distinct(identity, path, role::input);
  inputs_.emplace_back(path, std::move(identity));
}

output_set::output_id output_set::add_output(const std::string& path) {
  output out;
  out.path = path;
  out.identity = identify(path);
  check_distinct(out.identity, path, role::output);

  out.target = follow_links(path);
  const std::string name = std::filesystem::path(out.target).filename().string();
  if (name.empty() || name == "." || name == "..") throw file_error(path, EISDIR);
  struct stat info {};
  if (::stat(out.target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw file_error(path, EISDIR);
    out.write_through = !S_ISREG(info.st_mode);
  } else if (errno != ENOENT) {
    throw file_error(path, errno);
  } else {
    // A new file: its directory must be there to hold the temporary.
    const std::string directory = directory_of(out.target);
    if (::stat(directory.c_str(), &info) != 0) throw file_error(path, errno);
    if (!S_ISDIR(info.st_mode)) throw file_error(path, ENOTDIR);
  }
  outputs_.push_back(std::move(out));
  return outputs_.size() - 1;
}

void output_set::write(output_id id, std::span<const uint8_t> bytes) {
  output& out = outputs_.at(id);
  if (out.written || committed_) throw std::logic_error(out.path + ": written twice");
  out.written = true;
  if (out.write_through) {
    out.through_bytes.assign(bytes.begin(), bytes.end());
    return;
  }

  // A name of our own rather than mkstemp's: open() applies the umask to 0666 as for any new file.
  int raw = -1;
  for (unsigned attempt = 0; raw < 0; ++attempt) {
    const std::string temporary = temporary_path_beside(out.target, attempt);
    const signals_held hold;  // the file and its registration come into being together
    raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw >= 0) {
      try {
        out.temporary = std::make_unique<removed_on_signal>(temporary);
      } catch (...) {
        ::close(raw);
        ::unlink(temporary.c_str());
        throw;
      }
    } else if (errno != EEXIST || attempt == 100) {
      throw file_error(out.path, errno);
    }
  }
  if (const int error = write_and_close(unique_fd(raw), bytes); error != 0) {
    discard_temporary(out);
    throw file_error(out.path, error);
  }
}

void output_set::commit() {
  for (const auto& out : outputs_) {
    if (!out.written) throw std::logic_error(out.path + ": committed before it was written");
  }
  for (auto& out : outputs_) {
    if (!out.write_through) continue;
    unique_fd fd = open_retrying(out.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd.get() < 0) throw file_error(out.path, errno);
    if (const int error = write_and_close(std::move(fd), out.through_bytes); error != 0) {
      throw file_error(out.path, error);
    }
  }
  const signals_held hold;  // every rename, or none before the signal
  for (auto& out : outputs_) {
    if (out.write_through) continue;
    if (std::rename(out.temporary->path().c_str(), out.target.c_str()) != 0) {
      const int error = errno;
      discard_temporary(out);
      throw file_error(out.path, error);
    }
    out.temporary.reset();  // its name is the output's now
  }
  committed_ = true;
}

void output_set::discard_temporary(output& out) {
  if (!out.temporary) return;
  const signals_held hold;
  ::unlink(out.temporary->path().c_str());
  out.temporary.reset();
}

}  // namespace vorn
