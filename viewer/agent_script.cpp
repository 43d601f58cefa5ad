/*
 * Builds the JavaScript that runs inside a page of the site and connects it to the toolbar in the
 * window above. AgentScript opens a function, defines ui, allowed and agentTag in it, then adds
 * the key rules and the fixed body, which relies on those names. In the page, event listeners
 * report upwards through tell, while a single message listener takes the toolbar's orders and
 * answers a search or a request for the source with the id it came with.
 */
#include "viewer/agent_script.h"

#include "viewer/agent_tag.h"
#include "viewer/key_rules.h"

namespace quorvex::viewer {
namespace {

// Find keeps its state in matches, current and words. A new text, a step of 0 or an empty match
// list searches the page afresh and starts at the first match, or at the last for a negative step;
// otherwise current moves round the list. With 5 matches and current 0, step -1 gives (0 - 1 + 5)
// % 5 = 4. Without a match current is -1, and showMatch only clears the marks. A match lies within
// one text node, and a range with no rectangles on the page, such as text under display:none, is
// left out.
constexpr std::string_view kAgent = R"JS(
  // Only a page shown right in the toolbar's frame speaks to the toolbar.
  if (window.top === window || window.parent !== window.top) return;
  const toolbar = window.top;
  const tell = (message) => toolbar.postMessage(message, ui);
  const address = () => location.pathname + location.search;

  const report = () => tell({
    qv: 'page',
    title: document.title.trim(),
    path: address(),
    locked: Boolean(document.getElementById('qv-locked')),
  });
  const watchTitle = () => {
    report();
    new MutationObserver(report).observe(document.head || document.documentElement,
        {subtree: true, childList: true, characterData: true});
  };
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', watchTitle);
  } else {
    watchTitle();
  }
  window.addEventListener('hashchange', report);
  window.addEventListener('popstate', report);

  // Keys of the toolbar go to the toolbar; those of what the site does not
  // allow go nowhere. Esc still reaches the page as well.
  document.addEventListener('keydown', (event) => {
    const action = qvKeyAction(allowed, event);
    if (!action) return;
    if (action !== 'escape') {
      event.preventDefault();
      event.stopPropagation();
    }
    if (action !== 'blocked') tell({qv: 'key', action, shift: event.shiftKey});
  }, true);
  if (!allowed.has('menu')) {
    document.addEventListener('contextmenu', (event) => event.preventDefault(), true);
  }
  const print = window.print.bind(window);
  if (!allowed.has('print')) {
    const style = document.createElement('style');
    style.textContent = '@media print{html{display:none!important}}';
    document.documentElement.appendChild(style);
    window.print = () => {};
  }
  document.addEventListener('mousedown', () => tell({qv: 'pointer'}), true);

  // Links to other sites open outside this window, by the toolbar; a page of
  // the site asked for in another window opens in this frame.
  const followLink = (event) => {
    if (event.defaultPrevented || (event.type === 'auxclick' && event.button !== 1)) return;
    const link = event.target.closest && event.target.closest('a[href], area[href]');
    if (!link) return;
    let target;
    try { target = new URL(link.href); } catch (error) { return; }
    const mail = target.protocol === 'mailto:';
    const web = target.protocol === 'http:' || target.protocol === 'https:';
    if (web && target.hostname === location.hostname) {
      const frameName = (link.target || '').toLowerCase();
      if (event.type === 'auxclick' || (frameName && frameName !== '_self')) {
        event.preventDefault();
        location.href = target.href;
      }
      return;
    }
    if (!mail && !web) return;
    event.preventDefault();
    tell({qv: 'outside', url: target.href});
  };
  document.addEventListener('click', followLink);
  document.addEventListener('auxclick', followLink);

  // Find: the matches of the page's text, marked, the current one in view.
  let matches = [];
  let current = -1;
  let words = '';
  const clearMarks = () => {
    if (window.CSS && CSS.highlights) CSS.highlights.clear();
  };
  const textMatches = (wanted) => {
    const found = [];
    if (!document.body || !wanted) return found;
    const lowered = wanted.toLocaleLowerCase();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
      acceptNode: (node) => node.parentElement && node.parentElement.closest('script, style, noscript, template')
          ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT,
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.data.toLocaleLowerCase();
      for (let at = text.indexOf(lowered); at >= 0; at = text.indexOf(lowered, at + lowered.length)) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + lowered.length);
        if (range.getClientRects().length > 0) found.push(range);
      }
    }
    return found;
  };
  const showMatch = () => {
    clearMarks();
    if (current < 0) return;
    const range = matches[current];
    if (window.CSS && CSS.highlights && window.Highlight) {
      if (!document.getElementById('qv-find-style')) {
        const style = document.createElement('style');
        style.id = 'qv-find-style';
        style.textContent = '::highlight(qv-find){background:#fde68a;color:#000}' +
            '::highlight(qv-find-now){background:#f59e0b;color:#000}';
        (document.head || document.documentElement).appendChild(style);
      }
      CSS.highlights.set('qv-find', new Highlight(...matches));
      CSS.highlights.set('qv-find-now', new Highlight(range));
    } else {
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }
    range.startContainer.parentElement.scrollIntoView({block: 'center', inline: 'nearest'});
  };
  const find = (id, text, step) => {
    if (text !== words || step === 0 || matches.length === 0) {
      words = text;
      matches = textMatches(text);
      current = matches.length ? (step < 0 ? matches.length - 1 : 0) : -1;
    } else {
      current = (current + step + matches.length) % matches.length;
    }
    showMatch();
    tell({qv: 'found', id, count: matches.length, current});
  };

  window.addEventListener('message', (event) => {
    if (event.source !== toolbar || event.origin !== ui) return;
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    switch (message.qv) {
      case 'find':
        find(message.id, String(message.text || ''), Number(message.step) || 0);
        break;
      case 'find-clear':
        words = '';
        matches = [];
        current = -1;
        clearMarks();
        break;
      case 'print':
        if (allowed.has('print')) print();
        break;
      case 'source':
        fetch(location.href, {credentials: 'same-origin'})
            .then((response) => response.text())
            .then((text) => tell({qv: 'source', id: message.id, text: text.replace(agentTag, '')}),
                () => tell({qv: 'source', id: message.id, text: null}));
        break;
    }
  });
)JS";

}  // namespace

// Both arguments are pasted into single-quoted literals without escaping, so a quote, a backslash
// or a line break in either would break the whole script, not just one value.
std::string AgentScript(std::string_view ui_origin, std::string_view allowed) {
  // All three are the viewer's own, without quotes: an address of digits and
  // dots, words, and the tag.
  std::string script = "'use strict';\n(function () {\n  const ui = '";
  // The page uses this text both as the target of postMessage and in the comparison with
  // event.origin, so it must be the bare origin: a trailing slash would make every order from the
  // toolbar fail the comparison.
  script += ui_origin;
  script += "';\n  const allowed = new Set('";
  script += allowed;
  // "print menu" becomes a set of two words. Splitting an empty list yields one empty string,
  // which filter(Boolean) drops, so the set is then empty and the menu and printing are blocked.
  script += "'.split(' ').filter(Boolean));\n  const agentTag = '";
  // The 'source' answer takes the first copy of this text out of the fetched page, so the toolbar
  // gets the source without the viewer's addition. It has to be the same constant that is put into
  // pages, or the tag would stay in.
  script += kAgentTag;
  script += "';\n";
  // Placed within the function and ahead of the body, whose keydown listener calls qvKeyAction.
  script += KeyRulesScript();
  // Must follow the definitions, as it starts running at once and reads them. Its early return,
  // for a page that is not directly in the top window's frame, is legal only inside the function
  // opened above. Keys, menu and mouse presses are caught in the capture phase, before handlers on
  // the page's elements; links are handled while bubbling, so a click for which the page has
  // already called preventDefault is left alone.
  script += kAgent;
  script += "})();\n";
  return script;
}

}  // namespace quorvex::viewer
