/*
 * Serves the installer as HTML pages whose forms move one shared step from asking, through
 * installed and details given, to finished. Handle passes a request through the gate, takes the
 * mutex and hands a POST to the method for its path. InstallForm, DetailsForm and OpenProgram
 * change the state and redirect to the start address, where Page draws what the step calls for.
 * Messages and typed values are therefore kept in members between the POST and the next drawing.
 * Finishing is the exception: it draws its page directly, because the server stops after it.
 */
#include "installer/setup_wizard.h"

#include <chrono>
#include <utility>

#include "archive/setup_package.h"
#include "installer/install_error.h"
#include "installer/installation.h"
#include "platform/file_system.h"
#include "viewer/page_templates.h"
#include "viewer/percent_coding.h"

namespace quorvex::setup {
namespace {

using viewer::HtmlEscaped;
using viewer::Reply;
using viewer::Request;

// Scripts, images and outside files are all blocked; inline styles are let through because
// HtmlReply puts its style sheet into the page. A page that needs more must widen this policy.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'";

// Added to the viewer's own look: a wider card, fields one under the other,
// the licence in a box of its own, and buttons side by side at the foot.
constexpr std::string_view kWizardStyle =
    "main{max-width:36em;margin:1.2em auto;padding:1.2em 1.6em}"
    "label{display:block;margin:.9em 0 .3em}"
    "label.check{display:flex;align-items:center;gap:.5em}"
    "input[type=text],input[type=password],input[type=email]{width:100%;box-sizing:border-box}"
    "input[type=checkbox]{width:auto;margin:0}"
    ".licence{white-space:pre-wrap;border:1px solid #ccc;border-radius:3px;padding:.5em .7em;"
    "height:13em;overflow:auto;font-size:.85em;background:#fafafa}"
    ".error{color:#a00}.note{color:#555}"
    ".buttons{display:flex;justify-content:flex-end;gap:.6em;margin-top:1.4em}"
    ".buttons button{min-width:6.5em}"
    "code{overflow-wrap:anywhere}"
    "@media (prefers-color-scheme:dark){.licence{background:#1c1d20;border-color:#45474d}"
    ".error{color:#ff8a80}.note{color:#aaa}}";

// The wizard has one browser session: its window's.
const viewer::AttemptLimiter::Session kWindow = "window";

Reply EmptyReply(int status) {
  Reply reply;
  reply.status = status;
  // The start address shows a different page after each step, so a stored copy would show an
  // outdated one.
  reply.AddHeader("Cache-Control", "no-store");
  return reply;
}

// The title is escaped here but the content goes in as it is, so callers must escape each value
// they build into it.
Reply HtmlReply(const std::string& title, const std::string& content) {
  Reply reply = EmptyReply(200);
  reply.AddHeader("Content-Type", "text/html; charset=utf-8");
  reply.AddHeader("Content-Security-Policy", kPolicy);
  // Under a no-referrer policy browsers send the origin of a form POST as null, which Handle would
  // refuse. This policy keeps the real origin on the wizard's own forms.
  reply.AddHeader("Referrer-Policy", "same-origin");
  reply.SetBody(
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
      HtmlEscaped(title) + "</title><style>" + std::string(viewer::OwnPageStyle()) +
      std::string(kWizardStyle) + "</style></head>\n<body><main id=\"qv-setup\">\n<h1>" +
      HtmlEscaped(title) + "</h1>\n" + content + "</main></body></html>\n");
  return reply;
}

Reply SeeStart() {
  // Status 303 makes the browser fetch the page with GET, so reloading it does not send the form a
  // second time.
  Reply reply = EmptyReply(303);
  reply.AddHeader("Location", "/");
  return reply;
}

std::string Field(const std::string& body, const char* name) {
  // A missing field reads like an empty one. Browsers leave out an unticked checkbox, so the
  // licence box then gives an empty string and not 1.
  return viewer::FormField(body, name).value_or("");
}

// An empty form that posts to `action`: its button stands in the row of
// buttons, which names it with form="id".
std::string ActionForm(const char* id, const char* action) {
  // Neither argument is escaped, so both must be plain literals. HTML forms cannot be nested,
  // which is why the buttons refer to these forms by id.
  return "<form id=\"" + std::string(id) + "\" method=\"post\" action=\"" + action + "\"></form>\n";
}

// A button of the row at the foot of the page, sending the form `id`.
std::string Button(const char* form, const char* caption) {
  return "<button type=\"submit\" form=\"" + std::string(form) + "\">" + caption + "</button>";
}

std::string Buttons(const std::string& buttons) {
  return "<div class=\"buttons\">" + buttons + "</div>\n";
}

}  // namespace

SetupWizard::SetupWizard(PackageReader& package, InstallEnvironment env, std::string package_path,
                         viewer::AccessGate gate, viewer::AttemptLimiter::Clock clock,
                         ProgramStarter start)
    : package_(package),
      env_(std::move(env)),
      package_path_(std::move(package_path)),
      gate_(std::move(gate)),
      start_(std::move(start)),
      attempts_(std::move(clock)) {}

bool SetupWizard::Finished() const {
  // Handle holds this mutex for the whole of a request, so during an installation the answer waits
  // until it is over.
  const std::lock_guard lock(mutex_);
  return step_ == Step::kFinished;
}

Reply SetupWizard::Handle(const Request& request) {
  if (request.target.empty() || request.target.front() != '/') return EmptyReply(400);
  viewer::AccessGate::Admission admission = gate_.Check(request);
  if (admission.verdict == viewer::AccessGate::Verdict::kDenied) return EmptyReply(403);
  // The cookie travels with a redirect, so the page itself is drawn only for the request that
  // follows.
  if (admission.verdict == viewer::AccessGate::Verdict::kSetCookie) {
    Reply reply = SeeStart();
    reply.AddHeader("Set-Cookie", std::move(admission.set_cookie));
    return reply;
  }
  if (admission.verdict == viewer::AccessGate::Verdict::kStarted) {
    Reply reply = EmptyReply(200);
    reply.AddHeader("Content-Type", "text/html; charset=utf-8");
    reply.AddHeader("Content-Security-Policy", kPolicy);
    reply.AddHeader("Set-Cookie", std::move(admission.set_cookie));
    reply.SetBody(viewer::EnterPage("/"));
    return reply;
  }
  // The query is cut off, so /?a=1 is routed as /. Without a question mark find returns npos and
  // substr keeps the whole target.
  const std::string path = request.target.substr(0, request.target.find('?'));
  // Held until the reply is built, so two submissions cannot both find the step at kAsk and
  // install twice.
  const std::lock_guard lock(mutex_);
  if (request.method == "GET" || request.method == "HEAD") {
    return path == "/" ? Page() : EmptyReply(404);
  }
  if (request.method != "POST") return EmptyReply(405);
  // Forms come from the wizard's own page only.
  if (request.origin_fields != 1 || request.origin != gate_.Origin()) return EmptyReply(403);
  if (path == "/install") return InstallForm(request.body);
  if (path == "/details") return DetailsForm(request.body);
  if (path == "/open") return OpenProgram();
  // Accepted at every step, because Cancel on the first page and Finish on the later ones both
  // post here.
  if (path == "/finish") {
    // The last page, which closes its window: the server stops once it is
    // sent.
    step_ = Step::kFinished;
    Reply reply = Page();
    reply.close = true;
    return reply;
  }
  return EmptyReply(404);
}

Reply SetupWizard::InstallForm(const std::string& body) {
  // A form sent again after the installation, by a double click for instance, only leads to the
  // current page.
  if (step_ != Step::kAsk) return SeeStart();
  const SettingsList& settings = package_.Settings();
  // The folder is set even when the field is empty, so Install does not fall back to the package's
  // folder but throws its request to name one.
  InstallRequest request{.package_path = package_path_,
                         .dest = std::nullopt,
                         .folder = Field(body, "folder"),
                         .accept_licence = Field(body, "accept") == "1",
                         .password = std::nullopt};
  // Shown again should this attempt install nothing: what was typed is kept.
  typed_folder_ = request.folder;
  licence_accepted_ = request.accept_licence;
  // Set only for an encrypted package, so the tests of request.password below also mean that a
  // password is needed. The password is not kept for the next drawing.
  if (settings.Flag(kEncryptedKey)) request.password = Field(body, "password");
  if (settings.Flag(kLicenceKey) && !request.accept_licence) {
    error_ = "Please accept the licence: without it nothing is installed.";
    return SeeStart();
  }
  if (request.password && request.password->empty()) {
    error_ = "Please give the installation password: without it nothing is installed.";
    return SeeStart();
  }
  // Guessing the password is slowed down as a site's passwords are.
  if (request.password) {
    // The empty fields were turned away above, so they do not reach the limiter. A positive result
    // is the time still to wait, and nothing is installed during it.
    const std::chrono::seconds wait = attempts_.Begin(kWindow, &attempts_);
    if (wait.count() > 0) {
      const std::string seconds = std::to_string(wait.count());
      error_ = "Too many wrong passwords. Please wait " + seconds +
               (seconds == "1" ? " second" : " seconds") + ", then try again.";
      return SeeStart();
    }
  }
  try {
    // An exception skips the lines after it and leaves the step at kAsk, so the form comes back
    // with the message and another attempt is possible. The step moves on only after installed_
    // has its value.
    installed_ = Install(package_, request, env_);
    attempts_.Succeeded(kWindow, &attempts_);
    error_.clear();
    step_ = Step::kInstalled;
  } catch (const std::exception& error) {
    error_ = error.what();
  }
  return SeeStart();
}

Reply SetupWizard::DetailsForm(const std::string& body) {
  if (step_ != Step::kInstalled) return SeeStart();
  const SettingsList& settings = package_.Settings();
  const UserDetails details{.name = Field(body, "name"),
                            .organisation = Field(body, "organisation"),
                            .email = Field(body, "email")};
  // Nothing is sent from here: the link is only stored, and the person sends the details by
  // opening it from the next page.
  mailto_ = UserDetailsMailto(settings.Value(kMailAddrKey), settings.Value(kTitleKey), details);
  step_ = Step::kDetailsGiven;
  return SeeStart();
}

Reply SetupWizard::OpenProgram() {
  if (step_ != Step::kInstalled && step_ != Step::kDetailsGiven) return SeeStart();
  std::string title = package_.Settings().Value(kTitleKey);
  if (title.empty()) title = "The program";
  // The step check above guarantees that installed_ is set. The step itself does not change, so
  // the program can be opened again, and the new message replaces the last one.
  opened_ = start_(installed_->program) ? title + " was started."
                                        : title + " could not be started: " + installed_->program;
  return SeeStart();
}

// Reads the shared state without locking, so it must be called with the mutex held, as Handle
// does.
Reply SetupWizard::Page() const {
  const SettingsList& settings = package_.Settings();
  std::string title = settings.Value(kTitleKey);
  if (title.empty()) title = "the program";
  const std::string heading = "Install " + title;
  std::string content;
  // Once the program is installed: what came of the last Open, and the forms
  // of Open and Finish.
  const auto open_and_finish = [&] {
    if (!opened_.empty())
      content += "<p class=\"note\" id=\"opened\">" + HtmlEscaped(opened_) + "</p>\n";
    content += ActionForm("open", "/open") + ActionForm("finish", "/finish");
  };
  switch (step_) {
    case Step::kAsk: {
      // The message can contain the folder the person typed, so it is escaped like other outside
      // text.
      if (!error_.empty()) content += "<p class=\"error\">" + HtmlEscaped(error_) + "</p>\n";
      content += "<form id=\"install\" method=\"post\" action=\"/install\">\n";
      if (settings.Flag(kLicenceKey)) {
        content += "<p>Please read the licence.</p>\n<div class=\"licence\">" +
                   HtmlEscaped(package_.Text(kLicenceEntry)) +
                   "</div>\n<label class=\"check\"><input type=\"checkbox\" name=\"accept\" "
                   "value=\"1\"" +
                   std::string(licence_accepted_ ? " checked" : "") +
                   "> I accept the licence</label>\n";
      }
      if (settings.Flag(kEncryptedKey)) {
        content +=
            "<label for=\"password\">Installation password</label>\n<input type=\"password\" "
            "id=\"password\" name=\"password\" autocomplete=\"off\">\n";
      }
      // A folder typed in an earlier attempt wins over the package's default, even when it was
      // left empty.
      const std::string folder =
          typed_folder_.value_or(DefaultProgramFolder(settings, env_, package_path_));
      content +=
          "<label for=\"folder\">Install into this folder</label>\n<input type=\"text\" "
          "id=\"folder\" name=\"folder\" value=\"" +
          HtmlEscaped(folder) + "\" spellcheck=\"false\">\n</form>\n" +
          ActionForm("cancel", "/finish") +
          Buttons(Button("cancel", "Cancel") + Button("install", "Install"));
      break;
    }
    case Step::kInstalled:
      content += "<p>" + HtmlEscaped(title) + " is installed in <code id=\"installed\">" +
                 HtmlEscaped(installed_->folder) +
                 "</code>, with a launcher in the applications menu.</p>\n"
                 "<p class=\"note\">To remove it, choose Uninstall in the launcher&#39;s menu, "
                 "or run <code>" +
                 HtmlEscaped(installed_->uninstaller) +
                 "</code>; it asks before it removes anything.</p>\n";
      open_and_finish();
      // The details form needs both the setting and an address to write to; otherwise the row has
      // no Next button.
      if (settings.Flag(kUserDetailsKey) && !settings.Value(kMailAddrKey).empty()) {
        content +=
            "<p>Please tell us about yourself.</p>\n<form id=\"details\" method=\"post\" "
            "action=\"/details\">\n"
            "<label for=\"name\">Name</label><input type=\"text\" id=\"name\" name=\"name\">\n"
            "<label for=\"organisation\">Organisation</label><input type=\"text\" "
            "id=\"organisation\" name=\"organisation\">\n"
            "<label for=\"email\">E-mail</label><input type=\"email\" id=\"email\" "
            "name=\"email\">\n</form>\n" +
            Buttons(Button("open", "Open") + Button("details", "Next") +
                    Button("finish", "Finish"));
      } else {
        content += Buttons(Button("open", "Open") + Button("finish", "Finish"));
      }
      break;
    case Step::kDetailsGiven:
      // The link is escaped although its parts are percent-encoded, because an ampersand between
      // its subject and body must be written as an entity inside the attribute.
      content += "<p>To send your details to " + HtmlEscaped(settings.Value(kMailAddrKey)) +
                 ", open this link in your mail program:</p>\n<p><a id=\"mail\" href=\"" +
                 HtmlEscaped(mailto_) + "\">Send my details</a></p>\n";
      open_and_finish();
      content += Buttons(Button("open", "Open") + Button("finish", "Finish"));
      break;
    case Step::kFinished:
      // The installer ends the browser of the window it opened.
      content += "<p>The installer has finished.</p>\n";
      break;
  }
  return HtmlReply(heading, content);
}

}  // namespace quorvex::setup
