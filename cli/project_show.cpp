// quorvexc show: a project's fields, settings and protected pages, passwords
// masked.
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.h"
#include "cli/project_invocation.h"
#include "cli/terminal_text.h"
#include "project/masked_setting_line.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

// What the user sees in place of every password.
constexpr std::string_view kMasked = "***";

// The lines of PrefsList that are settings, each as it may be shown.
std::vector<std::string> ShownSettings(const SettingsList& settings) {
  std::vector<std::string> shown;
  for (const std::string& line : settings.Lines()) {
    if (line.find('=') != std::string::npos) shown.push_back(MaskedSettingLine(line));
  }
  return shown;
}

void WriteField(std::ostream& out, std::string_view label, std::string_view value, bool terminal) {
  out << label;
  if (!value.empty()) out << std::string(16 - label.size(), ' ') << ListedName(value, terminal);
  out << '\n';
}

// The project as text; what it holds is shown escaped on a terminal, and
// written as it is for a script.
void WriteText(const ProjectModel& model, std::ostream& out) {
  const bool terminal = IsTerminal(out);
  WriteField(out, "Web directory:", model.Fields.web_dir, terminal);
  WriteField(out, "Start page:", model.Fields.start_page, terminal);
  WriteField(out, "Title:", model.Fields.title, terminal);
  WriteField(out, "Output file:", model.Fields.output_file, terminal);
  WriteField(out, "Last compiled:", model.CompileDateLbl, terminal);
  const std::vector<std::string> settings = ShownSettings(model.PrefsList);
  out << "Settings:" << (settings.empty() ? " (none)\n" : "\n");
  for (const std::string& line : settings) out << "  " << ListedName(line, terminal) << '\n';
  out << "Protected pages:" << (model.PagesForPasswords.Empty() ? " (none)\n" : "\n");
  for (const std::string& page : model.PagesForPasswords) {
    out << "  " << ListedName(page, terminal) << " (password " << kMasked << ")\n";
  }
}

void WriteJson(const ProjectModel& model, std::ostream& out) {
  const std::string last_compiled = model.PrefsList.Value(kLastCompiled);
  out << "{\n  \"web_dir\":" << JsonString(model.Fields.web_dir)
      << ",\n  \"start_page\":" << JsonString(model.Fields.start_page)
      << ",\n  \"title\":" << JsonString(model.Fields.title)
      << ",\n  \"output\":" << JsonString(model.Fields.output_file)
      << ",\n  \"last_compiled\":" << (last_compiled.empty() ? "null" : JsonString(last_compiled))
      << ",\n  \"settings\":[";
  const std::vector<std::string> settings = ShownSettings(model.PrefsList);
  for (size_t i = 0; i < settings.size(); ++i) {
    const size_t equals = settings[i].find('=');
    out << (i == 0 ? "\n    " : ",\n    ")
        << "{\"name\":" << JsonString(settings[i].substr(0, equals))
        << ",\"value\":" << JsonString(settings[i].substr(equals + 1)) << '}';
  }
  out << (settings.empty() ? "]" : "\n  ]") << ",\n  \"protected_pages\":[";
  const LineList& pages = model.PagesForPasswords;
  for (int i = 0; i < pages.Count(); ++i) {
    out << (i == 0 ? "\n    " : ",\n    ") << JsonString(pages[i]);
  }
  out << (pages.Empty() ? "]" : "\n  ]") << "\n}\n";
}

}  // namespace

void RunProjectShow(const ProjectInvocation& call) {
  call.OpenProject();
  if (call.arguments.Has("json")) {
    WriteJson(call.model, call.out);
  } else {
    WriteText(call.model, call.out);
  }
}

}  // namespace quorvex
