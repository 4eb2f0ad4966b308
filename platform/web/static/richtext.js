// The rich-text editor of text boxes that hold RTF (letter bodies): a formatting toolbar over
// an editable page. What the server keeps is RTF, so the editor reads the part of RTF letters
// use into the page, and writes the page back as RTF from what the browser shows (the
// computed face, size, weight, colours and alignment of every piece of text), whatever
// markup the browser's editing left behind.
//
// The caret (or the selection) travels with the text as an empty bookmark "crvcaret", so a
// merge field picked on the server lands where the user was writing.
//
// No markup is ever parsed from text: the page is built with DOM calls, so nothing in a
// letter can run as script and no inline style attribute is needed.

export const isRtf = (text) => typeof text === 'string' && /^\s*\{\\rtf/.test(text);

export const COLOURS = [
  ['Black', 0x000000], ['Maroon', 0x800000], ['Green', 0x008000], ['Olive', 0x808000],
  ['Navy', 0x000080], ['Purple', 0x800080], ['Teal', 0x008080], ['Gray', 0x808080],
  ['Silver', 0xc0c0c0], ['Red', 0xff0000], ['Lime', 0x00ff00], ['Yellow', 0xffff00],
  ['Blue', 0x0000ff], ['Fuchsia', 0xff00ff], ['Aqua', 0x00ffff], ['White', 0xffffff],
];
export const SIZES = [8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72];
const FACES = ['Calibri', 'Arial', 'Times New Roman', 'Courier New', 'Georgia', 'Verdana', 'Tahoma'];
const CHARSETS = [['Western', 0], ['Central European', 238], ['Cyrillic', 204], ['Greek', 161], ['Turkish', 162]];
const LIST_STYLES = [
  ['Bullets', 'disc'], ['Arabic numbers', 'decimal'], ['Lower letters', 'lower-alpha'],
  ['Upper letters', 'upper-alpha'], ['Lower Roman numbers', 'lower-roman'], ['Upper Roman numbers', 'upper-roman'],
];
const DEFAULT_FACE = 'Calibri';
const DEFAULT_SIZE = 11;
const CARET_START = '{\\*\\bkmkstart crvcaret}';
const CARET_END = '{\\*\\bkmkend crvcaret}';
const SKIPPED = new Set(['stylesheet', 'info', 'pict', 'header', 'headerl', 'headerr', 'headerf', 'footer',
  'footerl', 'footerr', 'footerf', 'listtable', 'listoverridetable', 'object', 'themedata', 'rsidtbl',
  'generator', 'xmlnstbl', 'latentstyles', 'datastore', 'fldinst', 'filetbl', 'revtbl',
  'colorschememapping', 'footnote', 'bkmkstart', 'bkmkend', 'nonshppict', 'shp', 'template', 'userprops']);

// A face, then what the printer's font matching falls back to when it is not installed.
function cssFamily(face) {
  const fallback = /times|roman|georgia|garamond|serif/i.test(face) ? 'serif' : /courier|mono|consol/i.test(face) ? 'monospace' : 'sans-serif';
  return face.toLowerCase() === 'calibri' ? '"Calibri", Carlito, sans-serif' : `"${face}", ${fallback}`;
}

const hex = (n) => `#${n.toString(16).padStart(6, '0')}`;

// ---- RTF to a page --------------------------------------------------------------------------

// The paragraphs of an RTF text: [{align, indent (twips), runs: [{text, face, size, bold,
// italic, underline, colour, highlight}]}]; colours are numbers or null (automatic).
export function readRtf(rtf) {
  const paras = [];
  const fonts = new Map();
  const colours = [];
  let defaultFont = 0;
  let para = { align: 'left', indent: 0, runs: [] };
  let st = { dest: 'body', font: -1, size: 12, bold: false, italic: false, underline: false, cf: 0, hl: 0, align: 'left', indent: 0, uc: 1 };
  const stack = [];
  let fontNo = 0;
  let fontName = '';
  let colour = 0;
  let colourSet = false;
  let skipChars = 0;
  const endPara = () => {
    para.align = st.align;
    para.indent = st.indent;
    paras.push(para);
    para = { align: st.align, indent: st.indent, runs: [] };
  };
  const addText = (t) => {
    if (st.dest === 'font') {
      fontName += t;
      return;
    }
    if (st.dest !== 'body') return;
    if (skipChars > 0) {
      const n = Math.min(skipChars, t.length);
      skipChars -= n;
      t = t.slice(n);
      if (!t) return;
    }
    const face = fonts.get(st.font >= 0 ? st.font : defaultFont) || DEFAULT_FACE;
    const run = {
      text: t, face, size: st.size, bold: st.bold, italic: st.italic, underline: st.underline,
      colour: st.cf > 0 ? colours[st.cf] ?? null : null,
      highlight: st.hl > 0 ? colours[st.hl] ?? null : null,
    };
    const last = para.runs[para.runs.length - 1];
    if (last && ['face', 'size', 'bold', 'italic', 'underline', 'colour', 'highlight'].every((k) => last[k] === run[k])) last.text += t;
    else para.runs.push(run);
  };
  const commitFont = () => {
    const name = fontName.replace(/;\s*$/, '').trim();
    if (name) fonts.set(fontNo, name);
    fontName = '';
  };
  let i = 0;
  let first = false;
  while (i < rtf.length) {
    const c = rtf[i];
    if (c === '{') {
      stack.push({ ...st });
      i++;
      first = true;
      continue;
    }
    if (c === '}') {
      if (st.dest === 'font') commitFont();
      if (st.dest === 'colours' && colourSet) colours.push(colour);
      st = stack.pop() || st;
      i++;
      first = false;
      continue;
    }
    if (c === '\r' || c === '\n') {
      i++;
      continue;
    }
    if (c !== '\\') {
      let j = i;
      while (j < rtf.length && !'\\{}\r\n'.includes(rtf[j])) j++;
      const t = rtf.slice(i, j);
      if (st.dest === 'colours') {
        // Every ";" ends an entry; one with no colour is the automatic colour.
        for (const ch of t) {
          if (ch === ';') {
            colours.push(colourSet ? colour : null);
            colour = 0;
            colourSet = false;
          }
        }
      } else {
        addText(t);
      }
      i = j;
      first = false;
      continue;
    }
    // A control symbol or word.
    const next = rtf[i + 1];
    if (next === undefined) break;
    if (!/[a-zA-Z]/.test(next)) {
      i += 2;
      if (next === '\\' || next === '{' || next === '}') addText(next);
      else if (next === '~') addText('\u00a0');
      else if (next === '*' && first) st.dest = 'skip';
      else if (next === "'") {
        const code = parseInt(rtf.slice(i, i + 2), 16);
        i += 2;
        if (!Number.isNaN(code)) addText(new TextDecoder('windows-1252').decode(new Uint8Array([code])));
      } else if ((next === '\r' || next === '\n') && st.dest === 'body') endPara();
      first = false;
      continue;
    }
    const m = /^([a-zA-Z]+)(-?\d+)? ?/.exec(rtf.slice(i + 1, i + 40));
    i += 1 + m[0].length;
    const word = m[1];
    const param = m[2] !== undefined ? Number(m[2]) : null;
    const n = param ?? 1;
    const wasFirst = first;
    first = false;
    if (wasFirst) {
      if (word === 'fonttbl') { st.dest = 'fonts'; continue; }
      if (word === 'colortbl') { st.dest = 'colours'; continue; }
      if (SKIPPED.has(word)) { st.dest = 'skip'; continue; }
    }
    if (st.dest === 'skip') continue;
    if (st.dest === 'fonts' || st.dest === 'font') {
      if (word === 'f') {
        if (st.dest === 'font' && fontName) commitFont();
        st.dest = 'font';
        fontNo = n;
      }
      continue;
    }
    if (st.dest === 'colours') {
      const v = Math.max(0, Math.min(255, n));
      if (word === 'red') colour = (colour & 0x00ffff) | (v << 16);
      if (word === 'green') colour = (colour & 0xff00ff) | (v << 8);
      if (word === 'blue') colour = (colour & 0xffff00) | v;
      colourSet = true;
      continue;
    }
    switch (word) {
      case 'par': endPara(); break;
      case 'line': endPara(); break;
      case 'tab': addText('\t'); break;
      case 'pard': st.align = 'left'; st.indent = 0; break;
      case 'plain': Object.assign(st, { font: -1, size: 12, bold: false, italic: false, underline: false, cf: 0, hl: 0 }); break;
      case 'b': st.bold = n !== 0; break;
      case 'i': st.italic = n !== 0; break;
      case 'ul': case 'uld': case 'uldb': case 'ulw': case 'uldash': st.underline = n !== 0; break;
      case 'ulnone': st.underline = false; break;
      case 'f': st.font = n; break;
      case 'fs': if (n > 0) st.size = n / 2; break;
      case 'cf': st.cf = n; break;
      case 'highlight': case 'cb': st.hl = n; break;
      case 'ql': st.align = 'left'; break;
      case 'qc': st.align = 'center'; break;
      case 'qr': st.align = 'right'; break;
      case 'qj': st.align = 'justify'; break;
      case 'li': st.indent = Math.max(0, n); break;
      case 'deff': defaultFont = n; break;
      case 'uc': st.uc = Math.max(0, n); break;
      case 'u':
        if (param !== null) {
          addText(String.fromCodePoint(param < 0 ? param + 65536 : param));
          skipChars = st.uc;
        }
        break;
      case 'emdash': addText('\u2014'); break;
      case 'endash': addText('\u2013'); break;
      case 'bullet': addText('\u2022'); break;
      case 'lquote': addText('\u2018'); break;
      case 'rquote': addText('\u2019'); break;
      case 'ldblquote': addText('\u201c'); break;
      case 'rdblquote': addText('\u201d'); break;
      default: break;
    }
  }
  if (para.runs.length) endPara();
  return paras;
}

function plainParagraphs(text) {
  return String(text ?? '').split(/\r?\n/).map((line) => ({
    align: 'left', indent: 0,
    runs: line ? [{ text: line, face: DEFAULT_FACE, size: DEFAULT_SIZE, bold: false, italic: false, underline: false, colour: null, highlight: null }] : [],
  }));
}

// Fills `page` with the paragraphs of the text (RTF, or plain text line by line).
export function showText(page, text) {
  const paras = isRtf(text) ? readRtf(text) : plainParagraphs(text);
  page.replaceChildren();
  for (const p of paras) {
    const block = document.createElement('p');
    block.style.textAlign = p.align;
    if (p.indent) block.style.marginLeft = `${p.indent / 15}px`;
    for (const r of p.runs) {
      const span = document.createElement('span');
      span.textContent = r.text;
      span.style.fontFamily = cssFamily(r.face);
      span.style.fontSize = `${r.size}pt`;
      if (r.bold) span.style.fontWeight = 'bold';
      if (r.italic) span.style.fontStyle = 'italic';
      if (r.underline) span.style.textDecoration = 'underline';
      if (r.colour !== null) span.style.color = hex(r.colour);
      if (r.highlight !== null) span.style.backgroundColor = hex(r.highlight);
      block.append(span);
    }
    if (!p.runs.length) {
      const mark = document.createElement('span');
      mark.style.fontFamily = cssFamily(DEFAULT_FACE);
      mark.style.fontSize = `${DEFAULT_SIZE}pt`;
      mark.append(document.createElement('br'));
      block.append(mark);
    }
    page.append(block);
  }
  if (!page.firstChild) showText(page, '{\\rtf1\\par}');
}

// ---- the page to RTF ------------------------------------------------------------------------

const BLOCKS = new Set(['P', 'DIV', 'LI', 'UL', 'OL', 'BLOCKQUOTE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'PRE']);

function rgb(css) {
  const m = /rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([\d.]+))?\)/.exec(css || '');
  if (!m || (m[4] !== undefined && Number(m[4]) === 0)) return null;
  return (Number(m[1]) << 16) | (Number(m[2]) << 8) | Number(m[3]);
}

function escapeText(t) {
  let out = '';
  for (const ch of t) {
    const code = ch.codePointAt(0);
    if (ch === '\\' || ch === '{' || ch === '}') out += `\\${ch}`;
    else if (ch === '\t') out += '\\tab ';
    else if (ch === '\u00a0') out += '\\~';
    else if (ch === '\u200b') continue; // the editor's placeholder of an empty styled run
    else if (code < 0x80) out += ch;
    else if (code <= 0xffff) out += `\\u${code > 0x7fff ? code - 65536 : code}?`;
    else {
      // Outside the basic plane: the two halves of its UTF-16 pair.
      const hi = Math.floor((code - 0x10000) / 0x400) + 0xd800;
      const lo = ((code - 0x10000) % 0x400) + 0xdc00;
      out += `\\u${hi - 65536}?\\u${lo - 65536}?`;
    }
  }
  return out;
}

function listMarker(li) {
  const list = li.parentElement;
  const style = getComputedStyle(li).listStyleType || (list?.tagName === 'OL' ? 'decimal' : 'disc');
  const index = list ? [...list.children].filter((c) => c.tagName === 'LI').indexOf(li) + 1 : 1;
  const alpha = (k) => { let s = ''; for (let n = k; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(97 + ((n - 1) % 26)) + s; return s; };
  const roman = (k) => {
    const table = [[1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'], [50, 'l'], [40, 'xl'], [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];
    let s = '';
    for (const [v, r] of table) while (k >= v) { s += r; k -= v; }
    return s;
  };
  switch (style) {
    case 'decimal': return `${index}.\t`;
    case 'lower-alpha': case 'lower-latin': return `${alpha(index)}.\t`;
    case 'upper-alpha': case 'upper-latin': return `${alpha(index).toUpperCase()}.\t`;
    case 'lower-roman': return `${roman(index)}.\t`;
    case 'upper-roman': return `${roman(index).toUpperCase()}.\t`;
    case 'none': return '';
    default: return '\u2022\t';
  }
}

// The page as RTF; `range` (when inside the page) is marked with the caret bookmark.
export function writeRtf(page, range) {
  const fonts = [DEFAULT_FACE];
  const colours = [];
  const fontNo = (face) => { let k = fonts.indexOf(face); if (k < 0) { fonts.push(face); k = fonts.length - 1; } return k; };
  const colourNo = (c) => { let k = colours.indexOf(c); if (k < 0) { colours.push(c); k = colours.length - 1; } return k + 1; };
  const automatic = rgb(getComputedStyle(page).color);
  const pageLeft = page.getBoundingClientRect().left + (parseFloat(getComputedStyle(page).paddingLeft) || 0);
  const paras = [];
  let cur = null;
  const open = (block) => {
    if (cur) return cur;
    const cs = block ? getComputedStyle(block) : null;
    const align = { center: 'qc', right: 'qr', justify: 'qj' }[cs?.textAlign] || 'ql';
    const left = block ? Math.max(0, block.getBoundingClientRect().left - pageLeft) : 0;
    cur = { align, indent: Math.round(left * 15), parts: [] };
    if (block?.tagName === 'LI') cur.parts.push({ style: styleOf(block), text: listMarker(block) });
    return cur;
  };
  const close = () => {
    if (cur) paras.push(cur);
    cur = null;
  };
  const styleOf = (elem) => {
    const cs = getComputedStyle(elem);
    let underline = false;
    let highlight = null;
    for (let e = elem; e && e !== page; e = e.parentElement) {
      const ecs = e === elem ? cs : getComputedStyle(e);
      if ((ecs.textDecorationLine || ecs.textDecoration || '').includes('underline')) underline = true;
      if (highlight === null) highlight = rgb(ecs.backgroundColor);
    }
    const face = (cs.fontFamily.split(',')[0] || DEFAULT_FACE).replace(/["']/g, '').trim() || DEFAULT_FACE;
    const size = Math.round((parseFloat(cs.fontSize) * 0.75) * 2) / 2;
    return {
      f: fontNo(face), fs: Math.round(size * 2), b: Number(cs.fontWeight) >= 600 || cs.fontWeight === 'bold',
      i: cs.fontStyle === 'italic', ul: underline, cf: rgb(cs.color) === automatic ? null : rgb(cs.color), hl: highlight,
    };
  };
  const mark = (text) => cur.parts.push({ raw: text });
  const marks = (node, offset) => {
    if (!range) return;
    if (range.startContainer === node && range.startOffset === offset) mark(CARET_START);
    if (range.endContainer === node && range.endOffset === offset) mark(CARET_END);
  };
  const blockOf = (node) => {
    for (let e = node.parentElement; e && e !== page; e = e.parentElement) if (BLOCKS.has(e.tagName)) return e;
    return null;
  };
  const walk = (node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      const text = node.data.replace(/[\r\n]+/g, ' ');
      open(blockOf(node));
      const style = styleOf(node.parentElement);
      let cuts = [0, text.length];
      if (range?.startContainer === node) cuts.push(range.startOffset);
      if (range?.endContainer === node) cuts.push(range.endOffset);
      cuts = [...new Set(cuts)].sort((a, b) => a - b);
      for (let k = 0; k < cuts.length; k++) {
        marks(node, cuts[k]);
        if (k + 1 < cuts.length && cuts[k + 1] > cuts[k]) cur.parts.push({ style, text: text.slice(cuts[k], cuts[k + 1]) });
      }
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    if (node.tagName === 'BR') {
      open(blockOf(node));
      cur.brStyle = styleOf(node.parentElement);
      close();
      return;
    }
    // A block ends the paragraph before it; its own begins with its first content.
    const block = BLOCKS.has(node.tagName) && node !== page;
    if (block) close();
    const kids = [...node.childNodes];
    for (let k = 0; k <= kids.length; k++) {
      if (range && (range.startContainer === node || range.endContainer === node)) {
        if (!cur) open(block ? node : blockOf(node));
        marks(node, k);
      }
      if (k < kids.length) walk(kids[k]);
    }
    if (block) close();
  };
  walk(page);
  close();
  // A paragraph that ended in a line break already closed: the break's empty remainder is
  // not a paragraph of its own.
  let body = '';
  for (const p of paras) {
    body += `\\pard\\${p.align}${p.indent ? `\\li${p.indent}` : ''} `;
    for (const part of p.parts) {
      if (part.raw) {
        body += part.raw;
        continue;
      }
      if (!part.text) continue;
      const s = part.style;
      let codes = `\\f${s.f}\\fs${s.fs}`;
      if (s.b) codes += '\\b';
      if (s.i) codes += '\\i';
      if (s.ul) codes += '\\ul';
      if (s.cf !== null) codes += `\\cf${colourNo(s.cf)}`;
      if (s.hl !== null) codes += `\\highlight${colourNo(s.hl)}`;
      body += `{${codes} ${escapeText(part.text)}}`;
    }
    // An empty paragraph is as tall as the face it was left in.
    const s = p.parts.some((part) => part.text) ? null : p.brStyle;
    body += `${s ? `\\f${s.f}\\fs${s.fs} ` : ''}\\par\r\n`;
  }
  const fontTable = fonts.map((f, k) => `{\\f${k}\\fnil\\fcharset0 ${f};}`).join('');
  const colourTable = colours.map((c) => `\\red${(c >> 16) & 255}\\green${(c >> 8) & 255}\\blue${c & 255};`).join('');
  return `{\\rtf1\\ansi\\deff0{\\fonttbl${fontTable}}{\\colortbl ;${colourTable}}\\viewkind4\\uc1\\f0\\fs${DEFAULT_SIZE * 2}\r\n${body}}`;
}

// ---- the editor -----------------------------------------------------------------------------

function button(tip, label, action) {
  const b = document.createElement('button');
  b.type = 'button';
  b.title = tip;
  b.setAttribute('aria-label', tip);
  b.textContent = label;
  b.tabIndex = -1;
  b.addEventListener('mousedown', (e) => e.preventDefault()); // the page keeps its selection
  b.addEventListener('click', action);
  return b;
}

function choice(tip, items, action) {
  const s = document.createElement('select');
  s.title = tip;
  s.setAttribute('aria-label', tip);
  s.tabIndex = -1;
  for (const [text, value] of items) s.append(new Option(text, String(value)));
  s.addEventListener('change', () => action(s.value));
  return s;
}

export class RichEditor {
  // onChange: the text (or the caret) changed.
  constructor(onChange) {
    this.onChange = onChange;
    this.el = document.createElement('div');
    this.el.className = 'rtf-editor';
    this.bar = document.createElement('div');
    this.bar.className = 'rtf-toolbar';
    this.bar.setAttribute('role', 'toolbar');
    this.page = document.createElement('div');
    this.page.className = 'rtf-page';
    this.page.contentEditable = 'true';
    this.page.spellcheck = true;
    this.page.setAttribute('role', 'textbox');
    this.page.setAttribute('aria-multiline', 'true');
    this.page.addEventListener('contextmenu', (e) => e.preventDefault()); // no context menu of its own
    this.page.addEventListener('input', () => {
      this.fixStyles();
      this.changed();
    });
    document.addEventListener('selectionchange', () => {
      const r = this.range();
      if (r) {
        this.saved = r.cloneRange();
        if (document.activeElement === this.page) this.changed();
      }
    });
    this.fileInput = document.createElement('input');
    this.fileInput.type = 'file';
    this.fileInput.accept = '.rtf,.txt,text/rtf,text/plain';
    this.fileInput.hidden = true;
    this.fileInput.addEventListener('change', () => this.openFile());
    this.buildBar();
    this.el.append(this.bar, this.page, this.fileInput);
  }

  changed() {
    this.onChange?.();
  }

  // The selection when it lies in the page.
  range() {
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0) return null;
    const r = sel.getRangeAt(0);
    return this.page.contains(r.startContainer) && this.page.contains(r.endContainer) ? r : null;
  }

  restore() {
    this.page.focus();
    if (this.saved && !this.range()) {
      const sel = document.getSelection();
      sel.removeAllRanges();
      sel.addRange(this.saved);
    }
  }

  exec(command, value) {
    this.restore();
    document.execCommand('styleWithCSS', false, false);
    document.execCommand(command, false, value);
    this.fixStyles();
    this.changed();
  }

  // The browser's editing writes some formatting as style attributes, which the page's
  // content security policy does not apply; the same declarations are applied through the
  // style object, which it allows.
  fixStyles() {
    for (const e of this.page.querySelectorAll('[style]')) {
      const declared = e.getAttribute('style');
      if (declared && e.style.cssText !== declared) e.style.cssText = declared;
    }
  }

  // The paragraphs the selection touches (the page's first when there is none).
  blocks() {
    const r = this.range() || this.saved;
    const all = [...this.page.querySelectorAll('p, div, li, h1, h2, h3, h4, h5, h6, blockquote, pre')];
    const hit = r ? all.filter((b) => r.intersectsNode(b) && !b.querySelector('p, div, li')) : [];
    if (hit.length) return hit;
    if (!all.length) {
      document.execCommand('formatBlock', false, 'p');
      return [...this.page.querySelectorAll('p')].slice(0, 1);
    }
    return all.slice(0, 1);
  }

  align(how) {
    this.restore();
    for (const b of this.blocks()) b.style.textAlign = how;
    this.changed();
  }

  indent() {
    this.restore();
    for (const b of this.blocks()) b.style.marginLeft = `${(parseFloat(b.style.marginLeft) || 0) + 48}px`;
    this.changed();
  }

  // A style for the selection; with only a caret, for what is typed next (an empty run
  // holding the caret).
  styleRun(apply) {
    this.restore();
    const r = this.range();
    if (!r) return;
    const span = document.createElement('span');
    apply(span);
    if (r.collapsed) {
      span.textContent = '\u200b';
      r.insertNode(span);
      const sel = document.getSelection();
      sel.removeAllRanges();
      const at = document.createRange();
      at.setStart(span.firstChild, 1);
      sel.addRange(at);
    } else {
      const inner = r.extractContents();
      // Sizes and faces inside the selection give way to the new one.
      for (const e of inner.querySelectorAll?.('span, font') ?? []) {
        apply({ style: e.style, set: true });
        if (e.tagName === 'FONT') e.removeAttribute('size');
      }
      span.append(inner);
      r.insertNode(span);
      const sel = document.getSelection();
      sel.removeAllRanges();
      const all = document.createRange();
      all.selectNodeContents(span);
      sel.addRange(all);
    }
    this.changed();
  }

  setSize(points) {
    this.styleRun((e) => { e.style.fontSize = `${points}pt`; });
  }

  buildBar() {
    const colourItems = [...COLOURS.map(([n, c]) => [n, hex(c)]), ['Automatic', '']];
    const list = (style) => {
      this.exec(style === 'disc' ? 'insertUnorderedList' : 'insertOrderedList');
      const r = this.range();
      const li = r && (r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement)?.closest('li');
      if (li?.parentElement) li.parentElement.style.listStyleType = style;
      this.changed();
    };
    const group = (...items) => {
      const g = document.createElement('span');
      g.className = 'rtf-group';
      g.append(...items);
      return g;
    };
    this.bar.append(
      group(
        button('New', 'New', () => { showText(this.page, ''); this.changed(); }),
        button('Open', 'Open', () => this.fileInput.click()),
        button('Save', 'Save', () => this.saveFile()),
        button('Print', 'Print', () => this.print()),
      ),
      group(
        button('Find', 'Find', () => this.find()),
        button('Find and Replace', 'Replace', () => this.replace()),
      ),
      group(
        button('Cut', 'Cut', () => this.exec('cut')),
        button('Copy', 'Copy', () => this.exec('copy')),
        button('Paste', 'Paste', () => this.paste()),
        button('Undo', '↶', () => this.exec('undo')),
        button('Redo', '↷', () => this.exec('redo')),
      ),
      group(
        button('Tab stops', 'Tab', () => this.exec('insertText', '\t')),
        button('Paragraph indents', 'Indent', () => this.indent()),
      ),
      group(
        button('Left Alignment', '⇤', () => this.align('left')),
        button('Center Alignment', '≡', () => this.align('center')),
        button('Right Alignment', '⇥', () => this.align('right')),
        button('Justify Alignment', '☰', () => this.align('justify')),
      ),
      group(
        button('Bullets and numbering', '•', () => list(this.listStyle.value)),
        (this.listStyle = choice('Bullets and numbering style', LIST_STYLES, (v) => list(v))),
      ),
      group(
        choice('Font name', FACES.map((f) => [f, f]), (v) => this.styleRun((e) => { e.style.fontFamily = cssFamily(v); })),
        (this.sizeChoice = choice('Font size', SIZES.map((s) => [String(s), s]), (v) => this.setSize(Number(v)))),
        choice('Font charset', CHARSETS, () => this.restore()),
      ),
      group(
        button('Bold', 'B', () => this.exec('bold')),
        button('Italic', 'I', () => this.exec('italic')),
        button('Underline', 'U', () => this.exec('underline')),
      ),
      group(
        choice('Font color', colourItems, (v) => this.exec('foreColor', v || '#000000')),
        choice('Highlight', colourItems, (v) => this.styleRun((e) => { e.style.backgroundColor = v || 'transparent'; })),
      ),
    );
    this.sizeChoice.value = String(DEFAULT_SIZE);
    this.bar.querySelector('[title="Highlight"]').value = '';
  }

  load(text) {
    showText(this.page, text);
    this.saved = null;
  }

  rtf() {
    return writeRtf(this.page, this.range() || this.saved);
  }

  setEnabled(on) {
    this.page.contentEditable = on ? 'true' : 'false';
    for (const c of this.bar.querySelectorAll('button, select')) c.disabled = !on;
  }

  paste() {
    this.restore();
    navigator.clipboard?.readText?.().then((t) => this.exec('insertText', t)).catch(() => {});
  }

  find() {
    const what = window.prompt('Find what:');
    if (what) {
      this.page.focus();
      window.find(what, false, false, true);
    }
  }

  replace() {
    const what = window.prompt('Find what:');
    if (!what) return;
    const by = window.prompt('Replace with:', '');
    if (by === null) return;
    const walker = document.createTreeWalker(this.page, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data.includes(what)) n.data = n.data.split(what).join(by);
    this.changed();
  }

  openFile() {
    const file = this.fileInput.files?.[0];
    if (!file) return;
    file.text().then((text) => {
      this.load(text);
      this.changed();
      this.fileInput.value = '';
    });
  }

  saveFile() {
    const url = URL.createObjectURL(new Blob([writeRtf(this.page, null)], { type: 'text/rtf' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'Letter.rtf';
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  print() {
    document.body.classList.add('rtf-printing');
    this.el.classList.add('rtf-printed');
    window.print();
    this.el.classList.remove('rtf-printed');
    document.body.classList.remove('rtf-printing');
  }
}
