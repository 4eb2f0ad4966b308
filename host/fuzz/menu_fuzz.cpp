// Any bytes as what a browser sends a session of the receivables module: each line one message
// of the web protocol, handed over a real channel to a session made as the server makes each
// signed-in user's (the module's own menu, every procedure it opens on a thread of its own),
// on the sample company signed in as its administrator. The menu's Customers opens the real
// customer list and its form; the seeds walk them, the fuzzer goes on from there. Nothing may
// crash the session, whatever the messages.
//
// The sample company is made once for the process: what one input changes in it (a customer
// added or removed) the next input finds, as a user of the company would. How a session is
// driven: platform/fuzz/protocolsession.h.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/company.h"
#include "host/init.h"
#include "host/serve.h"
#include "platform/db/file.h"
#include "platform/fuzz/protocolsession.h"
#include "platform/runtime/datetime.h"
#include "platform/web/webdriver.h"
#include "platform/web/worker.h"

namespace {

namespace fs = std::filesystem;
using namespace crv;

// The sample company, made at the first input under a folder of its own; removed at exit.
struct Sample {
  fs::path root;
  host::Company company;
  Sample() {
    char tmpl[] = "/tmp/crv-menu-fuzz-XXXXXX";
    root = ::mkdtemp(tmpl);
    host::InitOptions o;
    o.folder = root / "company";
    o.demo = true;
    o.asOf = DATE(6, 30, 2025);
    o.keyFolder = root / "keys";
    host::initCompany(o, "a-long-enough-password");
    company = host::loadCompany(o.folder);
    host::connectCompany(company);
    db::closeConnection();
  }
  ~Sample() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Sample& sample() {
  static Sample s;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sample& co = sample();
  crv::fuzz::Session s;
  s.program = [&co](web::SessionChannel& ch, const web::WebDriverOptions& options) {
    web::UserInfo user;
    user.name = "ADM";
    user.details["full_name"] = "Administrator";
    user.details["session_folder"] = options.session_folder.string();
    host::prepareCompanySession(co.company, {})(ch, user);
  };
  // The menu opens each procedure on a thread of its own; a list opens its form.
  s.opensWindow = [](const nlohmann::json& m) {
    const auto c = m.find("control");
    if (c == m.end() || !c->is_string()) return false;
    const std::string control = c->get<std::string>();
    if (m.value("window", nlohmann::json()) == 1)
      return control.rfind("?Open:", 0) == 0 || (control.rfind("?Menu:", 0) == 0 && control != "?Menu:Exit");
    return control == "?Insert" || control == "?Change";
  };
  s.start();
  crv::fuzz::driveLines(s, data, size);
  return 0;  // the session ends with s
}
