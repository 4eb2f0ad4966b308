#pragma once
// The GLMaster table; gl.h gathers its family.
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/db/dictionary.h"

namespace crv {

#define GLMASTER_FIELDS(F, FA) \
  F(Account, STRING, 12)       \
  F(Description, STRING, 40)   \
  F(AccountType, STRING, 1)
#define GLMASTER_KEYS(K)                      \
  K(KEYACCOUNT, "+Account", "primary nocase")
CRV_DECLARE_TABLE(GLMASTER, GLM)

// The kind of a ledger account, by the letter its AccountType keeps: what the windows, the
// posting runs and the company's settings check an account for. An invoice's A/R account is a
// receivable account; cash received is banked in a checking account; sales tax collected and
// refunds payable are owed, so they post to liability accounts.
enum class AccountKind : char {
  Asset = 'A',
  Checking = 'C',
  Receivable = 'R',
  Liability = 'L',
  Equity = 'E',
  Income = 'I',
  Other = 'X',  // an expense or any other
};
struct AccountKindName {
  AccountKind kind;
  const char* meaning;  // "checking account"
};
inline constexpr AccountKindName kAccountKinds[] = {
    {AccountKind::Asset, "asset"},         {AccountKind::Checking, "checking account"},
    {AccountKind::Receivable, "receivable"}, {AccountKind::Liability, "liability"},
    {AccountKind::Equity, "equity"},       {AccountKind::Income, "income"},
    {AccountKind::Other, "expense or other"}};

constexpr char letterOf(AccountKind kind) { return static_cast<char>(kind); }

// The kind an account's type names, in either case, trailing blanks aside; nullopt for a
// blank type or a letter that is no kind.
inline std::optional<AccountKind> accountKindOf(std::string_view type) {
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  if (type.size() != 1) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
  for (const AccountKindName& k : kAccountKinds)
    if (letterOf(k.kind) == letter) return k.kind;
  return std::nullopt;
}

}  // namespace crv
