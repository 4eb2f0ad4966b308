#pragma once
// What the output tests check files with (pdftotext, pdfinfo, qpdf, ...): a command's output.
#include <cstdio>
#include <string>

namespace crv::report::testkit {

// The command's output, standard error included.
inline std::string run(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace crv::report::testkit
