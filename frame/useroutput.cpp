/*
 * Builds the paths for one user's printed files from DATAPATH and a folder named after the user
 * id; the path functions create the folder as they go.
 */
#include "frame/useroutput.h"

#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar {

namespace {

// A blank USERID becomes "user".
std::string userName() { return safeFileName(USERID.clip().empty() ? std::string("user") : USERID.clip()); }

}  // namespace

std::string userOutputFolder() {
  const std::string folder = CLIP(DATAPATH.view()) + "/" + userName();
  makeFolders(mapPath(folder));
  return folder;
}

std::string userOutputFile(std::string_view name) { return userOutputFolder() + "/" + safeFileName(name); }

std::string userOutputName(std::string_view name) {
  userOutputFolder();
  return userName() + "/" + safeFileName(name);
}

}  // namespace crv::ar
