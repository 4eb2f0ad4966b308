#pragma once
// The customers a customer list format selects, and the texts every customer report builds
// from a customer: read once per run from the saved format, then streamed in key order on
// the walk's own connection (nothing of the customer file is held whole).
//
// The format (ARL:Report "Customer List") chooses:
//   - the order: ARL:PrintOrder "I" by number, anything else by name (the name key);
//   - ARL:SelectedCustomers 1 a range (numbers for "I", names otherwise), 2 the picked list
//     (LIMLIST "CustomerID" rows), anything else every customer. A number range whose To is
//     0 has no upper end, as in the other receivables reports;
//   - ARL:NonJob 1: mailing-list customers only; ARL:ChangeOrders non-zero: active only;
//   - LIMLIST "ARCustUD" rows: user-defined fields that must hold a value (case ignored,
//     whole values).
// A name range starts at the first name of the key at or after NameFrom and ends at the
// first name that compares above NameTo as stored.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::customers {

// What the reports print of one selected customer (texts without trailing blanks).
struct Customer {
  Long id = 0;
  std::string name, address, address2, city, state, zip, phone, extension, fax, email, website, contact;
};

// A saved format and its LIMLIST rows, read on the report's thread before the walk starts.
struct CustomerFormat {
  ARLIMITS_Rec row;
  analysis::FormatPicks picks;
  bool byNumber() const;
  // The user-defined conditions apply (the format has at least one "ARCustUD" row).
  bool conditions() const;
};
CustomerFormat readCustomerFormat(const ARLIMITS_Rec& row);

// Gives every selected customer in order, on this thread's connection; false when a read
// failed (the runtime error tells why).
bool walkCustomers(const CustomerFormat& f, const std::function<void(Customer&&)>& give);

// Whether a customer passes the user-defined conditions: every condition on a field 1 to 15
// holds its value, compared in upper case without trailing blanks; other field numbers are
// passed over. `field(n)` answers the customer's user-defined field n.
bool passesConditions(const analysis::FormatPicks& picks, const std::function<std::string_view(int)>& field);

// The report parameter lines of the listings: where the report is, its title, the order, the
// range or list, `extra` (the detail listing's options), and one line per user-defined
// condition; at most 14 lines.
std::vector<std::string> parameterLines(const CustomerFormat& f, const std::vector<std::string>& extra = {});

// ---- texts built from a customer ----
std::string rtrim(std::string_view s);
// "City, ST  Zip" as the labels print it: the city and a comma only when there is a city,
// two blanks before the zip.
std::string labelCityLine(std::string_view city, std::string_view state, std::string_view zip);
// "City, ST Zip" as the listings print it; without a city "ST Zip", without leading blanks.
std::string listingCityLine(std::string_view city, std::string_view state, std::string_view zip);
// A name kept as "Roofing;Alpha" reads "Alpha Roofing": the text after the first semicolon,
// trimmed, a blank, then the text before it. Without a semicolon, as stored.
std::string printedName(std::string_view stored);

}  // namespace crv::ar::customers
