// elf-fuzz-seeds DIR: writes the seed corpus of elf-reader-fuzz into DIR (which must exist): the
// ELF files this system makes and reads, each within the run's -max_len: boot images of a few
// sizes, the loader linked by compose with a small stream and the boot image of it, the stand-in
// kernel as linked, and a stream object.
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "boot_image.h"
#include "compose.h"
#include "file_io.h"
#include "stream_object.h"
#include "test_data.h"

namespace {

// The same size as elf-reader-fuzz's -max_len in run-fuzz.sh.
constexpr size_t max_input = 16384;

template <typename T>
T get(const std::vector<uint8_t>& file, size_t offset) {
  T value;
  std::memcpy(&value, file.data() + offset, sizeof value);
  return value;
}

template <typename T>
void put(std::vector<uint8_t>& file, size_t offset, const T& value) {
  std::memcpy(file.data() + offset, &value, sizeof value);
}

// The linker places the segment at a 64 KiB boundary of the file, behind zero bytes. Moving
// everything from there down to 4 KiB gives the same ELF in a fraction of the size.
std::vector<uint8_t> without_alignment_gap(std::vector<uint8_t> elf) {
  constexpr uint32_t from = 0x1000, to = 0x10000, gap = to - from;
  auto header = get<Elf32_Ehdr>(elf, 0);
  const auto moved = [&](uint32_t offset) { return offset >= to ? offset - gap : offset; };
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const size_t at = header.e_phoff + i * sizeof(Elf32_Phdr);
    auto entry = get<Elf32_Phdr>(elf, at);
    entry.p_offset = moved(entry.p_offset);
    entry.p_align = std::min<uint32_t>(entry.p_align, from);
    put(elf, at, entry);
  }
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const size_t at = header.e_shoff + i * sizeof(Elf32_Shdr);
    auto entry = get<Elf32_Shdr>(elf, at);
    entry.sh_offset = moved(entry.sh_offset);
    put(elf, at, entry);
  }
  header.e_shoff = moved(header.e_shoff);
  put(elf, 0, header);
  if (!std::all_of(elf.begin() + from, elf.begin() + to, [](uint8_t byte) { return byte == 0; })) {
    throw std::logic_error("the linked loader has data between 4 KiB and 64 KiB");
  }
  elf.erase(elf.begin() + from, elf.begin() + to);
  return elf;
}

int seeds_written = 0;

void write_seed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > max_input) {
    throw std::logic_error(name + ": " + std::to_string(bytes.size()) + " bytes, larger than a fuzz input may be");
  }
  vorn::write_file_atomically(dir + "/" + name, bytes);
  ++seeds_written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: elf-fuzz-seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    for (const size_t size : {0, 1, 5, 100}) {
      write_seed(dir, "boot-image-" + std::to_string(size), vorn::build_boot_image(vorn::test::random_data(size, size)));
    }
    const auto composed = vorn::compose_kernel(vorn::test::kernel_like_data(2000, 1), vorn::pack_options{});
    write_seed(dir, "linked-loader", without_alignment_gap(composed.loader_elf));
    write_seed(dir, "composed-boot-image", composed.image);
    write_seed(dir, "standin-kernel", vorn::read_file(VORN_STANDIN_ELF, max_input));
    write_seed(dir, "stream-object", vorn::build_stream_object(std::vector<uint8_t>(40, 0x5A)));
    std::printf("elf-fuzz-seeds: %d seeds in %s\n", seeds_written, dir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "elf-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
