// Finds the code the board runs, so that hooks sit on the few instructions the watchers look at
// and on nothing else, whatever else the image holds (a compressed kernel is full of words that
// look like CACHE instructions).
//
// RAM is mapped without execute permission: Unicorn then reports every instruction word it
// translates, before it runs. The first report from a page has the page scanned, and every word
// a watcher asked for gets a code hook at its address. A page whose words change after its scan
// (the kernel lands where start-up ran) is scanned again when a changed word is translated. A hook
// added for a word that Unicorn was already translating comes too late for that translation, so
// then the page's translations are dropped and the run resumes where it stood.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ram_address.h"

struct uc_struct;

namespace rk50 {

class code_finder {
 public:
  using matcher = bool (*)(uint32_t word, uint32_t address);
  using callback = std::function<void(uint32_t pc, uint32_t word)>;

  // RETRANSLATE asks the machine to drop a page's translations and resume; REFUSE hears of a
  // fetch outside RAM.
  code_finder(uc_struct* engine, const uint8_t* ram, std::function<void(uint32_t page)> retranslate,
              std::function<void(uint32_t address)> refuse);
  ~code_finder();
  code_finder(const code_finder&) = delete;
  code_finder& operator=(const code_finder&) = delete;

  // CALL runs before every instruction that MATCHES, wherever the code that runs holds one.
  void watch(matcher matches, callback call);

  // Unicorn's report of the word at ADDRESS being translated; false stops the run.
  bool on_translate(uint32_t address);

 private:
  static constexpr uint32_t page_words = page_size / 4;

  struct watch_entry {
    code_finder* finder;
    matcher matches;
    callback call;
  };
  struct hooked {
    const watch_entry* watch;
    uint32_t address;
    size_t hook;  // Unicorn's handle
  };
  struct page_scan {
    std::array<uint32_t, page_words> words{};
    std::vector<hooked> hooks;
  };

  static void on_mark(uc_struct* engine, uint64_t address, uint32_t size, void* user);
  void scan(uint32_t page, uint32_t physical_page, page_scan& record, uint32_t fetching);
  uint32_t word(uint32_t physical) const;

  uc_struct* engine_;
  const uint8_t* ram_;
  std::function<void(uint32_t page)> retranslate_;
  std::function<void(uint32_t address)> refuse_;
  std::vector<std::unique_ptr<watch_entry>> watches_;
  std::unordered_map<uint32_t, page_scan> pages_;  // by virtual page
};

}  // namespace rk50
