// Any bytes as an import file: the first byte picks the format, the file type and the date
// format, the bytes up to the first newline are the layout, the rest is the file. Every line is
// cut and read as a header and as a detail record; every field is read as a date and a number.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/importformat.h"

using namespace crv::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t pick = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nl = rest.find('\n');
  const std::string_view layoutText = nl == std::string_view::npos ? rest : rest.substr(0, nl);
  const std::string_view file = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);

  const Format format = pick % 3 == 0 ? Format::Comma : pick % 3 == 1 ? Format::Tab : Format::Fixed;
  const FileType type = static_cast<FileType>((pick / 3) % 3);
  const std::string_view dateFormat = kDateFormats[(pick / 9) % std::size(kDateFormats)];
  const Layout layout = parseLayout(layoutText);

  const ImportLines lines = splitLines(file, (pick & 0x80) != 0);
  for (const ImportLine& line : lines.lines) {
    if (line.text.size() > kMaxLineBytes * 3) __builtin_trap();  // a byte is at most three in UTF-8
    std::string problem;
    const auto h = cutLine(line.text, layout.header, format, &problem);
    const auto d = cutLine(line.text, layout.detail, format, &problem);
    if (h.size() != layout.header.size() || d.size() != layout.detail.size()) __builtin_trap();
    std::vector<std::string> problems;
    HeaderRecord header;
    readHeader(h, layout.header, type, dateFormat, header, problems);
    DetailRecord detail;
    readDetail(d, layout.detail, type, detail, problems);
    for (const std::string& f : h) {
      (void)readDate(f, dateFormat);
      (void)readNumber(f);
      (void)readFlag(f);
    }
    (void)isHeaderLine(line.text);
    (void)quoted(line.text);
  }
  return 0;
}
