/*
 * Keeps code hooks in step with the words the board is about to run. Each translated word is
 * compared with the copy taken when its page was last scanned; a new page or a changed word leads
 * to a scan, which adds, keeps and deletes hooks. When a hook is reached, the word is matched
 * again before the watcher hears of it. Watches belong before the run: one added later misses
 * pages already scanned until a word there changes.
 */
#include "code_finder.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "numbers.h"
#include "ram_address.h"

namespace rk50 {

code_finder::code_finder(uc_struct* engine, const uint8_t* ram,
                         std::function<void(uint32_t page)> retranslate,
                         std::function<void(uint32_t address)> refuse)
    : engine_(engine), ram_(ram), retranslate_(std::move(retranslate)), refuse_(std::move(refuse)) {}

code_finder::~code_finder() = default;  // Unicorn's hooks go with the engine

void code_finder::watch(matcher matches, callback call) {
  // Each entry has its own allocation because Unicorn and the hook records hold its address, which
  // must survive growth of the vector.
  watches_.push_back(std::make_unique<watch_entry>(watch_entry{this, matches, std::move(call)}));
}

uint32_t code_finder::word(uint32_t physical) const {
  uint32_t value;
  std::memcpy(&value, ram_ + physical, 4);
  return value;
}

bool code_finder::on_translate(uint32_t address) {
  const auto physical = ram_offset(address, 4);
  if (!physical) {
    refuse_(address);
    return false;
  }
  const uint32_t page = address & ~(page_size - 1);
  auto [record, is_new] = pages_.try_emplace(page);
  const uint32_t index = (address - page) / 4;
  // Just this word is compared; a changed neighbour is noticed when it is translated itself.
  if (!is_new && record->second.words[index] == word(*physical)) return true;
  scan(page, *physical & ~(page_size - 1), record->second, address);
  return true;
}

void code_finder::scan(uint32_t page, uint32_t physical_page, page_scan& record, uint32_t fetching) {
  std::memcpy(record.words.data(), ram_ + physical_page, page_size);
  std::vector<hooked> kept;
  bool too_late = false;
  for (uint32_t i = 0; i < page_words; ++i) {
    const uint32_t address = page + 4 * i;
    for (const auto& watch : watches_) {
      if (!watch->matches(record.words[i], address)) continue;
      // A hook still wanted moves from the old list to the new one. This holds even if the word
      // changed to another that matches, since the callback gets the word read from RAM at that
      // moment.
      const auto old = std::find_if(record.hooks.begin(), record.hooks.end(), [&](const hooked& h) {
        return h.watch == watch.get() && h.address == address;
      });
      if (old != record.hooks.end()) {
        kept.push_back(*old);
        record.hooks.erase(old);
        continue;
      }
      uc_hook hook;
      if (uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&on_mark), watch.get(), address,
                      address) != UC_ERR_OK) {
        throw std::runtime_error("cannot watch the instruction at " + vorn::hex(address));
      }
      kept.push_back({watch.get(), address, hook});
      // Unicorn looks for hooks on an instruction before it fetches it.
      if (address <= fetching) too_late = true;
    }
  }
  // What is left in the old list matched nothing in this scan.
  for (const hooked& gone : record.hooks) uc_hook_del(engine_, gone.hook);
  record.hooks = std::move(kept);
  // With the fetch at 0x80001008, a new hook at 0x80001010 is in time, but one at 0x80001008 or
  // 0x80001004 is not. The record is already up to date here, so translating the same words again
  // finds them equal and does not scan again.
  if (too_late) retranslate_(page);
}

void code_finder::on_mark(uc_struct*, uint64_t address, uint32_t, void* user) {
  const auto& watch = *static_cast<const watch_entry*>(user);
  const auto pc = static_cast<uint32_t>(address);
  const auto physical = ram_offset(pc, 4);
  if (!physical) return;
  const uint32_t word = watch.finder->word(*physical);
  // A stale hook (its page was rewritten and is not translated again yet) sees another word.
  if (watch.matches(word, pc)) watch.call(pc, word);
}

}  // namespace rk50
