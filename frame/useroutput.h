#pragma once
// The files one user's prints and messages leave in the data folder live in that user's own
// folder of it, <data folder>/<user>, so two clerks printing or e-mailing at once never
// write over, or send, each other's file.
#include <string>
#include <string_view>

namespace crv::ar {

// <data folder>/<user> (made when missing).
std::string userOutputFolder();
// <data folder>/<user>/<name>, the name made safe as a file name (the folder made).
std::string userOutputFile(std::string_view name);
// The same file named from the data folder: "<user>/<name>" (the folder made).
std::string userOutputName(std::string_view name);

}  // namespace crv::ar
