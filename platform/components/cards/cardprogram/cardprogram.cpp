/*
 * Turns an argument vector into a simulated card approval and writes the answer as a text file.
 * runCardProgram has the arguments parsed into a map keyed by the three-character prefix, and
 * cardProgramResult decides the outcome from that map. Its values are matched to kResultNames
 * purely by index, so the two must change together. Nothing is kept between runs: the same options
 * give the same values apart from the date and time.
 */
#include "platform/components/cards/cardprogram/cardprogram.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace crv::cards {

namespace {

// A value from the command line never breaks its result line.
std::string oneLine(std::string_view v) {
  std::string out;
  for (char c : v) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

// The amount in cents; false when the text is no amount.
bool cents(std::string_view text, long long& out) {
  bool negative = false;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long whole = 0, frac = 0;
  int places = 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        // Checked before the multiplication, so whole stays near 10^12 at most and whole * 100
        // below cannot overflow.
        if (whole > 100000000000LL) return false;
        whole = whole * 10 + (c - '0');
      } else if (places < 2) {
        // Digits after the second place are passed over, not rounded: "1.239" gives 123 cents.
        frac = frac * 10 + (c - '0');
        ++places;
      }
    } else if (c == ',') {
      // Grouping commas are skipped, so "1,234.50" gives 123450.
      continue;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  // A single decimal counts tenths: "5.1" leaves frac at 1, which becomes 10, for 510 cents.
  if (places == 1) frac *= 10;
  out = (whole * 100 + frac) * (negative ? -1 : 1);
  return true;
}

std::string amountText(long long c) {
  const long long a = c < 0 ? -c : c;
  char buf[40];
  // The sign is printed on its own because -50 / 100 is 0 and would lose it; -50 gives "-0.50".
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", a / 100, a % 100);
  return buf;
}

std::string option(const std::map<std::string, std::string>& o, const char* name) {
  auto it = o.find(name);
  return it == o.end() ? std::string() : oneLine(it->second);
}

}  // namespace

std::map<std::string, std::string> cardProgramOptions(const std::vector<std::string>& args) {
  std::map<std::string, std::string> o;
  for (const std::string& a : args) {
    // The colon must be the fourth character: "-be:12" becomes key "-be" with value "12". "-be:"
    // is kept with an empty value, and a repeated option replaces the earlier one.
    if (a.size() < 4 || a[0] != '-' || a[3] != ':') continue;
    o[a.substr(0, 3)] = a.substr(4);
  }
  return o;
}

std::vector<std::string> cardProgramResult(const std::map<std::string, std::string>& o) {
  const std::string kind = option(o, "-ab");
  const std::string profile = option(o, "-bs");
  long long amount = 0;
  // cents sets amount only on success, so a void without a readable amount goes on with 0.
  const bool amountOk = cents(option(o, "-be"), amount);
  bool approved = false;
  std::string message;
  int code = 0;
  if (kind == "GenericVoid") {
    approved = true;
  } else if (kind != "CreditSale" && kind != "CreditReturn") {
    message = "Unknown transaction type";
    code = 3;
  } else if (!amountOk || amount <= 0) {
    message = "Invalid amount";
    // Reached only with a positive amount, so the remainder is the cents: 20.13 is 2013, and 2013
    // % 100 is 13.
    code = 4;
  } else if (amount % 100 == 13) {
    message = "Do Not Honor";
    code = 5;
  } else {
    approved = true;
  }
  // A stored profile stands for its own card; otherwise the counter's test card.
  std::string last4 = "1111";
  if (!profile.empty()) {
    // Short profiles are padded on the left to four characters: "42" gives "0042", while "90210"
    // gives "0210".
    last4 = profile.size() >= 4 ? profile.substr(profile.size() - 4) : std::string(4 - profile.size(), '0') + profile;
  }
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%m/%d/%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  const std::string invoice = option(o, "-br");
  // The remainder keeps the number at seven digits, from 1000000 to 9999999: 1234.50 gives
  // CIP1123450. The absolute value matters for voids, which are approved without a check of the
  // sign.
  const std::string reference = approved ? "CIP" + std::to_string(1000000 + (amount < 0 ? -amount : amount) % 9000000) : "";

  std::vector<std::string> v(kResultNames.size());
  v[0] = approved ? "APPROVED" : "DECLINED";
  v[1] = approved ? "Approved" : message;
  v[2] = kind;
  v[3] = reference;
  v[4] = approved ? amountText(amount) : "0.00";
  v[5] = approved ? "A" + last4 + "Z" : "";
  v[6] = "VISA";
  v[7] = profile.empty() ? "S" : "P";
  v[8] = "XXXXXXXXXXXX" + last4;
  v[9] = amountText(amount);
  v[10] = "0.00";
  v[11] = "0.00";
  v[12] = profile.empty() ? "0" : profile;
  v[13] = approved ? "Y" : "";
  v[14] = approved ? "Card payment approved" : "Card payment declined";
  v[15] = option(o, "-bj");
  v[16] = approved ? "M" : "";
  v[17] = invoice;
  v[18] = option(o, "-bl");
  v[19] = option(o, "-bm");
  v[20] = "1";
  v[21] = date;
  v[22] = time;
  v[23] = std::to_string(code);
  v[24] = approved ? "ACQ" + reference : "";
  v[25] = last4;
  return v;
}

int runCardProgram(const std::vector<std::string>& args) {
  const auto o = cardProgramOptions(args);
  auto it = o.find("-ac");
  if (it == o.end() || it->second.empty()) return 2;
  const std::vector<std::string> values = cardProgramResult(o);
  // The temporary file sits beside the result, so the rename stays within one folder.
  const std::string temp = it->second + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return 3;
    for (std::size_t i = 0; i < values.size(); ++i) out << kResultNames[i] << ": " << values[i] << "\r\n";
    // Buffered output may fail only when it is flushed, so success is judged here; the stream is
    // then closed by the end of the block, before the rename.
    if (!out.flush()) return 3;
  }
  // Whole or not at all: the reader never sees half a result.
  if (std::rename(temp.c_str(), it->second.c_str()) != 0) {
    std::remove(temp.c_str());
    return 3;
  }
  return 0;
}

}  // namespace crv::cards
