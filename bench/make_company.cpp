// Fills a company made by `corvane init` with a large generated book of customers, their
// invoices and receipts, for the benchmarks that run through the real program.
//
//   make_company DIR --customers N [--invoice-customers M] [--job-costs T] [--db URL] [--seed S]
//
// DIR is the company folder; --db overrides its stored database setting as `corvane serve
// --db` does. The company's customer file must be empty: a book that already holds
// customers is never written into.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "bench/company_generator.h"
#include "host/company.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"

using namespace crv;

namespace {

int usage() {
  std::fprintf(stderr, "usage: make_company DIR --customers N [--invoice-customers M] [--job-costs T] [--db URL] [--seed S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string dir = argv[1];
  bench::CompanyShape shape;
  shape.customers = -1;
  std::optional<std::string> url;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--customers") {
      shape.customers = std::atoll(v);
    } else if (a == "--invoice-customers") {
      shape.invoiceCustomers = std::atoll(v);
    } else if (a == "--db") {
      url = v;
    } else if (a == "--job-costs") {
      shape.jobCostTransactions = std::atoll(v);
    } else if (a == "--seed") {
      shape.seed = std::strtoull(v, nullptr, 10);
    } else {
      return usage();
    }
  }
  if (shape.customers <= 0) return usage();
  try {
    host::Company company = host::loadCompany(dir, url);
    host::connectCompany(company);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_company: %s\n", e.what());
    return 1;
  }
  if (!OPEN(ARCUST)) {
    std::fprintf(stderr, "make_company: the customers cannot be opened: %s\n", ERROR().c_str());
    return 1;
  }
  const std::int64_t have = RECORDS(ARCUST);
  if (have != 0) {
    std::fprintf(stderr, "make_company: the company already has %lld customers; it is left as it is\n",
                 static_cast<long long>(have));
    return 1;
  }
  bench::GeneratedCompany made;
  if (!bench::generateCompany(shape, &made)) {
    std::fprintf(stderr, "make_company: generating failed: %d %s\n", ERRORCODE(), ERROR().c_str());
    return 1;
  }
  // Fresh statistics, so the planner sees the book as it now is.
  db::connection()->exec("ANALYZE");
  CLOSE(ARCUST);
  db::closeConnection();
  std::printf("%lld customers, %lld invoices, %lld receipts in %.1f s\n", static_cast<long long>(made.customers),
              static_cast<long long>(made.invoices), static_cast<long long>(made.receipts), made.seconds);
  return 0;
}
