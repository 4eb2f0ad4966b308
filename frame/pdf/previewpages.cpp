#include "frame/pdf/previewpages.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"

namespace crv::ar {
namespace {

thread_local std::string lastName;

}  // namespace

std::string MakePreviewPageFileName(Long page) {
  // The clock digits alone repeat every 100 seconds, and two runs in one hundredth ask for
  // the same names; the sequence number keeps every name of this process apart. The folder
  // is this process's own, so other processes never meet these names.
  static std::atomic<unsigned long long> sequence{0};
  std::string folder;
  try {
    folder = tempFolder();
  } catch (const std::system_error&) {
    lastName.clear();
    return lastName;
  }
  char clock[16];
  std::snprintf(clock, sizeof clock, "%08d", static_cast<int>(CLOCK()));
  char pageDigits[16];
  std::snprintf(pageDigits, sizeof pageDigits, "%04ld", static_cast<long>(page));
  for (int tries = 0; tries < 1000; ++tries) {
    std::string name = folder + "/" + std::string(clock + 4, 4) + pageDigits + "-" +
                       std::to_string(++sequence) + ".wmf";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      lastName = std::move(name);
      return lastName;
    }
    if (errno != EEXIST) {
      setFileError(errno, name);
      break;
    }
  }
  lastName.clear();
  return lastName;
}

const std::string& LastPreviewPageFileName() { return lastName; }

ReportPageFiles::~ReportPageFiles() { CleanUp(); }

std::string ReportPageFiles::MakePageFileName(Long page) {
  std::string name = MakePreviewPageFileName(page);
  if (!name.empty()) cleanUp_.push_back(name);
  return name;
}

void ReportPageFiles::TakePages(const std::vector<std::string>& enginePages) {
  for (const std::string& page : enginePages) {
    pages_.push_back(page);
    cleanUp_.push_back(page);
  }
}

void ReportPageFiles::CleanUp() {
  for (const std::string& file : cleanUp_)
    if (EXISTS(file)) REMOVE(file);
  cleanUp_.clear();
  pages_.clear();
}

}  // namespace crv::ar
