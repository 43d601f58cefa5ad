/*
 * Keeps the key rules as script text built into the program, so the returned view stays valid for
 * the whole run.
 */
#include "viewer/key_rules.h"

namespace quorvex::viewer {

std::string_view KeyRulesScript() {
  // The first matching rule wins. Ctrl+Alt+F counts as neither `control` nor `alt` and ends at
  // null; back, forward and escape are returned without asking `allowed`.
  static constexpr std::string_view kScript = R"JS(
const qvKeyAction = (allowed, event) => {
  const key = (event.key || '').toLowerCase();
  const control = (event.ctrlKey || event.metaKey) && !event.altKey;
  const alt = event.altKey && !event.ctrlKey && !event.metaKey;
  const may = (action) => (allowed.has(action) ? action : 'blocked');
  if (alt && key === 'arrowleft') return 'back';
  if (alt && key === 'arrowright') return 'forward';
  if (alt && key === 'home') return may('home');
  if ((control && (key === 'f' || key === 'g')) || (!control && !alt && key === 'f3')) return may('find');
  if (control && key === 'p') return may('print');
  if (control && key === 'u') return may('source');
  if (control && key === 'd') return may('bookmark');
  if (key === 'escape' && !event.altKey && !control) return 'escape';
  return null;
};
)JS";
  return kScript;
}

}  // namespace quorvex::viewer
