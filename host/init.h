#pragma once
// `corvane init`: makes a company -- its folder, its database with every table of the
// dictionary, the company settings, the settings files the module reads, the card-data key
// and an administrator with every right -- and, with `demo`, fills it with a sample company.
// The card-data key goes into the installation's key folder (mode 0700; the key 0600), named
// after the company and a random part, never into the company folder unless asked to.
#include <filesystem>
#include <string>
#include <string_view>

#include "host/company.h"
#include "platform/runtime/datetime.h"

namespace crv::host {

struct InitOptions {
  fs::path folder;
  std::string database;     // empty: SQLite in the folder; else a PostgreSQL URL
  std::string companyName;  // empty: "My Company" (or the demo company's name)
  std::string adminUser = "ADM";
  std::string adminName = "Administrator";
  bool demo = false;
  Date asOf = 0;            // the demo's "today" (its invoice and receipt dates); 0: today
  fs::path keyFolder;       // where the card-data key goes; empty: defaultKeyFolder()
  bool keyInFolder = false; // allows a key folder inside the company folder
};

struct InitResult {
  Company company;
  std::string adminUser;
};

// Throws HostError; on failure a folder it made is removed again and no row is left.
InitResult initCompany(const InitOptions& options, std::string_view password);

// COMPANYID from a company name: its first five letters and digits, upper-cased.
std::string companyIdFor(std::string_view companyName);

}  // namespace crv::host
