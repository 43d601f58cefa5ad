// quorvexc protect: a page and its password.
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/project_invocation.h"
#include "platform/shown_text.h"
#include "project/protected_pages.h"

namespace quorvex {

// PAGE and the password are checked before the project is opened; whether the page lies in the web
// directory can only be told afterwards, as the project holds that directory. Nothing is saved
// until both lists are updated.
void RunProjectProtect(const ProjectInvocation& call) {
  const std::string& given = call.arguments.Operands()[1];
  const std::string page = AbsolutePath(given);
  if (!IsOneLine(page)) throw UsageError("PAGE is not one line");
  const std::string password = call.ReadPassword();
  if (password.empty()) throw std::runtime_error("No password given for '" + given + "'");

  call.OpenProject();
  call.CheckProtectedPages();
  const std::string& web_dir = call.model.Fields.web_dir;
  const std::optional<std::string> listed = PageInWebDirectory(web_dir, page);
  if (!listed) throw std::runtime_error(NotWithinWebDirectoryMessage(page, web_dir));
  // Tells a new entry from a replaced password: a list going from 2 pages to 3 reports "set", one
  // that stays at 2 reports "changed".
  const int before = call.model.PagesForPasswords.Count();
  ProtectPage(call.model.PagesForPasswords, call.model.PagePasswords, *listed, password);
  const bool added = call.model.PagesForPasswords.Count() != before;
  call.SaveProject();
  call.out << "Password of " << ShownText(*listed) << (added ? " set" : " changed") << " in "
           << ShownText(call.Project()) << "\n";
}

}  // namespace quorvex
