#pragma once
// The posting run's entry, and the backup before posting.
//
// `POSTINGCONTROL` reads the run to start in POSTTYPE and hands over to the run that the
// subsystem owning it registered for that value (the runs come with their subsystems). The
// run reads its input where the callers leave it: the tagged ids in TAGQUE, the copy batch
// of a void in DECIMALVARIABLE, the void's reason in GLTRANSDESC, USERID and COMPANYID, the
// record buffers. On return POSTTYPE is 99 only when the run posted, and TAGQUE and
// DECIMALVARIABLE are as the caller left them whatever the run did with them.
//
// A type no run is registered for posts nothing and says so ("Posting", exclamation icon).
// A run that throws, or returns with its transaction still open, posted nothing: its
// transaction is rolled back and the user is told.
//
// `PREPOSTBACKUP` copies the company's database before posting: for SQLite, a consistent
// copy taken with SQLite's online backup while other users keep working, written as
// "PrePost-YYYYMMDD-HHMMSS.db" in the company's backup folder (the ten newest are kept);
// for PostgreSQL the user is told that backups are the database server's. A backup that
// cannot be made is reported; the caller goes on either way.
#include <functional>
#include <string>

#include "platform/runtime/types.h"

namespace crv {

// The posting runs the module starts, by their POSTTYPE value.
namespace PostRun {
inline constexpr Byte InvoiceBatches = 2;
inline constexpr Byte ReceiptBatches = 3;
inline constexpr Byte InvoiceVoids = 12;
inline constexpr Byte ReceiptVoids = 16;
inline constexpr Byte RegisterBatches = 17;
// POSTTYPE on return when the run posted.
inline constexpr Byte Posted = 99;
}  // namespace PostRun

// A run: true when it posted. It runs on the caller's thread, may show its own windows
// and messages, and writes all or nothing (in its own transaction).
using PostingRun = std::function<bool()>;

// Registers the run for a POSTTYPE value, replacing one registered before (process-wide);
// an empty run removes it. `description` names what it posts in messages ("invoice
// batches").
void registerPostingRun(Byte postType, std::string description, PostingRun run);
bool postingRunRegistered(Byte postType);

void POSTINGCONTROL();
void PREPOSTBACKUP();

// Where PREPOSTBACKUP writes: the "Backup" folder of the data folder (DATAPATH, else the
// storage layer's data folder, else the database file's folder).
std::string prePostBackupFolder();
// The backup itself: the path of the copy made, or empty with the reason in `error` (for a
// PostgreSQL company too).
std::string makePrePostBackup(std::string& error);

}  // namespace crv
