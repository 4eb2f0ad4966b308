#pragma once
// Printing through CUPS: page files become one PDF, which `lp` sends to a printer. Programs
// are started with an argument vector, never through a shell, so a printer name or a title
// taken from data can never become part of a command.
#include <optional>
#include <string>
#include <vector>

namespace crv::report {

struct PrintRequest {
  std::string printer;  // empty: the system's default printer
  int copies = 1;       // below 1 counts as 1; above 999 as 999
  bool collate = true;  // with several copies: each copy printed whole in turn
  std::string title;    // the job's name in the queue
};

struct PrintResult {
  bool ok = false;
  std::string error;  // a sentence to show the user when not ok
  std::string job;    // the queue's job id ("Office-12") when it said one
};

// The argument vector for lp (argv[0] is "lp"): -d printer, -n copies, -o collate=true or
// false, -t title, then "--" and the files. The title loses its control characters.
// A printer name CUPS would refuse (blank, "/", "#", control characters, longer than 127
// bytes) is not used (the answer is empty).
std::vector<std::string> lpArguments(const PrintRequest& request, const std::vector<std::string>& files);

// Sends files lp accepts as they are (PDF, PostScript, text).
PrintResult printFiles(const PrintRequest& request, const std::vector<std::string>& files);
// Sends page files: they become one PDF in the temporary folder, which is removed again
// once lp has taken it (lp copies the file into the queue before it answers).
PrintResult printPages(const PrintRequest& request, const std::vector<std::string>& pageFiles);

// The printers CUPS knows (`lpstat -e`), and the default one (`lpstat -d`); empty/nullopt
// when there are none or no print service answers.
std::vector<std::string> listPrinters();
std::optional<std::string> defaultPrinter();

// A program run to its end with its output taken.
struct CommandResult {
  bool started = false;  // false: the program could not be started (error says why)
  int exitCode = -1;     // -1 when it did not exit normally
  std::string out, err;
  std::string error;
};
// Runs argv[0] (looked up in PATH) with no shell, standard input from /dev/null.
CommandResult runCommand(const std::vector<std::string>& argv);

}  // namespace crv::report
