// Any bytes as what a session's worker sends the web server: read as the server reads its
// channel, frame by frame, each frame's text checked before it goes on to the browser. The
// server's check must say exactly what the JSON library says of the same text (a frame it
// lets through that the library refuses would reach the browser broken; one it refuses that
// the library accepts would end a sound session), and nothing may crash the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/web/channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (crv::web::isJsonText(text) != nlohmann::json::accept(text)) std::abort();

  // The same bytes as a stream of frames, in two reads split where the first byte says.
  crv::web::FrameReader reader;
  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  try {
    reader.append(text.data(), split);
    while (reader.nextText()) {
    }
    reader.append(text.data() + split, size - split);
    while (reader.nextText()) {
    }
  } catch (const crv::web::FrameError&) {
    // The channel is broken from here on, as the server treats it.
  }
  return 0;
}
