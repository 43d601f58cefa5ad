/*
 * Builds the JavaScript that drives the toolbar around the framed site, as one string holding a
 * single strict-mode function: the key rules, then the toolbar's logic. Toolbar and site page have
 * different origins, so they work together by postMessage: commands and numbered questions go to
 * the frame, while page reports, key presses, clicks and answers come back through one message
 * listener. Opening addresses, searching, favourites and unlocking go to the viewer as POSTs under
 * /qv/ with the session's key. The title, path and locked flag of the last page report are shared
 * state, which feeds the window's title, new favourites, the source heading and the password
 * prompt.
 */
#include "viewer/toolbar_script.h"

#include "viewer/key_rules.h"

namespace quorvex::viewer {
namespace {

constexpr std::string_view kScript = R"JS(
  const body = document.body;
  const allowed = new Set((body.dataset.allow || '').split(' ').filter(Boolean));
  const siteOrigin = body.dataset.site;
  const start = body.dataset.start;
  const siteTitle = body.dataset.title || document.title;
  const actionKey = document.querySelector('meta[name="qv-key"]').content;
  const byId = (id) => document.getElementById(id);
  const frame = byId('qv-site');
  const toolbar = byId('qv-toolbar');
  const items = byId('qv-items');
  const status = byId('qv-status');
  // When the toolbar itself last had a key or a click of the user's: the
  // browser's activation lasts kActivationSpan ms.
  const kActivationSpan = 5000;
  let ownInput = -kActivationSpan;
  for (const type of ['keydown', 'pointerdown']) {
    document.addEventListener(type, (event) => { if (event.isTrusted) ownInput = performance.now(); }, true);
  }
  const on = (id, handler) => { const element = byId(id); if (element) element.addEventListener('click', handler); };
  // Every action carries the session's key, which no page of the site can read.
  const post = (path, fields) => fetch(path, {
    method: 'POST', credentials: 'same-origin',
    body: new URLSearchParams(Object.assign({'qv-key': actionKey}, fields)),
  });
  const showPage = (path) => { frame.src = siteOrigin + path; };

  // The site's page runs in another origin: what the toolbar knows of it,
  // its agent tells (see the agent's script), and the toolbar asks it by
  // messages.
  let page = {title: '', path: '', locked: false};
  let pageOrigin = siteOrigin;
  const tellPage = (message) => frame.contentWindow.postMessage(message, pageOrigin);
  // Questions to the agent, each with a number its answer carries; an
  // answer to an older question of the same kind is not waited for.
  const answers = new Map();
  let asked = 0;
  const ask = (message) => new Promise((resolve) => {
    const id = ++asked;
    for (const [older, waiting] of answers) {
      if (waiting.kind === message.qv) { answers.delete(older); waiting.resolve(null); }
    }
    answers.set(id, {kind: message.qv, resolve});
    tellPage(Object.assign({id}, message));
    setTimeout(() => { if (answers.delete(id)) resolve(null); }, 10000);
  });

  // The status: a short message over the page that fades by itself.
  let statusTimer = 0;
  const say = (text, seconds = 4) => {
    clearTimeout(statusTimer);
    status.textContent = text;
    status.classList.toggle('qv-shown', Boolean(text));
    if (text) statusTimer = setTimeout(() => status.classList.remove('qv-shown'), seconds * 1000);
  };

  // The page shown: its title.
  const pageTitle = () => page.title;
  const showTitle = () => {
    const title = pageTitle();
    const own = title && title !== siteTitle ? title : '';
    byId('qv-page-title').textContent = own;
    document.title = own ? own + ' \u2013 ' + siteTitle : siteTitle;
  };

  // Overlays: one open at a time; Esc or a click elsewhere closes it.
  const overlays = ['qv-more-menu', 'qv-favourites', 'qv-source-panel', 'qv-password-dialog'].map(byId).filter(Boolean);
  let promptClosed = () => {};
  const closeOverlays = (except) => {
    const prompting = overlays.some((overlay) => overlay.id === 'qv-password-dialog' && !overlay.hidden);
    for (const overlay of overlays) if (overlay !== except) overlay.hidden = true;
    const dialogShown = byId('qv-password-dialog') && !byId('qv-password-dialog').hidden;
    frame.inert = Boolean(dialogShown);
    byId('qv-more').setAttribute('aria-expanded', String(!byId('qv-more-menu').hidden));
    if (prompting && !dialogShown) promptClosed();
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

  // The window's history holds the frame's pages.
  const back = () => history.back();
  const forward = () => history.forward();
  const home = () => showPage(start);
  const print = () => { frame.focus(); tellPage({qv: 'print'}); };
  on('qv-back', back);
  on('qv-forward', forward);
  on('qv-home', home);
  on('qv-print', print);

  // Find: an overlay that counts the matches in the page's text and marks
  // the current one.
  const findBar = byId('qv-find-bar');
  const findText = byId('qv-find-text');
  const findCount = byId('qv-find-count');
  const find = async (step) => {
    if (!findText.value) {
      tellPage({qv: 'find-clear'});
      findCount.textContent = '';
      return;
    }
    const found = await ask({qv: 'find', text: findText.value, step});
    if (!found) return;
    findCount.textContent = found.count ? (found.current + 1) + ' of ' + found.count : 'No matches';
  };
  const countMatches = () => find(0);
  const step = (by) => find(by);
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
    tellPage({qv: 'find-clear'});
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
    byId('qv-source-title').textContent = 'Source of ' + (pageTitle() || siteTitle);
    const text = byId('qv-source-text');
    text.textContent = 'Loading\u2026';
    openOverlay(sourcePanel);
    byId('qv-source-close').focus();
    const answer = await ask({qv: 'source'});
    text.textContent = answer && typeof answer.text === 'string' ? answer.text
        : 'The source of this page cannot be shown.';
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
      if (button.dataset.href) { showPage(button.dataset.href); return; }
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
  const sitePath = () => page.path;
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
      open.addEventListener('click', () => { showPage(path); closeOverlays(); });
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
      const response = await post('/qv/favourites', {action: 'list'});
      showFavourites(response.ok ? await response.json() : []);
    } catch (error) {
      showFavourites([]);
    }
    openOverlay(favourites, anchor && anchor.offsetParent ? anchor : more);
  };
  on('qv-bookmark', (event) => openFavourites(event.currentTarget));
  on('qv-favourite-add', () => changeFavourites({action: 'add', path: sitePath(), title: pageTitle() || siteTitle}));

  // The prompt for a protected page's password: the agent of the page that
  // stands in for it asks for it; the viewer checks it and answers the
  // page's address on its own origin. While the prompt is open no page of
  // the site runs in the window, so that none can take the focus or the
  // keys typed: the frame holds an empty page of the toolbar's own, whose
  // address keeps the protected page's, and the field takes typing once it
  // does. Closing the prompt brings the page that stands in back.
  const dialog = byId('qv-password-dialog');
  const passwordField = byId('qv-page-password');
  const unlockError = byId('qv-unlock-error');
  const kVeil = 'about:blank#';
  let lockedPath = '';
  let dismissed = '';
  const sitePathOf = (path) => {
    try {
      const address = new URL(String(path), siteOrigin);
      return address.origin === new URL(siteOrigin).origin ? address.pathname + address.search : '';
    } catch (error) {
      return '';
    }
  };
  // The path the frame's empty page keeps, or null while it holds anything
  // else (a page of the site is of another origin: no document to read).
  const veiledPath = () => {
    const shown = frame.contentDocument;
    if (!shown || !shown.URL.startsWith(kVeil)) return null;
    try {
      return sitePathOf(decodeURIComponent(shown.URL.slice(kVeil.length)));
    } catch (error) {
      return '';
    }
  };
  const unveil = (path) => {
    if (path) frame.contentWindow.location.replace(siteOrigin + path);
  };
  const takeTyping = () => {
    if (dialog.hidden || veiledPath() === null) return;
    // In the colours of the viewer's own pages, the stand-in's among them.
    const root = frame.contentDocument.documentElement;
    root.style.colorScheme = 'light dark';
    root.style.background = 'light-dark(#f4f4f4, #1c1d20)';
    passwordField.disabled = false;
    passwordField.focus();
  };
  const askPassword = (path) => {
    const sitePath = sitePathOf(path);
    if (!sitePath) return;
    lockedPath = sitePath;
    dismissed = '';
    let name = sitePath.replace(/^\/site\//, '').replace(/[?#].*$/, '');
    try { name = decodeURIComponent(name); } catch (error) {}
    byId('qv-locked-page').textContent = name;
    unlockError.hidden = true;
    passwordField.value = '';
    passwordField.disabled = true;
    openOverlay(dialog);
    frame.inert = true;
    if (veiledPath() === null) frame.contentWindow.location.replace(kVeil + encodeURIComponent(sitePath));
    takeTyping();
  };
  promptClosed = () => {
    passwordField.value = '';
    const path = lockedPath;
    lockedPath = '';
    if (path && veiledPath() !== null) {
      dismissed = path;
      unveil(path);
    }
  };
  frame.addEventListener('load', () => {
    const veiled = veiledPath();
    if (!dialog.hidden) {
      // Another page came into the window (the window's history): the
      // prompt was for the page it replaced.
      if (veiled === null) { lockedPath = ''; closeOverlays(); } else takeTyping();
    } else if (veiled !== null) {
      // The empty page reached again through the window's history: the
      // protected page's stand-in asks again.
      unveil(veiled);
    }
  });
  byId('qv-unlock-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const password = passwordField.value;
    passwordField.value = '';
    if (passwordField.disabled) return;
    let text = 'The page cannot be opened.';
    try {
      const response = await post('/qv/unlock', {path: lockedPath, password});
      const answer = await response.text();
      if (response.ok) {
        lockedPath = '';
        closeOverlays();
        // In the stand-in's place: going back must not lead to it again.
        frame.contentWindow.location.replace(answer);
        frame.focus();
        return;
      }
      if (answer) text = answer;
    } catch (error) {}
    unlockError.textContent = text;
    unlockError.hidden = false;
    passwordField.focus();
  });

  // Keys: the toolbar's shortcuts for the actions the site allows, and blocks
  // for those it does not; the agent sends those typed in the page.
  const actions = {
    back, forward, home, print,
    find: (shift) => { if (findBar.hidden || !findText.value) openFind(); else step(shift ? -1 : 1); },
    source: showSource,
    bookmark: () => openFavourites(byId('qv-bookmark')),
    escape: () => { if (overlays.some((overlay) => !overlay.hidden)) closeOverlays(); else closeFind(); },
  };
  document.addEventListener('keydown', (event) => {
    const action = qvKeyAction(allowed, event);
    if (!action) return;
    // Esc in a field of the toolbar is the field's own, unless an overlay is open.
    event.preventDefault();
    event.stopPropagation();
    if (Object.hasOwn(actions, action)) actions[action](event.shiftKey);
  }, true);
  if (!allowed.has('menu')) document.addEventListener('contextmenu', (event) => event.preventDefault(), true);

  // What the page's agent says. Only the frame's window is heard, and only
  // from an origin of the viewer's (its address, another port).
  const fromPage = (event) => {
    if (event.source !== frame.contentWindow) return false;
    try {
      const origin = new URL(event.origin);
      return origin.protocol === 'http:' && origin.hostname === location.hostname &&
          origin.port !== location.port;
    } catch (error) {
      return false;
    }
  };
  window.addEventListener('message', (event) => {
    if (!fromPage(event)) return;
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    pageOrigin = event.origin;
    switch (message.qv) {
      case 'page':
        page = {title: String(message.title || ''), path: String(message.path || ''),
          locked: Boolean(message.locked)};
        showTitle();
        if (message.locked) {
          // Once closed, the prompt opens again on a click in the page.
          if (sitePathOf(page.path) !== dismissed) askPassword(page.path);
        } else {
          dismissed = '';
          if (dialog && !dialog.hidden) closeOverlays();
          if (findBar && !findBar.hidden && findText.value) countMatches();
        }
        break;
      case 'key':
        if (Object.hasOwn(actions, message.action)) actions[message.action](Boolean(message.shift));
        break;
      case 'outside': {
        // Only a click of the user's in the page opens an address outside
        // the window: the window's activation, and none of the toolbar's own
        // keys or clicks within its span (they activate the window too).
        const url = String(message.url || '');
        const clicked = navigator.userActivation && navigator.userActivation.isActive &&
            performance.now() - ownInput > kActivationSpan;
        if (clicked) openOutside({url}, url.toLowerCase().startsWith('mailto:'));
        break;
      }
      case 'pointer':
        // A click on a protected page's stand-in asks for its password again.
        if (page.locked) askPassword(page.path); else closeOverlays();
        break;
      case 'found':
      case 'source': {
        const waiting = answers.get(message.id);
        if (waiting) {
          answers.delete(message.id);
          waiting.resolve(message);
        }
        break;
      }
    }
  });
  frame.addEventListener('load', () => { if (findBar && !findBar.hidden) findCount.textContent = ''; });
  showTitle();
  if (body.dataset.notice) say(body.dataset.notice, 10);
)JS";

}  // namespace

// Takes nothing about the site: the toolbar's part is constant text that reads the allowed
// actions, the origin, the start page and the titles from the body's data attributes, and the key
// from the qv-key meta element, when it runs. Each call builds a new string, which the caller
// owns.
std::string ToolbarScript() {
  // 'use strict' has to stay the first statement, since after any other statement it is a plain
  // expression without effect. The function around the rest keeps names such as status, find and
  // print out of the global scope, where window has members with the same names.
  std::string script = "'use strict';\n(function () {\n";
  // The key rules share the function's scope because the toolbar's keydown listener calls
  // qvKeyAction, which kScript doesn't define. A falsy result leaves the key to the browser; any
  // other is blocked there, even when the actions table has no function for it.
  script += KeyRulesScript();
  // kScript begins with a line break, so it starts on a line of its own however the key rules end.
  script += kScript;
  // Closes the function and calls it at once. The script must run once per page: a second run
  // would add each listener again, and a click on More would open the menu and close it straight
  // away.
  script += "})();\n";
  return script;
}

}  // namespace quorvex::viewer
