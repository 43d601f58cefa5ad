// quorvexc unprotect: a page no longer protected.
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/project_invocation.h"
#include "platform/shown_text.h"
#include "project/protected_pages.h"

namespace quorvex {

void RunProjectUnprotect(const ProjectInvocation& call) {
  const std::string& page = call.arguments.Operands()[1];
  call.OpenProject();
  call.CheckProtectedPages();
  LineList& pages = call.model.PagesForPasswords;
  LineList& passwords = call.model.PagePasswords;
  // The page as protect lists it, as a path from here, or else as the list
  // may hold it if it was typed in by hand.
  const std::string path = AbsolutePath(page);
  const std::optional<std::string> listed = PageInWebDirectory(call.model.Fields.web_dir, path);
  if ((!listed || UnprotectPage(pages, passwords, *listed) == 0) &&
      UnprotectPage(pages, passwords, path) == 0 && UnprotectPage(pages, passwords, page) == 0) {
    throw std::runtime_error(page + " is not a protected page of " + call.Project());
  }
  call.SaveProject();
  call.out << "Password of " << ShownText(page) << " removed in " << ShownText(call.Project())
           << ": the page is no longer protected\n";
}

}  // namespace quorvex
