// Message boxes, popup menus and the standard dialogs (file, colour, font, printer). Each
// is modal: the windows wait until it is answered; the answer goes back with its number.
import * as d from './draw.js';
import { uploadFiles } from './transport.js';

let layer = null;
let changed = () => {};
const open = []; // { el, previous }
let pointer = { x: 120, y: 120 };

export function init(el, onChange) {
  layer = el;
  changed = onChange;
  document.addEventListener('pointerdown', (e) => {
    pointer = { x: e.clientX, y: e.clientY };
  }, true);
}

export function reset() {
  for (const o of open) o.el.remove();
  open.length = 0;
}

export function active() {
  return open.length > 0;
}

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function button(label, onClick, className = '') {
  const b = el('button', className);
  b.type = 'button';
  d.caption(b, label);
  b.addEventListener('click', onClick);
  return b;
}

let dialogCount = 0;

// A modal frame; `answer` closes it and sends.
function frame(title, role = 'dialog') {
  const backdrop = el('div', 'backdrop');
  const box = el('div', 'dialog');
  box.setAttribute('role', role);
  box.setAttribute('aria-modal', 'true');
  const id = `dlg${++dialogCount}`;
  const h = el('h2', 'dialog-title', d.stripAmpersand(title || ''));
  h.id = `${id}-title`;
  box.setAttribute('aria-labelledby', h.id);
  box.append(h);
  backdrop.append(box);
  // Tab stays inside the dialog.
  box.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab') return;
    const items = [...box.querySelectorAll('button, input, select, textarea, [tabindex="0"]')]
      .filter((x) => !x.disabled && !x.hidden && x.offsetParent !== null);
    if (!items.length) return;
    const i = items.indexOf(document.activeElement);
    const next = e.shiftKey ? (i <= 0 ? items.length - 1 : i - 1) : (i + 1) % items.length;
    e.preventDefault();
    items[next].focus();
  });
  return { backdrop, box, id };
}

function present(f, focus) {
  const entry = { el: f.backdrop, previous: document.activeElement };
  open.push(entry);
  layer.append(f.backdrop);
  changed();
  (focus ?? f.box.querySelector('button, input, select'))?.focus();
  return () => {
    f.backdrop.remove();
    const i = open.indexOf(entry);
    if (i >= 0) open.splice(i, 1);
    changed();
    if (entry.previous?.isConnected) entry.previous.focus?.();
  };
}

export function show(m, send) {
  switch (m.type) {
    case 'message': return messageBox(m, send);
    case 'popup': return popupMenu(m, send);
    case 'file': return fileDialog(m, send);
    case 'color': return colorDialog(m, send);
    case 'font': return fontDialog(m, send);
    case 'printer': return printerDialog(m, send);
    default: return undefined;
  }
}

function messageBox(m, send) {
  const box = m.box || {};
  const f = frame(box.caption || ' ', 'alertdialog');
  f.box.classList.add('message');
  const body = el('div', 'message-body');
  const ic = d.icon(box.icon, true);
  if (ic) body.append(ic);
  const text = el('div', 'message-text');
  text.id = `${f.id}-text`;
  // A line break between the paragraphs: the box's text read as one (its description, a copy
  // of it) keeps the words of two lines apart ("user KL" and "is", not "KLis").
  for (const line of box.lines || [box.text || '']) text.append(el('p', '', line), '\n');
  body.append(text);
  f.box.setAttribute('aria-describedby', text.id);
  const row = el('div', 'buttons');
  let close = null;
  const choose = (n) => {
    close();
    send({ answer: n });
  };
  const buttons = (box.buttons || ['&OK']).map((label, i) => {
    const b = button(label, () => choose(i + 1));
    b.dataset.key = d.accessKey(label);
    row.append(b);
    return b;
  });
  f.box.append(body, row);
  // Esc: Cancel, else No, else the only button; a box that Escape leaves answers none (0).
  const escape = () => {
    const names = (box.buttons || []).map((b) => d.stripAmpersand(b).toLowerCase());
    for (const want of ['cancel', 'no', 'close']) {
      const i = names.indexOf(want);
      if (i >= 0) return i + 1;
    }
    if (names.length === 1) return 1;
    return box.escapeLeaves ? 0 : null;
  };
  f.box.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      const n = escape();
      if (n !== null) {
        e.preventDefault();
        choose(n);
      }
      return;
    }
    if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      const i = buttons.indexOf(document.activeElement);
      buttons[(i + (e.key === 'ArrowRight' ? 1 : buttons.length - 1)) % buttons.length]?.focus();
      e.preventDefault();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.key.length !== 1) return;
    const i = buttons.findIndex((b) => b.dataset.key && b.dataset.key === e.key.toUpperCase());
    if (i >= 0) {
      e.preventDefault();
      choose(i + 1);
    }
  });
  close = present(f, buttons[(box.default || 1) - 1] ?? buttons[0]);
}

function popupMenu(m, send) {
  const backdrop = el('div', 'backdrop clear');
  const menu = el('ul', 'popup');
  menu.setAttribute('role', 'menu');
  backdrop.append(menu);
  let close = null;
  const choose = (n) => {
    close();
    send({ answer: n });
  };
  const items = [];
  // When any item has an icon, every item keeps the icon's room so the texts line up.
  const withIcons = (m.menu?.items || []).some((it) => it.icon);
  for (const it of m.menu?.items || []) {
    const li = el('li');
    if (!it.number) {
      li.setAttribute('role', 'separator');
      li.className = 'sep';
      menu.append(li);
      continue;
    }
    const b = el('button');
    b.type = 'button';
    b.setAttribute('role', it.checked ? 'menuitemcheckbox' : 'menuitem');
    if (it.checked) b.setAttribute('aria-checked', 'true');
    d.caption(b, `${it.checked ? '✓ ' : ''}${it.text}`);
    if (withIcons) b.prepend(d.icon(it.icon) || el('span', 'icon'));
    if (it.greyed) b.setAttribute('aria-disabled', 'true');
    else b.addEventListener('click', () => choose(it.number));
    li.append(b);
    menu.append(li);
    items.push(b);
  }
  backdrop.addEventListener('pointerdown', (e) => {
    if (e.target === backdrop) choose(0);
  });
  menu.addEventListener('keydown', (e) => {
    const i = items.indexOf(document.activeElement);
    if (e.key === 'Escape') choose(0);
    else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      items[(i + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length]?.focus();
    }
  });
  const entry = { el: backdrop, previous: document.activeElement };
  open.push(entry);
  layer.append(backdrop);
  menu.style.left = `${Math.min(pointer.x, window.innerWidth - menu.offsetWidth - 8)}px`;
  menu.style.top = `${Math.min(pointer.y, window.innerHeight - menu.offsetHeight - 8)}px`;
  changed();
  (items.find((b) => !b.getAttribute('aria-disabled')) ?? items[0])?.focus();
  close = () => {
    backdrop.remove();
    open.splice(open.indexOf(entry), 1);
    changed();
    if (entry.previous?.isConnected) entry.previous.focus?.();
  };
}

function labelled(label, input) {
  const wrap = el('label', 'field');
  wrap.append(el('span', '', label), input);
  return wrap;
}

function okCancel(f, onOk, onCancel, okLabel = 'OK') {
  const row = el('div', 'buttons');
  const ok = button(okLabel, onOk, 'default');
  const cancel = button('Cancel', onCancel);
  row.append(ok, cancel);
  f.box.append(row);
  f.box.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      onCancel();
    } else if (e.key === 'Enter' && e.target.tagName === 'INPUT' && e.target.type !== 'file') {
      e.preventDefault();
      onOk();
    }
  });
  return ok;
}

// "*.csv;*.txt" → ".csv,.txt" for the file chooser; "*.*" lets anything through.
function accept(patterns) {
  const out = [];
  for (const p of (patterns || '').split(/[;,]/)) {
    const m = /^\s*\*(\.[^*?\s]+)\s*$/.exec(p);
    if (m) out.push(m[1]);
    else if (p.trim()) return '';
  }
  return out.join(',');
}

function fileDialog(m, send) {
  const r = m.request || {};
  const f = frame(r.title || (r.save ? 'Save' : 'Open'));
  f.box.classList.add('file');
  const error = el('p', 'error');
  error.setAttribute('role', 'alert');
  let close = null;
  const cancel = () => {
    close();
    send({ cancel: true });
  };
  if (r.save && !r.folder) {
    const name = el('input');
    name.type = 'text';
    name.value = r.suggested || '';
    f.box.append(labelled('File name', name));
    if (r.filters?.length) f.box.append(el('p', 'hint', `Type: ${r.filters[0].description}`));
    f.box.append(el('p', 'hint', 'The file is offered for download once it has been written.'), error);
    okCancel(f, () => {
      const v = name.value.trim();
      if (!v) {
        error.textContent = 'Type a file name.';
        return;
      }
      close();
      send({ name: v });
    }, cancel, 'Save');
    close = present(f, name);
    name.select();
    return;
  }
  const input = el('input');
  input.type = 'file';
  input.multiple = !!(r.multi || r.folder);
  let filter = r.filters?.[0]?.patterns ?? '';
  input.accept = accept(filter);
  f.box.append(labelled(r.folder ? 'Files for the folder' : input.multiple ? 'Files' : 'File', input));
  if (r.filters?.length > 1) {
    const select = el('select');
    for (const flt of r.filters) select.append(new Option(flt.description, flt.patterns));
    select.addEventListener('change', () => {
      filter = select.value;
      input.accept = accept(filter);
    });
    f.box.append(labelled('Type', select));
  }
  f.box.append(error);
  const ok = async () => {
    if (r.folder && !input.files.length) {
      close();
      send({ newFolder: true });
      return;
    }
    if (!input.files.length) {
      error.textContent = 'Choose a file first.';
      return;
    }
    error.textContent = 'Sending…';
    try {
      const refs = await uploadFiles([...input.files]);
      close();
      if (r.folder) send({ folder: refs[0].split('/')[0] });
      else send({ files: refs });
    } catch (e) {
      error.textContent = e.message;
    }
  };
  okCancel(f, ok, cancel, r.folder ? 'Use' : 'Open');
  if (r.folder) f.box.append(el('p', 'hint', 'With no files chosen, an empty folder is used; files written there are offered for download.'));
  close = present(f, input);
}

function colorDialog(m, send) {
  const f = frame(m.title || 'Colour');
  const input = el('input');
  input.type = 'color';
  input.value = d.toHex(m.current);
  f.box.append(labelled('Colour', input));
  let close = null;
  okCancel(f, () => {
    close();
    send({ color: d.fromHex(input.value) });
  }, () => {
    close();
    send({ cancel: true });
  });
  close = present(f, input);
}

function fontDialog(m, send) {
  const cur = m.current || {};
  const f = frame(m.title || 'Font');
  const name = el('select');
  const names = ['Arial', 'Microsoft Sans Serif', 'Times New Roman', 'Courier New', 'Tahoma', 'Verdana'];
  if (cur.name && !names.includes(cur.name)) names.unshift(cur.name);
  for (const n of names) name.append(new Option(n, n, false, n === cur.name));
  const size = el('input');
  size.type = 'number';
  size.min = '4';
  size.max = '72';
  size.value = String(cur.size || 8);
  const bold = el('input');
  bold.type = 'checkbox';
  bold.checked = ((cur.style || 400) & 0xfff) >= 700;
  const italic = el('input');
  italic.type = 'checkbox';
  italic.checked = !!((cur.style || 0) & 0x1000);
  const underline = el('input');
  underline.type = 'checkbox';
  underline.checked = !!((cur.style || 0) & 0x2000);
  const color = el('input');
  color.type = 'color';
  color.value = d.toHex(cur.color);
  const sample = el('p', 'font-sample', 'AaBbYyZz 123');
  const preview = () => d.applyFont(sample, {
    name: name.value, size: Number(size.value), color: d.fromHex(color.value),
    style: (bold.checked ? 700 : 400) | (italic.checked ? 0x1000 : 0) | (underline.checked ? 0x2000 : 0),
  });
  for (const x of [name, size, bold, italic, underline, color]) x.addEventListener('input', preview);
  preview();
  f.box.append(labelled('Font', name), labelled('Size', size), labelled('Bold', bold), labelled('Italic', italic),
    labelled('Underline', underline), labelled('Colour', color), sample);
  let close = null;
  okCancel(f, () => {
    close();
    send({
      font: {
        name: name.value, size: Number(size.value) || 8, color: d.fromHex(color.value),
        style: (bold.checked ? 700 : 400) | (italic.checked ? 0x1000 : 0) | (underline.checked ? 0x2000 : 0),
      },
    });
  }, () => {
    close();
    send({ cancel: true });
  });
  close = present(f, name);
}

// The server's printers and this browser, which gets the pages as a PDF for its own
// print dialog.
export const BROWSER_PRINTER = '(this browser)';

function printerDialog(m, send) {
  const f = frame(m.title || 'Print');
  const input = el('select');
  input.append(new Option('This browser (opens the pages as a PDF to print)', BROWSER_PRINTER, false,
    !m.printers?.includes(m.current)));
  for (const p of m.printers || []) input.append(new Option(p, p, false, p === m.current));
  f.box.append(labelled('Printer', input));
  let close = null;
  okCancel(f, () => {
    if (!input.value) return;
    close();
    send({ printer: input.value });
  }, () => {
    close();
    send({ cancel: true });
  });
  close = present(f, input);
}
