#include "frame/module.h"

#include "frame/cardrequest.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "frame/spellchecker.h"
#include "platform/components/mail/netemail.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/libs/suitelibs.h"

namespace crv::ar {

// Defined in this order, so they are made in this order; unload ends them in the reverse.
EasyAutoEntryClass ModuleAutoEntry;
abc::FuzzyClass ModuleFuzzy;
abc::ErrorClass ModuleErrors;
abc::INIClass ModuleINIFile;

namespace {

constexpr std::array<std::string_view, 172> kModuleTables = {
    "APBATCH",     "APDETAIL",   "APDETB",      "APDETPMB",   "APDETPMT",     "APHIST",     "APIBALIAS",
    "APINV",       "APINVB",     "APINVPMB",    "APINVPMT",   "APLIMITS",     "APVENDOR",   "ARBATCH",
    "ARBATCHR",    "ARCUST",     "ARDETAIL",    "ARDETB",     "ARDETPRT",     "ARINV",      "ARINVALIAS",
    "ARINVB",      "ARINVBALIAS", "ARINVC",     "ARINVCP",    "ARINVPRT",     "ARINVREB",   "ARINVREC",
    "ARLIMITS",    "ARRCPT",     "ARRCPTB",     "ARRETREC",   "ARRETRECB",    "ARSHIPTO",   "ARSPCUST",
    "ARSPINV",     "ARTCODE",    "ARTITEM",     "ARZIPTAX",   "CMACT",        "CMGROUP",    "CMGRPMEM",
    "CMLETTER",    "CMMASTER",   "CONTACT",     "CONTROL",    "CSAUTH",       "CSAUTHB",    "CSBATCH",
    "CSDETAIL",    "CSDETB",     "CSHEADB",     "CSHEADBALIAS", "CSHEADER",   "DROPLIST",   "EMAILLOG",
    "EQCOST",      "EQHEADER",   "EQPRIOR",     "EQPRIORM",   "EXPIRE",       "EXPORT",     "GLAMORT",
    "GLBAL",       "GLBANK",     "GLBATCH",     "GLCGMEM",    "GLCGROUP",     "GLDEPMEM",   "GLDEPR",
    "GLFISCAL",    "GLGROUP",    "GLGRPMEM",    "GLLOAN",     "GLMASTER",     "GLREC",      "GLRECTRN",
    "GLSTMT",      "GLSUBACT",   "GLTGRPP",     "GLTRANS",    "GLTRANSB",     "GLTRANSGROUP", "IMAGES",
    "IMPORT",      "INASMBLY",   "INBIN",       "INITEM",     "INLOC",        "INMASTER",   "INMASTERALIAS",
    "INPRICE",     "INPURCH",    "INSERIAL",    "INVENDOR",   "JCACT",        "JCACTCO",    "JCACTLNK",
    "JCACTPRE",    "JCBILLCODE", "JCBILLDET",   "JCBILLHD",   "JCCOD",        "JCCODE",     "JCCODELINK",
    "JCCOH",       "JCCOST",     "JCEXCEPT",    "JCHEADER",   "JCLIMITS",     "JCMANAGER",  "JCPHASE",
    "JCPIECE",     "JCWAGE",     "LIMLIST",     "MEMLIMIT",   "NETUSER",      "NOTES",      "ORASHD",
    "ORDETAIL",    "ORHEADER",   "ORPDET",      "ORPHEAD",    "ORQASHD",      "ORQDET",     "ORQHEAD",
    "ORQPDET",     "ORQPHEAD",   "ORSHIP",      "PHONE",      "PLDDEP",       "PODETAIL",   "PODETSER",
    "POMASTER",    "POREC",      "POSTLOG",     "PRDDEP",     "PRDETAIL",     "PREMP",      "PREMPD",
    "PREMPDEP",    "PREMPF",     "PREMPHST",    "PREMPL",     "PREMPS",       "PRHCKDET",   "PRLIAB",
    "PRLOCAL",     "PRPRIOR",    "PRPRIORD",    "PRPRIORF",   "PRPRIORL",     "PRPRIORS",   "PRSTATE",
    "PRSTLIAB",    "PRSTWC",     "PRTAXITM",    "PRTAXTBL",   "PRTDED",       "PRTFRNG",    "PRTIMDET",
    "PRTIMHD",     "PRTIMHDJ",   "PRTIMX",      "PRTRANS",    "PRUNTRAN",     "PRWC",       "SYSTEMS",
    "SYSTEMS2",    "USERDEF",    "USERFILE",    "USERLOG",
};

// The runtime the module runs on, as the mail library's banner names it.
constexpr std::string_view kRuntimeName = "Corvane runtime";
constexpr int kRuntimeVersion = 8000;

constexpr std::string_view kBannerVersion = "[Nettalk Template] NetTalk Template version 8.25";

// The load's state. The once-flags are bytes as the host sees them: 0 at load, 1 after
// the first call, never back to 0 while the library stays loaded.
struct Load {
  bool loaded = false;
  std::vector<std::string> commandLine;
  Byte initDone = 0;
  Byte killDone = 0;
};
Load& load() {
  static Load l;
  return l;
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool hasSwitch(const std::vector<std::string>& commandLine, std::string_view name) {
  for (const std::string& arg : commandLine)
    if (sameText(arg, name)) return true;
  return false;
}

void writeBanner(bool start) {
  if (!mailBannerWanted(load().commandLine)) return;
  for (const std::string& line : mailBannerLines(start)) mail::NetDebugTrace(line);
}

// Ends an object and puts a new one in its place (the same type at the same address, so
// the global's name refers to the new one): the next load starts from a fresh object, and
// the process's own end of the objects finds live ones.
template <class T>
void renew(T& object) {
  std::destroy_at(&object);
  std::construct_at(&object);
}

void StartModuleObjects() {
  ModuleErrors.Init();  // the loading thread's own error status
  ModuleINIFile.Init(".\\crvar.INI", 0, 0);
  GlobalINI = &ModuleINIFile;
  if (!GlobalErrors) GlobalErrors = &ModuleErrors;
  ModuleFuzzy.Init();
  ModuleFuzzy.SetOption(1, 1);
  ModuleFuzzy.SetOption(2, 0);

  JSPELL_SETEXEPATH(LONGPATH());
  JSPELL_GETINIFILENAME("sol.ini");
  MOD.SpellLanguage = "en_US";

  writeBanner(true);

  // The whole path is kept, however long: a cut name would put the store somewhere else.
  std::string store = SHORTPATH();
  if (store.empty() || (store.back() != '/' && store.back() != '\\')) store += '/';
  store += "EasyAutoEntry.tps";
  ModuleAutoEntry.InitGlobals(store, "");
  if (GLO.EASYAUTOENTRY == 0) ModuleAutoEntry.SetStatus(0, 0);
}

void StopModuleObjects() {
  mail::NetCloseCallBackWindow();
  writeBanner(false);
  ModuleAutoEntry.CloseWindow();
  ModuleFuzzy.Kill();
  ModuleINIFile.Kill();
  GlobalINI = nullptr;
  GlobalErrors = nullptr;
}

void loadModule(std::vector<std::string> commandLine) {
  Load& l = load();
  if (l.loaded) throw std::logic_error("the module library is already loaded");
  l = Load{true, std::move(commandLine), 0, 0};
  MOD = ModGroup{};
  CARDMOD = CardModGroup{};
  // Every table in the dictionary, and the class library asking and answering through this
  // thread's GLOBALREQUEST and GLOBALRESPONSE, before any procedure runs.
  registerDataTables();
  StartModuleObjects();
}

void unloadModule() {
  StopModuleObjects();
  renew(ModuleINIFile);
  renew(ModuleErrors);
  renew(ModuleAutoEntry);
  renew(ModuleFuzzy);
  // No table's file managers are left pointing at an error object that may be gone.
  for (std::string_view t : kModuleTables) bindFileErrors(t, nullptr);
  MOD = ModGroup{};
  CARDMOD = CardModGroup{};
  load() = Load{};
}

}  // namespace

void CRVAR_INIT(abc::ErrorClass* errors, abc::INIClass* ini) {
  Load& l = load();
  if (l.initDone) return;
  l.initDone = 1;
  if (errors) GlobalErrors = errors;
  if (ini) GlobalINI = ini;
  for (std::string_view t : kModuleTables) bindFileErrors(t, GlobalErrors);
  // The suite's libraries get the arguments as the host passed them, nulls included.
  CRVDATA_INIT(errors, ini);
  CRVMISC_INIT(errors, ini);
  CRVM2_INIT(errors, ini);
  CRVAP_INIT(errors, ini);
  CRVGL_INIT(errors, ini);
  CRVIN_INIT(errors, ini);
  CRVJC_INIT(errors, ini);
  CRVEQ_INIT(errors, ini);
  CRVPR_INIT(errors, ini);
}

void CRVAR_KILL() {
  Load& l = load();
  if (l.killDone) return;
  l.killDone = 1;
  CRVDATA_KILL();
  CRVMISC_KILL();
  CRVM2_KILL();
  CRVAP_KILL();
  CRVGL_KILL();
  CRVIN_KILL();
  CRVJC_KILL();
  CRVEQ_KILL();
  CRVPR_KILL();
}

std::span<const std::string_view> moduleTables() { return kModuleTables; }

ModuleLibrary::ModuleLibrary(std::vector<std::string> commandLine) { loadModule(std::move(commandLine)); }

ModuleLibrary::ModuleLibrary(int argc, const char* const* argv)
    : ModuleLibrary(argv && argc > 0 ? std::vector<std::string>(argv, argv + argc) : std::vector<std::string>{}) {}

ModuleLibrary::~ModuleLibrary() { unloadModule(); }

bool moduleLoaded() { return load().loaded; }

std::vector<std::string> mailBannerLines(bool start) {
  const std::string using_ = "[Nettalk Template] NetTalk Template using " + std::string(kRuntimeName) + " " +
                             std::to_string(kRuntimeVersion / 1000) + "." + std::to_string(kRuntimeVersion / 100 % 10);
  if (start)
    return {std::string(kBannerVersion), using_, "[Nettalk Template] NetTalk Object version 8.25",
            "[Nettalk Template] ABC Template Chain"};
  return {std::string(kBannerVersion), using_, "[Nettalk Template] Closing Down NetTalk (Object) version 8.25"};
}

bool mailBannerWanted(const std::vector<std::string>& commandLine) {
  if (hasSwitch(commandLine, "/netnolog")) return false;
  for (std::string_view s : {"/nettalklog", "/nettalklogerrors", "/neterrors", "/netall"})
    if (hasSwitch(commandLine, s)) return true;
  return false;
}

}  // namespace crv::ar
