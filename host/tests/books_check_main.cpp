// books_check: the books' one check (reports/testing/books.h) on a company folder, for the
// browser tests, which serve the company and cannot read its tables themselves.
//
//   books_check DIR [--ledger-moved-since FILE]
//
// Prints nothing and ends 0 when the books agree; else prints every figure and where they part
// and ends 1 (2: the company could not be read). --ledger-moved-since FILE: the first time, the
// figures are written to FILE and the ledger is not held to the aging; later, the ledger is held
// to what the aging moved since then (for a company whose posted history has no ledger entries).
#include <fstream>
#include <iostream>
#include <string>

#include "host/company.h"
#include "reports/testing/books.h"

namespace {

// The reading kept between runs: the totals and each customer's ledger and aging.
void save(const crvtest::Books& b, const std::string& file) {
  std::ofstream out(file);
  out << "0 " << b.ledger.toString(2) << " " << b.agingInvoices.toString(2) << " " << b.agingCredits.toString(2) << "\n";
  for (const auto& [id, c] : b.customers)
    out << id << " " << c.ledger.toString(2) << " " << c.agingInvoices.toString(2) << " " << c.agingCredits.toString(2)
        << "\n";
}

bool load(crvtest::Books& b, const std::string& file) {
  std::ifstream in(file);
  if (!in) return false;
  crv::Long id = 0;
  std::string ledger, invoices, credits;
  bool first = true;
  while (in >> id >> ledger >> invoices >> credits) {
    if (first) {
      b.ledger = crv::Decimal::fromText(ledger);
      b.agingInvoices = crv::Decimal::fromText(invoices);
      b.agingCredits = crv::Decimal::fromText(credits);
      first = false;
      continue;
    }
    crvtest::CustomerBooks& c = b.customers[id];
    c.ledger = crv::Decimal::fromText(ledger);
    c.agingInvoices = crv::Decimal::fromText(invoices);
    c.agingCredits = crv::Decimal::fromText(credits);
  }
  return !first;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--ledger-moved-since")) {
    std::cerr << "usage: books_check DIR [--ledger-moved-since FILE]\n";
    return 2;
  }
  try {
    crv::host::Company company = crv::host::loadCompany(argv[1]);
    crv::host::connectCompany(company);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  crvtest::Books since;
  const bool moved = argc == 4;
  if (moved && !load(since, argv[3])) {
    save(crvtest::readBooks(), argv[3]);
    since = crvtest::readBooks();
  }
  const std::string why = crvtest::booksDisagreement(moved ? &since : nullptr);
  if (why.empty()) return 0;
  std::cout << why;
  return 1;
}
