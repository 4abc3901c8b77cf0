// The yardstick of the emulated board's speed: the same boot image on Unicorn with no hook at all.
// The image's segment lies in RAM (256 MiB at physical 0, mapped as the board maps it), the UART
// page is plain memory whose line status register reads both THRE and TEMT set, and the run goes
// from the entry point to the loader's jump to the kernel's first byte. Prints the seconds the
// run took.
// Usage: unicorn-bare-boot IMAGE
#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "elf_file.h"
#include "file_io.h"
#include "memory_map.h"
#include "ram_address.h"
#include "uart_model.h"

namespace {

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) {
    std::fprintf(stderr, "unicorn-bare-boot: %s: %s\n", what, uc_strerror(err));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: unicorn-bare-boot IMAGE\n", stderr);
    return 2;
  }
  try {
    const auto file = vorn::read_file(argv[1], vorn::ram_size);
    const auto segment = vorn::read_single_load_segment(file, argv[1]);
    const auto offset = rk50::ram_offset(segment.vaddr, segment.memsz);
    if (!offset) throw std::runtime_error("the segment is not in RAM");

    void* ram = mmap(nullptr, vorn::ram_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ram == MAP_FAILED) throw std::runtime_error("no memory for RAM");
    std::memcpy(static_cast<uint8_t*>(ram) + *offset, segment.bytes.data(), segment.bytes.size());

    uc_engine* uc = nullptr;
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc), "open");
    check(uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_24KF), "cpu model");
    check(uc_mem_map_ptr(uc, 0, vorn::ram_size, UC_PROT_ALL, ram), "map RAM");
    check(uc_mem_map(uc, rk50::uart_physical_page, rk50::uart_page_size, UC_PROT_READ | UC_PROT_WRITE), "map UART");
    const uint32_t both = vorn::uart::lsr_thre | vorn::uart::lsr_temt;
    check(uc_mem_write(uc, rk50::uart_physical_page + rk50::uart_lsr, &both, 4), "set LSR");
    uint32_t status = vorn::mips::status_cu0;
    check(uc_reg_write(uc, UC_MIPS_REG_CP0_STATUS, &status), "set Status");

    const auto start = std::chrono::steady_clock::now();
    // The entry may be the kernel's first byte itself: one instruction first, then on to the jump
    // there (Unicorn stops before executing the address it is given to stop at).
    check(uc_emu_start(uc, segment.entry, 0, 0, 1), "run the first instruction");
    uint32_t pc = 0;
    uc_reg_read(uc, UC_MIPS_REG_PC, &pc);
    check(uc_emu_start(uc, pc, vorn::kernel_load_address, 0, 0), "run to the hand-off");
    const auto end = std::chrono::steady_clock::now();
    uc_reg_read(uc, UC_MIPS_REG_PC, &pc);
    if (pc != vorn::kernel_load_address) {
      std::fprintf(stderr, "unicorn-bare-boot: stopped at 0x%08x, not at the hand-off\n", pc);
      return 1;
    }
    std::printf("%.3f\n", std::chrono::duration<double>(end - start).count());
    uc_close(uc);
    munmap(ram, vorn::ram_size);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "unicorn-bare-boot: %s\n", error.what());
    return 1;
  }
  return 0;
}
