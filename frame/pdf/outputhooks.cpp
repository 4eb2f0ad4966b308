/*
 * Keeps the process's one set of output hooks behind a lock, held only while the set is replaced
 * or copied, not while hooks run.
 */
#include "frame/pdf/outputhooks.h"

#include <mutex>

namespace crv::ar {
namespace {

std::mutex hooksLock;
ReportOutputHooks& installed() {
  static ReportOutputHooks hooks;
  return hooks;
}

}  // namespace

void setReportOutputHooks(ReportOutputHooks hooks) {
  std::lock_guard<std::mutex> guard(hooksLock);
  installed() = std::move(hooks);
}

ReportOutputHooks reportOutputHooks() {
  std::lock_guard<std::mutex> guard(hooksLock);
  return installed();
}

}  // namespace crv::ar
