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

constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'";

constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;color:#222}"
    "h1{font-size:1.4em}label{display:block;margin:.8em 0 .2em}"
    "input[type=text],input[type=password],input[type=email]{width:100%;box-sizing:border-box;"
    "padding:.3em}"
    ".licence{white-space:pre-wrap;border:1px solid #999;padding:.5em;height:14em;"
    "overflow:auto;background:#fafafa;font-size:.9em}"
    ".error{color:#a00;font-weight:bold}.buttons{margin-top:1.2em}"
    "button{padding:.4em 1.4em;margin-right:.6em}code{word-break:break-all}";

// The wizard has one browser session: its window's.
const viewer::AttemptLimiter::Session kWindow = "window";

Reply EmptyReply(int status) {
  Reply reply;
  reply.status = status;
  reply.AddHeader("Cache-Control", "no-store");
  return reply;
}

Reply HtmlReply(const std::string& title, const std::string& content) {
  Reply reply = EmptyReply(200);
  reply.AddHeader("Content-Type", "text/html; charset=utf-8");
  reply.AddHeader("Content-Security-Policy", kPolicy);
  reply.AddHeader("Referrer-Policy", "same-origin");
  reply.SetBody("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                HtmlEscaped(title) + "</title><style>" + kStyle + "</style></head><body>\n<h1>" +
                HtmlEscaped(title) + "</h1>\n" + content + "</body></html>\n");
  return reply;
}

Reply SeeStart() {
  Reply reply = EmptyReply(303);
  reply.AddHeader("Location", "/");
  return reply;
}

std::string Field(const std::string& body, const char* name) {
  return viewer::FormField(body, name).value_or("");
}

std::string FinishButton(const char* caption) {
  return "<form method=\"post\" action=\"/finish\"><div class=\"buttons\"><button "
         "type=\"submit\">" +
         std::string(caption) + "</button></div></form>\n";
}

}  // namespace

SetupWizard::SetupWizard(PackageReader& package, InstallEnvironment env, std::string package_path,
                         viewer::AccessGate gate, viewer::AttemptLimiter::Clock clock)
    : package_(package),
      env_(std::move(env)),
      package_path_(std::move(package_path)),
      gate_(std::move(gate)),
      attempts_(std::move(clock)) {}

bool SetupWizard::Finished() const {
  const std::lock_guard lock(mutex_);
  return step_ == Step::kFinished;
}

Reply SetupWizard::Handle(const Request& request) {
  if (request.target.empty() || request.target.front() != '/') return EmptyReply(400);
  viewer::AccessGate::Admission admission = gate_.Check(request);
  if (admission.verdict == viewer::AccessGate::Verdict::kDenied) return EmptyReply(403);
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
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::lock_guard lock(mutex_);
  if (request.method == "GET" || request.method == "HEAD") {
    return path == "/" ? Page() : EmptyReply(404);
  }
  if (request.method != "POST") return EmptyReply(405);
  // Forms come from the wizard's own page only.
  if (request.origin_fields != 1 || request.origin != gate_.Origin()) return EmptyReply(403);
  if (path == "/install") return InstallForm(request.body);
  if (path == "/details") return DetailsForm(request.body);
  if (path == "/finish") {
    // The last page: the server stops once it is sent.
    step_ = Step::kFinished;
    Reply reply = Page();
    reply.close = true;
    return reply;
  }
  return EmptyReply(404);
}

Reply SetupWizard::InstallForm(const std::string& body) {
  if (step_ != Step::kAsk) return SeeStart();
  const SettingsList& settings = package_.Settings();
  InstallRequest request{.package_path = package_path_,
                         .dest = std::nullopt,
                         .accept_licence = Field(body, "accept") == "1",
                         .password = std::nullopt};
  if (const std::string dest = Field(body, "dest"); !dest.empty()) request.dest = dest;
  // Shown again should this attempt install nothing: what was typed is kept.
  typed_dest_ = request.dest;
  licence_accepted_ = request.accept_licence;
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
    const std::chrono::seconds wait = attempts_.Begin(kWindow, &attempts_);
    if (wait.count() > 0) {
      const std::string seconds = std::to_string(wait.count());
      error_ = "Too many wrong passwords. Please wait " + seconds +
               (seconds == "1" ? " second" : " seconds") + ", then try again.";
      return SeeStart();
    }
  }
  try {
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
  mailto_ = UserDetailsMailto(settings.Value(kMailAddrKey), settings.Value(kTitleKey), details);
  step_ = Step::kDetailsGiven;
  return SeeStart();
}

Reply SetupWizard::Page() const {
  const SettingsList& settings = package_.Settings();
  std::string title = settings.Value(kTitleKey);
  if (title.empty()) title = "the program";
  const std::string heading = "Install " + title;
  std::string content;
  switch (step_) {
    case Step::kAsk: {
      if (!error_.empty()) content += "<p class=\"error\">" + HtmlEscaped(error_) + "</p>\n";
      content += "<form method=\"post\" action=\"/install\">\n";
      if (settings.Flag(kLicenceKey)) {
        content += "<p>Please read the licence.</p>\n<div class=\"licence\">" +
                   HtmlEscaped(package_.Text(kLicenceEntry)) +
                   "</div>\n<label><input type=\"checkbox\" name=\"accept\" value=\"1\"" +
                   std::string(licence_accepted_ ? " checked" : "") +
                   "> I accept the licence</label>\n";
      }
      if (settings.Flag(kEncryptedKey)) {
        content +=
            "<label for=\"password\">Installation password</label>\n<input type=\"password\" "
            "id=\"password\" name=\"password\" autocomplete=\"off\">\n";
      }
      const std::string dest = typed_dest_.value_or(
          DefaultDestination(settings.Value(kDestDirKey), env_, DirectoryOf(package_path_)));
      content +=
          "<label for=\"dest\">Install into this folder</label>\n<input type=\"text\" "
          "id=\"dest\" name=\"dest\" value=\"" +
          HtmlEscaped(dest) +
          "\">\n<div class=\"buttons\"><button type=\"submit\">Install</button></div>\n"
          "</form>\n" +
          FinishButton("Cancel");
      break;
    }
    case Step::kInstalled:
      content += "<p>" + HtmlEscaped(title) + " is installed as <code>" +
                 HtmlEscaped(installed_->program) +
                 "</code>, with a launcher in the applications menu. To remove it, run <code>" +
                 HtmlEscaped(installed_->uninstaller) + "</code>.</p>\n";
      if (settings.Flag(kUserDetailsKey) && !settings.Value(kMailAddrKey).empty()) {
        content +=
            "<p>Please tell us about yourself.</p>\n<form method=\"post\" action=\"/details\">\n"
            "<label for=\"name\">Name</label><input type=\"text\" id=\"name\" name=\"name\">\n"
            "<label for=\"organisation\">Organisation</label><input type=\"text\" "
            "id=\"organisation\" name=\"organisation\">\n"
            "<label for=\"email\">E-mail</label><input type=\"email\" id=\"email\" "
            "name=\"email\">\n<div class=\"buttons\"><button type=\"submit\">Next</button></div>"
            "\n</form>\n";
      }
      content += FinishButton("Finish");
      break;
    case Step::kDetailsGiven:
      content += "<p>To send your details to " + HtmlEscaped(settings.Value(kMailAddrKey)) +
                 ", open this link in your mail program:</p>\n<p><a id=\"mail\" href=\"" +
                 HtmlEscaped(mailto_) + "\">Send my details</a></p>\n" + FinishButton("Finish");
      break;
    case Step::kFinished:
      content += "<p>The installer has finished. You can close this window.</p>\n";
      break;
  }
  return HtmlReply(heading, content);
}

}  // namespace quorvex::setup
