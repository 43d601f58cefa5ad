#include "viewer/toolbar_script.h"

namespace quorvex::viewer {

std::string_view ToolbarScript() {
  static constexpr std::string_view kScript = R"JS('use strict';
(function () {
  const body = document.body;
  const allowed = new Set((body.dataset.allow || '').split(' ').filter(Boolean));
  const start = body.dataset.start;
  const title = body.dataset.title || document.title;
  const frame = document.getElementById('qv-site');
  const status = document.getElementById('qv-status');
  const byId = (id) => document.getElementById(id);
  const on = (id, handler) => { const element = byId(id); if (element) element.addEventListener('click', handler); };
  const frameWindow = () => frame.contentWindow;
  const say = (text) => { if (status) status.textContent = text; };

  on('qv-back', () => frameWindow().history.back());
  on('qv-forward', () => frameWindow().history.forward());
  on('qv-home', () => { frame.src = start; });
  on('qv-print', () => { frameWindow().focus(); frameWindow().print(); });

  const findBar = byId('qv-find-bar');
  const findText = byId('qv-find-text');
  const findNext = () => {
    if (findText.value && !frameWindow().find(findText.value, false, false, true)) say('Not found');
    else say('');
  };
  on('qv-find', () => {
    findBar.hidden = !findBar.hidden;
    if (!findBar.hidden) findText.focus(); else say('');
  });
  if (findText) findText.addEventListener('keydown', (event) => { if (event.key === 'Enter') findNext(); });

  const currentAddress = () => {
    try { return frameWindow().location.href; } catch (error) { return frame.src; }
  };
  on('qv-source', async () => {
    const address = currentAddress();
    const view = window.open('', '_blank');
    if (!view) return;
    view.document.title = 'Source';
    const pre = view.document.createElement('pre');
    pre.style.whiteSpace = 'pre-wrap';
    view.document.body.appendChild(pre);
    try {
      const response = await fetch(address, { credentials: 'same-origin' });
      pre.textContent = await response.text();
    } catch (error) {
      pre.textContent = 'The source of this page cannot be shown.';
    }
  });
  on('qv-mail', () => {
    let pageTitle = title;
    try { pageTitle = frameWindow().document.title || title; } catch (error) {}
    window.location.href = 'mailto:?subject=' + encodeURIComponent(pageTitle) +
        '&body=' + encodeURIComponent(pageTitle + ' (' + title + ')');
  });
  on('qv-bookmark', () => say('Press Ctrl+D to bookmark this page.'));

  // Link buttons: a page of the site opens in the frame; an address is
  // opened by the viewer, outside this window, from the link's number alone.
  for (const button of document.querySelectorAll('button.qv-link')) {
    button.addEventListener('click', async () => {
      if (button.dataset.href) { frame.src = button.dataset.href; return; }
      say('');
      try {
        const response = await fetch('/qv/open', {
          method: 'POST', credentials: 'same-origin',
          body: new URLSearchParams({link: button.dataset.link}),
        });
        if (!response.ok) say('The link cannot be opened.');
      } catch (error) {
        say('The link cannot be opened.');
      }
    });
  }
  const searchText = byId('qv-search-text');
  on('qv-search', () => {
    if (!searchText.value) { searchText.focus(); return; }
    window.open('https://duckduckgo.com/?q=' + encodeURIComponent(searchText.value), '_blank', 'noopener');
  });

  // Keys of the actions the site does not allow.
  const blockedKey = (event) => {
    const key = event.key.toLowerCase();
    const control = event.ctrlKey || event.metaKey;
    if (!allowed.has('find') && (key === 'f3' || (control && key === 'f') || (control && key === 'g'))) return true;
    if (!allowed.has('print') && control && key === 'p') return true;
    if (!allowed.has('source') && control && key === 'u') return true;
    if (!allowed.has('bookmark') && control && key === 'd') return true;
    if (!allowed.has('home') && event.altKey && key === 'home') return true;
    return false;
  };
  const guard = (doc) => {
    doc.addEventListener('keydown', (event) => {
      if (blockedKey(event)) { event.preventDefault(); event.stopPropagation(); }
    }, true);
    if (!allowed.has('menu')) doc.addEventListener('contextmenu', (event) => event.preventDefault(), true);
    if (!allowed.has('print') && doc.head) {
      const style = doc.createElement('style');
      style.textContent = '@media print{html{display:none!important}}';
      doc.head.appendChild(style);
    }
  };
  guard(document);
  frame.addEventListener('load', () => {
    try { guard(frame.contentDocument); } catch (error) { /* another origin: nothing to guard */ }
  });

  // Heartbeat: the viewer ends some time after the last window has gone.
  const windowId = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
  const beat = () => fetch('/qv/heartbeat?w=' + windowId, { method: 'POST', credentials: 'same-origin' }).catch(() => {});
  beat();
  setInterval(beat, 5000);
  window.addEventListener('pagehide', () => navigator.sendBeacon('/qv/closed?w=' + windowId));
})();
)JS";
  return kScript;
}

}  // namespace quorvex::viewer
