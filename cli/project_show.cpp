// quorvexc show: a project's fields, icon, licence, settings, link buttons and
// protected pages, passwords masked.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ascii.h"
#include "cli/json.h"
#include "cli/project_invocation.h"
#include "cli/terminal_text.h"
#include "project/link_buttons.h"
#include "project/masked_setting_line.h"
#include "project/project_icon.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

// What the user sees in place of every password.
constexpr std::string_view kMasked = "***";

// What the project holds besides its lists, read while the command's working
// directory (where the licence text lies) is still there.
struct Extras {
  size_t icon_bytes = 0;                   // 0: the default icon
  bool icon_used = false;                  // the compiled program shows it (CustomIcon=1)
  std::optional<uintmax_t> licence_bytes;  // none: the default licence
  std::vector<LinkButton> links;
};

Extras ReadExtras(const ProjectInvocation& call) {
  const ProjectModel& model = call.model;
  Extras extras;
  if (model.IconData.size() > kMostBytesOfNoIcon) extras.icon_bytes = model.IconData.size();
  extras.icon_used = ProjectIconBytes(model).has_value();
  std::error_code error;
  const uintmax_t licence = std::filesystem::file_size(call.files.WorkDir() + kLicenceEntry, error);
  if (!error) extras.licence_bytes = licence;
  for (const std::string& line : model.LinksList) {
    LinkButton button = ParseLinkLine(line);
    if (!button.caption.empty() || !button.target.empty()) extras.links.push_back(button);
  }
  return extras;
}

// The lines of PrefsList that are settings, each as it may be shown.
// LicencePath is left out: it names the licence's copy in the working
// directory of this run, which is gone once the command ends (the licence
// shows on a line of its own).
std::vector<std::string> ShownSettings(const SettingsList& settings) {
  std::vector<std::string> shown;
  for (const std::string& line : settings.Lines()) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos ||
        AsciiEqualIgnoreCase(std::string_view(line).substr(0, equals), kLicencePath)) {
      continue;
    }
    shown.push_back(MaskedSettingLine(line));
  }
  return shown;
}

void WriteField(std::ostream& out, std::string_view label, std::string_view value, bool terminal) {
  out << label;
  if (!value.empty()) out << std::string(16 - label.size(), ' ') << ListedName(value, terminal);
  out << '\n';
}

std::string IconText(const Extras& extras) {
  if (extras.icon_bytes == 0) return "the default icon";
  return "the project's own, " + std::to_string(extras.icon_bytes) + " bytes" +
         (extras.icon_used ? "" : ", not used (CustomIcon is not 1)");
}

std::string LicenceText(const Extras& extras) {
  if (!extras.licence_bytes) return "the default licence";
  return "the project's own, " + std::to_string(*extras.licence_bytes) + " bytes";
}

// The project as text; what it holds is shown escaped on a terminal, and
// written as it is for a script.
void WriteText(const ProjectModel& model, const Extras& extras, std::ostream& out) {
  const bool terminal = IsTerminal(out);
  WriteField(out, "Web directory:", model.Fields.web_dir, terminal);
  WriteField(out, "Start page:", model.Fields.start_page, terminal);
  WriteField(out, "Title:", model.Fields.title, terminal);
  WriteField(out, "Output file:", model.Fields.output_file, terminal);
  WriteField(out, "Last compiled:", model.CompileDateLbl, terminal);
  WriteField(out, "Icon:", IconText(extras), terminal);
  WriteField(out, "Licence:", LicenceText(extras), terminal);
  const std::vector<std::string> settings = ShownSettings(model.PrefsList);
  out << "Settings:" << (settings.empty() ? " (none)\n" : "\n");
  for (const std::string& line : settings) out << "  " << ListedName(line, terminal) << '\n';
  out << "Link buttons:" << (extras.links.empty() ? " (none)\n" : "\n");
  for (const LinkButton& link : extras.links) {
    out << "  " << ListedName(link.caption, terminal) << " -> " << ListedName(link.target, terminal)
        << '\n';
  }
  out << "Protected pages:" << (model.PagesForPasswords.Empty() ? " (none)\n" : "\n");
  for (const std::string& page : model.PagesForPasswords) {
    out << "  " << ListedName(page, terminal) << " (password " << kMasked << ")\n";
  }
}

void WriteJson(const ProjectModel& model, const Extras& extras, std::ostream& out) {
  const std::string last_compiled = model.PrefsList.Value(kLastCompiled);
  out << "{\n  \"web_dir\":" << JsonString(model.Fields.web_dir)
      << ",\n  \"start_page\":" << JsonString(model.Fields.start_page)
      << ",\n  \"title\":" << JsonString(model.Fields.title)
      << ",\n  \"output\":" << JsonString(model.Fields.output_file)
      << ",\n  \"last_compiled\":" << (last_compiled.empty() ? "null" : JsonString(last_compiled))
      << ",\n  \"icon\":";
  if (extras.icon_bytes == 0) {
    out << "null";
  } else {
    out << "{\"bytes\":" << extras.icon_bytes
        << ",\"used\":" << (extras.icon_used ? "true" : "false") << '}';
  }
  out << ",\n  \"licence\":";
  if (extras.licence_bytes) {
    out << "{\"bytes\":" << *extras.licence_bytes << '}';
  } else {
    out << "null";
  }
  out << ",\n  \"settings\":[";
  const std::vector<std::string> settings = ShownSettings(model.PrefsList);
  for (size_t i = 0; i < settings.size(); ++i) {
    const size_t equals = settings[i].find('=');
    out << (i == 0 ? "\n    " : ",\n    ")
        << "{\"name\":" << JsonString(settings[i].substr(0, equals))
        << ",\"value\":" << JsonString(settings[i].substr(equals + 1)) << '}';
  }
  out << (settings.empty() ? "]" : "\n  ]") << ",\n  \"link_buttons\":[";
  for (size_t i = 0; i < extras.links.size(); ++i) {
    out << (i == 0 ? "\n    " : ",\n    ") << "{\"caption\":" << JsonString(extras.links[i].caption)
        << ",\"target\":" << JsonString(extras.links[i].target) << '}';
  }
  out << (extras.links.empty() ? "]" : "\n  ]") << ",\n  \"protected_pages\":[";
  const LineList& pages = model.PagesForPasswords;
  for (int i = 0; i < pages.Count(); ++i) {
    out << (i == 0 ? "\n    " : ",\n    ") << JsonString(pages[i]);
  }
  out << (pages.Empty() ? "]" : "\n  ]") << "\n}\n";
}

}  // namespace

void RunProjectShow(const ProjectInvocation& call) {
  call.OpenProject();
  const Extras extras = ReadExtras(call);
  if (call.arguments.Has("json")) {
    WriteJson(call.model, extras, call.out);
  } else {
    WriteText(call.model, extras, call.out);
  }
}

}  // namespace quorvex
