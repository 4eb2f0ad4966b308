// Shared drawing helpers: dialog units, fonts, colours, "&" captions and built-in icons.

// Dialog units at 8pt: a quarter of the average character width, an eighth of its height.
export const DX = 1.5;
export const DY = 1.625;
export const px = (du) => `${Math.round(du * DX * 100) / 100}px`;
export const py = (du) => `${Math.round(du * DY * 100) / 100}px`;
// The windows' own type size, and the height of a line of text in a size (app.css draws
// static text at 1.2 times its size).
export const UI_POINTS = 8;
export const lineHeight = (points) => (points * 96 / 72) * 1.2;

export const KEY = {
  MouseLeft: 0x01, MouseLeft2: 0x05, Backspace: 0x08, Tab: 0x09, Enter: 0x0d, Esc: 0x1b, Space: 0x20,
  PgUp: 0x21, PgDn: 0x22, End: 0x23, Home: 0x24, Left: 0x25, Up: 0x26, Right: 0x27, Down: 0x28,
  Insert: 0x2d, Delete: 0x2e, F1: 0x70, Apostrophe: 0xde, Shift: 0x100, Ctrl: 0x200, Alt: 0x400,
};

export const EVENT = {
  ScrollUp: 0x03, ScrollDown: 0x04, PageUp: 0x05, PageDown: 0x06, ScrollTop: 0x07, ScrollBottom: 0x08,
  ScrollDrag: 0x15,
};

export function modifiers(e) {
  return (e.shiftKey ? KEY.Shift : 0) | (e.ctrlKey || e.metaKey ? KEY.Ctrl : 0) | (e.altKey ? KEY.Alt : 0);
}

// The runtime's key code of a keyboard event (without modifiers), 0 for keys it has none for.
export function keyCode(e) {
  const named = {
    Enter: KEY.Enter, Tab: KEY.Tab, Escape: KEY.Esc, ' ': KEY.Space, PageUp: KEY.PgUp, PageDown: KEY.PgDn,
    End: KEY.End, Home: KEY.Home, ArrowLeft: KEY.Left, ArrowUp: KEY.Up, ArrowRight: KEY.Right,
    ArrowDown: KEY.Down, Insert: KEY.Insert, Delete: KEY.Delete, Backspace: KEY.Backspace,
  };
  if (named[e.key] !== undefined) return named[e.key];
  const f = /^F([1-9]|1[0-2])$/.exec(e.key);
  if (f) return KEY.F1 + Number(f[1]) - 1;
  if (e.code === 'Quote') return KEY.Apostrophe;
  // The other punctuation keys by their place on a US keyboard, as a card reader types them.
  const punctuation = {
    Semicolon: 0xba, Equal: 0xbb, Comma: 0xbc, Minus: 0xbd, Period: 0xbe, Slash: 0xbf, Backquote: 0xc0,
    BracketLeft: 0xdb, Backslash: 0xdc, BracketRight: 0xdd,
  };
  if (punctuation[e.code] !== undefined) return punctuation[e.code];
  const pad = /^Numpad([0-9])$/.exec(e.code);
  if (pad) return 0x60 + Number(pad[1]);
  const letter = /^Key([A-Z])$/.exec(e.code);
  if (letter) return letter[1].charCodeAt(0);
  const digit = /^Digit([0-9])$/.exec(e.code);
  if (digit) return digit[1].charCodeAt(0);
  return 0;
}

// A key that types a character: a letter, a digit (keypad too), punctuation or the space bar.
export function typesCharacter(code) {
  return code === KEY.Space || (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5a)
    || (code >= 0x60 && code <= 0x69) || (code >= 0xba && code <= 0xc0) || (code >= 0xdb && code <= 0xde);
}

const SYSTEM = {
  0: '--sys-scrollbar', 1: '--sys-background', 5: '--sys-window', 8: '--sys-window-text', 13: '--sys-highlight',
  14: '--sys-highlight-text', 15: '--sys-btn-face', 16: '--sys-btn-shadow', 17: '--sys-gray-text',
  18: '--sys-btn-text', 24: '--sys-info',
};

// 0xBBGGRR, -1 for none, negative with the top bit for the system's colours.
export function cssColor(n) {
  if (n === undefined || n === null || n === -1) return '';
  if (n < -1) {
    const name = SYSTEM[n & 0xff];
    return name ? `var(${name})` : '';
  }
  const r = n & 0xff;
  const g = (n >> 8) & 0xff;
  const b = (n >> 16) & 0xff;
  return `rgb(${r}, ${g}, ${b})`;
}

export function toHex(n) {
  if (n === undefined || n < 0) return '#000000';
  const r = n & 0xff;
  const g = (n >> 8) & 0xff;
  const b = (n >> 16) & 0xff;
  return `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}

export function fromHex(hex) {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return 0;
  return parseInt(m[1], 16) | (parseInt(m[2], 16) << 8) | (parseInt(m[3], 16) << 16);
}

const FAMILIES = [
  [/courier|mono|consol|lucida console/i, '"Liberation Mono", "DejaVu Sans Mono", monospace'],
  [/times|serif|georgia|garamond|roman/i, '"Liberation Serif", "DejaVu Serif", serif'],
];

export function family(name) {
  for (const [re, css] of FAMILIES) if (name && re.test(name) && !/sans/i.test(name)) return css;
  return '"Liberation Sans", Arial, "DejaVu Sans", sans-serif';
}

// A font of the model onto an element; parts left at 0 / "" / -1 keep what it inherits.
export function applyFont(el, font) {
  if (!font) return;
  el.style.fontFamily = font.name ? family(font.name) : '';
  el.style.fontSize = font.size ? `${font.size}pt` : '';
  const style = font.style || 0;
  const weight = style & 0xfff;
  el.style.fontWeight = weight ? String(Math.min(900, Math.max(100, weight))) : '';
  el.style.fontStyle = style & 0x1000 ? 'italic' : '';
  const deco = [];
  if (style & 0x2000) deco.push('underline');
  if (style & 0x4000) deco.push('line-through');
  el.style.textDecoration = deco.join(' ');
  el.style.color = cssColor(font.color);
}

// "&Insert" drawn with its access key underlined ("&&" is a plain "&"); answers the key.
export function caption(el, text) {
  el.replaceChildren();
  let key = '';
  let plain = '';
  const s = text ?? '';
  for (let i = 0; i < s.length; i += 1) {
    if (s[i] === '&' && i + 1 < s.length) {
      if (s[i + 1] === '&') {
        plain += '&';
        i += 1;
        continue;
      }
      if (!key) {
        if (plain) el.append(plain);
        plain = '';
        const u = document.createElement('u');
        u.textContent = s[i + 1];
        el.append(u);
        key = s[i + 1].toUpperCase();
        i += 1;
        continue;
      }
    }
    plain += s[i];
  }
  if (plain) el.append(plain);
  return key;
}

export function stripAmpersand(text) {
  return (text ?? '').replace(/&(&?)/g, '$1');
}

// The letter caption() underlines: after the first "&" that is not doubled.
export function accessKey(text) {
  const s = text ?? '';
  for (let i = 0; i + 1 < s.length; i += 1) {
    if (s[i] !== '&') continue;
    if (s[i + 1] !== '&') return s[i + 1].toUpperCase();
    i += 1;
  }
  return '';
}

// ---- built-in icons: a few drawn here by name; any other name shows nothing.
const SVG = 'http://www.w3.org/2000/svg';

function svg(children, label) {
  const s = document.createElementNS(SVG, 'svg');
  s.setAttribute('viewBox', '0 0 16 16');
  s.setAttribute('class', 'icon');
  if (label) {
    s.setAttribute('role', 'img');
    s.setAttribute('aria-label', label);
  } else {
    s.setAttribute('aria-hidden', 'true');
  }
  for (const [tag, attrs] of children) {
    const c = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) c.setAttribute(k, v);
    s.append(c);
  }
  return s;
}

const circle = (fill) => ['circle', { cx: 8, cy: 8, r: 7, fill }];
const text = (t, fill = '#fff') => ['text', { x: 8, y: 12, 'text-anchor': 'middle', 'font-size': 11, 'font-weight': 'bold', 'font-family': 'sans-serif', fill }];

const ICONS = {
  exclamation: { label: 'Warning', parts: [['path', { d: 'M8 1 L15 15 L1 15 Z', fill: '#f2c200', stroke: '#8a6d00' }]], glyph: ['!', '#000'] },
  question: { label: 'Question', parts: [circle('#2a6fdb')], glyph: ['?'] },
  information: { label: 'Information', parts: [circle('#2a6fdb')], glyph: ['i'] },
  asterisk: { label: 'Information', parts: [circle('#2a6fdb')], glyph: ['i'] },
  hand: { label: 'Error', parts: [circle('#c62828')], glyph: ['×'] },
  application: { label: 'Application', parts: [['rect', { x: 1, y: 2, width: 14, height: 12, fill: '#fff', stroke: '#456' }], ['rect', { x: 1, y: 2, width: 14, height: 3, fill: '#2a6fdb' }]] },
  save: { label: 'Save', parts: [['rect', { x: 2, y: 2, width: 12, height: 12, fill: '#2a6fdb' }], ['rect', { x: 4, y: 2, width: 8, height: 5, fill: '#fff' }], ['rect', { x: 5, y: 10, width: 6, height: 4, fill: '#cfd8e3' }]] },
  preview: { label: 'Preview', parts: [['path', { d: 'M2 1 H9 L12 4 V15 H2 Z', fill: '#fff', stroke: '#456' }], ['circle', { cx: 9, cy: 9, r: 3.5, fill: '#dbeafe', stroke: '#2a6fdb', 'stroke-width': 1.5 }], ['path', { d: 'M11.5 11.5 L15 15', stroke: '#2a6fdb', 'stroke-width': 2 }]] },
  print: { label: 'Print', parts: [['rect', { x: 4, y: 1, width: 8, height: 5, fill: '#fff', stroke: '#456' }], ['rect', { x: 1, y: 6, width: 14, height: 6, fill: '#789' }], ['rect', { x: 4, y: 10, width: 8, height: 5, fill: '#fff', stroke: '#456' }]] },
  open: { label: 'Open', parts: [['path', { d: 'M1 4 H6 L7 5 H14 V14 H1 Z', fill: '#e8b84a', stroke: '#8a6d00' }]] },
  new: { label: 'New', parts: [['path', { d: 'M3 1 H10 L13 4 V15 H3 Z', fill: '#fff', stroke: '#456' }]] },
  help: { label: 'Help', parts: [circle('#2e7d32')], glyph: ['?'] },
  cut: { label: 'Cut', parts: [['circle', { cx: 4, cy: 12, r: 2.5, fill: 'none', stroke: '#333' }], ['circle', { cx: 12, cy: 12, r: 2.5, fill: 'none', stroke: '#333' }], ['path', { d: 'M5 10 L11 2 M11 10 L5 2', stroke: '#333' }]] },
  copy: { label: 'Copy', parts: [['rect', { x: 2, y: 2, width: 8, height: 10, fill: '#fff', stroke: '#456' }], ['rect', { x: 6, y: 5, width: 8, height: 10, fill: '#fff', stroke: '#456' }]] },
  paste: { label: 'Paste', parts: [['rect', { x: 2, y: 2, width: 11, height: 13, fill: '#c9a46b', stroke: '#6d5330' }], ['rect', { x: 5, y: 5, width: 9, height: 10, fill: '#fff', stroke: '#456' }]] },
  tick: { label: 'Tick', parts: [['path', { d: 'M2 8 L6 12 L14 3', fill: 'none', stroke: '#2e7d32', 'stroke-width': 2.5 }]] },
  cross: { label: 'Cross', parts: [['path', { d: 'M3 3 L13 13 M13 3 L3 13', fill: 'none', stroke: '#c62828', 'stroke-width': 2.5 }]] },
  // Names the procedures give their buttons' icon files.
  insert: { label: 'Insert', parts: [['path', { d: 'M7 2 H9 V7 H14 V9 H9 V14 H7 V9 H2 V7 H7 Z', fill: '#2e7d32' }]] },
  delete: { label: 'Delete', parts: [['path', { d: 'M3 3 L13 13 M13 3 L3 13', fill: 'none', stroke: '#c62828', 'stroke-width': 2.5 }]] },
  find: { label: 'Find', parts: [['circle', { cx: 6.5, cy: 6.5, r: 4.5, fill: '#fff', stroke: '#345', 'stroke-width': 1.6 }], ['path', { d: 'M10 10 L15 15', stroke: '#345', 'stroke-width': 2.2 }]] },
  calendar: { label: 'Calendar', parts: [['rect', { x: 1, y: 3, width: 14, height: 12, fill: '#fff', stroke: '#456' }], ['rect', { x: 1, y: 3, width: 14, height: 3, fill: '#c62828' }]] },
  sendto: { label: 'Send To', parts: [['rect', { x: 1, y: 5, width: 9, height: 9, fill: '#fff', stroke: '#456' }], ['path', { d: 'M6 9 L14 2 M9 2 H14 V7', fill: 'none', stroke: '#2a6fdb', 'stroke-width': 2 }]] },
  training: { label: 'Training Video', parts: [['rect', { x: 1, y: 2, width: 14, height: 12, rx: 2, fill: '#333' }], ['path', { d: 'M6 5 L11 8 L6 11 Z', fill: '#fff' }]] },
  email: { label: 'E-mail', parts: [['rect', { x: 1, y: 3, width: 14, height: 10, fill: '#fff', stroke: '#456' }], ['path', { d: 'M1 3 L8 9 L15 3', fill: 'none', stroke: '#456' }]] },
  map: { label: 'Map', parts: [['path', { d: 'M1 3 L5 1 L11 3 L15 1 V13 L11 15 L5 13 L1 15 Z', fill: '#dcefd5', stroke: '#4a6b3a' }], ['path', { d: 'M5 1 V13 M11 3 V15', stroke: '#4a6b3a' }], ['circle', { cx: 8, cy: 7, r: 2, fill: '#c62828' }]] },
  ar: { label: 'Accounts Receivable', parts: [['rect', { x: 1, y: 1, width: 14, height: 14, rx: 2, fill: '#2e7d32' }]], glyph: ['$'] },
  ap: { label: 'Accounts Payable', parts: [['rect', { x: 1, y: 1, width: 14, height: 14, rx: 2, fill: '#b45309' }]], glyph: ['$'] },
  void: { label: 'Voided', parts: [['circle', { cx: 8, cy: 8, r: 6, fill: '#fff', stroke: '#c62828', 'stroke-width': 2 }], ['path', { d: 'M4 12 L12 4', stroke: '#c62828', 'stroke-width': 2 }]] },
  checkoff: { label: 'Not tagged', parts: [] },
  checkon: { label: 'Tagged', parts: [['rect', { x: 2, y: 2, width: 12, height: 12, fill: '#fff', stroke: '#456' }], ['path', { d: 'M4 8 L7 11 L12 4', fill: 'none', stroke: '#2e7d32', 'stroke-width': 2 }]] },
  bell: { label: 'Reminder', parts: [['path', { d: 'M8 2 C5 2 4 4 4 7 V10 L2 12 H14 L12 10 V7 C12 4 11 2 8 2 Z', fill: '#f2c200', stroke: '#8a6d00' }], ['circle', { cx: 8, cy: 13.5, r: 1.5, fill: '#8a6d00' }]] },
  note: { label: 'Note', parts: [['path', { d: 'M2 1 H11 L14 4 V15 H2 Z', fill: '#fff8c4', stroke: '#8a6d00' }], ['path', { d: 'M4 6 H12 M4 9 H12 M4 12 H9', stroke: '#8a6d00' }]] },
  pdf: { label: 'PDF', parts: [['path', { d: 'M3 1 H10 L13 4 V15 H3 Z', fill: '#fff', stroke: '#c62828' }], ['rect', { x: 1, y: 8, width: 12, height: 5, fill: '#c62828' }]] },
  picture: { label: 'Picture', parts: [['rect', { x: 1, y: 2, width: 14, height: 12, fill: '#dbeafe', stroke: '#456' }], ['path', { d: 'M2 13 L6 8 L9 11 L11 9 L14 13 Z', fill: '#2e7d32' }], ['circle', { cx: 11, cy: 5.5, r: 1.5, fill: '#f2c200' }]] },
  document: { label: 'Document', parts: [['path', { d: 'M3 1 H10 L13 4 V15 H3 Z', fill: '#fff', stroke: '#2a6fdb' }], ['path', { d: 'M5 7 H11 M5 9.5 H11 M5 12 H9', stroke: '#2a6fdb' }]] },
  web: { label: 'Web page', parts: [['circle', { cx: 8, cy: 8, r: 6.5, fill: '#dbeafe', stroke: '#2a6fdb' }], ['path', { d: 'M1.5 8 H14.5 M8 1.5 C5 5 5 11 8 14.5 C11 11 11 5 8 1.5', fill: 'none', stroke: '#2a6fdb' }]] },
  fave: { label: 'Favorite', parts: [['path', { d: 'M8 1 L10 6 H15 L11 9.5 L12.5 15 L8 11.8 L3.5 15 L5 9.5 L1 6 H6 Z', fill: '#f2c200', stroke: '#8a6d00' }]] },
  export: { label: 'Export', parts: [['rect', { x: 1, y: 4, width: 9, height: 11, fill: '#fff', stroke: '#456' }], ['path', { d: 'M6 9 H15 M12 6 L15 9 L12 12', fill: 'none', stroke: '#2e7d32', 'stroke-width': 2 }]] },
  // Moving a row in its list: one up or down, or to the top or the bottom.
  moveup: { label: 'Move up', parts: [['path', { d: 'M8 3 L14 11 H2 Z', fill: '#2a6fdb' }]] },
  movedown: { label: 'Move down', parts: [['path', { d: 'M8 13 L14 5 H2 Z', fill: '#2a6fdb' }]] },
  movetop: { label: 'Move to the top', parts: [['rect', { x: 2, y: 2, width: 12, height: 2, fill: '#2a6fdb' }], ['path', { d: 'M8 5 L14 13 H2 Z', fill: '#2a6fdb' }]] },
  movebottom: { label: 'Move to the bottom', parts: [['rect', { x: 2, y: 12, width: 12, height: 2, fill: '#2a6fdb' }], ['path', { d: 'M8 11 L14 3 H2 Z', fill: '#2a6fdb' }]] },
  refresh: { label: 'Refresh', parts: [['path', { d: 'M13 8 A5 5 0 1 1 11.5 4.5', fill: 'none', stroke: '#2e7d32', 'stroke-width': 2 }], ['path', { d: 'M9 1 L14 3.5 L10 7 Z', fill: '#2e7d32' }]] },
  // How much of a row is settled: none (checkoff), part, all; the "g" pair in green.
  partial: { label: 'Partly', parts: [['circle', { cx: 8, cy: 8, r: 6, fill: '#fff', stroke: '#2a6fdb', 'stroke-width': 1.5 }], ['path', { d: 'M8 2 A6 6 0 0 1 8 14 Z', fill: '#2a6fdb' }]] },
  full: { label: 'Fully', parts: [['circle', { cx: 8, cy: 8, r: 6, fill: '#2a6fdb', stroke: '#2a6fdb', 'stroke-width': 1.5 }]] },
  partialg: { label: 'Partly', parts: [['circle', { cx: 8, cy: 8, r: 6, fill: '#fff', stroke: '#2e7d32', 'stroke-width': 1.5 }], ['path', { d: 'M8 2 A6 6 0 0 1 8 14 Z', fill: '#2e7d32' }]] },
  fullg: { label: 'Fully', parts: [['circle', { cx: 8, cy: 8, r: 6, fill: '#2e7d32', stroke: '#2e7d32', 'stroke-width': 1.5 }]] },
  incheck: { label: 'In an instant check', parts: [['rect', { x: 2, y: 2, width: 12, height: 12, fill: '#fff', stroke: '#456' }], ['path', { d: 'M4 8 L7 11 L12 4', fill: 'none', stroke: '#b45309', 'stroke-width': 2 }]] },
  dollar: { label: 'To be billed', parts: [circle('#2e7d32')], glyph: ['$'] },
  excel: { label: 'Spreadsheet', parts: [['path', { d: 'M3 1 H10 L13 4 V15 H3 Z', fill: '#fff', stroke: '#2e7d32' }], ['path', { d: 'M5 7 H11 M5 10 H11 M5 13 H11 M8 5 V14', stroke: '#2e7d32' }]] },
  card: { label: 'Card', parts: [['rect', { x: 1, y: 3, width: 14, height: 10, rx: 1.5, fill: '#2a6fdb' }], ['rect', { x: 1, y: 5, width: 14, height: 2, fill: '#123' }]] },
};
const ALIASES = { nophoto: 'picture', worddoc: 'document', xldoc: 'document', ppdoc: 'document', textfile: 'note',
  otherfile: 'document', notes: 'note', reminder: 'bell', voided: 'void', ok: 'tick', check: 'tick', cancel: 'cross', close: 'cross', add: 'insert', remove: 'delete', search: 'find', lookup: 'find', printer: 'print', folder: 'open', disk: 'save', eml: 'email', mail: 'email',
  vsmoveup: 'moveup', vsmovedn: 'movedown', vsmovebg: 'movetop', vsmovend: 'movebottom', zoom: 'find', mailsend: 'email', cc: 'card' };

// The icon for a name ("~Save", "Save.ico", "INSERT"), or null.
export function icon(name, labelled = false) {
  if (!name) return null;
  let key = String(name).replace(/^~/, '').replace(/\.(ico|bmp|png|gif)$/i, '').toLowerCase();
  key = key.replace(/^.*[\\/]/, '').replace(/_(16|24|32)$/, '');
  if (!ICONS[key] && ALIASES[key]) key = ALIASES[key];
  const def = ICONS[key];
  if (!def) return null;
  const parts = [...def.parts];
  if (def.glyph) {
    const [g, fill] = def.glyph;
    const t = text(g, fill);
    parts.push(t);
  }
  const el = svg(parts, labelled ? def.label : '');
  if (def.glyph) el.lastChild.textContent = def.glyph[0];
  return el;
}
