// The card program's command line: see cardprogram.h.
#include <string>
#include <vector>

#include "platform/components/cards/cardprogram/cardprogram.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return crv::cards::runCardProgram(args);
}
