/*
 * Turns a print request into an lp command line, runs it, and turns the exit status and lp's own
 * words into a result a user can read. printPages first gathers its pages into a temporary PDF and
 * then goes through printFiles, which builds the arguments, runs the command and interprets what
 * came back. The two printer queries run lpstat through the same runCommand and parse its text.
 * Nothing is kept between calls, and a call that starts a program blocks until that program has
 * ended.
 */
#include "platform/report/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/report/layout.h"
#include "platform/runtime/files.h"

extern char** environ;

namespace crv::report {

namespace {

bool validPrinterName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  // Read as unsigned, so the bytes of a UTF-8 name (0x80 and up) pass instead of turning negative
  // and counting as control characters.
  for (unsigned char c : name)
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '#' || c == '\\' || c == '\'' || c == '"') return false;
  return true;
}

// Each control byte becomes one space, so a title of several lines stays one line of the same
// length.
std::string cleanTitle(const std::string& title) {
  std::string t;
  t.reserve(title.size());
  for (unsigned char c : title) t += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
  return t;
}

std::string trim(std::string s) {
  const char* ws = " \t\r\n";
  std::size_t a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// lp's own message without its "lp: Error - " lead.
std::string lpMessage(std::string text) {
  text = trim(std::move(text));
  if (auto nl = text.find('\n'); nl != std::string::npos) text.erase(nl);
  // The longer lead is tried first: "lp: " also matches "lp: Error - No such file" and would leave
  // "Error - " standing. The leads are in lower case because only the text's side is folded.
  for (std::string_view lead : {"lp: error - ", "lp: "}) {
    if (text.size() >= lead.size() && std::equal(lead.begin(), lead.end(), text.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      text.erase(0, lead.size());
      break;
    }
  }
  return text;
}

bool contains(const std::string& hay, std::string_view needle) {
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != hay.end();
}

}  // namespace

std::vector<std::string> lpArguments(const PrintRequest& request, const std::vector<std::string>& files) {
  std::vector<std::string> argv{"lp"};
  if (!request.printer.empty()) {
    // An empty answer can only mean a refused name, since a usable one holds at least "lp";
    // printFiles relies on that.
    if (!validPrinterName(request.printer)) return {};
    argv.insert(argv.end(), {"-d", request.printer});
  }
  const int copies = std::clamp(request.copies, 1, 999);
  argv.insert(argv.end(), {"-n", std::to_string(copies)});
  argv.insert(argv.end(), {"-o", request.collate ? "collate=true" : "collate=false"});
  if (!request.title.empty()) argv.insert(argv.end(), {"-t", cleanTitle(request.title)});
  // Ends the options, so a file whose name begins with "-" is still taken as a file.
  argv.push_back("--");
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult r;
  if (argv.empty() || argv[0].empty()) {
    r.error = "no program to run";
    return r;
  }
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the child, and out of programs other threads start
  // meanwhile; the dup2 copies made below as 1 and 2 do not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    r.error = std::strerror(errno);
    return r;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    r.error = std::strerror(errno);
    ::close(out[0]), ::close(out[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow argv's strings, which must stay unchanged until the spawn returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The spawn returns its error number instead of setting errno, hence strerror(rc) below.
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]), ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]), ::close(err[0]);
    r.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return r;
  }
  r.started = true;
  // Both pipes are read together, so a chatty program never blocks on a full one.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int openCount = 2;
  char buf[4096];
  // Runs until both pipes reach their end. This process's write ends had to be closed above, or
  // read would never report that end. A finished pipe gets descriptor -1, which poll ignores,
  // while the other is still drained.
  while (openCount > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --openCount;
      }
    }
  }
  // Finds something open only when poll itself failed; closing before the wait keeps the child
  // from blocking on a full pipe nobody reads.
  for (pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  // Reaps the child so no zombie is left; a signal arriving during the wait only repeats it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

PrintResult printFiles(const PrintRequest& request, const std::vector<std::string>& files) {
  PrintResult res;
  if (files.empty()) {
    res.error = "There is nothing to print.";
    return res;
  }
  std::vector<std::string> argv = lpArguments(request, files);
  if (argv.empty()) {
    res.error = "\"" + request.printer + "\" is not a valid printer name.";
    return res;
  }
  CommandResult run = runCommand(argv);
  if (!run.started) {
    res.error = "The printing program (lp) could not be started: " + run.error;
    return res;
  }
  if (run.exitCode != 0) {
    // lp's complaint is expected on standard error; standard output stands in when that is empty.
    // Wordings not recognised below are shown to the user as they are.
    const std::string said = lpMessage(run.err.empty() ? run.out : run.err);
    if (contains(said, "does not exist")) {
      res.error = request.printer.empty() ? "The printer does not exist."
                                          : "The printer \"" + request.printer + "\" does not exist.";
    } else if (contains(said, "no default destination")) {
      res.error = "No default printer is set up. Choose a printer to print to.";
    } else if (contains(said, "scheduler not responding") || contains(said, "not running") ||
               contains(said, "connection refused")) {
      res.error = "The print service is not running, so nothing can be printed.";
    } else {
      res.error = "The pages could not be printed: " + (said.empty() ? "lp failed" : said);
    }
    return res;
  }
  res.ok = true;
  // "request id is Office-12 (1 file(s))"
  const std::string marker = "request id is ";
  if (auto at = run.out.find(marker); at != std::string::npos) {
    std::size_t start = at + marker.size();
    std::size_t end = run.out.find_first_of(" \n", start);
    // In the sample above the marker is 14 characters long, so start is 14, the next blank is at
    // 23, and the 9 characters "Office-12" are the job. Without the marker the job stays empty and
    // the print still counts as done.
    res.job = run.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return res;
}

PrintResult printPages(const PrintRequest& request, const std::vector<std::string>& pageFiles) {
  PrintResult res;
  if (pageFiles.empty()) {
    res.error = "There is nothing to print.";
    return res;
  }
  std::string pdf;
  try {
    pdf = uniqueTempName("print", "pdf");
  } catch (const std::system_error& e) {
    res.error = std::string("The pages could not be prepared for printing: ") + e.what();
    return res;
  }
  std::string why;
  if (!pagesToPdf(pageFiles, pdf, PdfInfo{request.title, {}, {}, {}, {}}, &why)) {
    res.error = "The pages could not be prepared for printing: " + why;
    return res;
  }
  res = printFiles(request, {pdf});
  // Runs whether or not lp accepted the file, as printFiles reports failure in its result.
  std::remove(pdf.c_str());
  return res;
}

std::vector<std::string> listPrinters() {
  std::vector<std::string> names;
  CommandResult r = runCommand({"lpstat", "-e"});
  if (!r.started || r.exitCode != 0) return names;
  std::size_t pos = 0;
  while (pos < r.out.size()) {
    std::size_t nl = r.out.find('\n', pos);
    std::string line = trim(r.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (!line.empty()) names.push_back(std::move(line));
    // A last line without a newline has been taken by now; "Office\nLab\n" instead ends the loop
    // with pos at 11, the text's size.
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return names;
}

std::optional<std::string> defaultPrinter() {
  CommandResult r = runCommand({"lpstat", "-d"});
  if (!r.started || r.exitCode != 0) return std::nullopt;
  // "system default destination: Office"
  const std::string marker = "system default destination:";
  auto at = r.out.find(marker);
  // The marker includes the colon, so "no system default destination" does not match and gives no
  // printer.
  if (at == std::string::npos) return std::nullopt;
  std::size_t nl = r.out.find('\n', at);
  // With "system default destination: Office\n" the marker is 27 long and the newline is at 34,
  // leaving 7 characters, " Office", for trim.
  std::string name = trim(r.out.substr(at + marker.size(), nl == std::string::npos ? std::string::npos : nl - at - marker.size()));
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace crv::report
