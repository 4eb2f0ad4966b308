// The windows of a session, drawn from the worker's messages (see webdriver.h for their
// forms), and the user's actions sent back. Every control sits at its designed position
// in dialog units; the server owns the truth, so what the user does is sent as an action
// and the screen follows the update that comes back.
import { sendAction, uploadFiles, nextSeq } from './transport.js';
import * as d from './draw.js';
import * as dialogs from './dialogs.js';
import { RichEditor, isRtf } from './richtext.js';

const { KEY, EVENT } = d;

let desktop = null;
const windows = new Map(); // window id → Win
let programmatic = false; // focus moved by this code, not by the user's click
let audio = null;
// Keys are applied where they were typed: Tab and Shift+Tab move the focus here at once and
// the server hears of it in order. `userAt` is the number of the first action the server
// must have carried out to know where the user is; `done` the last it has. An update older
// than the user's last move never pulls the focus back, unless it refuses a field.
let userAt = 0;
let done = 0;

function userMoved() {
  userAt = Math.max(userAt, nextSeq());
}

export function init(desktopEl, dialogLayer) {
  desktop = desktopEl;
  dialogs.init(dialogLayer, () => refreshInert());
  document.addEventListener('keydown', onKey, true);
  document.getElementById('downloads-close')?.addEventListener('click', () => {
    document.getElementById('downloads').hidden = true;
  });
}

export function reset() {
  for (const w of windows.values()) w.el.remove();
  windows.clear();
  dialogs.reset();
  const list = document.getElementById('download-list');
  if (list) list.replaceChildren();
  const bar = document.getElementById('downloads');
  if (bar) bar.hidden = true;
}

export function handle(m) {
  if (!m || typeof m !== 'object') return;
  switch (m.type) {
    case 'open': {
      if (m.done) done = Math.max(done, m.done);
      const old = windows.get(m.window);
      const w = new Win(m, old);
      if (old) {
        const focused = old.ctlOf(document.activeElement);
        old.el.replaceWith(w.el);
        w.keepEdits(old, focused);
      } else {
        desktop.append(w.el);
      }
      windows.set(m.window, w);
      w.placed();
      // A window the program opens maximised fills the desktop from the start (a print
      // preview); one sent again stays as the user left it.
      if (old?.restoreTo) w.keepMaximized(old.restoreTo);
      else if (!old && w.props.maximized && w.props.resizable) w.toggleMaximized();
      refreshInert();
      if (m.refused) w.refused(m.refused, m.done);
      if (m.ready) w.ready();
      break;
    }
    case 'update': {
      const w = windows.get(m.window);
      if (!w) return;
      if (m.done) done = Math.max(done, m.done);
      w.apply(m.changes || {});
      if (m.refused) w.refused(m.refused, m.done);
      else if (m.ready && m.done > (w.refusal?.done ?? Infinity)) w.clearNote();
      if (m.ready) w.ready();
      break;
    }
    case 'close': {
      const w = windows.get(m.window);
      if (!w) return;
      w.el.remove();
      windows.delete(m.window);
      refreshInert();
      topWindow()?.restoreFocus();
      break;
    }
    case 'message':
    case 'popup':
    case 'file':
    case 'color':
    case 'font':
    case 'printer':
      dialogs.show(m, (answer) => sendAction({ dialog: m.dialog, ...answer }));
      refreshInert();
      break;
    case 'beep':
      beep(m.sound);
      break;
    case 'download':
      offerDownload(m);
      break;
    case 'link':
      if (/^https?:\/\//i.test(m.url || '')) window.open(m.url, '_blank', 'noopener');
      break;
    case 'halt':
      if (m.text) announce(m.text);
      break;
    case 'refused':
      announce('That cannot be done now.');
      break;
    default:
      break;
  }
}

function announce(text) {
  const el = document.getElementById('announce');
  if (el) el.textContent = text;
}

function beep(sound) {
  try {
    audio = audio || new AudioContext();
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.frequency.value = sound === 0x10 ? 330 : sound === 0x30 ? 660 : 880;
    gain.gain.value = 0.05;
    osc.connect(gain).connect(audio.destination);
    osc.start();
    osc.stop(audio.currentTime + 0.12);
  } catch {
    // no sound: the flash below still shows it
  }
  const w = topWindow();
  if (w) {
    w.el.classList.remove('flash');
    void w.el.offsetWidth; // restart the animation
    w.el.classList.add('flash');
  }
}

function offerDownload(m) {
  const bar = document.getElementById('downloads');
  const list = document.getElementById('download-list');
  if (!bar || !list) return;
  const li = document.createElement('li');
  const a = document.createElement('a');
  a.href = m.url;
  a.download = m.name;
  a.textContent = `${m.name}`;
  const size = document.createElement('span');
  size.className = 'size';
  size.textContent = m.size >= 1024 ? ` (${Math.round(m.size / 1024)} KB)` : ` (${m.size} bytes)`;
  li.append(a, size);
  list.prepend(li);
  bar.hidden = false;
  // A document handed to the user opens in a new tab when the browser can show it (a PDF
  // to print, a picture); anything else downloads.
  if (m.view && /\.(pdf|png|jpe?g|gif)$/i.test(m.name || '')) {
    a.removeAttribute('download');
    a.target = '_blank';
    a.rel = 'noopener';
    a.href = `${m.url}?view=1`;
    announce(`${m.name} is open in a new tab.`);
    window.open(a.href, '_blank', 'noopener');
    return;
  }
  announce(`${m.name} is ready to download.`);
  a.click();
}

// ---- windows: order, modality ------------------------------------------------------------

function ordered() {
  return [...windows.values()].sort((a, b) => a.id - b.id);
}

function topWindow() {
  const list = ordered().filter((w) => !w.el.inert);
  return list[list.length - 1] ?? null;
}

// Windows below the newest modal one, and every window of a thread but its newest, take
// no input; a dialog makes them all wait.
function refreshInert() {
  const list = ordered();
  let modalFrom = 0;
  for (const w of list) if (w.props.modal && !w.props.mdi) modalFrom = w.id;
  const topOfThread = new Map();
  for (const w of list) topOfThread.set(w.thread, w.id);
  const dialogUp = dialogs.active();
  list.forEach((w, i) => {
    const inert = dialogUp || w.id < modalFrom || topOfThread.get(w.thread) !== w.id;
    w.el.inert = inert;
    w.el.classList.toggle('inactive', inert);
    w.el.style.zIndex = String(10 + i);
  });
}

function activeWindow() {
  const el = document.activeElement;
  for (const w of windows.values()) if (w.el.contains(el) && !w.el.inert) return w;
  return topWindow();
}

// ---- keys ---------------------------------------------------------------------------------

function onKey(e) {
  if (dialogs.active() || !desktop || desktop.hidden) return;
  const w = activeWindow();
  if (!w) return;
  const code = d.keyCode(e);
  if (menuKey(w, e, code)) return;
  const mods = d.modifiers(e);
  const ctl = w.ctlOf(document.activeElement);
  // A key on a tab or a prompt belongs to the field the window has the focus on.
  const feq = w.keyTarget(ctl);
  if (ctl?.popupOpen) return; // a combo's own list handles its keys
  if (ctl?.kind === 'List' && e.key.length === 1 && e.key !== ' ' && !e.ctrlKey && !e.altKey && !e.metaKey) {
    // A list's locator takes the character typed (numpad digits, "&", "é" …), not the key.
    e.preventDefault();
    const up = e.key.toUpperCase();
    const key = /^[A-Z0-9]$/.test(up) ? up.charCodeAt(0) | mods : 0;
    w.act({ action: 'key', control: feq, key, text: e.key });
    return;
  }
  if (!code) return;

  if (e.altKey && !e.ctrlKey && ((code >= 0x41 && code <= 0x5a) || (code >= 0x30 && code <= 0x39))) {
    if (w.mnemonic(String.fromCharCode(code))) e.preventDefault();
    return;
  }
  // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp turn the pages of the sheet the
  // focus is in or stands on (the innermost), else of the window's own.
  const pageTurn = e.ctrlKey && !e.altKey && !e.metaKey
    && (code === KEY.Tab || ((code === KEY.PgDn || code === KEY.PgUp) && !e.shiftKey));
  if (pageTurn) {
    const dir = code === KEY.Tab ? (e.shiftKey ? -1 : 1) : (code === KEY.PgDn ? 1 : -1);
    if (w.turnPage(ctl, dir)) {
      e.preventDefault();
      return;
    }
  }
  // On a tab of the strip, Left and Right (Up and Down) go to the neighbouring tab.
  if (ctl?.kind === 'Tab' && !mods && [KEY.Left, KEY.Right, KEY.Up, KEY.Down].includes(code)) {
    e.preventDefault();
    w.turnPage(ctl, code === KEY.Left || code === KEY.Up ? -1 : 1);
    return;
  }
  if (code === KEY.Tab && !e.ctrlKey && !e.altKey) {
    e.preventDefault();
    w.tab(ctl, e.shiftKey ? -1 : 1);
    return;
  }
  if (code === KEY.Enter) {
    if (ctl?.kind === 'Text' && !mods) return; // a new line in the text
    if (ctl?.kind === 'Button' && !mods) return; // the button's own click
    e.preventDefault();
    w.complete(ctl, KEY.Enter | mods);
    return;
  }
  const fkey = code >= KEY.F1 && code <= KEY.F1 + 11;
  if (code === KEY.Esc) {
    // Esc gives the window up (a form's Cancel): what is typed is not sent first.
    e.preventDefault();
    w.act({ action: 'key', control: feq, key: code | mods });
    return;
  }
  if (code === KEY.Insert && !mods && ctl?.kind !== 'List') {
    // Insert on a form's tab presses that tab's Insert button.
    const insert = w.insertButton(ctl);
    if (insert) {
      e.preventDefault();
      w.commit();
      w.act({ action: 'press', control: insert.data.feq });
      return;
    }
  }
  if (fkey || code === KEY.Insert || (code === KEY.Apostrophe && e.ctrlKey && !e.altKey)) {
    e.preventDefault();
    w.commit();
    w.act({ action: 'key', control: feq, key: code | mods });
    return;
  }
  if (!ctl) return;
  if (ctl.kind === 'Button' && !e.ctrlKey && !e.altKey && !e.metaKey && d.typesCharacter(code)) {
    // A button takes no text: what is typed on it goes to the window, which may have asked for
    // the key (a card reader typing its stripe); the space bar still presses the button there,
    // and, as a click, sends what is typed first unless the button is the window's Cancel.
    e.preventDefault();
    if (code === KEY.Space && ctl.data.feq !== w.props.cancel) w.commit();
    w.act({ action: 'key', control: feq, key: code | mods });
    return;
  }
  if (ctl.kind === 'List') {
    const nav = [KEY.Up, KEY.Down, KEY.PgUp, KEY.PgDn, KEY.Home, KEY.End, KEY.Delete, KEY.Space, KEY.Backspace];
    const printable = (code >= 0x41 && code <= 0x5a) || (code >= 0x30 && code <= 0x39);
    if (nav.includes(code) || (printable && !e.ctrlKey && !e.altKey)) {
      e.preventDefault();
      w.act({ action: 'key', control: feq, key: code | mods });
    }
    return;
  }
  if (ctl.kind === 'Spin' && (code === KEY.Up || code === KEY.Down)) {
    e.preventDefault();
    w.commit();
    w.act({ action: 'key', control: feq, key: code | mods });
  }
}

// ---- one window ---------------------------------------------------------------------------

class Win {
  constructor(m, old) {
    this.id = m.window;
    this.thread = m.thread;
    const form = m.form || {};
    this.props = { ...form };
    delete this.props.controls;
    this.ctls = new Map();
    this.focus = form.focus || 0;
    // A window sent again keeps its place on the screen.
    this.moved = old?.el.isConnected ? { left: old.el.offsetLeft, top: old.el.offsetTop } : null;
    this.build();
    for (const c of form.controls || []) this.add(c);
    for (const c of this.ctls.values()) c.render(c.data);
    this.labelInputs();
    this.wantFocus = this.focus;
    // A control holding the focus that the program does not know of: the tab strip, or a
    // button a shared letter moved to. The program's answers do not pull the focus off it.
    this.aside = null;
  }

  act(action) {
    const a = { window: this.id, ...action };
    if (!a.control) delete a.control; // none: the field the window has the focus on
    return sendAction(a);
  }

  build() {
    const el = document.createElement('section');
    el.className = 'win';
    el.dataset.window = String(this.id);
    el.dataset.layout = this.props.layout || '';
    el.setAttribute('role', 'dialog');
    el.tabIndex = -1;
    el.setAttribute('aria-labelledby', `w${this.id}-caption`);
    if (this.props.modal && !this.props.mdi) el.setAttribute('aria-modal', 'true');
    const title = document.createElement('header');
    title.className = 'win-title';
    const ic = d.icon(this.props.icon);
    if (ic) title.append(ic);
    const h = document.createElement('h2');
    h.id = `w${this.id}-caption`;
    title.append(h);
    this.captionEl = h;
    if (this.props.resizable) {
      // A window the program lets the user size: a maximise button and a grip.
      const max = document.createElement('button');
      max.type = 'button';
      max.className = 'win-max';
      max.setAttribute('aria-label', 'Maximise');
      max.textContent = '□';
      max.addEventListener('click', () => this.toggleMaximized());
      title.append(max);
      this.maxButton = max;
    }
    if (this.props.system !== false) {
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'win-close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '×';
      close.addEventListener('click', () => {
        this.commit();
        this.act({ action: 'close' });
      });
      title.append(close);
    }
    this.dragTitle(title);
    this.menubar = document.createElement('nav');
    this.menubar.className = 'win-menubar';
    this.menubar.hidden = true;
    this.toolbar = document.createElement('div');
    this.toolbar.className = 'win-toolbar';
    this.toolbar.setAttribute('role', 'toolbar');
    this.toolbar.hidden = true;
    this.client = document.createElement('div');
    this.client.className = 'win-client';
    this.status = document.createElement('footer');
    this.status.className = 'win-status';
    el.append(title, this.menubar, this.toolbar, this.client, this.status);
    if (this.props.resizable) el.append(this.grip());
    this.el = el;
    this.applyProps();

    this.client.addEventListener('focusin', (e) => this.onFocusIn(e));
    this.client.addEventListener('focusout', (e) => this.onFocusOut(e));
    el.addEventListener('pointerdown', () => {
      this.lastActive = Date.now();
    });
    // Files from the desktop, on the window or a control that takes them.
    el.addEventListener('dragover', (e) => {
      if (!e.dataTransfer?.types?.includes('Files')) return;
      if (this.fileTarget(e.target) !== null) e.preventDefault();
    });
    el.addEventListener('drop', async (e) => {
      if (!e.dataTransfer?.files?.length) return;
      const target = this.fileTarget(e.target);
      if (target === null) return;
      e.preventDefault();
      try {
        const files = await uploadFiles([...e.dataTransfer.files]);
        const action = { action: 'dropFiles', files };
        if (target) action.control = target;
        this.act(action);
      } catch (err) {
        announce(err.message);
      }
    });
  }

  // The feq that takes files dropped at el (0: the window), or null for none.
  fileTarget(el) {
    for (let c = this.ctlOf(el); c; c = this.ctls.get(c.data.parent)) {
      if ((c.data.dropIds || []).some((i) => i.toUpperCase() === '~FILE')) return c.data.feq;
    }
    return this.props.acceptsFiles ? 0 : null;
  }

  dragTitle(title) {
    title.addEventListener('pointerdown', (e) => {
      if (e.target.closest('button')) return;
      const start = { x: e.clientX, y: e.clientY, left: this.el.offsetLeft, top: this.el.offsetTop };
      title.setPointerCapture(e.pointerId);
      const move = (ev) => {
        this.moved = {
          left: Math.max(0, start.left + ev.clientX - start.x),
          top: Math.max(0, start.top + ev.clientY - start.y),
        };
        this.el.style.left = `${this.moved.left}px`;
        this.el.style.top = `${this.moved.top}px`;
      };
      const up = () => {
        title.removeEventListener('pointermove', move);
        title.removeEventListener('pointerup', up);
      };
      title.addEventListener('pointermove', move);
      title.addEventListener('pointerup', up);
    });
  }

  grip() {
    const grip = document.createElement('div');
    grip.className = 'win-grip';
    grip.setAttribute('aria-hidden', 'true');
    grip.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      grip.setPointerCapture(e.pointerId);
      const start = { x: e.clientX, y: e.clientY, w: this.client.offsetWidth, h: this.client.offsetHeight };
      const move = (ev) => {
        this.client.style.width = `${Math.max(120, start.w + ev.clientX - start.x)}px`;
        this.client.style.height = `${Math.max(60, start.h + ev.clientY - start.y)}px`;
      };
      const up = () => {
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', up);
        this.sendSize(this.client.offsetWidth, this.client.offsetHeight);
      };
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', up);
    });
    return grip;
  }

  // The new size goes to the program (in dialog units), which lays the controls out again.
  sendSize(width, height) {
    this.commit();
    return this.act({ action: 'resize', width: Math.round(width / d.DX), height: Math.round(height / d.DY) });
  }

  keepMaximized(restoreTo) {
    this.restoreTo = restoreTo;
    this.maxButton?.setAttribute('aria-label', 'Restore');
  }

  toggleMaximized() {
    if (!this.restoreTo) {
      const [, , w, h] = this.props.at || [0, 0, 200, 100];
      this.restoreTo = { left: this.el.offsetLeft, top: this.el.offsetTop, w: d.DX * w, h: d.DY * h };
      const chromeW = this.el.offsetWidth - this.client.offsetWidth;
      const chromeH = this.el.offsetHeight - this.client.offsetHeight;
      this.moved = { left: 0, top: 0 };
      this.placed();
      this.sendSize((desktop.clientWidth || window.innerWidth) - chromeW, (desktop.clientHeight || window.innerHeight) - chromeH);
      this.act({ action: 'maximize' });
      this.maxButton?.setAttribute('aria-label', 'Restore');
    } else {
      const r = this.restoreTo;
      this.restoreTo = null;
      this.moved = { left: r.left, top: r.top };
      this.placed();
      this.sendSize(r.w, r.h);
      this.act({ action: 'restore' });
      this.maxButton?.setAttribute('aria-label', 'Maximise');
    }
  }

  applyProps() {
    const p = this.props;
    this.captionEl.textContent = p.caption || '';
    const [, , w, h] = p.at || [0, 0, 200, 100];
    this.client.style.width = d.px(w);
    this.client.style.height = d.py(h);
    d.applyFont(this.client, p.font);
    this.client.style.backgroundColor = d.cssColor(p.color);
    // The status bar: sections of fixed widths, -1 takes the rest.
    this.status.replaceChildren();
    this.status.hidden = !(p.status && p.status.length);
    for (const s of p.status || []) {
      const span = document.createElement('span');
      span.textContent = s.text || '';
      if (s.width > 0) span.style.width = d.px(s.width);
      else span.style.flex = '1';
      this.status.append(span);
    }
  }

  // Where a newly shown window goes: its own position, else centred (cascading a little).
  placed() {
    if (this.moved) {
      this.el.style.left = `${this.moved.left}px`;
      this.el.style.top = `${this.moved.top}px`;
      return;
    }
    const [x, y] = this.props.at || [0, 0];
    if (!this.props.centered && (x || y)) {
      this.el.style.left = d.px(x);
      this.el.style.top = d.py(y);
      return;
    }
    // Centred over the window it came from, a little down and right, so both show;
    // the first one centred on the desktop.
    const dw = desktop.clientWidth || window.innerWidth;
    const dh = desktop.clientHeight || window.innerHeight;
    const below = ordered().filter((w) => w !== this && w.el.isConnected).pop();
    let cx = dw / 2;
    let cy = dh / 2.5;
    if (below) {
      cx = below.el.offsetLeft + below.el.offsetWidth / 2 + 24;
      cy = below.el.offsetTop + below.el.offsetHeight / 2 + 24;
    }
    const left = Math.max(8, Math.min(Math.round(cx - this.el.offsetWidth / 2), dw - this.el.offsetWidth - 8));
    const top = Math.max(8, Math.min(Math.round(cy - this.el.offsetHeight / 2), dh - this.el.offsetHeight - 8));
    this.el.style.left = `${left}px`;
    this.el.style.top = `${top}px`;
  }

  add(data) {
    const c = makeControl(this, data);
    this.ctls.set(data.feq, c);
    const parent = this.ctls.get(data.parent);
    if (data.kind === 'MenuBar') {
      this.menubar.hidden = false;
      this.menubar.append(c.el);
    } else if (data.kind === 'Menu' || data.kind === 'Item') {
      (parent?.menuEl ?? this.menubar).append(c.el);
    } else if (data.kind === 'Toolbar') {
      this.toolbar.hidden = false;
      this.toolbar.append(c.el);
    } else if (data.kind === 'Tab' && parent?.strip) {
      parent.strip.append(c.el);
    } else if (this.inToolbar(data)) {
      this.inToolbar(data).el.append(c.el);
    } else {
      this.client.append(c.el);
    }
    return c;
  }

  inToolbar(data) {
    for (let p = this.ctls.get(data.parent); p; p = this.ctls.get(p.data.parent)) if (p.kind === 'Toolbar') return p;
    return null;
  }

  ctlOf(el) {
    const host = el?.closest?.('[data-feq]');
    if (!host || !this.el.contains(host)) return null;
    return this.ctls.get(Number(host.dataset.feq)) ?? null;
  }

  apply(changes) {
    if (changes.window) {
      this.props = { ...this.props, ...changes.window };
      this.applyProps();
    }
    for (const feq of changes.destroyed || []) {
      const c = this.ctls.get(feq);
      if (c) {
        c.el.remove();
        this.ctls.delete(feq);
      }
    }
    for (const data of changes.controls || []) {
      const c = this.ctls.get(data.feq) ?? this.add(data);
      c.render(data);
    }
    // A sheet's or option's own change redraws its tabs and radios.
    for (const data of changes.controls || []) {
      const c = this.ctls.get(data.feq);
      if (c && (c.kind === 'Sheet' || c.kind === 'Option')) c.children();
    }
    if (changes.controls) this.labelInputs();
    if (changes.focus !== undefined) {
      this.focus = changes.focus;
      if (done >= userAt) this.wantFocus = changes.focus;
      // Put there by the program (a button that fills a field and selects it), not as the
      // answer to the user's own move into it: the field's text is selected, as a desktop
      // field selects it on taking the focus, so what is typed next replaces it.
      if (done > userAt) this.programFocusAt = done;
    }
  }

  // The window waits for input: the focus goes where the model has it, unless the user has
  // moved on since (or a refused field takes it back).
  ready() {
    for (const c of this.ctls.values()) c.scrolling = false;
    // The user is in a menu of the window: the focus stays there until it closes.
    if (this.el.inert || dialogs.active() || this.openMenu()) return;
    const forced = this.forced;
    this.forced = false;
    if (!forced && done < userAt) return;
    if (this.toTabField) {
      const tab = this.ctls.get(this.toTabField);
      this.toTabField = 0;
      const stay = this.ctls.get(this.stayOn);
      this.stayOn = 0;
      if (stay && this.canFocus(stay) && stay.el.checkVisibility()) {
        if (document.activeElement !== stay.focusEl) stay.focusEl.focus();
        return;
      }
      const onTab = tab ? [...this.ctls.values()].sort((a, b) => a.data.feq - b.data.feq)
        .filter((c) => this.within(c, tab.data.feq) && this.canFocus(c)) : [];
      // A field, else a button, else (a page of nothing but an inner strip) the strip.
      const first = onTab.find((c) => c.kind !== 'Button' && c.kind !== 'Tab') ?? onTab.find((c) => c.kind !== 'Tab')
        ?? onTab[0] ?? (tab && this.canFocus(tab) ? tab : null);
      if (first?.kind === 'Tab') {
        this.focusHere(first);
        return;
      }
      if (first) {
        first.focusEl.focus(); // as the user's own move: the server hears of it
        return;
      }
    }
    if (!forced && this.aside && document.activeElement === this.aside.focusEl) return;
    const want = this.ctls.get(this.wantFocus);
    const now = this.ctlOf(document.activeElement);
    const placed = this.programFocusAt > userAt;
    this.programFocusAt = 0;
    if (want && (now !== want || placed) && want.focusEl && !want.el.hidden) {
      programmatic = true;
      try {
        if (now !== want) want.focusEl.focus({ preventScroll: false });
        if (forced) want.focusEl.select?.();
        else if (selectsOnFocus(want) && document.activeElement === want.focusEl) want.focusEl.select();
      } finally {
        programmatic = false;
      }
    } else if (!now && !this.el.contains(document.activeElement)) {
      this.el.focus?.();
    }
  }

  // The window above closed and took the focus with it: back to this window's field, whatever
  // the user did last up there, so that the next key (an Alt+letter) lands here.
  restoreFocus() {
    this.ready();
    if (this.el.inert || dialogs.active() || this.el.contains(document.activeElement)) return;
    const c = this.ctls.get(this.wantFocus) ?? this.ctls.get(this.focus);
    programmatic = true;
    try {
      if (c?.focusEl && this.canFocus(c)) c.focusEl.focus();
      else this.el.focus();
    } finally {
      programmatic = false;
    }
  }

  onFocusIn(e) {
    const c = this.ctlOf(e.target);
    if (c !== this.aside) this.aside = null;
    if (!c || programmatic) return;
    if (['Entry', 'Text', 'Spin', 'Combo', 'DropCombo', 'DropList', 'List'].includes(c.kind) && this.focus !== c.data.feq) {
      this.focus = c.data.feq;
      this.wantFocus = c.data.feq;
      userMoved();
      this.act({ action: 'press', control: c.data.feq });
    }
  }

  onFocusOut(e) {
    const c = this.ctlOf(e.target);
    // A field the server takes the focus from keeps its unsent text for later.
    if (c?.dirty && !programmatic && !(c.el.contains(e.relatedTarget))) this.commitCtl(c, 0);
    // Left by the user's click (a Tab or the program moves on without a word: the caret is
    // told with the window's next action, if the user acts there at all).
    if (c && !programmatic && !c.el.contains(e.relatedTarget)) this.reportCaret(c);
  }

  // Where the user left the caret in a text box, once after they placed it: the server keeps
  // it for the field, and a piece the program puts into the text goes there.
  reportCaret(c) {
    if (!c.caretMoved) return;
    c.caretMoved = false;
    const caret = c.caret();
    if (caret) this.act({ action: 'caret', control: c.data.feq, caret });
  }

  // A text edit not yet sent goes to the model (completed by key, or left open). Keys typed
  // into a field after its last text went, before the program's answer came, go after
  // whatever the program makes of that text (a scanner's next code into a field the program
  // clears after each), as a keyboard's buffer would give them.
  commitCtl(c, key) {
    c.dirty = false;
    const text = c.value();
    const action = { action: 'type', control: c.data.feq, text, key };
    if ('input' in c && c.sentText !== undefined && done < c.sentAt && text.startsWith(c.sentText)) {
      action.text = text.slice(c.sentText.length);
      action.append = true;
    }
    c.sentAt = nextSeq();
    c.sentText = text;
    return this.act(action);
  }

  // Every unsent edit goes to the model, the focused field's first (the model is there).
  commit() {
    const focused = this.ctlOf(document.activeElement);
    if (focused?.dirty) this.commitCtl(focused, 0);
    for (const c of this.ctls.values()) if (c.dirty) this.commitCtl(c, 0);
    for (const c of this.ctls.values()) this.reportCaret(c);
  }

  complete(ctl, key) {
    if (ctl?.dirty) this.commitCtl(ctl, key);
    else this.act({ action: 'key', control: this.keyTarget(ctl), key });
  }

  // The field a key goes to: the focused control when it can hold the focus (not a tab or a
  // prompt), else the one the model has it on, else none.
  keyTarget(ctl) {
    if (ctl && ctl.kind !== 'Tab' && this.canFocus(ctl)) return ctl.data.feq;
    const held = this.ctls.get(this.focus);
    return held && held.kind !== 'Tab' && this.canFocus(held) ? this.focus : 0;
  }

  // Tab / Shift+Tab: the field is completed on the server and the focus moves here at once,
  // in the window's own order, so the next keys land in the next field whatever the delay.
  tab(ctl, dir) {
    const from = ctl ? ctl.data.feq : this.focus;
    userMoved();
    // Leaving a tab of the strip completes nothing: the program never had the focus there.
    if (ctl?.kind !== 'Tab') this.complete(ctl, KEY.Tab | (dir < 0 ? KEY.Shift : 0));
    const next = this.nextFocus(from, dir);
    if (next) this.focusHere(next);
  }

  focusHere(c) {
    // The strip is a stop of the page's own: the program's answer to the Tab that led there
    // names the field after it, and does not pull the focus off the strip.
    this.aside = c.kind === 'Tab' ? c : null;
    if (c.kind === 'Tab') {
      c.focusEl.focus();
      return;
    }
    this.focus = c.data.feq;
    this.wantFocus = c.data.feq;
    programmatic = true;
    try {
      c.focusEl.focus();
      if (selectsOnFocus(c)) c.focusEl.select();
    } finally {
      programmatic = false;
    }
  }

  within(c, container) {
    for (let p = this.ctls.get(c.data.parent); p; p = this.ctls.get(p.data.parent)) if (p.data.feq === container) return true;
    return false;
  }

  // The Insert button of the tab (or group) the user is on: the one sharing the nearest
  // container with the focused control, else the only one showing.
  insertButton(ctl) {
    const buttons = [...this.ctls.values()].filter((c) => c.kind === 'Button' && c.data.visible && c.data.enabled
      && (/^\?Insert\b/i.test(c.data.id || '') || d.stripAmpersand(c.data.text || '').trim().toLowerCase() === 'insert'))
      .sort((a, b) => a.data.feq - b.data.feq);
    if (!buttons.length) return null;
    for (let p = ctl && this.ctls.get(ctl.data.parent); p; p = this.ctls.get(p.data.parent)) {
      const near = buttons.find((b) => this.within(b, p.data.feq));
      if (near) return near;
    }
    return buttons.length === 1 || !ctl ? buttons[0] : null;
  }

  // The controls Tab visits, in the window's order (as the model's own Tab goes).
  canFocus(c) {
    const data = c.data;
    if (!c.focusEl || !data.visible || !data.enabled || hasFlag(data, 'skip') || c.el.hidden) return false;
    if (c.kind === 'Radio') {
      const opt = this.ctls.get(data.parent);
      if (opt?.kind !== 'Option') return true;
      const radios = [...this.ctls.values()].filter((r) => r.kind === 'Radio' && r.data.parent === opt.data.feq)
        .sort((a, b) => a.data.feq - b.data.feq);
      const chosen = radios[(opt.data.choice || 0) - 1] ?? radios[0];
      return chosen === c;
    }
    if (c.kind === 'Tab') {
      const sheet = this.ctls.get(data.parent);
      return sheet?.kind === 'Sheet' && !sheet.strip.hidden && this.tabsOf(sheet)[(sheet.data.choice || 0) - 1] === c;
    }
    return ['Entry', 'Text', 'Button', 'Check', 'List', 'DropList', 'Combo', 'DropCombo', 'Spin'].includes(c.kind);
  }

  // The tabs of a sheet in their order, hidden ones too (the sheet's choice counts them).
  tabsOf(sheet) {
    return [...this.ctls.values()].filter((t) => t.kind === 'Tab' && t.data.parent === sheet.data.feq)
      .sort((a, b) => a.data.feq - b.data.feq);
  }

  // The sheet whose pages Ctrl+Tab turns: the innermost one holding the control (a tab's own
  // strip) or under it, else the first of the window that shows its tabs.
  sheetOf(ctl) {
    const turns = (s) => s.kind === 'Sheet' && s.data.visible && !s.el.hidden && !s.strip.hidden;
    let own = null;
    for (let p = ctl && this.ctls.get(ctl.data.parent); p && !own; p = this.ctls.get(p.data.parent)) if (turns(p)) own = p;
    const sorted = [...this.ctls.values()].sort((a, b) => a.data.feq - b.data.feq);
    own ??= sorted.find(turns) ?? null;
    if (!own || !ctl?.el || ctl.kind === 'Tab') return own;
    // A control laid over an inner strip's pages without being on one of them (a list the
    // pages share) stands on that strip: it is the one its keys turn.
    const r = ctl.el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    for (const s of sorted) {
      if (s === own || !turns(s) || !this.within(s, own.data.feq) || !s.el.checkVisibility()) continue;
      const b = s.el.getBoundingClientRect();
      if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) own = s;
    }
    return own;
  }

  // The next (dir 1) or previous page of the sheet, round the ends: pressed as the user's click
  // on its tab. From the strip the focus stays on the strip, else it goes to the page's first
  // field once it shows. False when there is no sheet to turn.
  turnPage(ctl, dir) {
    const sheet = this.sheetOf(ctl ?? this.ctls.get(this.focus));
    if (!sheet) return false;
    const tabs = this.tabsOf(sheet);
    const usable = (t) => !t.data.hide && t.data.enabled !== false && !t.data.disable;
    const at = Math.max(0, (sheet.data.choice || 1) - 1);
    let next = null;
    for (let step = 1; step <= tabs.length && !next; step += 1) {
      const t = tabs[(((at + dir * step) % tabs.length) + tabs.length) % tabs.length];
      if (usable(t)) next = t;
    }
    if (!next || next === tabs[at]) return true;
    this.commit();
    if (ctl?.kind === 'Tab') {
      this.act({ action: 'press', control: next.data.feq });
      this.aside = next;
      next.focusEl.focus();
    } else if (ctl && !this.within(ctl, sheet.data.feq)) {
      // The control stands over the pages turned: the focus stays on it while it shows there.
      userMoved();
      this.act({ action: 'press', control: next.data.feq });
      this.toTabField = next.data.feq;
      this.stayOn = ctl.data.feq;
    } else {
      userMoved(); // the focus waits for the page to show
      this.act({ action: 'press', control: next.data.feq });
      this.toTabField = next.data.feq;
      this.stayOn = 0;
    }
    return true;
  }

  nextFocus(from, dir) {
    const all = [...this.ctls.values()].sort((a, b) => a.data.feq - b.data.feq);
    const n = all.length;
    const start = Math.max(0, all.findIndex((c) => c.data.feq === from));
    for (let step = 1; step <= n; step += 1) {
      const c = all[(((start + dir * step) % n) + n) % n];
      if (this.canFocus(c)) return c.data.feq === from ? null : c;
    }
    return null;
  }

  // The server refused the text of a field: the focus goes back to it with the reason, and
  // text sent for other fields since (which the refusal dropped) is sent again later.
  refused(r, doneAt) {
    const c = this.ctls.get(r.control);
    if (!c) return;
    for (const o of this.ctls.values()) {
      if (o !== c && o.sentAt !== undefined && o.sentAt >= doneAt && 'input' in o) {
        o.dirty = true;
        o.sentText = undefined; // sent again whole: the program never took it
      }
    }
    this.wantFocus = r.control;
    this.focus = r.control;
    this.forced = true;
    this.note(c, r.text, 'error');
    this.refusal = { control: r.control, done: doneAt };
  }

  // A note under a field: why its text was refused, or a limit reached.
  note(c, text, kind) {
    this.clearNote();
    const n = el('div', `field-note ${kind}`);
    n.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    n.textContent = text;
    n.style.left = `${c.el.offsetLeft}px`;
    n.style.top = `${c.el.offsetTop + c.el.offsetHeight + 2}px`;
    this.client.append(n);
    this.noteEl = n;
    this.noteFor = c;
    c.focusEl?.setAttribute('aria-invalid', kind === 'error' ? 'true' : 'false');
    if (kind !== 'error') this.noteTimer = setTimeout(() => this.clearNote(), 4000);
    announce(text);
  }

  clearNote() {
    clearTimeout(this.noteTimer);
    this.noteEl?.remove();
    this.noteFor?.focusEl?.removeAttribute('aria-invalid');
    this.noteEl = null;
    this.noteFor = null;
    this.refusal = null;
  }

  // A window sent again keeps what the user has typed and not yet sent, and where they are.
  keepEdits(old, focused) {
    for (const o of old.ctls.values()) {
      const c = this.ctls.get(o.data.feq);
      if (!c || !o.dirty || !('input' in c) || c.kind !== o.kind) continue;
      c.input.value = o.input.value;
      c.dirty = true;
    }
    const c = focused && this.ctls.get(focused.data.feq);
    if (c?.focusEl && done < userAt) this.focusHere(c);
  }

  // Alt+letter: the menu of the menu bar with that access key, else the button or field whose
  // caption (or prompt) has it. A menu's entries answer to their letters only while it is open
  // (menuKey). A letter that two shown controls carry presses neither: as on a desktop, each
  // press moves the focus to the next of them.
  mnemonic(letter) {
    const bar = this.barEntries().find((c) => d.accessKey(c.data.text) === letter);
    if (bar) {
      bar.pick();
      return true;
    }
    const named = this.lettered(letter);
    if (!named.length) return false;
    if (named.length > 1) {
      const now = this.ctlOf(document.activeElement);
      const at = named.findIndex((n) => n.target === now);
      const next = at >= 0 ? named[(at + 1) % named.length]
        : named.find((n) => now && n.owner.data.feq > now.data.feq) ?? named[0];
      this.commit();
      if (next.target.kind === 'Tab') {
        this.focusHere(next.target);
      } else if (next.owner.kind === 'Prompt') {
        next.target.focusEl.focus(); // as the user's own move: the program hears of it
      } else {
        // A button or box: the program hears of it with the key pressed there.
        this.aside = next.target;
        next.target.focusEl.focus();
      }
      return true;
    }
    const { owner, target } = named[0];
    this.commit();
    // Alt+letter on a tab goes on to the tab's first field once it shows.
    if (owner.kind === 'Tab') {
      userMoved();
      this.toTabField = owner.data.feq;
      this.stayOn = 0;
    }
    this.act({ action: 'press', control: target.data.feq });
    return true;
  }

  // The shown controls whose caption has the letter, each with the control it reaches: a
  // button, box, radio or tab itself, a prompt the field after it.
  lettered(letter) {
    const list = [...this.ctls.values()].sort((a, b) => a.data.feq - b.data.feq);
    const shown = (c) => c.data.visible && c.data.enabled && !c.el.hidden && !c.data.hide;
    const out = [];
    for (let i = 0; i < list.length; i += 1) {
      const c = list[i];
      if (!shown(c) || d.accessKey(c.data.text) !== letter) continue;
      if (c.kind === 'Prompt') {
        const next = list.slice(i + 1).find((n) => n.focusEl && n.kind !== 'Tab' && shown(n));
        if (next) out.push({ owner: c, target: next });
      } else if (c.kind === 'Tab') {
        out.push({ owner: c, target: c });
      } else if (['Button', 'Check', 'Radio'].includes(c.kind) && c.focusEl) {
        out.push({ owner: c, target: c });
      }
    }
    return out;
  }

  // The entries of a menu (the menu bar's when none is given) that can be chosen, in order.
  menuEntries(menu) {
    return [...this.ctls.values()].filter((c) => c instanceof MenuCtl && c.data.parent === menu.data.feq && c.button
      && !c.el.hidden && c.data.enabled)
      .sort((a, b) => a.data.feq - b.data.feq);
  }

  barEntries() {
    const bar = [...this.ctls.values()].find((c) => c.kind === 'MenuBar');
    return bar ? this.menuEntries(bar) : [];
  }

  // The innermost menu showing, if any.
  openMenu() {
    let open = null;
    for (const c of this.ctls.values()) {
      if (c.kind === 'Menu' && !c.menuEl.hidden && (!open || open.el.contains(c.el))) open = c;
    }
    return open;
  }

  // A menu closed: the focus goes back to the field the window has it on.
  leaveMenus() {
    closeMenus(this);
    const c = this.ctls.get(this.focus);
    programmatic = true;
    try {
      if (c?.focusEl && this.canFocus(c)) c.focusEl.focus();
      else this.el.focus?.();
    } finally {
      programmatic = false;
    }
  }

  // Each field is named by the prompt just before it, for screen readers.
  labelInputs() {
    const list = [...this.ctls.values()].sort((a, b) => a.data.feq - b.data.feq);
    let prompt = null;
    for (const c of list) {
      if (c.kind === 'Prompt') {
        prompt = c;
        continue;
      }
      if (c.focusEl && prompt && !['Button', 'Check', 'Radio', 'Tab'].includes(c.kind)) {
        c.focusEl.setAttribute('aria-labelledby', prompt.el.id);
      }
      if (c.focusEl) prompt = null;
    }
  }
}

// ---- controls -----------------------------------------------------------------------------

function el(tag, className) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  return e;
}

const hasFlag = (data, f) => (data.flags || []).includes(f);

// A one-line field given the focus by a move (Tab, Enter, the program) has its text selected,
// so that what is typed replaces it; a text box keeps its caret.
const selectsOnFocus = (c) => ['Entry', 'Spin', 'Combo', 'DropCombo'].includes(c.kind);

class Ctl {
  constructor(win, data) {
    this.win = win;
    this.data = data;
    this.kind = data.kind;
    this.dirty = false;
    this.focusEl = null;
    this.el = this.create();
    this.el.dataset.feq = String(data.feq);
    this.el.id = `w${win.id}-c${data.feq}`;
    this.el.classList.add('ctl', `k-${data.kind.toLowerCase()}`);
    if (data.id) this.el.dataset.id = data.id;
  }

  create() {
    return el('div');
  }

  value() {
    return '';
  }

  positioned() {
    return true;
  }

  render(data) {
    this.data = data;
    const e = this.el;
    if (this.positioned()) {
      const [x, y, w, h] = data.at || [0, 0, -1, -1];
      e.style.left = d.px(x);
      e.style.top = d.py(y);
      e.style.width = w >= 0 ? d.px(w) : '';
      e.style.height = h >= 0 ? d.py(h) : '';
    }
    e.hidden = !data.visible;
    e.classList.toggle('disabled', !data.enabled);
    if (this.focusEl && 'disabled' in this.focusEl) this.focusEl.disabled = !data.enabled;
    d.applyFont(e, data.font);
    const [fg, bg] = data.colors || [];
    if (fg !== undefined && fg !== -1) e.style.color = d.cssColor(fg);
    e.style.backgroundColor = d.cssColor(bg);
    if (data.tip) e.title = data.tip;
    else e.removeAttribute('title');
    this.draw(data);
  }

  draw() {}

  children() {}
}

class TextCtl extends Ctl {
  create() {
    return el('span');
  }
  draw(data) {
    const shown = data.contents !== undefined ? data.contents : data.text;
    if (data.kind === 'Prompt') d.caption(this.el, shown);
    else this.el.textContent = shown ?? '';
    this.el.style.textAlign = hasFlag(data, 'right') ? 'right' : hasFlag(data, 'center') ? 'center' : '';
    // A box tall enough for two lines or more is a paragraph: its text wraps within the box's
    // width instead of running on, on one line, past the window's edge.
    const pt = data.font?.size || this.win.props.font?.size || d.UI_POINTS;
    const [, , w, h] = data.at || [];
    this.el.classList.toggle('wraps', w > 0 && h > 0 && h * d.DY >= 2 * d.lineHeight(pt));
  }
}

class ButtonCtl extends Ctl {
  create() {
    const b = el('button');
    b.type = 'button';
    this.focusEl = b;
    b.addEventListener('click', () => {
      // The window's Cancel gives up what is typed, so it is not sent first.
      if (this.data.feq !== this.win.props.cancel) this.win.commit();
      this.win.act({ action: 'press', control: this.data.feq });
    });
    return b;
  }
  draw(data) {
    this.el.replaceChildren();
    // A button of an icon alone is named by its tip ("Move batch up one"), else by its icon.
    const ic = d.icon(data.icon, !data.text && !data.tip);
    if (ic) this.el.append(ic);
    if (data.text) {
      const span = el('span', 'label');
      d.caption(span, data.text);
      this.el.append(span);
      this.el.removeAttribute('aria-label');
    } else if (data.tip) {
      this.el.setAttribute('aria-label', data.tip);
    } else if (!ic) {
      this.el.setAttribute('aria-label', data.id || 'Button');
    }
    this.el.classList.toggle('default', hasFlag(data, 'default'));
    this.fitCaption();
  }
  // A caption a little too long for its button (the program sized it for another font) is set
  // a little smaller rather than cut; one far too long keeps its size, and its tip says it.
  fitCaption() {
    const label = this.el.querySelector('.label');
    if (!label) return;
    if (!this.el.isConnected) {
      requestAnimationFrame(() => {
        if (this.el.isConnected) this.fitCaption();
      });
      return;
    }
    label.style.fontSize = '';
    const room = () => {
      const ic = this.el.querySelector('.icon');
      return this.el.clientWidth - 2 - (ic ? ic.getBoundingClientRect().width + 3 : 0);
    };
    if (!this.el.clientWidth || label.getBoundingClientRect().width <= room()) return;
    for (const pct of [94, 88, 82]) {
      label.style.fontSize = `${pct}%`;
      if (label.getBoundingClientRect().width <= room()) return;
    }
    label.style.fontSize = '';
    if (!this.el.title) this.el.title = d.stripAmpersand(this.data.text);
  }
}

class CheckCtl extends Ctl {
  create() {
    const label = el('label');
    const input = el('input');
    input.type = this.kind === 'Radio' ? 'radio' : 'checkbox';
    if (this.kind === 'Radio') input.name = `w${this.win.id}-o${this.data.parent}`;
    const span = el('span');
    label.append(input, span);
    this.focusEl = input;
    this.textEl = span;
    input.addEventListener('click', (e) => {
      e.preventDefault(); // the model answers with the new state
      this.win.commit();
      this.win.act({ action: 'press', control: this.data.feq });
    });
    return label;
  }
  draw(data) {
    d.caption(this.textEl, data.text);
    this.focusEl.disabled = !data.enabled || data.readOnly;
    if (this.kind === 'Check') this.focusEl.checked = !!data.choice;
    else this.checkRadio();
  }
  checkRadio() {
    const opt = this.win.ctls.get(this.data.parent);
    if (!opt) return;
    const radios = [...this.win.ctls.values()].filter((c) => c.kind === 'Radio' && c.data.parent === opt.data.feq)
      .sort((a, b) => a.data.feq - b.data.feq);
    this.focusEl.checked = radios.indexOf(this) + 1 === opt.data.choice;
  }
}

class BoxCtl extends Ctl {
  create() {
    const box = el(this.kind === 'Group' || this.kind === 'Option' ? 'fieldset' : 'div');
    if (box.tagName === 'FIELDSET') {
      this.legend = el('legend');
      box.append(this.legend);
      if (this.kind === 'Option') box.setAttribute('role', 'radiogroup');
    }
    return box;
  }
  draw(data) {
    if (this.legend) {
      d.caption(this.legend, data.text);
      this.legend.hidden = !data.text;
      this.el.classList.toggle('unboxed', !data.text && this.kind === 'Option');
    }
    if (this.kind === 'Box' || this.kind === 'Ellipse') {
      const [fg, bg] = data.colors || [];
      this.el.style.borderColor = d.cssColor(fg);
      this.el.style.backgroundColor = d.cssColor(bg);
    }
  }
  children() {
    for (const c of this.win.ctls.values()) if (c.kind === 'Radio' && c.data.parent === this.data.feq) c.checkRadio();
  }
}

class LineCtl extends Ctl {
  create() {
    const s = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    s.setAttribute('aria-hidden', 'true');
    this.line = document.createElementNS('http://www.w3.org/2000/svg', 'line');
    s.append(this.line);
    const wrap = el('div');
    wrap.append(s);
    this.svg = s;
    return wrap;
  }
  draw(data) {
    const [, , w, h] = data.at;
    const W = Math.abs(w) * d.DX;
    const H = Math.abs(h) * d.DY;
    this.el.style.width = `${Math.max(1, W)}px`;
    this.el.style.height = `${Math.max(1, H)}px`;
    this.svg.setAttribute('width', String(Math.max(1, W)));
    this.svg.setAttribute('height', String(Math.max(1, H)));
    this.line.setAttribute('x1', w < 0 ? String(W) : '0');
    this.line.setAttribute('y1', h < 0 ? String(H) : '0');
    this.line.setAttribute('x2', w < 0 ? '0' : String(Math.max(W, 1)));
    this.line.setAttribute('y2', h < 0 ? '0' : String(H));
    this.line.setAttribute('stroke', d.cssColor(data.colors?.[0]) || 'currentColor');
  }
}

class ImageCtl extends Ctl {
  create() {
    const box = el('div');
    this.img = el('img');
    this.img.alt = '';
    box.append(this.img);
    return box;
  }
  draw(data) {
    const builtIn = d.icon(data.text, true);
    this.el.replaceChildren(builtIn ?? this.img);
    if (!builtIn) {
      if (data.src) {
        if (this.img.getAttribute('src') !== data.src) this.img.src = data.src;
        this.img.hidden = false;
      } else {
        this.img.removeAttribute('src');
        this.img.hidden = true;
      }
      this.img.alt = data.tip || '';
      this.el.classList.toggle('stretch', hasFlag(data, 'stretch'));
      this.el.classList.toggle('centered', hasFlag(data, 'centered'));
      this.el.classList.toggle('tiled', hasFlag(data, 'tiled'));
      if (hasFlag(data, 'tiled') && data.src) {
        this.el.style.backgroundImage = `url("${data.src}")`;
        this.img.hidden = true;
      } else {
        this.el.style.backgroundImage = '';
      }
    }
  }
}

class ProgressCtl extends Ctl {
  create() {
    const box = el('div');
    box.setAttribute('role', 'progressbar');
    this.fill = el('div', 'fill');
    box.append(this.fill);
    return box;
  }
  draw(data) {
    const [lo, hi] = (data.range || [0, 100]).map(Number);
    const span = hi > lo ? hi - lo : 100;
    const v = Math.min(Math.max(Number(data.progress) || 0, lo), hi > lo ? hi : lo + 100);
    this.fill.style.width = `${((v - lo) / span) * 100}%`;
    this.el.setAttribute('aria-valuemin', String(lo));
    this.el.setAttribute('aria-valuemax', String(hi > lo ? hi : lo + 100));
    this.el.setAttribute('aria-valuenow', String(v));
  }
}

// Entries, text boxes and spins: the user's text goes to the model when the field is left
// or completed; the model's text replaces it unless the user is still editing.
class EntryCtl extends Ctl {
  create() {
    let box;
    let input;
    if (this.kind === 'Text') {
      input = el('textarea');
      box = input;
    } else {
      input = el('input');
      input.type = hasFlag(this.data, 'password') ? 'password' : 'text';
      input.autocomplete = 'off';
      input.spellcheck = false;
      box = input;
      if (this.kind === 'Spin') {
        box = el('div');
        const up = el('button', 'spin-up');
        const down = el('button', 'spin-down');
        up.type = down.type = 'button';
        up.tabIndex = down.tabIndex = -1;
        up.setAttribute('aria-label', 'Up');
        down.setAttribute('aria-label', 'Down');
        up.textContent = '▲';
        down.textContent = '▼';
        const spin = (key) => {
          this.win.commit();
          this.win.act({ action: 'key', control: this.data.feq, key });
        };
        up.addEventListener('click', () => spin(KEY.Up));
        down.addEventListener('click', () => spin(KEY.Down));
        const arrows = el('div', 'spin-buttons');
        arrows.append(up, down);
        box.append(input, arrows);
        input.setAttribute('role', 'spinbutton');
      }
    }
    input.addEventListener('beforeinput', (e) => {
      // The field holds so many characters: say so instead of cutting what is typed silently.
      const max = input.maxLength;
      if (!(max > 0) || !e.inputType.startsWith('insert')) return;
      const adding = (e.data ?? e.dataTransfer?.getData('text/plain') ?? '').length;
      const kept = input.value.length - Math.abs((input.selectionEnd ?? 0) - (input.selectionStart ?? 0));
      if (kept + adding > max) this.win.note(this, `This field holds at most ${max} characters.`, 'limit');
    });
    input.addEventListener('input', (e) => {
      this.dirty = true;
      userMoved();
      if (this.win.noteFor === this && this.win.refusal) this.win.clearNote();
      if (hasFlag(this.data, 'upr')) {
        const at = input.selectionStart;
        input.value = input.value.toUpperCase();
        if (at !== null) input.setSelectionRange(at, at);
      }
      // A short field typed full moves on by itself, as Tab would (a card's expiry month, then
      // its year): only for typing at its end, never for a paste or an edit in the middle.
      const max = input.maxLength;
      if (hasFlag(this.data, 'autoTab') && max > 0 && e.inputType === 'insertText' && input.value.length >= max
        && input.selectionStart === input.value.length) {
        this.win.tab(this, 1);
      }
    });
    // A note on how much the field holds belongs to the field: it goes when the field is left,
    // not over whatever lies below it.
    input.addEventListener('blur', () => {
      if (this.win.noteFor === this && !this.win.refusal) this.win.clearNote();
    });
    // The caret as the user leaves it goes to the server (Win.reportCaret), so what the window
    // puts into the text lands there; not where the box puts it when the server's text
    // replaces its own, nor a Tab's arrival.
    const moved = (e) => {
      if (!['Tab', 'Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) this.caretMoved = true;
    };
    for (const type of ['mouseup', 'keyup', 'input']) input.addEventListener(type, moved);
    // A click with Ctrl held is a key the window may listen for (the case menu of a name or a
    // title): what is typed goes first, then the click, as Ctrl+MouseLeft (with Shift if held).
    input.addEventListener('click', (e) => {
      if (!e.ctrlKey || e.altKey || e.metaKey) return;
      e.preventDefault();
      this.win.commit();
      this.win.act({ action: 'key', control: this.data.feq, key: KEY.MouseLeft | KEY.Ctrl | (e.shiftKey ? KEY.Shift : 0) });
    });
    this.input = input;
    this.focusEl = input;
    return box;
  }
  value() {
    return this.input.value;
  }
  // The caret and selection as the server counts its text: [caret, last character selected
  // or 0], from 1, in characters rather than the browser's UTF-16 units, over the server's
  // copy of the text, whose "\r\n" the box shows as "\n"; null when the box has none.
  caret() {
    const { value, selectionStart, selectionEnd } = this.input;
    if (selectionStart === null || selectionEnd === null) return null;
    const server = this.serverText?.replace(/\r\n?/g, '\n') === value ? this.serverText : value;
    const chars = (upTo) => {
      let n = 0;
      for (let i = 0, at = 0; i < upTo && i < value.length; n += 1) {
        const units = value.codePointAt(i) > 0xffff ? 2 : 1;
        i += units;
        const crlf = server[at] === '\r' && server[at + 1] === '\n';
        if (crlf) n += 1;
        at += crlf ? 2 : units;
      }
      return n;
    };
    const start = chars(selectionStart);
    return [start + 1, selectionEnd > selectionStart ? chars(selectionEnd) : 0];
  }
  draw(data) {
    // What the user has typed and not yet sent stays, wherever the focus is, and so does text
    // sent that the program has not yet taken; once it has, what it made of it replaces that
    // text, and only the keys typed after it stay (a scanner's next code after the field was
    // cleared).
    if (data.contents !== undefined && !(this.sentText !== undefined && done < this.sentAt)) {
      const ahead = this.sentText !== undefined && this.dirty && this.input.value.startsWith(this.sentText)
        ? this.input.value.slice(this.sentText.length) : null;
      this.sentText = undefined;
      if (!this.dirty || ahead !== null) {
        const before = this.input.value;
        this.input.value = data.contents + (ahead ?? '');
        if (this.input.value !== before) this.caretMoved = false;
        this.serverText = data.contents;
        this.dirty = ahead !== null && ahead !== '';
      }
    }
    this.input.readOnly = !!data.readOnly;
    this.input.disabled = !data.enabled;
    if (data.maxChars > 0) this.input.maxLength = data.maxChars;
    else this.input.removeAttribute('maxlength');
    this.input.style.textAlign = hasFlag(data, 'right') ? 'right' : hasFlag(data, 'center') ? 'center' : '';
    this.input.classList.toggle('upper', hasFlag(data, 'upr'));
    if (hasFlag(data, 'req')) this.input.setAttribute('aria-required', 'true');
    if (this.kind === 'Spin' && data.range) {
      this.input.setAttribute('aria-valuemin', String(data.range[0]));
      this.input.setAttribute('aria-valuemax', String(data.range[1]));
    }
  }
}

// A text box that holds RTF (a letter's body): edited as formatted text with its toolbar, and
// handed back as RTF.
class RichTextCtl extends Ctl {
  create() {
    this.editor = new RichEditor(() => {
      this.dirty = true;
      userMoved();
    });
    this.focusEl = this.editor.page;
    return this.editor.el;
  }
  value() {
    this.sent = this.editor.rtf();
    return this.sent;
  }
  draw(data) {
    // The server's echo of what was sent is already on the page, caret and all.
    if (!this.dirty && data.contents !== undefined && data.contents !== this.sent && data.contents !== this.shown) {
      this.editor.load(data.contents);
      this.shown = data.contents;
    }
    this.editor.setEnabled(!!data.enabled && !data.readOnly);
  }
}

class DropListCtl extends Ctl {
  create() {
    const s = el('select');
    s.addEventListener('change', () => {
      this.win.commit();
      this.win.act({ action: 'choose', control: this.data.feq, row: s.selectedIndex + 1 - (this.blank ? 1 : 0) });
    });
    this.focusEl = s;
    return s;
  }
  draw(data) {
    const items = (data.items || []).map((r) => r.cells?.[0]?.text ?? '');
    const key = JSON.stringify(items);
    this.blank = !data.choice;
    if (key !== this.itemsKey || this.blank !== this.hadBlank) {
      this.el.replaceChildren();
      if (this.blank) this.el.append(new Option('', ''));
      for (const t of items) this.el.append(new Option(t, t));
      this.itemsKey = key;
      this.hadBlank = this.blank;
    }
    this.el.selectedIndex = data.choice ? data.choice - 1 + (this.blank ? 1 : 0) : 0;
    this.el.disabled = !data.enabled || !!data.readOnly;
  }
}

// A combo: text of its own plus a list to pick from.
class ComboCtl extends EntryCtl {
  create() {
    const box = el('div');
    const input = el('input');
    input.type = 'text';
    input.autocomplete = 'off';
    input.setAttribute('role', 'combobox');
    input.setAttribute('aria-expanded', 'false');
    const button = el('button', 'combo-open');
    button.type = 'button';
    button.tabIndex = -1;
    button.setAttribute('aria-label', 'Show the choices');
    button.textContent = '▾';
    this.listEl = el('ul', 'combo-list');
    this.listEl.setAttribute('role', 'listbox');
    this.listEl.id = `w${this.win.id}-c${this.data.feq}-list`;
    input.setAttribute('aria-controls', this.listEl.id);
    this.listEl.hidden = true;
    box.append(input, button, this.listEl);
    this.input = input;
    this.focusEl = input;
    input.addEventListener('input', () => {
      this.dirty = true;
      userMoved();
    });
    button.addEventListener('click', () => this.toggle());
    input.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' && e.altKey) {
        e.preventDefault();
        this.toggle(true);
      } else if (this.popupOpen && e.key === 'Escape') {
        e.preventDefault();
        this.toggle(false);
      }
    });
    this.listEl.addEventListener('keydown', (e) => {
      const items = [...this.listEl.children];
      const i = items.indexOf(document.activeElement);
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        items[Math.min(items.length - 1, Math.max(0, i + (e.key === 'ArrowDown' ? 1 : -1)))]?.focus();
      } else if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        if (i >= 0) this.pick(i + 1);
      } else if (e.key === 'Tab') {
        // Leaving the open list takes its highlighted row, as Enter does, then moves on.
        e.preventDefault();
        if (i >= 0) this.pick(i + 1);
        else this.toggle(false);
        this.win.tab(this, e.shiftKey ? -1 : 1);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        this.toggle(false);
      }
    });
    return box;
  }
  toggle(open = this.listEl.hidden) {
    const held = this.el.contains(document.activeElement);
    this.listEl.hidden = !open;
    this.popupOpen = open;
    this.input.setAttribute('aria-expanded', String(open));
    if (open) (this.listEl.children[Math.max(0, (this.data.choice || 1) - 1)] ?? this.listEl.firstChild)?.focus();
    else if (held) this.input.focus(); // never back from a field the user has gone on to
  }
  pick(n) {
    this.dirty = false;
    this.toggle(false);
    this.win.act({ action: 'choose', control: this.data.feq, row: n });
  }
  draw(data) {
    super.draw(data);
    this.listEl.replaceChildren();
    (data.items || []).forEach((r, i) => {
      const li = el('li');
      li.setAttribute('role', 'option');
      li.tabIndex = -1;
      li.textContent = r.cells?.[0]?.text ?? '';
      li.setAttribute('aria-selected', String(data.choice === i + 1));
      li.addEventListener('click', () => this.pick(i + 1));
      this.listEl.append(li);
    });
    // The program drops the list open (a Down key on it) for a choice, and closes it again.
    const dropped = !!data.dropped;
    // Only while the user is still on it: keys typed ahead may have left it (and closed the
    // list on the server) before this update came.
    if (dropped !== !!this.wasDropped) {
      const open = () => this.el.isConnected && this.wasDropped && this.listEl.hidden
        && this.el.contains(document.activeElement) && this.toggle(true);
      if (dropped && this.listEl.hidden) requestAnimationFrame(open);
      else if (!dropped && !this.listEl.hidden) this.toggle(false);
    }
    this.wasDropped = dropped;
  }
}

class SheetCtl extends Ctl {
  create() {
    const box = el('div');
    this.strip = el('div', 'tabstrip');
    this.strip.setAttribute('role', 'tablist');
    const body = el('div', 'sheet-body');
    box.append(this.strip, body);
    return box;
  }
  draw(data) {
    this.strip.hidden = hasFlag(data, 'wizard') || hasFlag(data, 'noSheet');
    this.el.classList.toggle('nosheet', hasFlag(data, 'noSheet'));
  }
  children() {
    const tabs = [...this.win.ctls.values()].filter((c) => c.kind === 'Tab' && c.data.parent === this.data.feq)
      .sort((a, b) => a.data.feq - b.data.feq);
    tabs.forEach((t, i) => t.select(i + 1 === this.data.choice));
  }
}

class TabCtl extends Ctl {
  create() {
    const b = el('button');
    b.type = 'button';
    b.setAttribute('role', 'tab');
    this.focusEl = b;
    b.addEventListener('click', () => {
      this.win.commit();
      this.win.act({ action: 'press', control: this.data.feq });
    });
    return b;
  }
  positioned() {
    return false;
  }
  render(data) {
    this.data = data;
    this.el.hidden = !!data.hide;
    this.el.disabled = !!data.disable;
    d.applyFont(this.el, data.font);
    d.caption(this.el, data.text);
    if (data.tip) this.el.title = data.tip;
    this.win.ctls.get(data.parent)?.children();
  }
  select(on) {
    this.el.setAttribute('aria-selected', String(on));
    this.el.tabIndex = on ? 0 : -1;
    this.el.classList.toggle('selected', on);
  }
}

class MenuCtl extends Ctl {
  create() {
    if (this.kind === 'MenuBar') {
      const bar = el('ul', 'menubar');
      bar.setAttribute('role', 'menubar');
      this.menuEl = bar;
      return bar;
    }
    const li = el('li');
    if (this.kind === 'Item' && this.data.text === '-') {
      li.setAttribute('role', 'separator');
      li.className = 'sep';
      return li;
    }
    const b = el('button');
    b.type = 'button';
    b.setAttribute('role', 'menuitem');
    b.tabIndex = -1;
    li.append(b);
    this.button = b;
    if (this.kind === 'Menu') {
      this.menuEl = el('ul', 'menu');
      this.menuEl.setAttribute('role', 'menu');
      this.menuEl.hidden = true;
      b.setAttribute('aria-haspopup', 'true');
      b.setAttribute('aria-expanded', 'false');
      li.append(this.menuEl);
      b.addEventListener('click', (e) => {
        e.stopPropagation();
        this.open(this.menuEl.hidden);
      });
    } else {
      b.addEventListener('click', () => this.pick());
    }
    return li;
  }
  // A menu opens (its first entry lit); an item is chosen: the menus close, the focus goes
  // back to the window's field and the program hears of the choice.
  pick() {
    if (this.kind === 'Menu') {
      this.open(true);
      return;
    }
    this.win.leaveMenus();
    this.win.commit();
    this.win.act({ action: 'menu', control: this.data.feq });
  }
  open(on) {
    if (on) closeMenus(this.win, this);
    this.menuEl.hidden = !on;
    this.button.setAttribute('aria-expanded', String(on));
    if (on) (this.win.menuEntries(this)[0]?.button ?? this.button).focus();
  }
  positioned() {
    return false;
  }
  render(data) {
    this.data = data;
    this.el.hidden = !!data.hide;
    if (this.button) {
      d.caption(this.button, data.text);
      this.button.disabled = !data.enabled;
    }
  }
}

// A key while a menu of the window is open, as a desktop menu takes it: Up and Down (Home,
// End) move through its entries, Enter picks the lit one, Escape closes it (a submenu back to
// its parent), Left and Right go to the neighbouring menu of the bar (into and out of a
// submenu), and an entry's letter, with Alt or without, picks it; of two entries with one
// letter the letter lights each in turn and Enter picks. No key of an open menu goes on to
// the window. False when no menu is open.
function menuKey(w, e, code) {
  const menu = w.openMenu();
  if (!menu) return false;
  if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock'].includes(e.key)) return true;
  if (e.ctrlKey || e.metaKey) return true; // the browser's own shortcuts
  e.preventDefault();
  e.stopPropagation();
  const entries = w.menuEntries(menu);
  const lit = entries.findIndex((c) => c.button === document.activeElement);
  const wrap = (i, n) => ((i % n) + n) % n;
  const light = (i) => entries[wrap(i, entries.length)]?.button.focus();
  const parent = w.ctls.get(menu.data.parent);
  const sub = parent?.kind === 'Menu';
  // A submenu closes back to its entry in the menu that holds it.
  const back = () => {
    menu.open(false);
    menu.button.focus();
  };
  const across = (dir) => {
    let top = menu;
    while (w.ctls.get(top.data.parent)?.kind === 'Menu') top = w.ctls.get(top.data.parent);
    const bar = w.barEntries().filter((c) => c.kind === 'Menu');
    const at = bar.indexOf(top);
    if (at >= 0 && bar.length) bar[wrap(at + dir, bar.length)].open(true);
  };
  switch (e.key) {
    case 'ArrowDown': light(lit + 1); return true;
    case 'ArrowUp': light(lit < 0 ? -1 : lit - 1); return true;
    case 'Home': light(0); return true;
    case 'End': light(-1); return true;
    case 'Enter':
    case ' ':
      if (lit >= 0) entries[lit].pick();
      return true;
    case 'Escape':
      if (sub) back();
      else w.leaveMenus();
      return true;
    case 'ArrowRight':
      if (lit >= 0 && entries[lit].kind === 'Menu') entries[lit].open(true);
      else across(1);
      return true;
    case 'ArrowLeft':
      if (sub) back();
      else across(-1);
      return true;
    default:
      break;
  }
  const letter = (code >= 0x41 && code <= 0x5a) || (code >= 0x30 && code <= 0x39) ? String.fromCharCode(code) : '';
  const named = letter ? entries.filter((c) => d.accessKey(c.data.text) === letter) : [];
  if (named.length === 1) named[0].pick();
  else if (named.length > 1) (named.find((c) => entries.indexOf(c) > lit) ?? named[0]).button.focus();
  return true;
}

// Space lets a button go on its key's release: not a menu entry's (Space picked it already).
document.addEventListener('keyup', (e) => {
  if (e.key === ' ' && e.target?.getAttribute?.('role') === 'menuitem') e.preventDefault();
}, true);

function closeMenus(win, except) {
  for (const c of win.ctls.values()) {
    if (c.kind === 'Menu' && c !== except && !(except && c.el.contains(except.el))) {
      c.menuEl.hidden = true;
      c.button.setAttribute('aria-expanded', 'false');
    }
  }
}

document.addEventListener('click', () => {
  for (const w of windows.values()) closeMenus(w);
});

class ToolbarCtl extends Ctl {
  create() {
    return el('div');
  }
  positioned() {
    return false;
  }
  draw(data) {
    const [, , w, h] = data.at;
    if (h > 0) this.el.style.height = d.py(h);
    if (w > 0) this.el.style.width = d.px(w);
  }
}

// A list: the page of rows the model holds, its columns and their headers; every scroll
// and click goes to the model, which answers with the page to show.
class ListCtl extends Ctl {
  create() {
    const box = el('div');
    box.setAttribute('role', 'grid');
    box.tabIndex = 0;
    this.focusEl = box;
    this.groupHead = el('div', 'list-groups');
    this.groupHead.setAttribute('role', 'row');
    this.head = el('div', 'list-head');
    this.head.setAttribute('role', 'row');
    this.body = el('div', 'list-body');
    this.body.setAttribute('role', 'rowgroup');
    this.bar = el('div', 'list-bar');
    this.bar.setAttribute('aria-hidden', 'true');
    const up = el('div', 'list-bar-up');
    const down = el('div', 'list-bar-down');
    this.track = el('div', 'list-bar-track');
    this.thumb = el('div', 'list-bar-thumb');
    this.track.append(this.thumb);
    this.bar.append(up, this.track, down);
    box.append(this.groupHead, this.head, this.body, this.bar);

    up.addEventListener('click', () => this.scroll(EVENT.ScrollUp));
    down.addEventListener('click', () => this.scroll(EVENT.ScrollDown));
    this.track.addEventListener('click', (e) => {
      if (e.target !== this.track) return;
      const r = this.thumb.getBoundingClientRect();
      this.scroll(e.clientY < r.top ? EVENT.PageUp : EVENT.PageDown);
    });
    this.thumb.addEventListener('pointerdown', (e) => this.dragThumb(e));
    let wheel = 0;
    // Columns wider than the list scroll sideways, the headers with them.
    this.body.addEventListener('scroll', () => {
      this.head.scrollLeft = this.body.scrollLeft;
      this.groupHead.scrollLeft = this.body.scrollLeft;
      this.markWider();
    });
    box.addEventListener('wheel', (e) => {
      if (Math.abs(e.deltaX) > Math.abs(e.deltaY) || e.shiftKey) return; // sideways: the browser's own
      e.preventDefault();
      wheel += e.deltaMode === 1 ? e.deltaY * 20 : e.deltaMode === 2 ? e.deltaY * 400 : e.deltaY;
      if (Math.abs(wheel) < 40) return;
      const ev = Math.abs(wheel) > 300 ? (wheel > 0 ? EVENT.PageDown : EVENT.PageUp)
        : (wheel > 0 ? EVENT.ScrollDown : EVENT.ScrollUp);
      wheel = 0;
      this.scroll(ev);
    }, { passive: false });
    this.body.addEventListener('click', (e) => {
      const row = e.target.closest('[data-row]');
      if (!row) return;
      this.win.commit();
      this.win.act({
        action: 'pickRow', control: this.data.feq, row: Number(row.dataset.row),
        column: Number(e.target.closest('[data-col]')?.dataset.col ?? 1), modifiers: d.modifiers(e),
      });
    });
    this.body.addEventListener('dblclick', (e) => {
      const row = e.target.closest('[data-row]');
      if (!row) return;
      this.win.act({ action: 'doubleClick', control: this.data.feq, row: Number(row.dataset.row),
        column: Number(e.target.closest('[data-col]')?.dataset.col ?? 1) });
    });
    this.head.addEventListener('click', (e) => {
      if (e.target.classList.contains('divider') || this.resizing) return;
      const cell = e.target.closest('[data-col]');
      if (!cell) return;
      this.win.commit();
      this.win.act({ action: 'headerClick', control: this.data.feq, column: Number(cell.dataset.col), modifiers: d.modifiers(e) });
    });
    this.head.addEventListener('dblclick', (e) => {
      if (!e.target.classList.contains('divider')) return;
      this.win.act({ action: 'divider', control: this.data.feq, column: Number(e.target.parentElement.dataset.col), row: 2 });
    });
    this.head.addEventListener('pointerdown', (e) => this.dragDivider(e));
    // Rows dragged onto controls that take them.
    this.body.addEventListener('dragstart', (e) => {
      const row = e.target.closest('[data-row]');
      if (!row || !(this.data.dragIds || []).length) return;
      e.dataTransfer.setData('application/x-crv-row', JSON.stringify({ window: this.win.id, control: this.data.feq, row: Number(row.dataset.row), ids: this.data.dragIds }));
      e.dataTransfer.effectAllowed = 'move';
    });
    box.addEventListener('dragover', (e) => {
      if (e.dataTransfer.types.includes('application/x-crv-row') && (this.data.dropIds || []).length) e.preventDefault();
    });
    box.addEventListener('drop', (e) => {
      const raw = e.dataTransfer.getData('application/x-crv-row');
      if (!raw) return;
      e.preventDefault();
      const from = JSON.parse(raw);
      if (from.window !== this.win.id) return;
      const over = e.target.closest('[data-row]');
      this.win.act({ action: 'drag', control: from.control, row: from.row, target: this.data.feq,
                     x: over ? Number(over.dataset.row) : 0, modifiers: d.modifiers(e) });
    });
    return box;
  }

  scroll(ev, thumb) {
    if (this.scrolling) return; // one at a time: the next waits for the page it asked for
    this.scrolling = true;
    this.win.commit();
    const a = { action: 'scroll', control: this.data.feq, row: ev };
    if (thumb !== undefined) a.x = thumb;
    this.win.act(a);
  }

  dragThumb(e) {
    e.preventDefault();
    this.thumb.setPointerCapture(e.pointerId);
    const track = this.track.getBoundingClientRect();
    const span = Math.max(1, track.height - this.thumb.offsetHeight);
    const move = (ev) => {
      const top = Math.min(span, Math.max(0, ev.clientY - track.top - this.thumb.offsetHeight / 2));
      this.thumb.style.top = `${top}px`;
      this.thumbAt = Math.round((top / span) * 100);
    };
    const up = () => {
      this.thumb.removeEventListener('pointermove', move);
      this.thumb.removeEventListener('pointerup', up);
      if (this.thumbAt !== undefined) this.scroll(EVENT.ScrollDrag, this.thumbAt);
      this.thumbAt = undefined;
    };
    this.thumb.addEventListener('pointermove', move);
    this.thumb.addEventListener('pointerup', up);
  }

  // Columns as wide as what they show: a column whose heading or a cell of the page needs more
  // room than the program gave it (the font here is not the one it measured with, a value is
  // longer than it planned for) is widened, so that no character, and no digit of a figure,
  // is cut. The room comes from the columns after it that have more than they need (the
  // columns before it, and totals lined up under them, stay where they are); what is then
  // too wide scrolls sideways. A column keeps the widest it has needed while the program's
  // widths stand, so that paging does not make the columns jump; one the user has sized
  // stays so.
  fitColumns(cols, given) {
    if (!this.el.isConnected) {
      // Drawn before its window is on the page: fitted once it is there.
      requestAnimationFrame(() => {
        if (this.el.isConnected && this.data.list) this.draw(this.data);
      });
      return given;
    }
    if (!this.body.clientWidth) return given; // not shown (another tab's): nothing to measure
    this.userSized ??= new Set();
    const key = JSON.stringify(given);
    if (key !== this.fitKey) {
      this.fitKey = key;
      this.needs = given.map(() => 0);
    }
    const width = (node) => {
      const r = document.createRange();
      r.selectNodeContents(node);
      return r.getBoundingClientRect().width;
    };
    const heads = [...this.head.children];
    const rows = [...this.body.children];
    cols.forEach((c, i) => {
      if (!given[i]) return;
      let need = 0;
      const h = heads[i];
      if (h && c.header) {
        const cs = getComputedStyle(h);
        need = width(h.firstChild) + parseFloat(cs.paddingLeft) + parseFloat(cs.paddingRight) + parseFloat(cs.borderRightWidth);
      }
      for (const row of rows) {
        const td = row.children[i];
        if (!td) continue;
        const cs = getComputedStyle(td);
        let w = parseFloat(cs.paddingLeft) + parseFloat(cs.paddingRight);
        const parts = [...td.childNodes];
        for (const n of parts) w += n.nodeType === Node.TEXT_NODE ? width(n) : n.getBoundingClientRect().width;
        if (parts.length > 1) w += (parts.length - 1) * (parseFloat(cs.columnGap) || 0);
        need = Math.max(need, w);
      }
      this.needs[i] = Math.max(this.needs[i], Math.ceil(need));
    });
    const fitted = given.map((w, i) => (w && !this.userSized.has(i) ? Math.max(w, this.needs[i]) : w));
    // Room from the columns after the first widened one that have more than they need:
    // the columns before it keep their places, and what is lined up under them too.
    let over = fitted.reduce((a, b) => a + b, 0) - this.body.clientWidth;
    const first = fitted.findIndex((w, i) => w > given[i]);
    if (over > 0 && first >= 0) {
      const slack = fitted.map((w, i) => (i > first && w === given[i] && !this.userSized.has(i) ? Math.max(0, w - this.needs[i]) : 0));
      const spare = slack.reduce((a, b) => a + b, 0);
      const take = Math.min(over, spare);
      if (take > 0) {
        slack.forEach((sl, i) => {
          const cut = Math.min(sl, Math.ceil((sl * take) / spare), over);
          fitted[i] -= cut;
          over -= cut;
        });
      }
    }
    if (fitted.every((w, i) => w === given[i])) return given;
    const set = (node, w) => {
      if (!node) return;
      node.style.width = `${w}px`;
      node.style.minWidth = `${w}px`; // the last column too: the heading row does not squeeze it
    };
    fitted.forEach((w, i) => {
      set(heads[i], w);
      for (const row of rows) set(row.children[i], w);
    });
    for (const g of this.groupHead.children) {
      const from = Number(g.dataset.from);
      const to = Number(g.dataset.to);
      set(g, fitted.slice(from, to).reduce((a, b) => a + b, 0));
    }
    return fitted;
  }

  // Columns that go on past the right edge: the edge is shaded, whether or not the browser
  // shows a scroll bar, until the list is scrolled to its end.
  markWider() {
    const b = this.body;
    this.el.classList.toggle('wider', b.scrollWidth - b.scrollLeft > b.clientWidth + 1);
  }

  dragDivider(e) {
    if (!e.target.classList.contains('divider')) return;
    const cell = e.target.parentElement;
    const col = Number(cell.dataset.col);
    const column = this.data.list.columns[col - 1];
    if (!column?.resizable) return;
    e.preventDefault();
    e.target.setPointerCapture(e.pointerId);
    const startX = e.clientX;
    const startW = cell.offsetWidth;
    let width = startW;
    this.resizing = false;
    const move = (ev) => {
      width = Math.max(4, startW + ev.clientX - startX);
      this.resizing = true;
      for (const c of [cell, ...this.body.querySelectorAll(`[data-col="${col}"]`)]) {
        c.style.width = `${width}px`;
        c.style.minWidth = `${width}px`;
      }
    };
    const up = () => {
      e.target.removeEventListener('pointermove', move);
      e.target.removeEventListener('pointerup', up);
      if (this.resizing) {
        this.userSized?.add(col - 1);
        this.win.act({ action: 'resizeColumn', control: this.data.feq, column: col, width: Math.round(width / d.DX) });
      }
      setTimeout(() => { this.resizing = false; }, 0);
    };
    e.target.addEventListener('pointermove', move);
    e.target.addEventListener('pointerup', up);
  }

  draw(data) {
    const l = data.list || { columns: [], rows: [] };
    this.el.setAttribute('aria-rowcount', String(l.moreAbove || l.moreBelow ? -1 : l.count));
    this.el.setAttribute('aria-colcount', String(l.columns.length));
    if (!this.el.hasAttribute('aria-labelledby')) this.el.setAttribute('aria-label', d.stripAmpersand(data.tip || data.id || 'List'));
    const lineH = (l.lineHeight || 10) * d.DY;
    const cols = l.columns.length ? l.columns : [{ width: data.at[2], align: 'left' }];
    const widths = cols.map((c) => c.width * d.DX);
    const flexLast = l.columns.length === 0;

    // Group headers over groups of columns.
    this.groupHead.replaceChildren();
    const grouped = cols.some((c) => c.group && c.groupHeader);
    this.groupHead.hidden = !grouped;
    if (grouped) {
      let i = 0;
      while (i < cols.length) {
        let j = i;
        let w = 0;
        while (j < cols.length && cols[j].group === cols[i].group && cols[i].group) w += widths[j++];
        if (j === i) w = widths[j++];
        const g = el('div', 'lg');
        g.style.width = `${w}px`;
        g.dataset.from = String(i);
        g.dataset.to = String(j);
        g.textContent = cols[i].group ? cols[i].groupHeader || '' : '';
        this.groupHead.append(g);
        i = j;
      }
    }
    this.head.replaceChildren();
    this.head.hidden = !cols.some((c) => c.header);
    cols.forEach((c, i) => {
      const h = el('div', 'lh');
      h.setAttribute('role', 'columnheader');
      h.dataset.col = String(i + 1);
      h.style.width = `${widths[i]}px`;
      if (!flexLast) h.style.minWidth = h.style.width; // the heading row never squeezes its last
      h.hidden = c.width === 0 && !flexLast;
      h.style.textAlign = align(c.headerAlign);
      d.applyFont(h, c.font);
      const t = el('span');
      t.textContent = c.header ?? '';
      const div = el('span', 'divider');
      if (c.resizable) div.classList.add('resizable');
      h.append(t, div);
      this.head.append(h);
    });

    const rows = l.rows || [];
    const frag = document.createDocumentFragment();
    rows.forEach((r) => {
      const row = el('div', 'lr');
      row.setAttribute('role', 'row');
      row.dataset.row = String(r.row);
      row.style.height = `${lineH}px`;
      row.classList.toggle('odd', r.row % 2 === 1);
      const selected = r.row === l.selected;
      row.setAttribute('aria-selected', String(selected));
      if (!(l.moreAbove || l.moreBelow)) row.setAttribute('aria-rowindex', String(r.row));
      if (selected) row.classList.add('selected');
      if ((data.dragIds || []).length) row.draggable = true;
      r.cells.forEach((cell, i) => {
        if (i >= cols.length) return;
        const c = cols[i];
        const td = el('div', 'lc');
        td.setAttribute('role', 'gridcell');
        td.dataset.col = String(i + 1);
        td.style.width = flexLast ? '100%' : `${widths[i]}px`;
        td.hidden = c.width === 0 && !flexLast;
        td.style.textAlign = align(c.align);
        if (c.offset) td.style[c.align === 'right' ? 'paddingRight' : 'paddingLeft'] = d.px(c.offset + 1);
        d.applyFont(td, c.font);
        const style = cell.style ? l.styles?.[String(cell.style)] : null;
        if (style) {
          d.applyFont(td, { name: style.fontName, size: style.fontSize, style: style.fontStyle, color: -1 });
        }
        const colors = cell.colors || style?.colors;
        if (colors) {
          // A highlighted row takes its selected colours; one it does not set is the list's
          // own highlight, never the row's normal colour (a striped row would hide it).
          const [fg, bg, sfg, sbg] = colors;
          const f = selected ? sfg : fg;
          const b = selected ? sbg : bg;
          if (f !== -1 && f !== undefined) td.style.color = d.cssColor(f);
          if (b !== -1 && b !== undefined) td.style.backgroundColor = d.cssColor(b);
        }
        if (c.icon && cell.icon) {
          const ic = d.icon(cell.icon, true);
          if (ic) td.append(ic);
        }
        td.append(cell.text ?? '');
        if (cell.tip) td.title = cell.tip;
        row.append(td);
      });
      frag.append(row);
    });
    this.body.replaceChildren(frag);
    if (!flexLast) {
      // As wide as the columns even without rows, so that headings past the edge can be
      // scrolled to.
      const span = el('div', 'list-span');
      span.style.width = `${this.fitColumns(cols, widths).reduce((a, b) => a + b, 0)}px`;
      this.body.append(span);
    }
    this.markWider();

    // The scroll bar: where the page is among all rows.
    const vis = l.visibleRows || rows.length;
    let at = 0;
    let show = false;
    if (l.imm) {
      show = l.moreAbove || l.moreBelow || l.count > vis;
      at = !l.moreAbove ? 0 : !l.moreBelow ? 1 : (l.scroll || 50) / 100;
    } else {
      show = l.count > vis;
      at = l.count > vis ? ((l.top || 1) - 1) / (l.count - vis) : 0;
    }
    this.bar.hidden = !show;
    this.el.classList.toggle('scrolls', show);
    if (show) {
      const track = Math.max(0, this.track.clientHeight - this.thumb.offsetHeight);
      this.thumb.style.top = `${Math.round(Math.min(1, Math.max(0, at)) * track)}px`;
    }
  }
}

function align(a) {
  return a === 'right' || a === 'decimal' ? 'right' : a === 'center' ? 'center' : 'left';
}

class PlainCtl extends Ctl {
  create() {
    return el('div');
  }
}

function makeControl(win, data) {
  switch (data.kind) {
    case 'Prompt':
    case 'String':
      return new TextCtl(win, data);
    case 'Button':
      return new ButtonCtl(win, data);
    case 'Check':
    case 'Radio':
      return new CheckCtl(win, data);
    case 'Group':
    case 'Option':
    case 'Box':
    case 'Ellipse':
    case 'Panel':
      return new BoxCtl(win, data);
    case 'Line':
      return new LineCtl(win, data);
    case 'Image':
      return new ImageCtl(win, data);
    case 'Progress':
      return new ProgressCtl(win, data);
    case 'Text':
      return isRtf(data.contents) ? new RichTextCtl(win, data) : new EntryCtl(win, data);
    case 'Entry':
    case 'Spin':
      return new EntryCtl(win, data);
    case 'DropList':
      return new DropListCtl(win, data);
    case 'Combo':
    case 'DropCombo':
      return new ComboCtl(win, data);
    case 'Sheet':
      return new SheetCtl(win, data);
    case 'Tab':
      return new TabCtl(win, data);
    case 'MenuBar':
    case 'Menu':
    case 'Item':
      return new MenuCtl(win, data);
    case 'Toolbar':
      return new ToolbarCtl(win, data);
    case 'List':
      return new ListCtl(win, data);
    default:
      return new PlainCtl(win, data);
  }
}
