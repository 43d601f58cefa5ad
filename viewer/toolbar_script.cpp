#include "viewer/toolbar_script.h"

namespace quorvex::viewer {

std::string_view ToolbarScript() {
  static constexpr std::string_view kScript = R"JS('use strict';
(function () {
  const body = document.body;
  const allowed = new Set((body.dataset.allow || '').split(' ').filter(Boolean));
  const start = body.dataset.start;
  const siteTitle = body.dataset.title || document.title;
  const byId = (id) => document.getElementById(id);
  const frame = byId('qv-site');
  const toolbar = byId('qv-toolbar');
  const items = byId('qv-items');
  const status = byId('qv-status');
  const on = (id, handler) => { const element = byId(id); if (element) element.addEventListener('click', handler); };
  const frameWindow = () => frame.contentWindow;
  const frameDocument = () => { try { return frame.contentDocument; } catch (error) { return null; } };
  const post = (path, fields) => fetch(path, {
    method: 'POST', credentials: 'same-origin', body: new URLSearchParams(fields),
  });

  // The status: a short message over the page that fades by itself.
  let statusTimer = 0;
  const say = (text, seconds = 4) => {
    clearTimeout(statusTimer);
    status.textContent = text;
    status.classList.toggle('qv-shown', Boolean(text));
    if (text) statusTimer = setTimeout(() => status.classList.remove('qv-shown'), seconds * 1000);
  };

  // The page shown: its address and title.
  const currentAddress = () => {
    try { return frameWindow().location.href; } catch (error) { return frame.src; }
  };
  const pageTitle = () => {
    const doc = frameDocument();
    return (doc && doc.title.trim()) || '';
  };
  const showTitle = () => {
    const title = pageTitle();
    const own = title && title !== siteTitle ? title : '';
    byId('qv-page-title').textContent = own;
    document.title = own ? own + ' \u2013 ' + siteTitle : siteTitle;
  };

  // Overlays: one open at a time; Esc or a click elsewhere closes it.
  const overlays = ['qv-more-menu', 'qv-favourites', 'qv-source-panel'].map(byId).filter(Boolean);
  const closeOverlays = (except) => {
    for (const overlay of overlays) if (overlay !== except) overlay.hidden = true;
    byId('qv-more').setAttribute('aria-expanded', String(!byId('qv-more-menu').hidden));
  };
  const openOverlay = (overlay, anchor) => {
    closeOverlays(overlay);
    overlay.hidden = false;
    if (anchor && overlay.id !== 'qv-source-panel') {
      const box = anchor.getBoundingClientRect();
      const left = Math.min(box.left, window.innerWidth - overlay.offsetWidth - 8);
      overlay.style.left = Math.max(8, left) + 'px';
      overlay.style.right = 'auto';
    }
  };
  document.addEventListener('mousedown', (event) => {
    if (!event.target.closest('.qv-overlay, #qv-more, #qv-bookmark')) closeOverlays();
  });

  // The row never wraps: what does not fit goes into the More menu, last
  // first. Measured again whenever the window's width changes.
  const more = byId('qv-more');
  const menu = byId('qv-more-menu');
  const rowItems = Array.from(items.querySelectorAll(':scope > .qv-item'));
  const layOut = () => {
    for (const item of rowItems) items.appendChild(item);
    more.hidden = true;
    const room = () => {
      const heading = byId('qv-heading');
      return heading.getBoundingClientRect().width >= Math.min(160, toolbar.clientWidth / 6);
    };
    const fits = () => toolbar.scrollWidth <= toolbar.clientWidth && room();
    const moved = [];
    for (let i = rowItems.length - 1; i >= 2 && !fits(); --i) {
      if (moved.length === 0) more.hidden = false;
      moved.unshift(rowItems[i]);
      menu.prepend(rowItems[i]);
    }
    if (moved.length === 0) {
      menu.hidden = true;
      more.setAttribute('aria-expanded', 'false');
    }
    for (const item of moved) item.setAttribute('role', item.tagName === 'BUTTON' ? 'menuitem' : 'none');
    for (const item of rowItems) if (!moved.includes(item)) item.removeAttribute('role');
    const search = byId('qv-search-group');
    if (search) search.setAttribute('role', 'search');
  };
  on('qv-more', (event) => {
    if (menu.hidden) openOverlay(menu, event.currentTarget); else closeOverlays();
    more.setAttribute('aria-expanded', String(!menu.hidden));
  });
  menu.addEventListener('click', (event) => {
    if (event.target.closest('button') && !event.target.closest('#qv-search-group')) closeOverlays();
  });
  let layoutFrame = 0;
  window.addEventListener('resize', () => {
    cancelAnimationFrame(layoutFrame);
    layoutFrame = requestAnimationFrame(layOut);
  });
  layOut();
  document.fonts.ready.then(layOut);

  const back = () => frameWindow().history.back();
  const forward = () => frameWindow().history.forward();
  const home = () => { frame.src = start; };
  const print = () => { frameWindow().focus(); frameWindow().print(); };
  on('qv-back', back);
  on('qv-forward', forward);
  on('qv-home', home);
  on('qv-print', print);

  // Find: an overlay that counts the matches in the page's text and marks
  // the current one.
  const findBar = byId('qv-find-bar');
  const findText = byId('qv-find-text');
  const findCount = byId('qv-find-count');
  let matches = [];
  let current = -1;
  const markStyle = '::highlight(qv-find){background:#fde68a;color:#000}' +
      '::highlight(qv-find-now){background:#f59e0b;color:#000}';
  const clearMarks = () => {
    const view = frameWindow();
    try { if (view.CSS && view.CSS.highlights) view.CSS.highlights.clear(); } catch (error) {}
  };
  const textMatches = (doc, words) => {
    const found = [];
    if (!doc || !doc.body || !words) return found;
    const wanted = words.toLocaleLowerCase();
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT, {
      acceptNode: (node) => node.parentElement && node.parentElement.closest('script, style, noscript, template')
          ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT,
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.data.toLocaleLowerCase();
      for (let at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + wanted.length)) {
        const range = doc.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + wanted.length);
        if (range.getClientRects().length > 0) found.push(range);
      }
    }
    return found;
  };
  const showMatch = () => {
    clearMarks();
    if (!findText.value) { findCount.textContent = ''; return; }
    if (matches.length === 0) { findCount.textContent = 'No matches'; return; }
    findCount.textContent = (current + 1) + ' of ' + matches.length;
    const view = frameWindow();
    const range = matches[current];
    if (view.CSS && view.CSS.highlights && view.Highlight) {
      const doc = frameDocument();
      if (!doc.getElementById('qv-find-style')) {
        const style = doc.createElement('style');
        style.id = 'qv-find-style';
        style.textContent = markStyle;
        (doc.head || doc.documentElement).appendChild(style);
      }
      view.CSS.highlights.set('qv-find', new view.Highlight(...matches));
      view.CSS.highlights.set('qv-find-now', new view.Highlight(range));
    } else {
      const selection = view.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }
    range.startContainer.parentElement.scrollIntoView({block: 'center', inline: 'nearest'});
  };
  const countMatches = () => {
    matches = textMatches(frameDocument(), findText.value);
    current = matches.length ? 0 : -1;
    showMatch();
  };
  const step = (by) => {
    if (matches.length === 0) { countMatches(); return; }
    current = (current + by + matches.length) % matches.length;
    showMatch();
  };
  const openFind = () => {
    if (!findBar) return;
    findBar.hidden = false;
    findText.focus();
    findText.select();
    if (findText.value) countMatches();
  };
  const closeFind = () => {
    if (!findBar || findBar.hidden) return false;
    findBar.hidden = true;
    clearMarks();
    frame.focus();
    return true;
  };
  on('qv-find', () => { if (findBar.hidden) openFind(); else closeFind(); });
  on('qv-find-next', () => step(1));
  on('qv-find-previous', () => step(-1));
  on('qv-find-close', closeFind);
  if (findText) {
    findText.addEventListener('input', countMatches);
    findText.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') { event.preventDefault(); step(event.shiftKey ? -1 : 1); }
    });
  }

  // Source: the page's HTML in a panel over the page.
  const sourcePanel = byId('qv-source-panel');
  const showSource = async () => {
    if (!sourcePanel) return;
    const address = currentAddress();
    byId('qv-source-title').textContent = 'Source of ' + (pageTitle() || siteTitle);
    const text = byId('qv-source-text');
    text.textContent = 'Loading\u2026';
    openOverlay(sourcePanel);
    byId('qv-source-close').focus();
    try {
      const response = await fetch(address, { credentials: 'same-origin' });
      text.textContent = await response.text();
    } catch (error) {
      text.textContent = 'The source of this page cannot be shown.';
    }
  };
  on('qv-source', showSource);
  on('qv-source-close', () => closeOverlays());

  // Addresses the viewer opens outside this window: in the user's browser or
  // mail program.
  const openOutside = async (fields, mail) => {
    try {
      const response = await post('/qv/open', fields);
      if (!response.ok) throw new Error(String(response.status));
      say(mail ? 'Opened in your mail program' : 'Opened in your browser');
    } catch (error) {
      say('The link cannot be opened.');
    }
  };
  on('qv-mail', () => {
    const title = pageTitle() || siteTitle;
    openOutside({url: 'mailto:?subject=' + encodeURIComponent(title) + '&body=' + encodeURIComponent(siteTitle)}, true);
  });

  // Link buttons: a page of the site opens in the frame; an address is
  // opened by the viewer, outside this window, from the link's number alone.
  for (const button of document.querySelectorAll('button.qv-link')) {
    button.addEventListener('click', () => {
      if (button.dataset.href) { frame.src = button.dataset.href; return; }
      openOutside({link: button.dataset.link}, button.title.toLowerCase().startsWith('mailto:'));
    });
  }

  const searchText = byId('qv-search-text');
  const search = async () => {
    if (!searchText.value.trim()) { searchText.focus(); return; }
    try {
      const response = await post('/qv/search', {q: searchText.value.trim()});
      if (!response.ok) throw new Error(String(response.status));
      say('Search opened in your browser');
    } catch (error) {
      say('The search cannot be opened.');
    }
  };
  on('qv-search', search);
  if (searchText) searchText.addEventListener('keydown', (event) => { if (event.key === 'Enter') search(); });

  // Favourites of this site, kept by the viewer.
  const favourites = byId('qv-favourites');
  const sitePath = () => {
    try {
      const location = frameWindow().location;
      return location.pathname + location.search;
    } catch (error) { return ''; }
  };
  const showFavourites = (list) => {
    const ul = byId('qv-favourite-list');
    ul.replaceChildren();
    for (const {path, title} of list) {
      const li = document.createElement('li');
      const open = document.createElement('button');
      open.type = 'button';
      open.className = 'qv-button qv-favourite-open';
      open.title = path;
      const label = document.createElement('span');
      label.textContent = title || path;
      open.append(label);
      open.addEventListener('click', () => { frame.src = path; closeOverlays(); });
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'qv-button qv-icon-button qv-favourite-remove';
      remove.textContent = '\u00d7';
      remove.title = 'Remove';
      remove.setAttribute('aria-label', 'Remove ' + (title || path));
      remove.addEventListener('click', () => changeFavourites({action: 'remove', path}));
      li.append(open, remove);
      ul.append(li);
    }
    byId('qv-favourites-empty').hidden = list.length > 0;
  };
  const changeFavourites = async (fields) => {
    try {
      const response = await post('/qv/favourites', fields);
      if (response.status === 409) { say('The list of favourites is full.'); return; }
      if (!response.ok) throw new Error(String(response.status));
      showFavourites(await response.json());
      if (fields.action === 'add') say('Added to favourites');
    } catch (error) {
      say('The favourites cannot be saved.');
    }
  };
  const openFavourites = async (anchor) => {
    if (!favourites) return;
    if (!favourites.hidden) { closeOverlays(); return; }
    try {
      const response = await fetch('/qv/favourites', { credentials: 'same-origin' });
      showFavourites(response.ok ? await response.json() : []);
    } catch (error) {
      showFavourites([]);
    }
    openOverlay(favourites, anchor && anchor.offsetParent ? anchor : more);
  };
  on('qv-bookmark', (event) => openFavourites(event.currentTarget));
  on('qv-favourite-add', () => changeFavourites({action: 'add', path: sitePath(), title: pageTitle() || siteTitle}));

  // Keys: the toolbar's shortcuts for the actions the site allows, and blocks
  // for those it does not.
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
  const shortcut = (event) => {
    const key = event.key.toLowerCase();
    const control = (event.ctrlKey || event.metaKey) && !event.altKey;
    const alt = event.altKey && !event.ctrlKey && !event.metaKey;
    if (alt && key === 'arrowleft') return back;
    if (alt && key === 'arrowright') return forward;
    if (alt && key === 'home' && allowed.has('home')) return home;
    if (allowed.has('find') && ((control && key === 'f') || (!control && !alt && key === 'f3') || (control && key === 'g'))) {
      return () => { if (findBar.hidden || !findText.value) openFind(); else step(event.shiftKey ? -1 : 1); };
    }
    if (allowed.has('print') && control && key === 'p') return print;
    if (allowed.has('source') && control && key === 'u') return showSource;
    if (allowed.has('bookmark') && control && key === 'd') return () => openFavourites(byId('qv-bookmark'));
    if (key === 'escape' && !event.altKey && !control) {
      return () => {
        if (overlays.some((overlay) => !overlay.hidden)) closeOverlays(); else closeFind();
      };
    }
    return null;
  };
  const guard = (doc) => {
    doc.addEventListener('keydown', (event) => {
      const action = shortcut(event);
      if (action || blockedKey(event)) { event.preventDefault(); event.stopPropagation(); }
      if (action) action();
    }, true);
    if (!allowed.has('menu')) doc.addEventListener('contextmenu', (event) => event.preventDefault(), true);
    if (!allowed.has('print') && doc.head) {
      const style = doc.createElement('style');
      style.textContent = '@media print{html{display:none!important}}';
      doc.head.appendChild(style);
    }
  };

  // Links of the site's pages to other sites open outside this window; the
  // frame stays on the site.
  const outsideLink = (event) => {
    if (event.defaultPrevented || (event.type === 'auxclick' && event.button !== 1)) return;
    const link = event.target.closest && event.target.closest('a[href], area[href]');
    if (!link) return;
    let address;
    try { address = new URL(link.href); } catch (error) { return; }
    const mail = address.protocol === 'mailto:';
    const web = address.protocol === 'http:' || address.protocol === 'https:';
    if (web && address.origin === location.origin) {
      // A page of the site asked for another window: it opens in the frame.
      // The viewer's own pages (the way back to the start of a missing page)
      // go where they lead.
      const target = (link.target || '').toLowerCase();
      if (target && target !== '_self' && address.pathname.startsWith('/site/')) {
        event.preventDefault();
        frame.src = address.href;
      }
      return;
    }
    if (!mail && !web) return;
    event.preventDefault();
    openOutside({url: address.href}, mail);
  };

  // Each page of the site, once loaded: its keys, its links and its title.
  const attached = new WeakSet();
  const pageLoaded = () => {
    const doc = frameDocument();
    if (doc && !attached.has(doc)) {
      attached.add(doc);
      guard(doc);
      doc.addEventListener('click', outsideLink);
      doc.addEventListener('auxclick', outsideLink);
      doc.addEventListener('mousedown', () => closeOverlays());
    }
    showTitle();
    if (findBar && !findBar.hidden && findText.value) countMatches();
  };
  guard(document);
  frame.addEventListener('load', pageLoaded);
  // The first page may have loaded before this script ran.
  const first = frameDocument();
  if (first && first.readyState === 'complete' && first.URL !== 'about:blank') pageLoaded();
  showTitle();
  if (body.dataset.notice) say(body.dataset.notice, 10);
})();
)JS";
  return kScript;
}

}  // namespace quorvex::viewer
