#include "loader_link.h"

#include "file_io.h"
#include "memory_map.h"
#include "run_program.h"
#include "stream_object.h"
#include "temp_dir.h"

namespace vorn {

std::vector<uint8_t> link_loader(std::span<const uint8_t> stream,
                                 const std::vector<std::string>& objects,
                                 const std::string& link_script, const std::string& linker) {
  temp_dir work;
  const std::string& stream_object = work.track("stream.o");
  const std::string& linked = work.track("loader.elf");
  write_file_atomically(stream_object, build_stream_object(stream));

  std::vector<std::string> command{linker, "-T", link_script};
  command.insert(command.end(), objects.begin(), objects.end());
  command.insert(command.end(), {stream_object, "-o", linked});
  run_program(command);
  return read_file(linked, ram_size);
}

}  // namespace vorn
