#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "installer/install_places.h"
#include "installer/install_questions.h"
#include "installer/package_reader.h"
#include "viewer/access_gate.h"
#include "viewer/attempt_limiter.h"
#include "viewer/browser_launch.h"
#include "viewer/http_exchange.h"

namespace quorvex::setup {

// The installation as pages in the browser, served on 127.0.0.1 behind the
// viewer's access gate, in the look of the viewer's own pages: one page asks
// what the command line would tell (the licence to accept, the installation
// password, the program's own folder), installs, and then offers to open
// the installed program (/open, started on its own, no shell), asks the
// user's details (UserDetails "1") and gives the mailto: link that sends
// them. Every form is answered with a 303 to "/", which shows what came of
// it. Finish (or Cancel) ends the wizard (its program then ends the window's
// browser). A form from any other origin is refused; wrong installation
// passwords slow further attempts down. Thread-safe.
class SetupWizard {
 public:
  // Starts the installed program at a path; false when it could not.
  using ProgramStarter = std::function<bool(const std::string& program)>;

  // REQUIRES: `package` outlives the wizard. `clock` times the waits after
  // wrong installation passwords; `start` opens the installed program.
  SetupWizard(PackageReader& package, InstallEnvironment env, std::string package_path,
              viewer::AccessGate gate,
              viewer::AttemptLimiter::Clock clock = std::chrono::steady_clock::now,
              ProgramStarter start = viewer::StartDetached);

  viewer::Reply Handle(const viewer::Request& request);
  // Set once the person finished or cancelled: the server may stop.
  bool Finished() const;

  const viewer::AccessGate& Gate() const { return gate_; }

 private:
  enum class Step { kAsk, kInstalled, kDetailsGiven, kFinished };

  viewer::Reply Page() const;
  viewer::Reply InstallForm(const std::string& body);
  viewer::Reply DetailsForm(const std::string& body);
  viewer::Reply OpenProgram();

  PackageReader& package_;
  const InstallEnvironment env_;
  const std::string package_path_;
  viewer::AccessGate gate_;
  mutable std::mutex mutex_;
  Step step_ = Step::kAsk;
  const ProgramStarter start_;
  std::string error_;   // why the last attempt installed nothing
  std::string opened_;  // what came of the last Open
  // The folder and the licence's tick of the last attempt, offered again.
  std::optional<std::string> typed_folder_;
  bool licence_accepted_ = false;
  std::optional<Installed> installed_;
  std::string mailto_;               // the link that sends the user's details
  viewer::AttemptLimiter attempts_;  // of the installation password
};

}  // namespace quorvex::setup
