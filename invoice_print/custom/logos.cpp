/*
 * Hands each logo built into the program to the report library under its file name, once however
 * many runs are constructed.
 */
#include <mutex>
#include <string>

#include "invoice_print/custom/customformat.h"
#include "invoice_print/custom/logobytes.h"
#include "platform/report/report.h"

namespace crv::ar::custom {

void registerCustomLogos() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < kLogoCount; ++i)
      report::registerImage(kLogoBytes[i].first, std::string(kLogoBytes[i].second));
  });
}

}  // namespace crv::ar::custom
