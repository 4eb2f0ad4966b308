#pragma once
// The posting guard: the one sequence every posting hand-off of the module runs around the
// suite's posting run (invoice and receipt batches, invoice and receipt voids, cash registers).
//
//   if (ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches, [&] { rollForward(); }))
//     ...
//
// What it does, in order:
// - nothing at all when no batch is tagged (TAGQUE empty): a hand-off whose tagging was
//   cancelled never starts a run;
// - another user of the same company whose NETUSER row carries a posting text stops it:
//   "Right now <first name> <initial>. is posting <text>. ..." ("Another Posting In Process"),
//   unless the row's server has gone (its lease lapsed: a killed server's row holds nothing,
//   cleared or not);
// - "Posting Alert" in the COMPANYID section of CONTROLPATH\NetNotify.ini := "0";
// - the user's own NETUSER row gets the run's name as its posting text. A user without a row
//   (a run outside a served session) has one made for the run and removed after it, so the
//   guard holds for every user and nobody stays signed on for having posted. Two users who
//   pass the scan at the same moment both see each other once their texts are saved: both
//   are stopped, neither posts, and either may try again;
// - a served session's server must hold its lease once the text is saved ("Posting Not
//   Started" otherwise). On PostgreSQL each connection of a server holds a share of its lease
//   (host/serve.cpp), the run's own among them: the other servers take the server for a
//   running one, and its users' texts for standing, for as long as any of them is open;
// - PREPOSTBACKUP when the user's backup-before-posting flag is set;
// - POSTTYPE := the run, POSTINGCONTROL; on 99 POSTTYPE := 0 and `afterPosting` runs;
// - the posting text is cleared again, whether the run posted or not.
// Answers true when the run posted.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

namespace PostingRunName {
inline constexpr std::string_view Invoices = "Accounts Receivable Invoices";
inline constexpr std::string_view Receipts = "Accounts Receivable Receipts";
inline constexpr std::string_view InvoiceVoids = "A/R Invoice Voids";
inline constexpr std::string_view ReceiptVoids = "A/R Receipt Voids";
inline constexpr std::string_view Registers = "Inventory Pick Tickets";
}  // namespace PostingRunName

bool PostingGuard(std::string_view runName, Byte postType, const std::function<void()>& afterPosting = {});

// The same sequence with a question between claiming the posting text and the run (the void
// runs ask for their options there). `beforePosting` answering false stops the run: the
// posting text is cleared and nothing is posted. The backup runs after the question, or
// before it with `backupFirst` (so it is made even when the question is then cancelled).
struct PostingSteps {
  std::function<bool()> beforePosting;
  bool backupFirst = false;
  std::function<void()> afterPosting;
};
bool PostingGuard(std::string_view runName, Byte postType, const PostingSteps& steps);

// Who is signed on to a company: one NETUSER row per user with a live session of it, made
// when the user's first session begins and removed when their last ends (the server does
// both). Several servers may serve one company from one database: each row carries the number
// of the server that wrote it (its lease on the database, platform/db/lease.h), and a server
// removes only its own rows and those of a server whose lease has lapsed, no share of it held
// by any connection (one that was killed); a row of a server that still runs stays, and so
// does its posting text, whichever of its connections drops. The "in use"
// questions of the batch and register lists ask only about a holder who is signed on, through
// a server that still runs. Each answers false on a failure of the table (error state set).
//
// This process's server: its lease number, set before it forks its helpers so that its
// sessions' workers write it too; 0 outside a server (a command, a test).
inline constexpr std::string_view kServerLease = "server";
void setServerNumber(std::int32_t number);
std::int32_t serverNumber();
bool signOn(std::string_view user, std::string_view company);
bool signOff(std::string_view user, std::string_view company);
// Every so often, for the users still signed on through this server (`signOn` of each, in one
// read of the company's rows): a user whose row has gone (written by another server of the
// company that signed them off there) has one again, and the row of a server whose lease
// lapsed becomes this server's; a live server's row stays its own. False when the rows
// cannot be read; `failed` hears of each user whose row could not be written (error state set).
bool keepSignedOn(std::span<const std::string> users, std::string_view company,
                  const std::function<void(const std::string& user)>& failed);
// At a server's start: the company's rows that no live server keeps (this server's number
// from a killed server that had it, a row written outside any server, a lapsed lease's).
bool clearStaleSignOns(std::string_view company);
// At a server's orderly stop, once its sessions have ended: its own rows.
bool clearOwnSignOns(std::string_view company);
// The user is signed on to COMPANYID: a row written outside any server, by this server, or by
// a server that still holds its lease (a killed server's row, not yet cleared, signs nobody
// on). A table or a lease that cannot be read counts as signed on: the claim is asked about
// rather than taken over unasked.
bool userSignedOn(std::string_view user);

// The word a batch run ends with, "Posting Complete": "One receipt totalling 100.00 was posted
// from batch 5.", "3 invoices totalling 1,070.00 were posted from 2 batches."; `what` is the
// singular ("receipt", "invoice").
std::string postedWord(std::string_view what, long count, const Decimal& amount, const std::vector<Long>& batches);
void tellPosted(std::string_view what, long count, const Decimal& amount, const std::vector<Long>& batches);

}  // namespace crv::ar
