#include "host/demo.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "draws/drawwork.h"
#include "frame/formats/formatform.h"
#include "frame/formats/formatregistry.h"
#include "frame/formats/reportformat.h"
#include "host/company.h"
#include "host/demoforms.h"
#include "host/users.h"
#include "pos/salework.h"
#include "platform/components/designer/formfile.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/gl/glbank.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/in/invendor.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/jc/jcbilldet.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/suite/crvdata/pr/prdetail.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/crvmisc/postregisters.h"

namespace crv::host {

namespace {

Decimal money(const char* text) { return Decimal::fromText(text); }

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A vendor's name as a web address part: letters and digits only, lower case.
std::string webName(std::string_view name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

constexpr int kStockOnHand = 250;  // of each stock item, in the yard
// The yard and its rack: where stock is kept, shipped from and sold from at the counter.
constexpr const char* kYard = "YARD";
constexpr const char* kYardBin = "MAIN";

const char* salesRep(int customerNo) { return customerNo % 2 ? "Rafael Ortiz" : "Karen Liu"; }

// The ids the customers were given, by their number in the sample (1-based).
std::array<Long, DemoCounts::customers + 1> gCustomerId{};
Long customerId(int no) { return gCustomerId[static_cast<std::size_t>(no)]; }

// ---- reference data ---------------------------------------------------------------------

struct City {
  const char* name;
  const char* zip;
  const char* taxCode;
};
constexpr std::array<City, 13> kCities{{
    {"Tacoma", "98402", "TACOMA"},           {"Tacoma", "98403", "TACOMA"},
    {"Tacoma", "98405", "TACOMA"},           {"Tacoma", "98406", "TACOMA"},
    {"Tacoma", "98407", "TACOMA"},           {"Gig Harbor", "98335", "GIGHARBOR"},
    {"Gig Harbor", "98332", "GIGHARBOR"},    {"Lakewood", "98499", "LAKEWOOD"},
    {"Puyallup", "98371", "PUYALLUP"},       {"Puyallup", "98372", "PUYALLUP"},
    {"University Place", "98466", "UNIVPLACE"}, {"Olympia", "98501", "OLYMPIA"},
    {"Seattle", "98101", "SEATTLE"},
}};

struct TaxItem {
  const char* id;
  const char* description;
  const char* rate;  // percent
};
constexpr std::array<TaxItem, DemoCounts::taxItems> kTaxItems{{
    {"WA", "Washington State", "6.5"},
    {"TACOMA", "City of Tacoma", "3.8"},
    {"GIGHBR", "City of Gig Harbor", "2.4"},
    {"LAKEWD", "City of Lakewood", "3.5"},
    {"PUYALL", "City of Puyallup", "3.4"},
    {"UNIVPL", "City of University Place", "3.5"},
    {"OLYMPA", "City of Olympia", "3.3"},
    {"SEATTL", "City of Seattle", "3.85"},
    {"PIERCE", "Pierce County (unincorporated)", "1.5"},
    {"KITSAP", "Kitsap County (unincorporated)", "2.7"},
}};

struct TaxCode {
  const char* code;
  const char* description;
  const char* local;  // a local tax item; "" for none
  bool exempt;
  bool companyRate = false;  // the company-wide rate stands for the state's share
};
constexpr std::array<TaxCode, DemoCounts::taxCodes> kTaxCodes{{
    {"TACOMA", "Tacoma", "TACOMA", false},
    {"GIGHARBOR", "Gig Harbor", "GIGHBR", false},
    {"LAKEWOOD", "Lakewood", "LAKEWD", false},
    {"PUYALLUP", "Puyallup", "PUYALL", false},
    {"UNIVPLACE", "University Place", "UNIVPL", false},
    {"OLYMPIA", "Olympia", "OLYMPA", false},
    {"SEATTLE", "Seattle", "SEATTL", false},
    {"PIERCE", "Pierce County", "PIERCE", false},
    {"EXEMPT", "Exempt (resale/agricultural)", "", true},
    {"KITSAP", "Kitsap County (state rate incl.)", "KITSAP", false, true},
}};

Decimal taxItemRate(std::string_view id) {
  for (const TaxItem& t : kTaxItems)
    if (id == t.id) return money(t.rate);
  return Decimal();
}

Decimal taxCodeRate(std::string_view code) {
  for (const TaxCode& t : kTaxCodes)
    if (code == t.code)
      return t.exempt        ? Decimal()
             : t.companyRate ? Decimal::fromText(kDemoCompanyTaxRate) + taxItemRate(t.local)
                             : taxItemRate("WA") + taxItemRate(t.local);
  return Decimal();
}

const TaxCode& taxCodeOf(std::string_view code) {
  for (const TaxCode& t : kTaxCodes)
    if (code == t.code) return t;
  for (const TaxCode& t : kTaxCodes)
    if (t.exempt) return t;
  return kTaxCodes.back();
}

// An invoice's tax split as the invoice form splits it: Tax1 holds the state's own rate (the
// sample's state has none: its 6.5% is the codes' first tax item), Tax2 and Tax3 the code's first
// and second tax items, a company-wide rate goes to the VAT amount. The lines' tax is the total:
// the last share takes the rounding, so the parts add up to it.
struct TaxShares {
  std::array<Decimal, 5> tax{};
  Decimal vat;
};
TaxShares splitTax(std::string_view code, const Decimal& taxable, const Decimal& total) {
  TaxShares s;
  const TaxCode& t = taxCodeOf(code);
  if (total.isZero() || t.exempt) {
    s.tax[0] = total;
    return s;
  }
  if (t.companyRate) {
    s.tax[1] = (taxable * taxItemRate(t.local) / Decimal(100)).rounded(2);
    s.vat = total - s.tax[1];
  } else {
    s.tax[1] = (taxable * taxItemRate("WA") / Decimal(100)).rounded(2);
    s.tax[2] = total - s.tax[1];
  }
  return s;
}

struct Customer {
  const char* name;
  const char* street;
  int city;
  const char* first;
  const char* last;
  const char* title;
  const char* domain;
};
// Customers 9, 18, 27 and 36 are inactive; "Residence" names are homeowners.
constexpr std::array<Customer, DemoCounts::customers> kCustomers{{
    {"Abbott Street Builders", "1418 S Abbott St", 2, "Dana", "Whitfield", "Owner", "abbottstreet"},
    {"Bayview Property Management", "3302 Ruston Way", 4, "Marcus", "Lindqvist", "Property Manager", "bayviewpm"},
    {"Cascade Dental Group", "915 Pacific Ave, Suite 300", 0, "Priya", "Raman", "Office Manager", "cascadedental"},
    {"Cedar Hollow Homeowners Assn", "PO Box 1187", 5, "Gloria", "Benson", "Treasurer", "cedarhollowhoa"},
    {"Commencement Bay Marina", "1802 Marine View Dr", 1, "Tom", "Okafor", "Harbor Master", "cbmarina"},
    {"Crestline Apartments LLC", "6020 N 26th St", 3, "Helen", "Tran", "Asset Manager", "crestlineapts"},
    {"Dalton & Reyes Architects", "1120 Broadway Plaza", 0, "Miguel", "Reyes", "Principal", "daltonreyes"},
    {"Evergreen Pediatrics", "4505 Bridgeport Way W", 10, "Sarah", "Kowalski", "Practice Manager", "evergreenpeds"},
    {"Fircrest Family Medicine", "1222 Regents Blvd", 10, "Alan", "Brooks", "Administrator", "fircrestfm"},
    {"Gig Harbor Yacht Club", "8010 Dorotich St", 6, "Rebecca", "Hale", "Commodore", "ghyc"},
    {"Hilltop Community Church", "1301 MLK Jr Way", 2, "James", "Whitaker", "Facilities Chair", "hilltopchurch"},
    {"Iron Horse Brewing Co.", "2211 Pacific Ave", 0, "Kyle", "Donovan", "Owner", "ironhorsebrew"},
    {"Jansen Residence", "4718 N Pearl St", 4, "Erik", "Jansen", "Homeowner", "jansenfamily"},
    {"Kitsap Storage Partners", "5600 Olympic Dr NW", 5, "Nora", "Fitzgerald", "General Manager", "kitsapstorage"},
    {"Lakewood Auto Center", "9810 Bridgeport Way SW", 7, "Victor", "Mendes", "Service Director", "lakewoodauto"},
    {"Madrona Senior Living", "3520 N Stevens St", 4, "Linda", "Park", "Executive Director", "madronaliving"},
    {"Narrows View Cafe", "7206 6th Ave", 3, "Paolo", "Ricci", "Owner", "narrowscafe"},
    {"North End Hardware", "2602 N Proctor St", 4, "Frank", "Delgado", "Store Manager", "northendhw"},
    {"Olympic View Condominiums", "1000 Olympic View Dr", 5, "Margaret", "Sloan", "HOA President", "olyviewcondos"},
    {"Pacific Crest Insurance", "1145 Broadway, Suite 900", 0, "Derek", "Yamamoto", "Facilities Coordinator", "pacificcrest"},
    {"Point Defiance Veterinary", "5402 N Pearl St", 4, "Jenna", "Moravec", "Practice Owner", "ptdefiancevet"},
    {"Puyallup Valley Farms", "12820 River Rd E", 8, "Walt", "Hennessey", "Owner", "puyallupfarms"},
    {"Quarry Ridge Outfitters", "310 S Meridian", 9, "Chloe", "Anders", "Store Manager", "quarryridge"},
    {"Rainier Medical Plaza", "1712 S 11th St", 2, "Ahmed", "Saleh", "Building Manager", "rainiermedplaza"},
    {"Ruston Way Restaurants", "5105 Ruston Way", 4, "Brianna", "Cole", "Operations Director", "rustonrest"},
    {"Salish Sea Seafoods", "1530 Dock St", 1, "Ray", "Nakamura", "Plant Manager", "salishseafoods"},
    {"Sumner Logistics Park", "14010 24th St E", 9, "Tanya", "Greer", "Site Manager", "sumnerlogistics"},
    {"Proctor District Bookstore", "2718 N Proctor St", 4, "Owen", "Marsh", "Owner", "proctorbooks"},
    {"Thornton Residence", "7915 Soundview Dr", 5, "Claire", "Thornton", "Homeowner", "thorntonhome"},
    {"Vashon Ridge Winery", "1420 Harbor Way", 6, "Lucia", "Ferrante", "Winemaker", "vashonridge"},
    {"Wapato Lake Dentistry", "7212 S Park Ave", 2, "Hannah", "Ostrowski", "Office Manager", "wapatodental"},
    {"Westgate Shopping Center", "5738 N 26th St", 3, "Gordon", "Pryce", "Leasing Manager", "westgatecenter"},
    {"Whitman Residence", "3811 N 31st St", 3, "Peter", "Whitman", "Homeowner", "whitmanhome"},
    {"Capitol Lake Offices", "500 Capitol Way S", 11, "Diane", "Kessler", "Property Manager", "capitollake"},
    {"Pioneer Square Lofts", "210 1st Ave S", 12, "Andre", "Baptiste", "HOA Manager", "pioneerlofts"},
    {"Zenith Engineering Group", "1201 Pacific Ave, Suite 1500", 0, "Ruth", "Castellano", "Controller", "zenitheng"},
}};
constexpr std::array<std::array<const char*, 2>, 12> kSecondContacts{{
    {"Jordan", "Blake"}, {"Maria", "Santos"}, {"Kevin", "Oduya"}, {"Amy", "Halvorsen"},
    {"Luis", "Navarro"}, {"Grace", "Kim"}, {"Sam", "Petrakis"}, {"Rita", "Jovanovic"},
    {"Ben", "Adeyemi"}, {"Olga", "Sorensen"}, {"Chris", "Dunleavy"}, {"Mei", "Watanabe"},
}};

bool inactive(int customerNo) { return customerNo % 9 == 0; }
bool residence(int customerNo) {
  return std::string_view(kCustomers[static_cast<std::size_t>(customerNo - 1)].name).find("Residence") !=
         std::string_view::npos;
}

struct Employee {
  const char* first;
  const char* last;
  const char* title;
  bool projectManager;
  const char* commissionRate;  // "" for none
  const char* rate;
};
constexpr std::array<Employee, DemoCounts::employees> kEmployees{{
    {"Ellen", "Marsh", "Project Manager", true, "", "48.50"},
    {"Rafael", "Ortiz", "Estimator", false, "3.0", "41.00"},
    {"Karen", "Liu", "Sales", false, "2.5", "36.00"},
    {"Tom", "Becker", "Superintendent", true, "", "45.75"},
    {"Amy", "Choi", "Office Manager", false, "", "32.00"},
}};

struct Item {
  const char* id;
  const char* description;
  const char* unit;
  const char* type;  // I inventory, S service, N non-stock
  const char* price;
  const char* cost;
  bool taxable;
  const char* income;
};
constexpr std::array<Item, DemoCounts::items> kItems{{
    {"CONC-3000", "Ready-mix concrete, 3000 PSI", "CY", "I", "165.00", "128.00", true, "4200"},
    {"REBAR-4", "#4 rebar, 20 ft stick", "EA", "I", "14.75", "9.80", true, "4200"},
    {"LUMBER-2X4", "Lumber 2x4x8 KD stud", "EA", "I", "6.45", "4.10", true, "4200"},
    {"PLY-34", "Plywood 3/4\" CDX sheet", "EA", "I", "52.00", "38.50", true, "4200"},
    {"DRYWALL-12", "Drywall 1/2\" 4x8 sheet", "EA", "I", "16.90", "11.20", true, "4200"},
    {"PAINT-INT", "Interior latex paint, eggshell", "GAL", "I", "42.00", "26.00", true, "4200"},
    {"LAB-CARP", "Carpenter labor", "HR", "S", "78.00", "0", false, "4100"},
    {"LAB-GEN", "General laborer", "HR", "S", "58.00", "0", false, "4100"},
    {"LAB-ELEC", "Electrician labor", "HR", "S", "96.00", "0", false, "4100"},
    {"LAB-PLMB", "Plumber labor", "HR", "S", "92.00", "0", false, "4100"},
    {"EQ-EXCAV", "Mini excavator with operator", "DAY", "S", "850.00", "0", true, "4300"},
    {"DUMP-20", "20 yard dumpster, haul and dispose", "EA", "N", "465.00", "380.00", true, "4200"},
    {"PERMIT", "Building permit fee (pass-through)", "EA", "N", "350.00", "350.00", false, "4900"},
    {"GEN-7500", "Portable generator, 7500 W", "EA", "I", "1295.00", "940.00", true, "4200"},
    {"KIT-DECK", "Deck repair kit (lumber, plywood, labor)", "EA", "B", "389.00", "0", true, "4200"},
}};

struct Job {
  const char* id;
  const char* name;
  int customer;
  const char* contract;
  int pm;  // employee index
  int startDaysAgo;
  bool closed;
};
constexpr std::array<Job, DemoCounts::jobs> kJobs{{
    {"24-101", "Cascade Dental Suite Remodel", 3, "186500.00", 0, 200, false},
    {"24-102", "Marina Dock Office", 5, "412000.00", 3, 190, false},
    {"24-103", "Crestline Apartments Re-Roof", 6, "238750.00", 0, 180, false},
    {"24-104", "Iron Horse Taproom Build-Out", 12, "152300.00", 3, 170, false},
    {"24-105", "Madrona Kitchen Renovation", 16, "96400.00", 0, 150, false},
    {"25-106", "Lakewood Auto Service Bay Addition", 15, "318900.00", 3, 120, false},
    {"25-107", "Westgate Storefront Renovations", 32, "128600.00", 0, 100, false},
    {"23-098", "Jansen Residence Addition", 13, "84250.00", 3, 300, true},
    {"24-100", "Hilltop Fellowship Hall Re-Roof", 11, "48600.00", 3, 170, false},
    {"25-108", "Pacific Crest 9th Floor Tenant Improvement", 20, "187700.00", 0, 75, false},
}};
// The finished draw job whose retention was released and billed.
constexpr std::size_t kRetentionJob = DemoCounts::jobs - 2;
constexpr const char* kRetentionJobPrefix = "HCC-";

constexpr std::array<std::array<const char*, 2>, DemoCounts::costCodes> kCostCodes{{
    {"01-100", "General Conditions"}, {"02-200", "Site Work"},   {"03-300", "Concrete"},
    {"05-500", "Metals"},             {"06-100", "Rough Carpentry"}, {"07-500", "Roofing"},
    {"09-250", "Drywall"},            {"09-900", "Painting"},    {"15-400", "Plumbing"},
    {"16-100", "Electrical"},
}};

struct Account {
  const char* number;
  const char* description;
  AccountKind kind;
};
using K = AccountKind;
constexpr std::array<Account, DemoCounts::accounts> kAccounts{{
    {"1000", "Cash on Hand", K::Asset},                  {"1005", "Cash in Transit", K::Asset},
    {"1008", "Cash Vault", K::Asset},                    {"1010", "Operating Checking", K::Checking},
    {"1020", "Payroll Checking", K::Checking},           {"1200", "Accounts Receivable", K::Receivable},
    {"1210", "Retention Receivable", K::Receivable},     {"1300", "Inventory", K::Asset},
    {"1500", "Construction Equipment", K::Asset},        {"2000", "Accounts Payable", K::Liability},
    {"2150", "Customer Refunds Payable", K::Liability},  {"2200", "Sales Tax Payable", K::Liability},
    {"3900", "Retained Earnings", K::Equity},            {"3950", "Current Earnings", K::Equity},
    {"4000", "Contract Income", K::Income},              {"4100", "Time and Material Income", K::Income},
    {"4200", "Material Sales", K::Income},               {"4300", "Equipment Rental Income", K::Income},
    {"4800", "Finance Charge Income", K::Income},        {"4900", "Miscellaneous Income", K::Income},
    {"9999", "Suspense", K::Other},
}};

struct Vendor {
  const char* name;
  const char* street;
  int city;
  const char* contact;
  bool sub;
};
constexpr std::array<Vendor, DemoCounts::vendors> kVendors{{
    {"Tacoma Ready-Mix", "2400 E 11th St", 2, "Sandra Voss", false},
    {"Sound Lumber Supply", "3710 S Pine St", 2, "Dale Harmon", false},
    {"Puget Electric Wholesale", "1919 Milwaukee Way", 1, "Irene Cho", false},
    {"Northwest Rebar & Steel", "2015 Taylor Way", 1, "Mike Sturgis", false},
    {"Harbor Drywall Co.", "6611 Kimball Dr", 5, "Ana Ruiz", true},
}};

struct Equipment {
  const char* id;
  const char* description;
  const char* unit;
  const char* rate;
};
constexpr std::array<Equipment, DemoCounts::equipment> kEquipment{{
    {"EX-01", "Mini excavator, 3.5 ton", "DAY", "850.00"},
    {"SK-01", "Skid steer loader", "DAY", "475.00"},
    {"LF-01", "Telehandler, 10,000 lb", "DAY", "690.00"},
    {"TR-01", "Dump truck, 10 yard", "HR", "125.00"},
}};

// ---- documents -------------------------------------------------------------------------------

struct Line {
  int item;
  int quantity;
};
struct Invoice {
  int customer;
  int daysAgo;
  int job;  // -1: none
  std::array<Line, 3> lines;
  int paid;  // 0 open, 1 paid in full, 2 paid in part
};
constexpr Line kNone{-1, 0};
constexpr std::array<Invoice, DemoCounts::postedInvoices> kPosted{{
    {4, 160, -1, {{{7, 12}, kNone, kNone}}, 0},
    {3, 152, 0, {{{6, 40}, {4, 60}, {5, 12}}}, 1},
    {5, 145, 1, {{{0, 24}, {1, 80}, {7, 32}}}, 1},
    {6, 138, 2, {{{6, 56}, {3, 40}, {11, 2}}}, 1},
    {12, 131, 3, {{{8, 24}, {6, 30}, {2, 120}}}, 1},
    {2, 124, -1, {{{7, 16}, {11, 1}, kNone}}, 1},
    {13, 118, 7, {{{6, 48}, {3, 30}, {12, 1}}}, 1},
    {16, 112, 4, {{{9, 20}, {6, 16}, kNone}}, 2},
    {15, 105, 5, {{{10, 3}, {0, 18}, kNone}}, 1},
    {20, 98, -1, {{{8, 6}, kNone, kNone}}, 1},
    {25, 96, -1, {{{9, 4}, {7, 4}, kNone}}, 0},
    {7, 90, -1, {{{6, 12}, kNone, kNone}}, 1},
    {32, 84, 6, {{{6, 40}, {4, 80}, kNone}}, 2},
    {11, 77, -1, {{{5, 20}, {7, 24}, kNone}}, 0},
    {3, 70, 0, {{{6, 60}, {4, 90}, {9, 16}}}, 1},
    {5, 63, 1, {{{0, 40}, {1, 120}, {10, 2}}}, 0},
    {21, 56, -1, {{{9, 8}, {7, 8}, kNone}}, 1},
    {24, 49, -1, {{{8, 10}, {12, 1}, kNone}}, 0},
    {6, 42, 2, {{{6, 72}, {3, 60}, {11, 3}}}, 0},
    {12, 35, 3, {{{8, 30}, {2, 200}, kNone}}, 1},
    {14, 28, -1, {{{7, 20}, {11, 1}, kNone}}, 0},
    {15, 21, 5, {{{10, 4}, {0, 30}, {1, 60}}}, 0},
    {26, 14, -1, {{{9, 6}, kNone, kNone}}, 0},
    {33, 10, -1, {{{6, 24}, {5, 8}, kNone}}, 0},
}};

struct BatchInvoice {
  int batch;
  int customer;
  int daysAgo;
  int job;
  std::array<Line, 3> lines;
  int type;  // 0 trade, 2 progress billing
};
constexpr std::array<BatchInvoice, DemoCounts::batchInvoices> kBatchInvoices{{
    {1, 2, 3, -1, {{{7, 6}, {11, 1}, kNone}}, 0},
    {1, 11, 2, -1, {{{9, 5}, kNone, kNone}}, 0},
    {1, 17, 2, -1, {{{8, 4}, {6, 4}, kNone}}, 0},
    {1, 20, 1, -1, {{{6, 8}, {4, 20}, kNone}}, 0},
    {2, 5, 1, 1, {{kNone, kNone, kNone}}, 2},
    {2, 15, 1, 5, {{kNone, kNone, kNone}}, 2},
    {3, 22, 4, -1, {{{2, 240}, {3, 40}, kNone}}, 0},
    {3, 28, 3, -1, {{{5, 30}, kNone, kNone}}, 0},
    {3, 30, 2, -1, {{{0, 12}, {1, 60}, kNone}}, 0},
}};

// ---- writing -------------------------------------------------------------------------------------

void must(bool ok, const char* what) {
  if (!ok) throw HostError(std::string("The sample company could not be written (") + what + "): " + ERROR());
}

struct Period {
  Short number = 0;
  std::string label;
};

class Calendar {
 public:
  explicit Calendar(Date asOf) : firstYear_(YEAR(asOf) - 1) {}
  int firstYear() const { return firstYear_; }
  Period of(Date d) const {
    Period p;
    const int n = (YEAR(d) - firstYear_) * 12 + MONTH(d);
    if (n < 1 || n > DemoCounts::fiscalPeriods) return p;
    p.number = static_cast<Short>(n);
    p.label = labelOf(MONTH(d), YEAR(d));
    return p;
  }
  static std::string labelOf(int month, int year) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d/%02d", month % 100, year % 100);
    return buf;
  }

 private:
  int firstYear_;
};

struct InvoiceTotals {
  Decimal pretax, taxable, tax, amount;
};

// A line's amount: the item's list price times the quantity, to the cent.
Decimal lineAmount(const Item& it, int quantity) { return (money(it.price) * Decimal(quantity)).rounded(2); }

// The lines of one invoice at the customer's tax rate: the buffer of the line table is filled
// by `put` for each line.
template <class PutLine>
InvoiceTotals priceLines(const std::array<Line, 3>& lines, const Decimal& taxRate, PutLine put) {
  InvoiceTotals t;
  int seq = 0;
  for (const Line& l : lines) {
    if (l.item < 0) continue;
    const Item& it = kItems[static_cast<std::size_t>(l.item)];
    const Decimal amount = lineAmount(it, l.quantity);
    const Decimal tax = it.taxable ? (amount * taxRate / Decimal(100)).rounded(2) : Decimal();
    put(it, l.quantity, amount, tax, ++seq);
    t.pretax += amount;
    if (it.taxable) t.taxable += amount;
    t.tax += tax;
  }
  t.amount = t.pretax + t.tax;
  return t;
}

std::string invoiceNo(int n) { return std::to_string(n); }

struct CustomerTotals {
  Decimal balance, ytd, lastPayment;
  Date lastPaymentDate = 0;
};

void writeReference(Date asOf) {
  // Tax items and codes, and which code each postal code takes.
  for (const TaxItem& t : kTaxItems) {
    CLEAR(ARTI);
    ARTI.LocalID = t.id;
    ARTI.Description = t.description;
    ARTI.Rate = money(t.rate).toDouble();
    must(ADD(ARTITEM), "tax items");
  }
  for (const TaxCode& t : kTaxCodes) {
    CLEAR(ART);
    ART.TaxCode = t.code;
    ART.Description = t.description;
    ART.StateID = "WA";
    if (t.companyRate) {
      ART.VATax = 1;
      ART.Local1 = t.local;
    } else if (!t.exempt) {
      ART.Local1 = "WA";
      ART.Local2 = t.local;
    }
    ART.TaxRate = taxCodeRate(t.code).toDouble();
    must(ADD(ARTCODE), "tax codes");
  }
  for (const City& c : kCities) {
    if (std::string_view(c.name) == "Seattle") continue;
    CLEAR(ARZ);
    ARZ.ZipCode = zipTaxKey(c.zip);
    ARZ.TaxCode = c.taxCode;
    must(ADD(ARZIPTAX), "postal tax codes");
  }

  for (const Account& a : kAccounts) {
    CLEAR(GLM);
    GLM.Account = a.number;
    GLM.Description = a.description;
    GLM.AccountType = std::string(1, letterOf(a.kind));
    must(ADD(GLMASTER), "ledger accounts");
  }
  const Calendar cal(asOf);
  for (int n = 1; n <= DemoCounts::fiscalPeriods; ++n) {
    const int year = cal.firstYear() + (n - 1) / 12;
    const int month = (n - 1) % 12 + 1;
    CLEAR(GLF);
    GLF.FiscalPeriod = static_cast<Short>(n);
    GLF.PeriodLabel = Calendar::labelOf(month, year);
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    GLF.Description = std::string(kMonths[month - 1]) + " " + std::to_string(year);  // "June 2026"
    GLF.StartDate = DATE(month, 1, year);
    GLF.EndDate = DATE(month + 1, 0, year);
    must(ADD(GLFISCAL), "fiscal periods");
  }

  for (std::size_t i = 0; i < kEmployees.size(); ++i) {
    const Employee& e = kEmployees[i];
    CLEAR(PRE);
    PRE.EmployeeID = static_cast<UShort>(i + 1);
    PRE.FirstName = e.first;
    PRE.LastName = e.last;
    PRE.FullName = std::string(e.first) + " " + e.last;
    PRE.Address1 = "2210 Marine View Dr";
    PRE.City = "Tacoma";
    PRE.State = "WA";
    PRE.Zip = "98422";
    char phone[24];
    std::snprintf(phone, sizeof phone, "(253) 555-01%02d", static_cast<int>(60 + i));
    PRE.Phone = phone;
    PRE.Email = lowered(std::string(1, e.first[0]) + e.last) + "@harborridge.example.com";
    PRE.JobTitle = e.title;
    PRE.Status = 1;
    PRE.ProjectManager = e.projectManager ? 1 : 0;
    PRE.Commission = *e.commissionRate ? 1 : 0;
    PRE.CommissionRate = *e.commissionRate ? money(e.commissionRate).toDouble() : 0.0;
    PRE.RegularRate = money(e.rate);
    PRE.OvertimeRate = (money(e.rate) * money("1.5")).rounded(2);
    must(ADD(PREMP), "employees");
  }

  for (const Vendor& v : kVendors) {
    const City& c = kCities[static_cast<std::size_t>(v.city)];
    CLEAR(APV);
    APV.VendorName = v.name;
    APV.Address = v.street;
    APV.City = c.name;
    APV.State = "WA";
    APV.Zip = c.zip;
    APV.Contact = v.contact;
    APV.WebSite = "www." + webName(v.name) + ".example.com";
    APV.Active = 1;
    APV.DueType = "N";
    APV.DueDays = 30;
    APV.Subcontractor = v.sub ? 1 : 0;
    APV.DefaultAccount1 = "5000";
    must(ADD(APVENDOR), "vendors");
  }

  for (const Equipment& e : kEquipment) {
    CLEAR(EQH);
    EQH.EquipmentID = e.id;
    EQH.Description = e.description;
    EQH.RateUnit = e.unit;
    EQH.Active = 1;
    EQH.RentalRate = money(e.rate);
    EQH.ChargeRate = money(e.rate);
    EQH.RevenueAccount = "4300";
    must(ADD(EQHEADER), "equipment");
  }

  for (const auto& c : kCostCodes) {
    CLEAR(JCD);
    JCD.CostCode = c[0];
    JCD.Description = c[1];
    must(ADD(JCCODE), "cost codes");
  }

  for (const Item& it : kItems) {
    CLEAR(INM);
    INM.ItemID = it.id;
    INM.Description = it.description;
    INM.UnitName = it.unit;
    INM.ItemType = it.type;
    INM.IncomeAccount = it.income;
    INM.InventoryAccount = *it.type == 'I' ? "1300" : "";
    INM.DefaultLocation = *it.type == 'I' ? kYard : "";
    INM.DefaultBin = *it.type == 'I' ? kYardBin : "";
    INM.Taxable = it.taxable ? 1 : 0;
    INM.NonStock = *it.type == 'I' ? 0 : 1;
    INM.UnitCost = money(it.cost);
    INM.QuantityOnHand = *it.type == 'I' ? Decimal(kStockOnHand) : Decimal();
    must(ADD(INMASTER), "items");
    for (int level = 1; level <= 2; ++level) {
      CLEAR(INP);
      INP.ItemID = it.id;
      INP.Level = static_cast<Byte>(level);
      // Level 2: the contractor price, five percent off.
      INP.Price = level == 1 ? money(it.price) : (money(it.price) * money("0.95")).rounded(2);
      must(ADD(INPRICE), "item prices");
    }
  }
}

// A customer's tax code: its city's, but customer 22 buys for resale and is exempt.
std::string customerTaxCode(int no) {
  const Customer& c = kCustomers[static_cast<std::size_t>(no - 1)];
  return no == 22 ? "EXEMPT" : kCities[static_cast<std::size_t>(c.city)].taxCode;
}

void writeCustomers(Date asOf) {
  int secondContact = 0;
  for (int no = 1; no <= DemoCounts::customers; ++no) {
    const Customer& c = kCustomers[static_cast<std::size_t>(no - 1)];
    const City& city = kCities[static_cast<std::size_t>(c.city)];
    const std::string taxCode = customerTaxCode(no);
    char phone[24];
    std::snprintf(phone, sizeof phone, "(253) 555-01%02d", no);
    const std::string email = lowered(c.first) + "." + lowered(c.last) + "@" + c.domain + ".example.com";

    CLEAR(ARC);
    ARC.CustomerName = c.name;
    ARC.Address = c.street;
    ARC.City = city.name;
    ARC.State = "WA";
    ARC.Zip = city.zip;
    ARC.Country = "USA";
    ARC.Phone = phone;
    ARC.Email = email;
    ARC.WebSite = std::string("www.") + c.domain + ".example.com";
    ARC.Contact = std::string(c.first) + " " + c.last;
    ARC.Type = (no == 2 || no == 16) ? "B" : "O";
    ARC.Active = inactive(no) ? 0 : 1;
    ARC.TaxCode = taxCode;
    ARC.TaxRate = taxCodeRate(taxCode).toDouble();
    ARC.TaxDesc = taxCodeOf(taxCode).description;
    ARC.DueTerms = "Net 30";
    ARC.DueType = "N";
    ARC.DueDays = 30;
    if (no % 4 == 0) {
      ARC.DiscountTerms = "2% 10, Net 30";
      ARC.DiscountType = "N";
      ARC.DiscountDays = 10;
      ARC.DiscountRate = Decimal(2);
    }
    ARC.FinanceCharge = money("1.50");
    ARC.CreditLimit = residence(no) ? Decimal(10000) : Decimal(25000);
    ARC.PriceLevel = (no % 5 == 0) ? 2 : 1;
    ARC.PrintStatements = 1;
    ARC.EmailStatement = no % 2;
    ARC.MailingList = 1;
    ARC.ARAccount = "1200";
    ARC.IncomeAccount = "4000";
    ARC.SalesRep = salesRep(no);
    if (no == 22) {
      ARC.NonTaxPermit = "RS-4471902";
      ARC.NonTaxPermitExpires = asOf + 365;
    }
    if (inactive(no)) ARC.Comment1 = "Inactive: no work since the last season";
    must(ADD(ARCUST), "customers");
    const Long id = ARC.CustomerID;
    gCustomerId[static_cast<std::size_t>(no)] = id;

    CLEAR(CON);
    CON.CustomerID = id;
    CON.FirstName = c.first;
    CON.LastName = c.last;
    CON.Title = c.title;
    CON.Phone = phone;
    CON.Email = email;
    // The customer's own address, which its statements already go to: not a second time.
    CON.EmailStatements = 0;
    must(ADD(CONTACT), "contacts");
    if (no % 3 == 0) {
      const auto& s = kSecondContacts[static_cast<std::size_t>(secondContact++)];
      CLEAR(CON);
      CON.CustomerID = id;
      CON.FirstName = s[0];
      CON.LastName = s[1];
      CON.Title = "Accounts Payable";
      CON.Phone = phone;
      CON.Extension = std::to_string(200 + no);
      CON.Email = std::string("ap@") + c.domain + ".example.com";
      CON.EmailStatements = 1;
      must(ADD(CONTACT), "contacts");
    }

    CLEAR(PHO);
    PHO.CustomerID = id;
    PHO.Type = "Office";
    PHO.Number = phone;
    must(ADD(PHONE), "phones");
    if (no % 2 == 0) {
      char mobile[24];
      std::snprintf(mobile, sizeof mobile, "(206) 555-01%02d", no);
      CLEAR(PHO);
      PHO.CustomerID = id;
      PHO.Type = "Mobile";
      PHO.Number = mobile;
      must(ADD(PHONE), "phones");
    }

    // Every fifth customer, from the first, has two notes from the office.
    if (no % 5 == 1) {
      const char* const notes[2][2] = {
          {"Credit", "Credit approved by Karen; terms Net 30, statements by e-mail."},
          {"Call", "Called about the last progress billing; payment promised within two weeks."}};
      for (int n = 0; n < 2; ++n) {
        CLEAR(NOTE);
        NOTE.CustomerID = id;
        NOTE.FileName = "Customer";
        NOTE.EntityID = std::to_string(id);
        NOTE.Date = asOf - 40 + 25 * n;
        NOTE.Heading = notes[n][0];
        NOTE.Note = notes[n][1];
        NOTE.UserID = "ADM";
        must(ADD(NOTES), "notes");
      }
    }

    // A few customers have job sites of their own to ship to.
    if (no % 6 == 0) {
      CLEAR(ARS);
      ARS.CustomerID = id;
      ARS.Name = std::string(c.name).substr(0, 30) + " - Site";
      ARS.Address1 = std::to_string(1000 + no * 37) + " S Tyler St";
      ARS.City = "Tacoma";
      ARS.State = "WA";
      ARS.Zip = "98405";
      ARS.Contact = std::string(c.first) + " " + c.last;
      ARS.Phone = phone;
      ARS.TaxCode = "TACOMA";
      must(ADD(ARSHIPTO), "ship-to addresses");
    }
  }
}

void writeJobs(Date asOf) {
  for (const Job& j : kJobs) {
    const Customer& c = kCustomers[static_cast<std::size_t>(j.customer - 1)];
    const City& city = kCities[static_cast<std::size_t>(c.city)];
    const Employee& pm = kEmployees[static_cast<std::size_t>(j.pm)];
    CLEAR(JCH);
    JCH.JobID = j.id;
    JCH.JobName = j.name;
    JCH.CustomerID = customerId(j.customer);
    JCH.Active = j.closed ? 0 : 1;
    JCH.Closed = j.closed ? 1 : 0;
    JCH.Type = "C";
    JCH.OriginalContract = money(j.contract);
    JCH.CurrentContract = money(j.contract);
    JCH.IncomeControl = "4000";
    JCH.Address = c.street;
    JCH.City = city.name;
    JCH.State = "WA";
    JCH.Zip = city.zip;
    JCH.ProjectManager = std::string(pm.first) + " " + pm.last;
    JCH.Superintendent = "Tom Becker";
    JCH.CustomerContact = std::string(c.first) + " " + c.last;
    JCH.BeginConstDate = asOf - j.startDaysAgo;
    JCH.EstimatedCompletionDate = asOf - j.startDaysAgo + 240;
    if (j.closed) JCH.CompletionDate = asOf - j.startDaysAgo + 150;
    JCH.CreationDate = asOf - j.startDaysAgo - 14;
    JCH.TaxCode = city.taxCode;
    JCH.BillingType = "P";
    JCH.DefaultAIARetainage = 10.0;
    JCH.CompletionStatus = j.closed ? "C" : "O";
    must(ADD(JCHEADER), "jobs");
  }
}

// What the posted history leaves for the batches entered after it.
struct History {
  int nextNo = DemoCounts::firstInvoiceNo;
  std::vector<Long> postedIds;
  std::map<std::string, std::pair<Decimal, Decimal>> jobTotals;  // billed, received
};

// The posted invoices and receipts, the customers' balances and the jobs' figures that follow
// from them, and the invoice batches (still empty).
History writePostedDocuments(Date asOf) {
  const Calendar cal(asOf);
  std::map<int, CustomerTotals> totals;
  History h;
  auto& jobTotals = h.jobTotals;
  int& nextNo = h.nextNo;
  std::vector<Long>& postedIds = h.postedIds;

  // Posted invoices, oldest number first, with the receipts that paid them.
  int receiptCount = 0;
  for (const Invoice& inv : kPosted) {
    const std::string taxCode = customerTaxCode(inv.customer);
    const Decimal rate = taxCodeRate(taxCode);
    const Date date = asOf - inv.daysAgo;
    const Period fp = cal.of(date);
    CLEAR(ARI);
    ARI.CustomerID = customerId(inv.customer);
    ARI.BatchNo = "1";
    ARI.Posted = 1;
    ARI.FPPosted = fp.number;
    ARI.FPPostedLabel = fp.label;
    ARI.Terms = "Net 30";
    ARI.EnterDate = date;
    ARI.Type = 0;
    ARI.InvoiceNo = invoiceNo(nextNo++);
    ARI.InvoiceDate = date;
    ARI.DueDate = date + 30;
    ARI.DueDays = 30;
    ARI.PrintFlag = 1;
    ARI.ARAccount = "1200";
    ARI.IncomeAccount = "4000";
    ARI.TaxCode = taxCode;
    ARI.TaxRate1 = rate.toDouble();
    ARI.SalesRep = inv.customer % 2 ? "Rafael Ortiz" : "Karen Liu";
    if (inv.job >= 0) {
      const Job& j = kJobs[static_cast<std::size_t>(inv.job)];
      ARI.JobID = j.id;
      ARI.Description = std::string("Work on ") + j.name;
    } else {
      ARI.Description = "Service and materials";
    }
    must(primeAutoInc(ARINV).has_value(), "invoice numbers");
    const Long invoiceId = ARI.InvoiceID;
    const InvoiceTotals t = priceLines(inv.lines, rate, [&](const Item& it, int qty, const Decimal& amount,
                                                              const Decimal& tax, int seq) {
      CLEAR(ARD);
      ARD.InvoiceID = invoiceId;
      ARD.ItemID = it.id;
      ARD.Description = it.description;
      ARD.Quantity = Decimal(qty);
      ARD.UnitName = it.unit;
      ARD.UnitPrice = money(it.price);
      ARD.Amount = amount;
      ARD.Taxable = it.taxable ? 1 : 0;
      ARD.TaxAmount = tax;
      ARD.GLAccount = it.income;
      ARD.IncomeAccount = it.income;
      ARD.SequenceNo = seq;
      ARD.Date = date;
      if (inv.job >= 0) ARD.CostCode = (*it.type == 'S') ? "06-100" : "03-300";
      must(ADD(ARDETAIL), "posted invoice lines");
    });
    ARI.PreTaxAmount = t.pretax;
    {
      const TaxShares shares = splitTax(taxCode, t.taxable, t.tax);
      ARI.Tax1 = shares.tax[0], ARI.Tax2 = shares.tax[1], ARI.Tax3 = shares.tax[2];
      ARI.VATaxAmount = shares.vat;
    }
    ARI.Amount = t.amount;

    Decimal received;
    if (inv.paid) {
      received = inv.paid == 1 ? t.amount : (t.amount / Decimal(2)).rounded(0);
      const Date paidOn = std::min<Date>(date + 25 + (receiptCount % 10), asOf - 1);
      const Period rp = cal.of(paidOn);
      ARI.AmountReconciled = received;
      if (inv.paid == 1) {
        ARI.PayStatusFlag = "P";
        ARI.PaidDate = paidOn;
        ARI.FPPaid = std::to_string(rp.number);
        ARI.FPPaidLabel = rp.label;
      } else {
        ARI.PayStatusFlag = "O";
        ARI.PartialPayment = 1;
      }
      must(ADD(ARINV), "posted invoices");

      CLEAR(ARR);
      ARR.CustomerID = customerId(inv.customer);
      ARR.ReceiptDate = paidOn;
      ARR.Amount = received;
      ARR.CheckNumber = std::to_string(4100 + 37 * inv.customer + receiptCount);
      ARR.DepositRef = "DEP-" + std::to_string(paidOn % 100000);
      ARR.Posted = 1;
      ARR.FPPosted = rp.number;
      ARR.FPPostedLabel = rp.label;
      ARR.GLAccount = "1010";
      ARR.ARAccount = "1200";
      ARR.JobID = ARI.JobID;
      ARR.Description = inv.paid == 1 ? "Payment in full" : "Partial payment";
      must(ADD(ARRCPT), "posted receipts");
      ++receiptCount;

      CLEAR(ARIR);
      ARIR.ReceiptNumber = ARR.ReceiptNumber;
      ARIR.InvoiceID = invoiceId;
      ARIR.CustomerID = customerId(inv.customer);
      ARIR.AmountReceived = received;
      ARIR.OrigAmountReceived = received;
      ARIR.FiscalPeriod = rp.number;
      ARIR.JobID = ARI.JobID;
      must(ADD(ARINVREC), "receipt links");

      CustomerTotals& ct = totals[inv.customer];
      if (paidOn >= ct.lastPaymentDate) {
        ct.lastPaymentDate = paidOn;
        ct.lastPayment = received;
      }
    } else {
      ARI.PayStatusFlag = "O";
      must(ADD(ARINV), "posted invoices");
    }
    postedIds.push_back(invoiceId);
    CustomerTotals& ct = totals[inv.customer];
    ct.balance += t.amount - received;
    if (YEAR(date) == YEAR(asOf)) ct.ytd += t.pretax;
    if (inv.job >= 0) {
      auto& jt = jobTotals[kJobs[static_cast<std::size_t>(inv.job)].id];
      jt.first += t.amount;
      jt.second += received;
    }
  }
  if (receiptCount != DemoCounts::postedReceipts) throw HostError("The sample's receipts do not add up.");

  // Balances and job figures that follow from the history above.
  for (const auto& [no, ct] : totals) {
    ARC.CustomerID = customerId(no);
    must(GET(ARCUST, ARC.KEYCUSTOMERID), "customers");
    ARC.CurrentBalance = ct.balance;
    ARC.YTDSales = ct.ytd;
    ARC.AmountLastPayment = ct.lastPayment;
    ARC.DateLastPayment = ct.lastPaymentDate;
    must(PUT(ARCUST), "customers");
  }
  for (const auto& [id, jt] : jobTotals) {
    JCH.JobID = id;
    must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
    JCH.Billed = jt.first;
    JCH.Received = jt.second;
    must(PUT(JCHEADER), "jobs");
  }

  // The invoice batches.
  static constexpr std::array<std::array<const char*, 2>, DemoCounts::invoiceBatches> batches{{
      {"Service Calls", "T"}, {"Progress Billings", "P"}, {"Material Sales", "T"}}};
  for (std::size_t b = 0; b < batches.size(); ++b) {
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(b + 1);
    ARB.SortID = static_cast<ULong>(b + 1);
    ARB.Description = batches[b][0];
    ARB.DefaultInvoiceType = batches[b][1];
    ARB.ARAccount = "1200";
    must(ADD(ARBATCH), "invoice batches");
  }
  // The receipt batches.
  static constexpr std::array<std::array<const char*, 2>, DemoCounts::receiptBatches> rbatches{{
      {"Daily Deposits", "1010"}, {"Lockbox Receipts", "1010"}}};
  for (std::size_t b = 0; b < rbatches.size(); ++b) {
    CLEAR(ARBR);
    ARBR.BatchID = static_cast<UShort>(b + 1);
    ARBR.Description = rbatches[b][0];
    ARBR.DefaultAccount = rbatches[b][1];
    must(ADD(ARBATCHR), "receipt batches");
  }
  return h;
}

// A check entered in a receipt batch as the receipt window applies it to one posted invoice:
// the receipt, its link to the invoice, and the invoice showing what the waiting receipt holds
// for it.
void enterReceipt(UShort batch, Long invoiceId, const Decimal& amount, Date date, const std::string& check,
                  const std::string& description) {
  ARI.InvoiceID = invoiceId;
  must(GET(ARINV, ARI.KEYINVOICEID), "posted invoices");
  CLEAR(ARRB);
  ARRB.BatchID = batch;
  ARRB.CustomerID = ARI.CustomerID;
  ARRB.ReceiptDate = date;
  ARRB.Amount = amount;
  ARRB.CheckNumber = check;
  ARRB.DepositRef = "DEP-" + std::to_string(date % 100000);
  ARRB.GLAccount = "1010";
  ARRB.ARAccount = "1200";
  ARRB.JobID = ARI.JobID;
  ARRB.Description = description;
  must(ADD(ARRCPTB), "batch receipts");
  CLEAR(ARIRB);
  ARIRB.ReceiptNumber = ARRB.ReceiptNumber;
  ARIRB.InvoiceID = invoiceId;
  ARIRB.CustomerID = ARRB.CustomerID;
  ARIRB.JobID = ARI.JobID;  // as the receipt window applies it: the job is paid, not only the invoice
  ARIRB.Amount = amount;
  must(ADD(ARINVREB), "batch receipt links");
  ARI.PendingPayments = amount;
  ARI.ReceivedThisReceipt = amount;
  ARI.ReceivedThisReceiptOld = amount;
  ARI.CurrentReceipt = ARRB.ReceiptNumber;
  must(PUT(ARINV), "posted invoices");
}

// What was entered after the history and waits to be posted: the batches' invoices and the
// receipts, and the next invoice number after them.
void writeBatchDocuments(Date asOf, History& h) {
  auto& jobTotals = h.jobTotals;
  int& nextNo = h.nextNo;
  const std::vector<Long>& postedIds = h.postedIds;
  for (const BatchInvoice& inv : kBatchInvoices) {
    const std::string taxCode = customerTaxCode(inv.customer);
    const Decimal rate = taxCodeRate(taxCode);
    const Date date = asOf - inv.daysAgo;
    CLEAR(ARIB);
    ARIB.BatchNo = std::to_string(inv.batch);
    ARIB.CustomerID = customerId(inv.customer);
    ARIB.Terms = "Net 30";
    ARIB.EnterDate = date;
    ARIB.Type = static_cast<Byte>(inv.type);
    ARIB.InvoiceNo = invoiceNo(nextNo++);
    ARIB.InvoiceDate = date;
    ARIB.DueDate = date + 30;
    ARIB.DueDays = 30;
    ARIB.ARAccount = "1200";
    ARIB.IncomeAccount = "4000";
    ARIB.TaxCode = taxCode;
    ARIB.TaxRate1 = rate.toDouble();
    must(primeAutoInc(ARINVB).has_value(), "invoice numbers");
    const Long invoiceId = ARIB.InvoiceID;
    InvoiceTotals t;
    if (inv.type == 2) {
      // A progress billing as the billing window writes it: this period's work (15 % of the
      // contract) is the amount, and the percent complete is the job's to date, the billings
      // posted before it included, kept as the window keeps a rate. A billing has no lines
      // and no tax.
      const Job& j = kJobs[static_cast<std::size_t>(inv.job)];
      const Decimal contract = money(j.contract);
      const Decimal billedBefore = jobTotals[j.id].first;
      const Decimal billed = (contract * money("0.15")).rounded(2);
      ARIB.JobID = j.id;
      ARIB.Description = std::string("Progress billing: ") + j.name;
      ARIB.RetentionRate = 10.0;
      ARIB.PercentBilled = ((billedBefore + billed) * Decimal(100) / contract).rounded(8).toDouble();
      ARIB.GLAccount = "4000";
      ARIB.CostCode = "0000000000";
      ARIB.CommissionableAmount = billed;
      t.pretax = billed;
      t.amount = billed;
      ARIB.Retention = (billed * Decimal(10) / Decimal(100)).rounded(2);
    } else {
      ARIB.Description = "Service and materials";
      t = priceLines(inv.lines, rate, [&](const Item& it, int qty, const Decimal& amount, const Decimal& tax, int seq) {
        CLEAR(ARDB);
        ARDB.InvoiceID = invoiceId;
        ARDB.ItemID = it.id;
        ARDB.Description = it.description;
        ARDB.Quantity = Decimal(qty);
        ARDB.UnitName = it.unit;
        ARDB.UnitPrice = money(it.price);
        ARDB.Amount = amount;
        ARDB.Taxable = it.taxable ? 1 : 0;
        ARDB.TaxAmount = tax;
        ARDB.GLAccount = it.income;
        ARDB.IncomeAccount = it.income;
        ARDB.SequenceNo = seq;
        ARDB.Date = date;
        must(ADD(ARDETB), "batch invoice lines");
      });
    }
    ARIB.PreTaxAmount = t.pretax;
    {
      const TaxShares shares = splitTax(taxCode, t.taxable, t.tax);
      ARIB.Tax1 = shares.tax[0], ARIB.Tax2 = shares.tax[1], ARIB.Tax3 = shares.tax[2];
      ARIB.VATaxAmount = shares.vat;
    }
    ARIB.Amount = t.amount;
    must(ADD(ARINVB), "batch invoices");
  }

  // Unposted receipts: two cheques applied to open invoices, one miscellaneous receipt.
  const std::array<int, DemoCounts::batchReceiptLinks> applyTo{21, 14};  // posted invoices, 1-based
  for (std::size_t r = 0; r < applyTo.size(); ++r) {
    const Long invoiceId = postedIds[static_cast<std::size_t>(applyTo[r] - 1)];
    ARI.InvoiceID = invoiceId;
    must(GET(ARINV, ARI.KEYINVOICEID), "posted invoices");
    enterReceipt(1, invoiceId, ARI.Amount, asOf, std::to_string(5200 + static_cast<int>(r)),
                 "Payment of invoice " + ARI.InvoiceNo.clip());
  }
  CLEAR(ARRB);
  ARRB.BatchID = 2;
  ARRB.MiscReceipt = 1;
  ARRB.MiscSource = "Tacoma Scrap Metal Recycling";
  ARRB.ReceiptDate = asOf;
  ARRB.Amount = money("286.40");
  ARRB.CheckNumber = "77812";
  ARRB.CreditAccount = "4900";
  ARRB.GLAccount = "1010";
  ARRB.Description = "Scrap steel from the dock office demolition";
  must(ADD(ARRCPTB), "batch receipts");

  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  SYS.NextARInvoice = static_cast<ULong>(nextNo);
  // The terms a new customer starts with.
  SYS.DefaultDueTerms = "Net 30";
  SYS.DefaultDueType = "N";
  SYS.DefaultDueDays = 30;
  SYS.DefaultDiscountTerms = "2% 10, Net 30";
  SYS.DefaultDiscountType = "N";
  SYS.DefaultDiscountDays = 10;
  SYS.DefaultDiscountRate = Decimal(2);
  SYS.DefaultFinanceCharge = money("1.50");
  SYS.AskForMissingJob = 1;
  must(PUT(SYSTEMS), "company settings");
}

// Job costs to bill: the kitchen renovation is billed time and materials from its job-cost
// transactions, the storefront job by unit prices, and a customer has payroll time to bill.
void writeJobCost(Date asOf) {
  struct Code {
    const char* code;
    char type;
    const char* description;
    const char* unit;
  };
  constexpr Code kBilled[] = {{"06-100", 'L', "Rough Carpentry labor", "HR"},
                              {"02-200", 'E', "Site Work equipment", "DAY"},
                              {"15-400", 'S', "Plumbing subcontract", "LS"},
                              {"06-100", 'M', "Rough Carpentry material", "EA"},
                              {"01-100", 'G', "General Conditions", "EA"}};
  const auto padded = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  // A job's cost code as the job-cost tables keep it: the code in the company's cost-code
  // length, its cost type and a blank group code; the ledger's subsidiary code pads the code
  // to ten before the type. Both follow the company setting, so every key built from the
  // setting finds the rows.
  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  const std::size_t digits = SYS.CostCodeDigits;
  for (const auto& c : kCostCodes)
    if (std::string_view(c[0]).size() != digits) throw HostError("The sample's cost codes do not fit the cost-code length.");
  const auto code14 = [&](const char* code, char type) { return padded(code, digits) + type + "   "; };
  const auto subsidiary = [&](const std::string& job, const char* code, char type) {
    return padded(job, 10) + padded(code, 10) + type + "   ";
  };
  const std::string tm = kJobs[4].id, up = kJobs[6].id;
  for (const auto& [id, type] : {std::pair{tm, "B"}, std::pair{up, "U"}}) {
    CLEAR(JCH);
    JCH.JobID = id;
    must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
    JCH.BillingType = type;
    must(PUT(JCHEADER), "jobs");
  }
  CLEAR(JCP);
  JCP.JobID = tm;
  JCP.PhaseNumber = 1;
  JCP.SortID = 1;
  JCP.Description = "Labor, equipment, subcontracts";
  JCP.LaborFlag = 5;
  JCP.EquipmentFlag = 5;
  JCP.SubcontractFlag = 1;
  JCP.SubcontractMarkup = 12;
  must(ADD(JCPHASE), "billing phases");
  const Long labor = JCP.RecordID;
  CLEAR(JCP);
  JCP.JobID = tm;
  JCP.PhaseNumber = 2;
  JCP.SortID = 2;
  JCP.Description = "Materials, general conditions";
  JCP.MaterialFlag = 1;
  JCP.MaterialMarkup = 15;
  JCP.GeneralFlag = 3;
  JCP.GeneralMarkup = 10;
  must(ADD(JCPHASE), "billing phases");
  const Long material = JCP.RecordID;
  for (const Code& c : kBilled) {
    CLEAR(JCB);
    JCB.JobID = tm;
    JCB.CostCode = code14(c.code, c.type);
    JCB.JCPRecordID = c.type == 'M' || c.type == 'G' ? material : labor;
    must(ADD(JCBILLCODE), "billing codes");
    CLEAR(JCC);
    JCC.RecordID = subsidiary(tm, c.code, c.type);
    JCC.JobID = tm;
    JCC.CostCode = code14(c.code, c.type);
    JCC.CostType = std::string(1, c.type);
    JCC.Description = c.description;
    JCC.UnitName = c.unit;
    must(ADD(JCCOST), "job cost codes");
  }
  struct Cost {
    int code;
    const char* journal;
    const char* quantity;
    const char* amount;
    const char* description;
    int employee;
    int daysAgo;
  };
  constexpr Cost kCosts[] = {{0, "P/R", "8", "388.00", "RH Framing kitchen walls", 1, 12},
                             {0, "P/R", "2", "145.50", "OT Framing kitchen walls", 1, 12},
                             {0, "P/R", "6", "274.50", "RH Cabinet blocking", 4, 9},
                             {1, "E/C", "1", "600.00", "Use Log (EX-01) trenching for drain", 4, 8},
                             {2, "A/P", "0", "2450.00", "Rough-in plumbing", 0, 7},
                             {3, "INV", "40", "164.00", "Item: LUMBER-2X4, studs", 0, 6},
                             {4, "G/J", "1", "380.00", "Dumpster haul", 0, 5}};
  for (const Cost& k : kCosts) {
    const Code& c = kBilled[k.code];
    CLEAR(GLT);
    GLT.FiscalPeriod = MONTH(asOf - k.daysAgo);
    GLT.JournalID = k.journal;
    GLT.TransDate = asOf - k.daysAgo;
    GLT.SubsidiaryID = "J";
    GLT.SubsidiaryCode = subsidiary(tm, c.code, c.type);
    GLT.JobID = tm;
    GLT.CostCode = c.code;
    GLT.CostType = std::string(1, c.type);
    GLT.CodeTypeGroup = code14(c.code, c.type);
    GLT.Quantity = money(k.quantity);
    GLT.Amount = money(k.amount);
    GLT.DebitCredit = "D";
    GLT.Description = k.description;
    GLT.EmployeeID = k.employee;
    must(ADD(GLTRANS), "job-cost transactions");
  }
  // The unit-price job's phases, the concrete subcontracted.
  const Vendor* sub = nullptr;
  Long subId = 0;
  for (std::size_t i = 0; i < kVendors.size(); ++i)
    if (kVendors[i].sub) {
      sub = &kVendors[i];
      subId = static_cast<Long>(i + 1);
      break;
    }
  struct Phase {
    const char* description;
    const char* quantity;
    const char* unit;
    const char* price;
    const char* code;
  };
  constexpr Phase kPhases[] = {{"Storefront framing", "420", "LF", "38.5000", ""},
                               {"Concrete sidewalk", "1800", "SF", "12.2500", "03-300"},
                               {"Glazing", "36", "EA", "640.0000", ""}};
  Long n = 0;
  for (const Phase& ph : kPhases) {
    CLEAR(JCP);
    JCP.JobID = up;
    JCP.PhaseNumber = ++n;
    JCP.SortID = static_cast<UShort>(n);
    JCP.Description = ph.description;
    JCP.EstimatedQuantity = money(ph.quantity);
    JCP.UnitName = ph.unit;
    JCP.UnitPrice = money(ph.price);
    JCP.ContractAmount = (money(ph.quantity) * money(ph.price)).rounded(2);
    if (*ph.code) JCP.PhaseCostCode = code14(ph.code, 'S');
    must(ADD(JCPHASE), "billing phases");
    if (*ph.code && sub) {
      CLEAR(JCC);
      JCC.RecordID = subsidiary(up, ph.code, 'S');
      JCC.JobID = up;
      JCC.CostCode = code14(ph.code, 'S');
      JCC.CostType = "S";
      JCC.Description = std::string(ph.description) + " subcontract";
      JCC.SubcontractVendor = subId;
      JCC.RetentionPercent = 5;
      must(ADD(JCCOST), "job cost codes");
    }
  }
  // The statement of work done covers this month's work on it.
  CLEAR(JCH);
  JCH.JobID = up;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.AIAStartDate = DATE(MONTH(asOf), 1, YEAR(asOf));
  JCH.AIAEndDate = DATE(MONTH(asOf) + 1, 0, YEAR(asOf));
  must(PUT(JCHEADER), "jobs");
  CLEAR(APB);
  APB.BatchID = 1;
  APB.Description = "Subcontract invoices";
  must(ADD(APBATCH), "payables batches");
  // Payroll time billable to the taproom's owner.
  for (int day = 3; day >= 1; --day) {
    CLEAR(PRDET);
    PRDET.EmployeeID = 2;
    PRDET.TimesheetDate = asOf - day;
    PRDET.CustomerID = customerId(kJobs[3].customer);
    PRDET.RegularHours = 8;
    PRDET.RegularPay = (money(kEmployees[1].rate) * 8).rounded(2);
    PRDET.Billable = 1;
    must(ADD(PRDETAIL), "payroll time");
  }
}


// A line of a draw job's continuation sheet: its scheduled value, and per application the work
// completed in it and the materials stored on site (not yet in the work).
struct DrawLine {
  const char* description;
  const char* contract;
  struct Application {
    const char* completed;
    const char* stored;
  };
  std::array<Application, 2> apps;
};
constexpr double kDrawRetainage = 10;  // percent, of the work and of the stored materials

// A job's continuation sheet as the draw phase form adds its lines: numbered in order, each with
// its scheduled value, the retainage rate and the contract income account. The lines make up
// the job's contract.
void addDrawLines(const Job& job, std::span<const DrawLine> lines) {
  Decimal contract;
  UShort n = 0;
  for (const DrawLine& d : lines) {
    ++n;
    CLEAR(JCP);
    JCP.JobID = job.id;
    JCP.PhaseNumber = n;
    JCP.ShortPhaseNumber = n;
    JCP.SortID = n;
    JCP.Description = d.description;
    JCP.OriginalContractAmount = money(d.contract);
    JCP.ContractAmount = money(d.contract);
    JCP.AIARetainage = kDrawRetainage;
    JCP.IncomeAccount = "4000";
    must(ADD(JCPHASE), "draw phases");
    contract += money(d.contract);
  }
  if (contract != money(job.contract))
    throw HostError(std::string("The draw lines of the sample's job ") + job.id + " do not add up to its contract.");
  CLEAR(JCH);
  JCH.JobID = job.id;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.BillingType = "A";
  JCH.DefaultAIARetainage = kDrawRetainage;
  JCH.AppNo = "1";
  must(PUT(JCHEADER), "jobs");
}

// A draw command's outcome: a failure stops the sample.
void figured(const std::string& job, const draws::Outcome& o) {
  if (!o) throw HostError("The draw of the sample's job " + job + " could not be figured: " + o.failure);
}

// An application's figures as the continuation sheet takes them: the application's work and
// stored materials on each line, the retainage held on both, and the amounts due that follow.
void enterApplication(const std::string& job, std::span<const DrawLine> lines, std::size_t app) {
  const Decimal rate = Decimal::fromDouble(kDrawRetainage, 2);
  for (const DrawLine& d : lines) {
    CLEAR(JCP);
    JCP.JobID = job;
    SET(JCP.KEYJOBID, JCP.KEYJOBID);
    bool found = false;
    while (!found && NEXT(JCPHASE) && JCP.JobID.clip() == job) found = JCP.Description.clip() == d.description;
    must(found, "draw phases");
    const DrawLine::Application& a = d.apps[app];
    JCP.CurrentBilled = money(a.completed);
    JCP.CurrentStoredMaterial = money(a.stored);
    JCP.CurrentRetainage = ((money(a.completed) + money(a.stored)) * rate / Decimal(100)).rounded(2);
    must(PUT(JCPHASE), "draw phases");
  }
  figured(job, draws::refreshAmountsDue(job));
}

// An application of a draw job posted with its billing ("Generate Progress Billing"), as the
// draw request runs it: the window's date for the application (its period ending on it), the
// history of the application, the draw's invoice in the progress billings batch under the
// prefix typed on the billing window and the draw's number; then the batch is posted that day
// by the invoice posting run. A draw whose lines bill back their retainage and nothing else is
// the job's retention release: its invoice is the final retention billing. The invoice's id.
Long billDraw(const std::string& jobId, Date end, const char* prefix) {
  constexpr UShort kBatch = 2;  // "Progress Billings"
  CLEAR(JCH);
  JCH.JobID = jobId;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.AIAStartDate = DATE(MONTH(end), 1, YEAR(end));
  JCH.AIAEndDate = end;
  must(PUT(JCHEADER), "jobs");
  JCHEADER_Rec job = JCH;
  bool work = false, release = false;
  CLEAR(JCP);
  JCP.JobID = jobId;
  SET(JCP.KEYJOBID, JCP.KEYJOBID);
  while (NEXT(JCPHASE) && JCP.JobID.clip() == jobId) {
    work = work || !Decimal(JCP.CurrentBilled).isZero();
    release = release || Decimal(JCP.CurrentRetainage).sign() < 0;
  }
  Long billing = 0;
  if (const draws::Outcome o = draws::buildDrawFigures(job, end, draws::HistoryUse::Post, billing); !o)
    throw HostError("A draw of the sample's job " + jobId + " could not be posted: " + o.failure);
  draws::BillingRequest req;
  req.customerID = job.CustomerID;
  req.batchID = kBatch;
  req.billingDate = end;
  req.applicationDate = end;
  req.prefix = prefix;
  req.drawNumber = draws::appNumber(job);
  req.currentWorkFound = work;
  req.retentionReleaseFound = release;
  req.billingID = billing;
  const draws::BillingResult billed = draws::generateBilling(job, req, nullptr);
  if (!billed.kept)
    throw HostError("A draw of the sample's job " + jobId + " could not be billed: " +
                    (billed.failure.empty() ? std::string("the billing run stopped") : billed.failure));
  const InvoicePostingResult posted = postInvoiceBatches({kBatch});
  if (!posted.posted)
    throw HostError("A draw billing of the sample's job " + jobId + " could not be posted: " +
                    (posted.reasons.empty() ? std::string() : posted.reasons.front()));
  CLEAR(ARB);
  ARB.BatchID = kBatch;
  must(GET(ARBATCH, ARB.KEYBATCHID), "invoice batches");
  ARB.DateLastPosting = end;
  must(PUT(ARBATCH), "invoice batches");
  return billed.invoiceID;
}

// A posted invoice paid, less the retention it holds, by a check entered in the daily deposits
// as the receipt window applies it, and posted that day by the receipt posting run.
// Posts the receipt batch through the posting run, as the office would, and dates its last
// posting the day the cheque came.
void postSampleReceipts(UShort batch, Date paidOn, const std::string& what) {
  const ReceiptPostingResult posted = postReceiptBatches({batch});
  if (!posted.posted)
    throw HostError(what + " could not be posted: " + (posted.reasons.empty() ? std::string() : posted.reasons.front()));
  CLEAR(ARBR);
  ARBR.BatchID = batch;
  must(GET(ARBATCHR, ARBR.KEYBATCHID), "receipt batches");
  ARBR.DateLastPosting = paidOn;
  must(PUT(ARBATCHR), "receipt batches");
}

void payLessRetention(Long invoiceId, Date paidOn, const std::string& check) {
  constexpr UShort kBatch = 1;  // "Daily Deposits"
  ARI.InvoiceID = invoiceId;
  must(GET(ARINV, ARI.KEYINVOICEID), "posted invoices");
  enterReceipt(kBatch, invoiceId, Decimal(ARI.Amount) - Decimal(ARI.Retention), paidOn, check,
               "Payment of invoice " + ARI.InvoiceNo.clip() + " less retention");
  postSampleReceipts(kBatch, paidOn, "A payment of the sample");
}

// The church's re-roof, billed by draw applications and finished: the first application (the
// tear-off and half the roofing), the second marking every line complete, each paid less its
// retainage; then the retention release, the final retention billing of the job, posted and
// waiting to be paid.
void writeRetentionJob(Date asOf) {
  const Job& rj = kJobs[kRetentionJob];
  if (rj.id != kDemoRetentionJob) throw HostError("The sample's retention job is not where it is named.");
  // The second application is the draw's "Mark Complete": every line to its scheduled value.
  constexpr std::array<DrawLine, 3> kLines{{
      {"Tear-off and disposal", "9800.00", {{{"9800.00", "0"}, {"0", "0"}}}},
      {"Roofing system", "31400.00", {{{"15700.00", "0"}, {"0", "0"}}}},
      {"Flashing and gutters", "7400.00", {{{"0", "0"}, {"0", "0"}}}},
  }};
  addDrawLines(rj, kLines);
  enterApplication(rj.id, kLines, 0);
  const auto monthEnd = [&](int monthsBack) { return Date(DATE(MONTH(asOf) - monthsBack + 1, 0, YEAR(asOf))); };
  const auto refreshed = [&](const draws::Outcome& o) {
    figured(rj.id, o);
    figured(rj.id, draws::refreshAmountsDue(rj.id));
  };
  const Long first = billDraw(rj.id, monthEnd(3), kRetentionJobPrefix);
  payLessRetention(first, monthEnd(3) + 21, "8814");
  refreshed(draws::markComplete(rj.id));
  const Long second = billDraw(rj.id, monthEnd(2), kRetentionJobPrefix);
  payLessRetention(second, monthEnd(2) + 18, "8870");
  refreshed(draws::prepareRetentionRelease(rj.id));
  billDraw(rj.id, monthEnd(1), kRetentionJobPrefix);
  // The roof is finished and its work billed: only the retention billing waits. Its
  // applications print on the sample's designed cover.
  CLEAR(JCH);
  JCH.JobID = rj.id;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.CompletionDate = monthEnd(2);
  JCH.CompletionStatus = "C";
  JCH.AIAPrintArchitect = 2;
  JCH.ZazaDivovAIACover = demoDrawCoverForm();
  must(PUT(JCHEADER), "jobs");
}

// The draw job billed by its applications: the first was posted at the end of last month with
// its progress billing, and that billing was posted; the second is entered, not yet posted, with
// stored materials, and an approved change order waits to be added to the draw. Each step is the
// draw request's own (its history, its billing) and the invoice posting run's, as the windows
// run them.
void writeDrawJob(Date asOf) {
  const Job& dj = kJobs.back();
  if (dj.id != kDemoDrawJob) throw HostError("The sample's draw job is not its last job.");
  constexpr std::array<DrawLine, DemoCounts::drawPhases> kLines{{
      {"General conditions", "18400.00", {{{"3680.00", "0"}, {"2760.00", "0"}}}},
      {"Demolition", "12600.00", {{{"12600.00", "0"}, {"0", "0"}}}},
      {"Framing and drywall", "46800.00", {{{"4680.00", "0"}, {"9360.00", "3850.00"}}}},
      {"Electrical", "38250.00", {{{"3825.00", "0"}, {"3825.00", "0"}}}},
      {"HVAC", "41900.00", {{{"0", "0"}, {"4190.00", "12480.00"}}}},
      {"Finishes and flooring", "29750.00", {{{"0", "0"}, {"0", "0"}}}},
  }};
  static_assert(DemoCounts::billedApplications == 1, "the lines hold one billed application");
  addDrawLines(dj, kLines);
  // The first application covers last month.
  const Date firstEnd = DATE(MONTH(asOf), 0, YEAR(asOf));
  CLEAR(JCH);
  JCH.JobID = dj.id;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.ArchitectName = "Dalton & Reyes Architects";
  JCH.ArchitectAddress = "1120 Broadway Plaza";
  JCH.ArchitectCity = "Tacoma";
  JCH.ArchitectState = "WA";
  JCH.ArchitectZip = "98402";
  JCH.ArchitectPhone = "(253) 555-0177";
  JCH.ArchitectContact = "Miguel Reyes";
  JCH.ArchitectJobNo = "DR-2511";
  JCH.ArchitectContractDate = asOf - 90;
  JCH.DistOwner = 1;
  JCH.DistArchitect = 1;
  JCH.DistContractor = 1;
  must(PUT(JCHEADER), "jobs");
  enterApplication(dj.id, kLines, 0);

  // Posted with its billing, numbered by the draw; the batch was posted before its present
  // invoices were entered.
  billDraw(dj.id, firstEnd, "Draw-");

  // The second application, this month, entered and not yet posted.
  CLEAR(JCH);
  JCH.JobID = dj.id;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.AIAStartDate = DATE(MONTH(asOf), 1, YEAR(asOf));
  JCH.AIAEndDate = DATE(MONTH(asOf) + 1, 0, YEAR(asOf));
  must(PUT(JCHEADER), "jobs");
  enterApplication(dj.id, kLines, 1);

  CLEAR(crv::JCCOH);
  crv::JCCOH.JobID = dj.id;
  crv::JCCOH.ChangeOrderID = "CO-01";
  crv::JCCOH.Status = "Approved";
  crv::JCCOH.Description = "Card-reader access at the suite entry";
  crv::JCCOH.ApprovedAmt = money("4860.00");
  crv::JCCOH.OriginationDate = asOf - 20;
  crv::JCCOH.ApprovedDate = asOf - 9;
  must(ADD(FILES::JCCOH), "change orders");
  // Approved, it raised the job's contract, as approving a change order does.
  CLEAR(JCH);
  JCH.JobID = dj.id;
  must(GET(JCHEADER, JCH.KEYJOBID), "jobs");
  JCH.CurrentContract = Decimal(JCH.CurrentContract) + Decimal(crv::JCCOH.ApprovedAmt);
  must(PUT(JCHEADER), "jobs");
}

// What the office needs beside the books: the register's batch and the card processor, the
// bank behind the deposit tickets, the company-wide rates, the customer-specific invoice format
// and a second user who sells and bills but cannot post.
void writeOffice(const std::string& clerkPasswordHash) {
  // The bank behind the operating account: its numbers print on the deposit ticket's MICR line.
  CLEAR(GLBK);
  GLBK.Account = "1010";
  GLBK.BankName = "Commencement Bay Savings Bank";
  GLBK.Address1 = "950 Pacific Ave";
  GLBK.City = "Tacoma";
  GLBK.State = "WA";
  GLBK.Zip = "98402";
  GLBK.RoutingNumber = "325081005";
  GLBK.BankAccountNumber = "7730118452";
  must(ADD(GLBANK), "bank accounts");

  // The yard's cash register. Cash moved out of or into its drawer goes through transit
  // (on its way to or from the bank, with a courier or a manager), the safe, or straight to
  // the operating account as a bank deposit.
  CLEAR(CSB);
  CSB.BatchID = 1;
  CSB.Description = "Yard counter";
  CSB.FloatAmount = money("150.00");
  must(ADD(CSBATCH), "register batches");

  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  SYS.SalesTaxRate = Decimal::fromText(kDemoSalesTaxRate).toDouble();
  SYS.VATaxPercent = Decimal::fromText(kDemoCompanyTaxRate).toDouble();
  SYS.SalesTaxAccount = "2200";
  SYS.TransitAccount = "1005";
  SYS.CashVaultAccount = "1008";
  SYS.BankDepositAccount = "1010";
  SYS.CreditCardSystem = 1;
  SYS.MERCHANTNO = std::string(kDemoMerchantNumber);
  // A stock format in the company's own name: the customer-specific pairs print other
  // companies' fixed texts (the README says how to try them).
  SYS.InvoiceFormat = "13006C";
  must(PUT(SYSTEMS), "company settings");

  // The sales clerk.
  CLEAR(USR);
  USR.UserID = std::string(kDemoClerk);
  USR.FirstName = kEmployees[2].first;
  USR.LastName = kEmployees[2].last;
  USR.FullName = std::string(kEmployees[2].first) + " " + kEmployees[2].last;
  USR.Email = lowered(std::string(1, kEmployees[2].first[0]) + kEmployees[2].last) + "@harborridge.example.com";
  USR.PasswordHash = clerkPasswordHash;
  USR.EmployeeID = 3;
  giveRights(USR, {"customers", "customer-tabs", "jobs", "all-jobs", "attachments", "print", "invoice-entry",
                   "print-orders", "invoice-orders", "fulfil-orders", "commission"});
  must(ADD(USERFILE), "users");
}
// Sales documents: a quote still current, one expired and one converted into the order made
// from it, an order waiting to be filled and one partly shipped with the rest on backorder.
struct SalesLine {
  int item;
  int quantity;
  int shipped;
};
struct SalesDocument {
  const char* number;
  int customer;
  int daysAgo;
  const char* description;
  std::array<SalesLine, 2> lines;
};
constexpr std::array<SalesDocument, DemoCounts::quotes> kQuotes{{
    {"Q-2501", 3, 6, "Garage slab and framing package", {{{0, 12, 0}, {2, 180, 0}}}},
    {"Q-2502", 11, 70, "Basement finish materials", {{{4, 60, 0}, {5, 14, 0}}}},
    {"Q-2503", 14, 20, "Deck rebuild lumber", {{{2, 140, 0}, {3, 24, 0}}}},
}};
constexpr std::array<SalesDocument, DemoCounts::orders> kOrders{{
    {"5001", 5, 4, "Shop wall framing", {{{2, 220, 0}, {3, 30, 0}}}},
    {"5002", 7, 12, "Footings, phase 1", {{{0, 10, 6}, {1, 40, 40}}}},
    {"5003", 14, 15, "Deck rebuild lumber", {{{2, 140, 0}, {3, 24, 0}}}},  // from quote Q-2503
}};
constexpr int kConvertedQuote = 2;  // Q-2503 became order 5003

// The money of a document's lines at the customer's tax rate.
struct SalesTotals {
  Decimal subtotal, tax, total;
};
SalesTotals salesTotals(const SalesDocument& d, const Decimal& rate) {
  SalesTotals t;
  Decimal taxable;
  for (const SalesLine& l : d.lines) {
    const Item& it = kItems[static_cast<std::size_t>(l.item)];
    const Decimal amount = lineAmount(it, l.quantity);
    t.subtotal += amount;
    if (it.taxable) taxable += amount;
  }
  t.tax = (taxable * rate / Decimal(100)).rounded(2);
  t.total = t.subtotal + t.tax;
  return t;
}

// What a quote and an order say alike: the customer, the description and the money at the
// customer's tax rate.
template <class Header>
SalesTotals fillSalesHeader(Header& h, const SalesDocument& d) {
  const Customer& c = kCustomers[static_cast<std::size_t>(d.customer - 1)];
  const City& city = kCities[static_cast<std::size_t>(c.city)];
  const std::string taxCode = customerTaxCode(d.customer);
  const Decimal rate = taxCodeRate(taxCode);
  const SalesTotals t = salesTotals(d, rate);
  h.CustomerID = customerId(d.customer);
  h.CustName = c.name;
  h.CustAdd1 = c.street;
  h.CustCity = city.name;
  h.CustState = "WA";
  h.CustZip = city.zip;
  h.Description = d.description;
  h.Type = 1;
  h.ShipToSame = 1;
  h.SalesRep = salesRep(d.customer);
  h.Terms = "Net 30";
  h.Taxable = 1;
  h.TaxCode = taxCode;
  h.TaxPercent = rate.toDouble();
  h.Tax = t.tax;
  h.Amount = t.total;
  return t;
}

// What a quote line and an order line say alike: the item, its unit and where it is kept.
template <class Line>
const Item& fillSalesLine(Line& line, const SalesLine& l, int sequence, Date date) {
  const Item& it = kItems[static_cast<std::size_t>(l.item)];
  line.SequenceNo = sequence;
  line.ItemID = it.id;
  line.Description = it.description;
  line.UnitName = it.unit;
  line.Taxable = it.taxable ? 1 : 0;
  line.Date = date;
  line.LocationID = *it.type == 'I' ? kYard : "";
  line.BinID = *it.type == 'I' ? kYardBin : "";
  return it;
}

void writeSalesDocuments(Date asOf) {
  // The yard the stock items are kept and shipped from.
  CLEAR(INL);
  INL.LocationID = kYard;
  INL.Description = "Tacoma yard";
  must(ADD(INLOC), "locations");
  CLEAR(INBN);
  INBN.LocationID = kYard;
  INBN.BinID = kYardBin;
  INBN.Description = "Main rack";
  must(ADD(INBIN), "areas");
  for (const Item& it : kItems) {
    if (*it.type != 'I') continue;
    CLEAR(INI);
    INI.ItemID = it.id;
    INI.LocationID = kYard;
    INI.BinID = kYardBin;
    INI.QuantityIn = Decimal(kStockOnHand);
    INI.QuantityOnHand = Decimal(kStockOnHand);
    must(ADD(INITEM), "item stock");
  }

  for (std::size_t q = 0; q < kQuotes.size(); ++q) {
    const SalesDocument& d = kQuotes[q];
    CLEAR(ORQH);
    const SalesTotals t = fillSalesHeader(ORQH, d);
    ORQH.QuoteNumber = d.number;
    ORQH.QuoteDate = asOf - d.daysAgo;
    ORQH.QuoteExpirationDate = asOf - d.daysAgo + 30;  // the second has lapsed
    ORQH.Status = static_cast<Byte>(static_cast<int>(q) == kConvertedQuote ? 2 : 1);
    ORQH.QuoteSubtotal = t.subtotal;
    must(ADD(ORQHEAD), "quotes");
    int seq = 0;
    for (const SalesLine& l : d.lines) {
      CLEAR(ORQD);
      const Item& it = fillSalesLine(ORQD, l, ++seq, asOf - d.daysAgo);
      ORQD.QuoteID = ORQH.QuoteID;
      ORQD.QuoteQuantity = l.quantity;
      ORQD.QuoteUnitPrice = money(it.price);
      ORQD.QuoteAmount = lineAmount(it, l.quantity);
      must(ADD(ORQDET), "quote lines");
    }
  }

  for (const SalesDocument& d : kOrders) {
    bool started = false, filled = true;
    for (const SalesLine& l : d.lines) {
      started = started || l.shipped > 0;
      filled = filled && l.shipped == l.quantity;
    }
    CLEAR(ORH);
    const SalesTotals t = fillSalesHeader(ORH, d);
    ORH.OrderNumber = d.number;
    ORH.OrderDate = asOf - d.daysAgo;
    ORH.OrderRequiredDate = asOf + 10;
    ORH.Status = static_cast<Byte>(filled ? 3 : started ? 2 : 1);
    ORH.OrderSubtotal = t.subtotal;
    must(ADD(ORHEADER), "orders");
    const Long order = ORH.OrderID;
    int seq = 0;
    for (const SalesLine& l : d.lines) {
      CLEAR(ORD);
      const Item& it = fillSalesLine(ORD, l, ++seq, asOf - d.daysAgo);
      ORD.OrderID = order;
      ORD.Quantity = l.quantity;
      ORD.ExtQuantity = l.quantity;
      ORD.UnitPrice = money(it.price);
      ORD.Amount = lineAmount(it, l.quantity);
      ORD.RelieveInventory = *it.type == 'I' ? 1 : 0;
      ORD.QuantityShipped = l.shipped;
      ORD.QuantityBackordered = l.shipped > 0 ? l.quantity - l.shipped : 0;
      ORD.Backorder = ORD.QuantityBackordered > 0 ? 1 : 0;
      ORD.Status = static_cast<Byte>(l.shipped == 0 ? 0 : l.shipped == l.quantity ? 2 : 1);
      must(ADD(ORDETAIL), "order lines");
      if (l.shipped == 0) continue;
      // What went out left the yard's stock.
      CLEAR(ORS);
      ORS.DetailID = ORD.DetailID;
      ORS.OrderID = order;
      ORS.QuantityShipped = l.shipped;
      ORS.Date = asOf - d.daysAgo + 3;
      ORS.LocationID = ORD.LocationID;
      ORS.BinID = ORD.BinID;
      ORS.RelieveInventory = ORD.RelieveInventory;
      ORS.UserID = "ADM";
      must(ADD(ORSHIP), "shipments");
      if (ORD.RelieveInventory == 0) continue;
      CLEAR(INM);
      INM.ItemID = it.id;
      must(GET(INMASTER, INM.KEYITEMID), "items");
      INM.QuantityOut = Decimal(INM.QuantityOut) + Decimal(l.shipped);
      must(PUT(INMASTER), "items");
      CLEAR(INI);
      INI.ItemID = it.id;
      INI.LocationID = kYard;
      INI.BinID = kYardBin;
      must(GET(INITEM, INI.KEYITEMLOCBIN), "item stock");
      INI.QuantityOut = Decimal(INI.QuantityOut) + Decimal(l.shipped);
      must(PUT(INITEM), "item stock");
    }
  }
  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  SYS.NextOrderNumber = 5004;
  SYS.NextQuoteNumber = 2504;
  must(PUT(SYSTEMS), "company settings");
}
// ---- items for the order and counter roads --------------------------------------------------------

// What the bundle, serial and purchase-order roads need beyond plain stock: the deck kit's
// components, the generator's serial-numbered units in the yard, a vendor for each stock item
// (so Create Purchase Orders has something to propose), and a UPC and a note to look up.
void writeItemExtras(Date asOf) {
  const struct {
    const char* part;
    int quantity;
  } kKit[] = {{"LUMBER-2X4", 12}, {"PLY-34", 2}, {"LAB-CARP", 4}};
  for (const auto& k : kKit) {
    CLEAR(INA);
    INA.ItemID = "KIT-DECK";
    INA.PartID = k.part;
    INA.Quantity = Decimal(k.quantity);
    must(ADD(INASMBLY), "bundle components");
  }

  constexpr const char* kSerials[] = {"GX7500-24A118", "GX7500-24A131", "GX7500-24B007", "GX7500-24B042"};
  const Decimal units(static_cast<long long>(std::size(kSerials)));
  CLEAR(INM);
  INM.ItemID = "GEN-7500";
  must(GET(INMASTER, INM.KEYITEMID), "items");
  INM.Serialized = 1;
  INM.QuantityOnHand = units;
  INM.UPC = Decimal::fromText("781234500751");
  INM.Note = "Serial number on the frame plate; register the warranty at the sale.";
  must(PUT(INMASTER), "items");
  CLEAR(INI);
  INI.ItemID = "GEN-7500";
  INI.LocationID = kYard;
  INI.BinID = kYardBin;
  must(GET(INITEM, INI.KEYITEMLOCBIN), "item stock");
  INI.QuantityIn = units;
  INI.QuantityOnHand = units;
  must(PUT(INITEM), "item stock");
  for (const char* number : kSerials) {
    CLEAR(INS);
    INS.ItemID = "GEN-7500";
    INS.SerialNumber = number;
    must(ADD(INSERIAL), "serial numbers");
    const Long serial = INS.SerialID;
    CLEAR(INPU);
    INPU.ItemID = "GEN-7500";
    INPU.PurchaseDate = asOf - 45;
    INPU.SerialID = serial;
    INPU.LocationID = kYard;
    INPU.BinID = kYardBin;
    INPU.QuantityPurchased = 1;
    INPU.UnitCost = money("940.00");
    must(ADD(INPURCH), "serial-numbered units");
  }
  CLEAR(INM);
  INM.ItemID = "LUMBER-2X4";
  must(GET(INMASTER, INM.KEYITEMID), "items");
  INM.UPC = Decimal::fromText("781234500218");
  INM.Note = "Sold by the stick; bundles of 294 on request.";
  must(PUT(INMASTER), "items");

  std::map<std::string, Long> vendorId;
  SET(APV.KEYVENDORID);
  while (NEXT(APVENDOR)) vendorId[APV.VendorName.clip()] = APV.VendorID;
  const struct {
    const char* item;
    const char* vendor;
    const char* vendorItem;
    const char* cost;
  } kSupply[] = {
      {"CONC-3000", "Tacoma Ready-Mix", "RM-3000", "128.00"},
      {"REBAR-4", "Northwest Rebar & Steel", "NWR-4-20", "9.80"},
      {"LUMBER-2X4", "Sound Lumber Supply", "SL-248KD", "4.10"},
      {"PLY-34", "Sound Lumber Supply", "SL-PLY34CDX", "38.50"},
      {"DRYWALL-12", "Harbor Drywall Co.", "HD-1248", "11.20"},
      {"PAINT-INT", "Sound Lumber Supply", "SL-LTX-EGG", "26.00"},
      {"GEN-7500", "Puget Electric Wholesale", "PEW-GX7500", "940.00"},
  };
  for (const auto& v : kSupply) {
    const auto id = vendorId.find(v.vendor);
    if (id == vendorId.end()) throw HostError(std::string("The sample has no vendor \"") + v.vendor + "\".");
    CLEAR(INV);
    INV.ItemID = v.item;
    INV.VendorID = id->second;
    INV.Priority = 1;
    INV.VendorItemID = v.vendorItem;
    INV.VendorUnit = "EA";
    INV.VendorCost = money(v.cost);
    must(ADD(INVENDOR), "item vendors");
  }
}

// ---- contacts and saved formats ------------------------------------------------------------------

// The contact manager's people: customers' contacts as "Create Contacts from Customers" makes
// them, prospects of the sales staff's own, their calls and meetings, a group chosen by a
// filter and one picked by hand, an e-mail template and a letter with merge fields.
void writeContactManager(Date asOf) {
  struct Prospect {
    const char* name;
    const char* first;
    const char* last;
    const char* street;
    int city;
    const char* phone;
    const char* email;
  };
  constexpr std::array<Prospect, 4> kProspects{{
      {"Northwest Kitchen & Bath", "Irene", "Castillo", "2215 S 38th St", 0, "(253) 555-0188",
       "irene@nwkitchenbath.example.com"},
      {"Point Defiance Rowing Club", "Walt", "Sorensen", "5912 N Waterfront Dr", 1, "(253) 555-0191",
       "walt.sorensen@pdrowing.example.com"},
      {"Summit View Church", "Esther", "Mbeki", "7704 Pacific Ave", 3, "(253) 555-0194",
       "office@summitview.example.com"},
      {"Oakridge Senior Living", "Paul", "Whitaker", "11020 Gravelly Lake Dr", 10, "(253) 555-0197",
       "pwhitaker@oakridgesl.example.com"},
  }};
  std::vector<Long> contactIds;
  auto addContact = [&](const char* type, Long entity, const std::string& name, const std::string& first,
                        const std::string& last, const std::string& street, const City& city,
                        const std::string& phone, const std::string& email, const std::string& web, Date first_) {
    CLEAR(CMM);
    CMM.Type = type;
    CMM.EntityID = entity;
    CMM.Name = name;
    CMM.ContactFirstName = first;
    CMM.ContactLastName = last;
    CMM.Contact = first + " " + last;
    CMM.Address1 = street;
    CMM.City = city.name;
    CMM.State = "WA";
    CMM.Zip = city.zip;
    CMM.Phone = phone;
    CMM.Email = email;
    CMM.Web = web;
    CMM.FirstContact = first_;
    must(ADD(CMMASTER), "contacts");
    contactIds.push_back(CMM.RecordID);
  };
  // Customers 1 to 8 as the contact manager mirrors them.
  for (int no = 1; no <= 8; ++no) {
    const Customer& c = kCustomers[static_cast<std::size_t>(no - 1)];
    char phone[24];
    std::snprintf(phone, sizeof phone, "(253) 555-01%02d", no);
    addContact("C", customerId(no), c.name, c.first, c.last, c.street, kCities[static_cast<std::size_t>(c.city)],
               phone, lowered(c.first) + "." + lowered(c.last) + "@" + c.domain + ".example.com",
               std::string("www.") + c.domain + ".example.com", asOf - 400 + no * 20);
  }
  const std::size_t firstProspect = contactIds.size();
  for (const Prospect& p : kProspects)
    addContact("N", 0, p.name, p.first, p.last, p.street, kCities[static_cast<std::size_t>(p.city)], p.phone,
               p.email, "", asOf - 60);

  // Activities: what the sales staff did, newest last; a contact's last and next contact dates
  // follow them.
  struct Activity {
    std::size_t contact;  // index into contactIds
    int daysAgo;
    const char* user;
    const char* type;
    const char* heading;
    const char* body;
  };
  const std::array<Activity, 8> kActivities{{
      {0, 45, "KL", "Phone Call", "Deck repair estimate", "Asked for a price on the rear deck repair before the fall."},
      {0, 12, "KL", "Meeting", "Walked the deck with Dana", "Measured 14 x 20. Quote to follow this week."},
      {2, 30, "ADM", "E-mail", "Suite 300 reception remodel", "Sent the schedule for the after-hours work."},
      {4, 20, "KL", "Phone Call", "Dock lighting", "Wants the dock lighting replaced in the spring."},
      {firstProspect, 9, "KL", "Meeting", "Showroom visit", "Looking for an installer for two showrooms."},
      {firstProspect + 1, 6, "KL", "Phone Call", "Boathouse roof", "Roof leaks over bay 3; asked for a site visit."},
      {firstProspect + 2, 3, "ADM", "Letter", "Parking lot resurfacing", "Mailed our brochure and references."},
      {firstProspect + 3, 1, "KL", "Phone Call", "Common room flooring", "Board meets next month; call back after."},
  }};
  for (const Activity& a : kActivities) {
    const Long contact = contactIds[a.contact];
    CLEAR(CMA);
    CMA.CMMID = contact;
    CMA.Date = asOf - a.daysAgo;
    CMA.Time = TIME(10, 30, 0, 0);
    CMA.UserID = a.user;
    CMA.Type = a.type;
    CMA.Heading = a.heading;
    CMA.Body = a.body;
    must(ADD(CMACT), "contact activities");
    CLEAR(CMM);
    CMM.RecordID = contact;
    must(GET(CMMASTER, CMM.KEYRECORDID), "contacts");
    CMM.LastContact = asOf - a.daysAgo;
    CMM.LastActivity = asOf - a.daysAgo;
    CMM.NextContact = asOf - a.daysAgo + 30;
    must(PUT(CMMASTER), "contacts");
  }

  // A group chosen by its filter, and one whose members were picked by hand.
  CLEAR(CMG);
  CMG.GroupName = "Tacoma Contacts";
  CMG.Type = "F";
  CMG.SourceFile = "CMMaster";
  CMG.Filter = "{City} contains 'Tacoma'";
  must(ADD(CMGROUP), "contact groups");
  CLEAR(CMG);
  CMG.GroupName = "Spring Prospects";
  CMG.Type = "L";
  CMG.SourceFile = "CMMaster";
  must(ADD(CMGROUP), "contact groups");
  const Long handPicked = CMG.GroupID;
  for (std::size_t i = firstProspect; i < contactIds.size(); ++i) {
    CLEAR(CMGM);
    CMGM.GroupID = handPicked;
    CMGM.EntityID = contactIds[i];
    must(ADD(CMGRPMEM), "contact group members");
  }

  // An e-mail template and a letter, each with merge fields of the contact file.
  CLEAR(CML);
  CML.Title = "Spring Maintenance Reminder";
  CML.Type = "E";
  CML.SourceFile = "Contacts";
  CML.Text =
      "Dear {Contact First Name},\r\n\r\nSpring is a good time to look over {Company Name}'s roofs, decks and "
      "drainage before the summer work season. Harbor Ridge Contracting has openings in April and May.\r\n\r\n"
      "Reply to this message or call (253) 555-0100 to set a date.\r\n\r\nKaren Liu\r\nHarbor Ridge Contracting";
  must(ADD(CMLETTER), "e-mail templates");
  CLEAR(CML);
  CML.Title = "Thank You for Your Inquiry";
  CML.Type = "L";
  CML.SourceFile = "Contacts";
  CML.TopMargin = 1;
  CML.LeftMargin = 1;
  CML.RightMargin = 1;
  CML.BottomMargin = 1;
  CML.Text =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Calibri;}}\\f0\\fs22 \\{Contact Name\\}\\par \\{Company Name\\}\\par "
      "\\{Address 1\\}\\par \\{City\\}, \\{State\\}  \\{Zip\\}\\par\\par Dear \\{Contact First Name\\},\\par\\par "
      "Thank you for calling Harbor Ridge Contracting. We would be glad to visit and give you a written estimate at "
      "no charge. Our references and proof of insurance are enclosed.\\par\\par Sincerely,\\par\\par Karen Liu\\par "
      "Harbor Ridge Contracting\\par}";
  must(ADD(CMLETTER), "letters");
}

// A saved format of each kind the shared format form keeps, as that form primes a new one: the
// aging and the history, the statement, the customer list, the invoice proof, the as-of, the
// job status and the listings of orders, quotes, backorders and contacts. The formats are
// saved on the sample's own day: the job status looks at the contracts as of that day, and the
// as-of analysis at the period the history falls in, dated at that period's end as its form
// dates a period chosen there.
void writeSavedFormats(Date asOf) {
  struct Saved {
    const char* kind;  // the kind's report text
    const char* title;
    const char* reportType;  // the aging kind's report ("A" aging, "H" history); empty: the kind's own
  };
  constexpr std::array<Saved, DemoCounts::sharedFormFormats> kSaved{{
      {"Posted Invoice Analysis", "Aging by Customer", "A"},
      {"Posted Invoice Analysis", "Customer History", "H"},
      {"Statement", "Monthly Statements", ""},
      {"Customer List", "Active Customers", ""},
      {"Invoice Proof Listing", "Batch Proof", ""},
      {"As Of Invoice Analysis", "Open Invoices at Period End", ""},
      {"Job Status Report", "Jobs in Progress", ""},
      {"Order Listing", "Open Orders", ""},
      {"Quote Listing", "Current Quotes", ""},
      {"Backorder Listing", "Backorders to Fill", ""},
      {"Contact List", "Contact Phone List", ""},
  }};
  for (const Saved& s : kSaved) {
    const ar::FormatFormConfig* form = ar::FormatRegistry<ar::FormatFormConfig>::find(s.kind);
    if (!form || !form->kind) throw HostError(std::string("The sample's saved formats name no kind \"") + s.kind + "\".");
    CLEAR(ARL);
    ar::primeFormatDefaults(*form->kind, "");
    ARL.ReportTitle = s.title;
    if (*s.reportType) ARL.ReportType = s.reportType;
    if (form->kind->id == ar::FormatKindId::JobStatus) {
      ARL.DateFrom = asOf;
      // The sample's jobs are short: they share their pages rather than each leave most of one
      // blank ("Start Each Job on a New Page" cleared).
      ARL.SeparateByJob = 0;
    }
    if (form->kind->id == ar::FormatKindId::AsOf) {
      CLEAR(GLF);
      GLF.FiscalPeriod = Calendar(asOf).of(asOf).number;
      must(GET(GLFISCAL, GLF.KEYFISCALPERIOD), "fiscal periods");
      ARL.HistoricalFP = static_cast<UShort>(GLF.FiscalPeriod);
      ARL.HistoricalDate = GLF.EndDate;
    }
    must(ADD(ARLIMITS), "saved report formats");
  }

  // The kinds whose lists and forms their own folders keep, each primed as its form primes a
  // new format (the report text, the kind's defaults, the readability bars where its form
  // shows them): the receipt proof, the sales tax report, the register history and the draw
  // phase status report.
  struct OwnKind {
    const char* report;
    const char* title;
    std::function<void()> defaults;
    bool readabilityBars;
  };
  const std::array<OwnKind, DemoCounts::savedFormats - DemoCounts::sharedFormFormats> kOwn{{
      {"Receipt Proof Listing", "Deposits by Batch",
       [] {
         ARL.PrintOrder = "E";
         ARL.InvoiceType = "B";
         ARL.Orientation = "P";
       },
       false},
      {"Tax Report", "Sales Tax by Tax Code",
       [] {
         ARL.ReportType = "I";
         ARL.Orientation = "P";
       },
       false},
      {"POS History Listing", "Yard Counter Sales",
       [] {
         ARL.IncludeReconciledItems = 1;
         ARL.Orientation = "P";
       },
       false},
      {"Phase Status Report", "Draw Jobs in Progress", [] { ARL.SortDetailByJob = 1; }, true},
  }};
  for (const OwnKind& k : kOwn) {
    ar::FormatKind kind{};
    kind.report = k.report;
    kind.defaults = k.defaults;
    kind.readabilityBars = k.readabilityBars;
    CLEAR(ARL);
    ar::primeFormatDefaults(kind, "");
    ARL.ReportTitle = k.title;
    must(ADD(ARLIMITS), "saved report formats");
  }
}

// Yesterday at the yard counter, as the sale window rings sales up and the drawer window takes
// the day's cash to the bank: three cash-sale customers (cash with change, a check, cash), the
// stock they bought committed as each sale was saved, then the register posted by the posting
// run, which made the register's history and the ledger's entries.
void writeRegisterDay(Date asOf) {
  const Date day = asOf - 1;
  struct SaleLine {
    const char* item;
    int quantity;
  };
  struct Sale {
    int hour, minute;
    std::array<SaleLine, 2> lines;
    const char* cash;  // handed over in cash; "" pays by check
    const char* check;
  };
  constexpr std::array<Sale, DemoCounts::registerSales> kSales{{
      {8, 12, {{{"PAINT-INT", 2}, {"DRYWALL-12", 6}}}, "220.00", ""},
      {10, 47, {{{"REBAR-4", 10}, {"", 0}}}, "", "3318"},
      {14, 5, {{{"PLY-34", 1}, {"DUMP-20", 1}}}, "600.00", ""},
  }};
  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  ULong number = SYS.NextCashSale;
  Decimal cashKept;
  int lines = 0;
  for (const Sale& sale : kSales) {
    CLEAR(CSHB);
    CSHB.BatchID = 1;
    CSHB.Date = day;
    CSHB.Time = TIME(sale.hour, sale.minute, 0, 0);
    CSHB.SoldBy = std::string(kDemoClerk);
    CSHB.BillToLine1 = "Cash Sale";
    CSHB.InvoiceNo = std::to_string(number++);
    must(ADD(CSHEADB), "register sales");
    const Long id = CSHB.RecordID;
    // Each item as the cashier scans it, at its list price.
    for (const SaleLine& l : sale.lines) {
      if (!*l.item) continue;
      CLEAR(INM);
      INM.ItemID = l.item;
      must(GET(INMASTER, INM.KEYITEMID), "items");
      CLEAR(INP);
      INP.ItemID = l.item;
      INP.Level = 1;
      must(GET(INPRICE, INP.KEYITEMLEVEL), "item prices");
      CSDETB_Rec line = pos::itemLine(id, INM, l.quantity, Decimal(INP.Price));
      must(static_cast<bool>(db::add(line)), "register sale lines");
      ++lines;
    }
    // Totalled, tendered and saved: its stock is committed.
    CSHB.RecordID = id;
    must(GET(CSHEADB, CSHB.KEYRECORDID), "register sales");
    pos::totalSale(CSHB);
    if (*sale.cash) {
      CSHB.CashTendered = money(sale.cash);
      cashKept += Decimal(CSHB.Total);
    } else {
      CSHB.CheckAmount = Decimal(CSHB.Total);
      CSHB.BillToLine2 = std::string("Check ") + sale.check;
    }
    CSHB.Change = pos::changeDue(CSHB);
    must(pos::tenderedOf(CSHB) - Decimal(CSHB.Change) == Decimal(CSHB.Total), "register tender");
    must(PUT(CSHEADB), "register sales");
    std::string why;
    if (!pos::CommitSaleStock(id, 1, why)) throw HostError("The sample's register sales could not be saved: " + why);
  }
  if (lines != DemoCounts::registerSaleLines) throw HostError("The sample's register lines do not add up.");
  // At closing the day's cash, less the float, goes to the bank.
  static_assert(DemoCounts::drawerEntries == 1, "one trip to the bank");
  CLEAR(CSHB);
  CSHB.BatchID = 1;
  CSHB.Date = day;
  CSHB.Time = TIME(17, 30, 0, 0);
  CSHB.SoldBy = "ADM";
  CSHB.TransitUserID = std::string(kDemoClerk);  // the second user who confirmed the cash moved
  CSHB.BillToLine1 = "Cash Removed from Drawer, sent to Bank Deposit";
  CSHB.Total = -cashKept;
  CSHB.DrawerAmount = -cashKept;
  CSHB.DrawerParty = "Bank Deposit";
  CSHB.DrawerAccount = SYS.BankDepositAccount;
  must(ADD(CSHEADB), "drawer entries");
  SYS.NextCashSale = number;
  must(PUT(SYSTEMS), "company settings");

  const RegisterPostingResult r = postRegisters({1});
  if (!r.posted || r.sales != DemoCounts::registerSales || r.drawerEntries != DemoCounts::drawerEntries)
    throw HostError("The sample's register could not be posted: " + (r.reasons.empty() ? std::string() : r.reasons.front()));
  // Posted at the close of that day.
  CLEAR(CSB);
  CSB.BatchID = 1;
  must(GET(CSBATCH, CSB.KEYBATCHID), "register batches");
  CSB.DateLastPosting = day;
  must(PUT(CSBATCH), "register batches");
}


// ---- round three: what the reconciliation, time-and-material billing, the sale window's
// picture and the phase status report need --------------------------------------------------

// A cost code of a job as the job-cost tables keep it, with the ledger's transactions that
// make its cost to date: the cost row (by the subsidiary code the ledger carries it under)
// and one posted transaction a charge. Answers the 14-character billing code.
struct Charge {
  const char* amount;
  int daysAgo;
  const char* journal;
  const char* description;
};
std::string addJobCost(Date asOf, const std::string& job, const char* code, char type, const char* description,
                       const char* unit, const std::vector<Charge>& charges) {
  const Calendar cal(asOf);
  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  const std::size_t digits = SYS.CostCodeDigits;
  const auto padded = [](std::string t, std::size_t n) {
    t.resize(n, ' ');
    return t;
  };
  const std::string code14 = padded(code, digits) + type + "   ";
  const std::string subsidiary = padded(job, 10) + padded(code, 10) + type + "   ";
  Decimal toDate;
  for (const Charge& c : charges) {
    const Date date = asOf - c.daysAgo;
    CLEAR(GLT);
    const Period fp = cal.of(date);
    GLT.FiscalPeriod = static_cast<int>(fp.number);
    GLT.FiscalPeriodLabel = fp.label;
    GLT.JournalID = c.journal;
    GLT.TransDate = date;
    GLT.SubsidiaryID = "J";
    GLT.SubsidiaryCode = subsidiary;
    GLT.JobID = job;
    GLT.CostCode = code;
    GLT.CostType = std::string(1, type);
    GLT.CodeTypeGroup = code14;
    GLT.Quantity = Decimal(1);
    GLT.Amount = money(c.amount);
    GLT.DebitCredit = "D";
    GLT.Description = c.description;
    must(ADD(GLTRANS), "job-cost transactions");
    toDate += money(c.amount);
  }
  CLEAR(JCC);
  JCC.RecordID = subsidiary;
  JCC.SubsidiaryCode = subsidiary;
  JCC.JobID = job;
  JCC.CostCode = code14;
  JCC.CostType = std::string(1, type);
  JCC.Description = description;
  JCC.UnitName = unit;
  JCC.CostToDate = toDate;
  must(ADD(JCCOST), "job cost codes");
  return code14;
}

// The costs charged to the draw jobs' phases, each phase billing its cost codes: what the
// phase status report sets beside the billings. The finished re-roof's costs came in as it
// was built; the tenant improvement's through this month, its finishes not yet begun.
void writeDrawJobCosts(Date asOf) {
  struct Cost {
    const char* phase;
    const char* code;
    char type;
    const char* description;
    const char* unit;
    std::vector<Charge> charges;
  };
  const auto billPhases = [&](const std::string& job, const std::vector<Cost>& costs) {
    for (const Cost& c : costs) {
      CLEAR(JCP);
      JCP.JobID = job;
      SET(JCP.KEYJOBID, JCP.KEYJOBID);
      bool found = false;
      while (!found && NEXT(JCPHASE) && JCP.JobID.clip() == job) found = JCP.Description.clip() == c.phase;
      must(found, "draw phases");
      const Long phase = JCP.RecordID;
      const std::string code14 = addJobCost(asOf, job, c.code, c.type, c.description, c.unit, c.charges);
      CLEAR(JCB);
      JCB.JobID = job;
      JCB.CostCode = code14;
      JCB.JCPRecordID = phase;
      must(ADD(JCBILLCODE), "billing codes");
    }
  };
  billPhases(std::string(kDemoRetentionJob),
             {{"Tear-off and disposal", "02-200", 'L', "Tear-off crew", "HR",
               {{"2140.00", 128, "P/R", "Tear-off crew, week 1"}, {"1010.00", 121, "P/R", "Tear-off crew, week 2"}}},
              {"Tear-off and disposal", "02-200", 'E', "Dumpsters and lift", "DAY",
               {{"1460.00", 124, "E/C", "Use Log (LF-01) and two dumpster hauls"}}},
              {"Roofing system", "07-500", 'M', "Roofing materials", "SQ",
               {{"8420.00", 118, "A/P", "Sound Lumber Supply: membrane and insulation"},
                {"4420.00", 96, "A/P", "Sound Lumber Supply: membrane, second delivery"}}},
              {"Roofing system", "07-500", 'L', "Roofing crew", "HR",
               {{"4760.00", 110, "P/R", "Roofing crew"}, {"4160.00", 90, "P/R", "Roofing crew"}}},
              {"Flashing and gutters", "05-500", 'M', "Sheet metal", "LF",
               {{"2310.00", 84, "A/P", "Northwest Rebar & Steel: flashing and gutters"}}},
              {"Flashing and gutters", "05-500", 'S', "Gutter installer", "LS",
               {{"2750.00", 70, "A/P", "Gutter installation, subcontract"}}}});
  billPhases(std::string(kDemoDrawJob),
             {{"General conditions", "01-100", 'L', "Supervision", "HR",
               {{"2430.00", 40, "P/R", "Superintendent, last month"}, {"2610.00", 8, "P/R", "Superintendent, this month"}}},
              {"General conditions", "01-100", 'G', "Temporary facilities", "EA",
               {{"1180.00", 35, "G/J", "Temporary power and protection"}}},
              {"Demolition", "02-200", 'S', "Interior demolition", "LS",
               {{"9850.00", 50, "A/P", "Interior demolition, subcontract"}}},
              {"Demolition", "02-200", 'E', "Dumpsters", "EA", {{"1275.00", 48, "E/C", "Three dumpster hauls"}}},
              {"Framing and drywall", "09-250", 'M', "Studs, board and finish", "EA",
               {{"6420.00", 30, "A/P", "Harbor Drywall Co.: board and track"}, {"2180.50", 6, "INV", "Item: DRYWALL-12"}}},
              {"Framing and drywall", "09-250", 'L', "Framing and taping", "HR",
               {{"5360.00", 28, "P/R", "Framing crew"}, {"3960.00", 5, "P/R", "Taping crew"}}},
              {"Electrical", "16-100", 'S', "Electrical subcontract", "LS",
               {{"3400.00", 33, "A/P", "Rough-in, progress invoice 1"}, {"3200.00", 4, "A/P", "Rough-in, progress invoice 2"}}},
              {"HVAC", "15-400", 'S', "Mechanical subcontract (HVAC)", "LS",
               {{"8380.00", 3, "A/P", "Ductwork and units, progress invoice 1"}}}});
}

// Emergency repairs at the medical plaza, billed by time and material against a not-to-exceed
// amount: costs charged, nothing billed yet, so the time-and-material billing list opens on it.
void writeTimeAndMaterialJob(Date asOf) {
  constexpr int kCustomer = 24;  // Rainier Medical Plaza
  const Customer& c = kCustomers[kCustomer - 1];
  const City& city = kCities[static_cast<std::size_t>(c.city)];
  const std::string job(kDemoTimeAndMaterialJob);
  CLEAR(JCH);
  JCH.JobID = job;
  JCH.JobName = "Rainier Medical Plaza After-Hours Repairs";
  JCH.CustomerID = customerId(kCustomer);
  JCH.Active = 1;
  JCH.Type = "C";
  JCH.OriginalContract = money("24000.00");
  JCH.CurrentContract = money("24000.00");
  JCH.IncomeControl = "4100";
  JCH.Address = c.street;
  JCH.City = city.name;
  JCH.State = "WA";
  JCH.Zip = city.zip;
  JCH.ProjectManager = std::string(kEmployees[3].first) + " " + kEmployees[3].last;
  JCH.CustomerContact = std::string(c.first) + " " + c.last;
  JCH.BeginConstDate = asOf - 18;
  JCH.EstimatedCompletionDate = asOf + 30;
  JCH.CreationDate = asOf - 19;
  JCH.TaxCode = city.taxCode;
  JCH.BillingType = "T";
  JCH.CompletionStatus = "O";
  must(ADD(JCHEADER), "jobs");
  addJobCost(asOf, job, "06-100", 'L', "Carpentry, nights and weekends", "HR",
             {{"1648.00", 16, "P/R", "Water damage, east stair"}, {"1238.00", 9, "P/R", "Ceiling and door repairs"}});
  addJobCost(asOf, job, "06-100", 'M', "Repair materials", "EA", {{"1244.35", 15, "INV", "Item: PLY-34 and LUMBER-2X4"}});
  addJobCost(asOf, job, "15-400", 'S', "Plumbing subcontract", "LS", {{"1980.00", 14, "A/P", "Burst supply line"}});
}

// A cheque from the medical plaza for its open service invoice that the clerk applied only in
// part, leaving the rest on account, as the receipt window and the receipt posting run leave
// it: the posted receipt still holds money for "Reconcile Posted Receipts" to apply or refund.
// The refund check needs a ledger batch to go in: the sample's general journal.
void writeUnappliedReceipt(Date asOf, const History& h) {
  constexpr UShort kBatch = 1;  // "Daily Deposits"
  constexpr std::size_t kInvoice = 18;  // of the posted history, 1-based: the medical plaza's open invoice
  CLEAR(GLB);
  GLB.BatchID = 1;
  GLB.Description = "General Journal";
  must(ADD(GLBATCH), "ledger batches");
  const Long invoiceId = h.postedIds[kInvoice - 1];
  ARI.InvoiceID = invoiceId;
  must(GET(ARINV, ARI.KEYINVOICEID), "posted invoices");
  if (ARI.PayStatusFlag.clip() != "O") throw HostError("The sample's part-applied cheque has no open invoice.");
  const Decimal amount = ARI.Amount;
  const Decimal applied = (amount / Decimal(2)).rounded(0);
  const Decimal check = (amount * Decimal::fromText("0.75")).rounded(0);
  const Date paidOn = asOf - 20;
  enterReceipt(kBatch, invoiceId, applied, paidOn, "6120",
               "Invoice " + ARI.InvoiceNo.clip() + ", part; the rest held for the building manager's word");
  ARRB.Amount = check;
  must(PUT(ARRCPTB), "batch receipts");
  postSampleReceipts(kBatch, paidOn, "The sample's part-applied cheque");
}

// A picture of the paint, drawn here so the sample carries no image file of its own: the sale
// window shows it beside a line of the item.
void drawPaintCan(const std::string& file) {
  constexpr double kPi = 3.14159265358979;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 300);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The can: its side, its rim and its bottom.
  const auto ellipse = [&](double cx, double cy) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 80, 18);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
  };
  cairo_set_source_rgb(cr, 0.72, 0.74, 0.76);
  cairo_rectangle(cr, 40, 80, 160, 180);
  cairo_fill(cr);
  ellipse(120, 260);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.86, 0.88, 0.90);
  ellipse(120, 80);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.45, 0.47, 0.50);
  cairo_set_line_width(cr, 3);
  ellipse(120, 80);
  cairo_stroke(cr);
  // The wire handle.
  cairo_set_line_width(cr, 4);
  cairo_arc(cr, 120, 90, 78, kPi * 1.05, kPi * 1.95);
  cairo_stroke(cr);
  // The label, in the colour of the paint.
  cairo_set_source_rgb(cr, 0.93, 0.89, 0.78);
  cairo_rectangle(cr, 40, 130, 160, 90);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.20, 0.32, 0.52);
  cairo_rectangle(cr, 40, 130, 160, 22);
  cairo_fill(cr);
  // A swatch of the colour on the label (no lettering: drawing text would load the fonts).
  cairo_set_source_rgb(cr, 0.86, 0.80, 0.64);
  cairo_arc(cr, 120, 186, 24, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.20, 0.32, 0.52);
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, 120, 186, 24, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_destroy(cr);
  const cairo_status_t written = cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) throw HostError("The sample's item picture could not be drawn.");
}

// The paint's picture attached to the item, in the company's attachment store as an
// attachment added on the item is kept.
void writeItemPicture(Date asOf) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("corvane-sample-" + std::to_string(::getpid()));
  struct Remove {
    fs::path p;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } remove{folder};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw HostError("The sample's item picture could not be drawn: " + ec.message());
  const fs::path drawn = folder / "Eggshell.png";
  drawPaintCan(drawn.string());
  // The store is the one of the company being made, whatever data folder a session of this
  // process had open before.
  struct DataFolder {
    std::string before = DATAPATH.clip();
    ~DataFolder() { DATAPATH = before; }
  } keep;
  DATAPATH = db::dataFolder();
  CLEAR(IMG);
  must(primeAutoInc(IMAGES).has_value(), "attachment numbers");
  IMG.Type = "Item";
  IMG.StringID = std::string(kDemoPictureItem);
  IMG.Caption = "Interior latex paint, eggshell";
  IMG.FileName = drawn.string();
  IMG.ImageType = attachmentKind(drawn.string());
  IMG.FileDate = asOf - 45;
  IMG.FileTime = 10 * 360000 + 1;
  must(PlaceAttachmentFile(), "the item picture");
  must(ADD(IMAGES), "the item picture");
  must(STOREIMAGEFILE(), "the item picture");
}


// ---- the designed forms of orders, quotes, pick tickets and packing slips ----------------------
//
// A form of each of the four designer prints in the forms folder, named in the company's
// settings while the documents still print on the standard forms: set a format to "ZazaDivov"
// (corvane company set) and the document prints on its form, which the menu's designer opens.
// Each form shows only the printing user's work rows.

using FormObj = designer::FormObject;

enum class DesignedDoc { Order, PickTicket, PackSlip, Quote };

designer::FormFile designedForm(DesignedDoc doc) {
  using designer::BandKind;
  using designer::FormBand;
  using report::HAlign;
  const bool quote = doc == DesignedDoc::Quote;
  const std::string h = quote ? "ORQPH:" : "ORPH:";
  const std::string d = quote ? "ORQPD:" : "ORPD:";
  const char* types[] = {"PrintSalesOrderFM", "PrintSOPickTicketFM", "PrintSOPackSlipFM", "PrintPriceQuoteFM"};
  const char* names[] = {"Sales Order", "Pick Ticket", "Packing Slip", "Price Quote"};
  const char* titles[] = {"SALES ORDER", "PICK TICKET", "PACKING SLIP", "PRICE QUOTE"};
  const int k = static_cast<int>(doc);
  designer::FormFile f;
  f.reportType = types[k];
  f.reportName = names[k];
  f.filter = h + "UserID = UserID";
  f.order = h + (quote ? "QuoteID" : "OrderID") + ", " + d + "SequenceNo";

  FormBand head{BandKind::GroupHeader, "Document", 2800, h + (quote ? "QuoteID" : "OrderID"), true, {}};
  head.objects = {
      FormObj::field("CompanyName", {0, 0, 4200, 260}, "", true),
      FormObj::field("CompanyLine1", {0, 270, 4200, 200}),
      FormObj::field("CompanyLine2", {0, 470, 4200, 200}),
      FormObj::field("CompanyLine3", {0, 670, 4200, 200}),
      FormObj::label(titles[k], {4500, 0, 3000, 300}, true, HAlign::Right),
      FormObj::label(quote ? "Quote No:" : "Order No:", {4500, 350, 1300, 200}),
      FormObj::field(h + (quote ? "QuoteNumber" : "OrderNumber"), {5900, 350, 1600, 200}, "", false, HAlign::Right),
      FormObj::label("Date:", {4500, 550, 1300, 200}),
      FormObj::field(h + (quote ? "QuoteDate" : "OrderDate"), {5900, 550, 1600, 200}, "@d2", false, HAlign::Right),
      FormObj::label(quote ? "Expires:" : "Customer PO:", {4500, 750, 1300, 200}),
      quote ? FormObj::field(h + "QuoteExpirationDate", {5900, 750, 1600, 200}, "@d2", false, HAlign::Right)
            : FormObj::field(h + "PurchaseOrder", {5900, 750, 1600, 200}, "", false, HAlign::Right),
      FormObj::label("Bill To:", {0, 1050, 1000, 200}, true),
      FormObj::field(h + "CustName", {0, 1250, 3600, 200}),
      FormObj::field(h + "AddressLine1", {0, 1450, 3600, 200}),
      FormObj::field(h + "AddressLine2", {0, 1650, 3600, 200}),
      FormObj::field(h + "AddressLine3", {0, 1850, 3600, 200}),
      FormObj::label("Ship To:", {3900, 1050, 1000, 200}, true),
      FormObj::field("CHOOSE(CLIP(" + h + "ShipToName) = '', " + h + "CustName, " + h + "ShipToName)", {3900, 1250, 3600, 200}),
      FormObj::field(h + "ShipToLine1", {3900, 1450, 3600, 200}),
      FormObj::field(h + "ShipToLine2", {3900, 1650, 3600, 200}),
      FormObj::field(h + "ShipToLine3", {3900, 1850, 3600, 200}),
      FormObj::label("Ship Via:", {0, 2150, 900, 200}),
      FormObj::field(h + "ShipVia", {900, 2150, 2500, 200}),
      FormObj::label("Terms:", {3900, 2150, 900, 200}),
      FormObj::field(h + "Terms", {4800, 2150, 2700, 200}),
      FormObj::rule({0, 2760, 7500, 0}),
  };
  const std::string qty = quote ? d + "QuoteQuantity" : d + "Quantity";
  // Quantities and prices with the places they have: four, more when the value has them.
  const auto shown = [&](const std::string& value, const char* picture) {
    return "CHOOSE(" + d + "TextFlag = 1, '', FORMAT(" + value + ", '" + picture + "'))";
  };
  const auto headings = [&](std::initializer_list<std::pair<const char*, report::Rect>> cols) {
    for (const auto& [text, at] : cols)
      head.objects.push_back(FormObj::label(text, {at.x, 2540, at.w, 200}, true,
                                       std::string_view(text) == "Description" || std::string_view(text) == "Item"
                                           ? HAlign::Left
                                           : HAlign::Right));
  };
  FormBand detail{BandKind::Detail, "Line", 220, "", false, {}};
  const std::string description = "CHOOSE(" + d + "TextFlag = 1, CLIP(" + d + "Text), CLIP(" + d + "Description))";
  if (doc == DesignedDoc::Order || doc == DesignedDoc::Quote) {
    headings({{"Quantity", {0, 0, 900, 0}}, {"Item", {1000, 0, 1200, 0}}, {"Description", {2250, 0, 2900, 0}},
              {"Unit Price", {5150, 0, 1150, 0}}, {"Amount", {6350, 0, 1150, 0}}});
    detail.objects = {
        FormObj::field(shown(qty, "@n-12.4"), {0, 0, 900, 200}, "", false, HAlign::Right),
        FormObj::field(d + "ItemID", {1000, 0, 1200, 200}),
        FormObj::field(description, {2250, 0, 2900, 200}),
        FormObj::field(shown(d + (quote ? "QuoteUnitPrice" : "UnitPrice"), "@n-14.4"), {5150, 0, 1150, 200}, "", false,
                  HAlign::Right),
        FormObj::field(shown(d + (quote ? "QuoteAmount" : "Amount"), "@n-14.2"), {6350, 0, 1150, 200}, "", false,
                  HAlign::Right),
    };
  } else {
    const bool pick = doc == DesignedDoc::PickTicket;
    headings({{"Quantity", {0, 0, 900, 0}}, {"Unit", {950, 0, 600, 0}}, {"Item", {1650, 0, 1300, 0}},
              {"Description", {3000, 0, pick ? 2700 : 4500, 0}}});
    if (pick) headings({{"Location", {5750, 0, 850, 0}}, {"Bin", {6650, 0, 850, 0}}});
    detail.objects = {
        FormObj::field(shown(qty, "@n-12.4"), {0, 0, 900, 200}, "", false, HAlign::Right),
        FormObj::field(d + "UnitName", {1050, 0, 500, 200}),
        FormObj::field(d + "ItemID", {1650, 0, 1300, 200}),
        FormObj::field(description, {3000, 0, pick ? 2700 : 4500, 200}),
    };
    if (pick) {
      detail.objects.push_back(FormObj::field(d + "LocationID", {5750, 0, 850, 200}, "", false, HAlign::Right));
      detail.objects.push_back(FormObj::field(d + "BinID", {6650, 0, 850, 200}, "", false, HAlign::Right));
    }
  }
  FormBand foot{BandKind::GroupFooter, "Totals", 400, head.groupBy, false, {}};
  foot.objects = {FormObj::rule({0, 50, 7500, 0})};
  if (doc == DesignedDoc::Order || doc == DesignedDoc::Quote) {
    foot.height = 1300;
    const std::string sub = h + (quote ? "QuoteSubtotal" : "OrderSubtotal");
    const std::pair<const char*, std::string> rows[] = {
        {"Subtotal:", sub}, {"Sales Tax:", h + "Tax"}, {"Shipping:", h + "Shipping"}, {"Other:", h + "Other"}};
    int y = 120;
    for (const auto& [caption, value] : rows) {
      foot.objects.push_back(FormObj::label(caption, {5150, y, 1150, 200}, false, HAlign::Right));
      foot.objects.push_back(FormObj::field(value, {6350, y, 1150, 200}, "@n-14.2", false, HAlign::Right));
      y += 200;
    }
    foot.objects.push_back(FormObj::rule({5150, y + 10, 2350, 0}));
    foot.objects.push_back(FormObj::label("Total:", {5150, y + 30, 1150, 220}, true, HAlign::Right));
    foot.objects.push_back(FormObj::field(h + "Amount", {6350, y + 30, 1150, 220}, "@n$-15.2", true, HAlign::Right));
  } else if (doc == DesignedDoc::PackSlip) {
    foot.objects.push_back(FormObj::label("Thank You", {0, 120, 7500, 220}, true, HAlign::Centre));
  }
  f.bands = {head, detail, foot};
  return f;
}

void writeDesignedForms() {
  const std::string folder = designer::formsFolder();
  must(!folder.empty(), "the forms folder");
  struct Named {
    DesignedDoc doc;
    const char* file;
    Str<250> SYSTEMS_Rec::*setting;
  };
  const Named forms[] = {{DesignedDoc::Order, "SalesOrder.frm", &SYSTEMS_Rec::SalesOrderForm},
                         {DesignedDoc::PickTicket, "PickTicket.frm", &SYSTEMS_Rec::PickTicketForm},
                         {DesignedDoc::PackSlip, "PackSlip.frm", &SYSTEMS_Rec::PackSlipForm},
                         {DesignedDoc::Quote, "PriceQuote.frm", &SYSTEMS_Rec::QuoteForm}};
  SET(SYS.KEYRECORDID);
  must(NEXT(SYSTEMS), "company settings");
  for (const Named& n : forms) {
    std::string why;
    must(designedForm(n.doc).save(folder + "/" + n.file, &why), "a designed form");
    // Named from the company folder, the sessions' current folder, so the folder can move.
    SYS.*n.setting = std::string("Forms\\") + n.file;
  }
  must(PUT(SYSTEMS), "company settings");
}
}  // namespace

const std::vector<db::File>& demoTables() {
  static const std::vector<db::File> files{SYSTEMS, ARCUST,   CONTACT,  PHONE,    ARSHIPTO, ARTITEM, ARTCODE,
                                           ARZIPTAX, GLMASTER, GLFISCAL, PREMP,   APVENDOR, EQHEADER, JCCODE,
                                           JCHEADER, INMASTER, INPRICE, ARBATCH, ARINVB,   ARDETB,   ARBATCHR,
                                           ARRCPTB, ARINVREB, ARINV,    ARDETAIL, ARRCPT,   ARINVREC, NOTES,
                                           JCPHASE, JCBILLCODE, JCCOST, GLTRANS, PRDETAIL, APBATCH, FILES::JCCOH,
                                           GLBANK,  CSBATCH, INLOC,   INBIN,    INITEM,   ORQHEAD,  ORQDET,   ORHEADER, ORDETAIL, ORSHIP,
                                           INASMBLY, INSERIAL, INPURCH, INVENDOR, CMMASTER, CMACT, CMGROUP, CMGRPMEM,
                                           CMLETTER, ARLIMITS, JCBILLHD, JCBILLDET, ARRETRECB, CSHEADB, CSDETB,
                                           CSAUTHB, CSHEADER, CSDETAIL, CSAUTH,   GLBATCH,  IMAGES};
  return files;
}

void writeDemoCompany(Date asOf, const std::string& clerkPasswordHash) {
  if (asOf == 0) asOf = TODAY();
  writeReference(asOf);
  writeCustomers(asOf);
  writeJobs(asOf);
  History history = writePostedDocuments(asOf);
  writeRetentionJob(asOf);
  writeDrawJob(asOf);
  writeUnappliedReceipt(asOf, history);
  writeBatchDocuments(asOf, history);
  writeJobCost(asOf);
  writeDrawJobCosts(asOf);
  writeTimeAndMaterialJob(asOf);
  writeOffice(clerkPasswordHash);
  writeSalesDocuments(asOf);
  writeItemExtras(asOf);
  writeItemPicture(asOf);
  writeRegisterDay(asOf);
  writeContactManager(asOf);
  writeSavedFormats(asOf);
  writeDesignedForms();
  writeDemoReportForms();
}

}  // namespace crv::host
