// Nothing the clerk needs is cut or covered: every window the receivables menu opens, and a form
// below each (its Change or Insert, every tab of it), on the sample company at 1400 × 950, is
// measured in the browser character by character. A character is lost when a box that clips
// (the window's client, a list's cell or heading, a button) ends before it; a long text in a box
// of several lines wraps in it instead of running out; a button's caption fits or it shows its
// icon, and one without a caption shows its icon; and every control can be pressed where it is
// drawn, no other lying over it.
// The T&M billing's invoice form shows the sample's largest price (173,875.99 on job 24-101).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, screenshot, signIn, tmBillingFor, windowIn, signOutAndClose } from './session.mjs';

let session;
let page;
const faults = [];
let shots = 0;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const wins = () => page.locator('section.win');
const top = () => wins().last();

async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(250);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

// What cannot be seen or pressed in the newest window, each as one line.
function measureTop() {
  return page.evaluate(() => {
    const all = [...document.querySelectorAll('section.win')];
    const win = all[all.length - 1];
    const client = win.querySelector('.win-client');
    const caption = win.querySelector('.win-title h2').textContent.trim();
    const found = [];
    const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const name = (e) => {
      const c = e.closest('[data-feq]');
      return c ? (c.dataset.id || `#${c.dataset.feq}`) : '(window)';
    };
    // The boxes that clip a node: its ancestors up to the window's client whose overflow hides.
    // What a box scrolls to (a list's rows and headings sideways) is not lost: the boxes
    // around a scrolling one do not count in that direction.
    const clips = (node) => {
      const boxes = [];
      let scrollsX = false;
      let scrollsY = false;
      for (let e = node.parentElement; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        const r = e.getBoundingClientRect();
        const bl = parseFloat(s.borderLeftWidth) || 0;
        const bt = parseFloat(s.borderTopWidth) || 0;
        const inner = { left: r.left + bl, top: r.top + bt, right: r.left + bl + e.clientWidth, bottom: r.top + bt + e.clientHeight };
        const followsBody = (e.classList.contains('list-head') || e.classList.contains('list-groups'))
          && e.parentElement.classList.contains('wider');
        // A list whose columns go on past its edge says so (its edge is shaded), or it cuts them.
        if (!scrollsX && e.classList.contains('list-body') && !e.parentElement.classList.contains('wider')) {
          boxes.push({ e, axis: 'x', ...inner });
        }
        if (!scrollsX && !followsBody && (s.overflowX === 'hidden' || s.overflowX === 'clip')) boxes.push({ e, axis: 'x', ...inner });
        if (!scrollsY && (s.overflowY === 'hidden' || s.overflowY === 'clip')) boxes.push({ e, axis: 'y', ...inner });
        if (followsBody || s.overflowX === 'auto' || s.overflowX === 'scroll') scrollsX = true;
        if (s.overflowY === 'auto' || s.overflowY === 'scroll') scrollsY = true;
        if (e === client) break;
      }
      return boxes;
    };
    // Every character of every text shown in the client.
    const walker = document.createTreeWalker(client, NodeFilter.SHOW_TEXT);
    const seen = new Set();
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const text = t.textContent;
      if (!text.trim() || !t.parentElement || !shown(t.parentElement)) continue;
      if (t.parentElement.closest('svg, .combo-list, .menu, .field-note, [hidden]')) continue;
      const boxes = clips(t);
      const range = document.createRange();
      let lost = '';
      for (let i = 0; i < text.length; i += 1) {
        if (!text[i].trim()) continue;
        range.setStart(t, i);
        range.setEnd(t, i + 1);
        const r = range.getBoundingClientRect();
        if (!r.width) continue;
        const cut = boxes.some((b) => (b.axis === 'x' ? r.left < b.left - 0.5 || r.right > b.right + 0.5
          : r.top < b.top - 0.5 || r.bottom > b.bottom + 0.5));
        if (cut) lost += text[i];
      }
      if (lost) {
        const key = `${name(t.parentElement)}: "${text.trim()}"`;
        if (!seen.has(key)) found.push(`${key} loses "${lost}"`);
        seen.add(key);
      }
    }
    // Text of several lines stays in its box (one that holds a single line may run on).
    for (const s of client.querySelectorAll('.k-string, .k-prompt')) {
      if (!shown(s) || !s.textContent.trim() || !s.style.height) continue;
      const box = s.getBoundingClientRect();
      const lineH = parseFloat(getComputedStyle(s).lineHeight) || 12;
      if (box.height < 2 * lineH) continue;
      const range = document.createRange();
      range.selectNodeContents(s);
      const r = range.getBoundingClientRect();
      if (r.right > box.right + 1 || r.bottom > box.bottom + 1) found.push(`${name(s)}: "${s.textContent.trim()}" runs out of its box`);
    }
    // A button's caption fits in it, or the button shows its icon instead.
    for (const b of client.querySelectorAll('button.k-button')) {
      if (!shown(b)) continue;
      const label = b.querySelector('.label');
      if (!label) continue;
      const r = label.getBoundingClientRect();
      const box = b.getBoundingClientRect();
      const bl = parseFloat(getComputedStyle(b).borderLeftWidth) || 0;
      if (r.left < box.left + bl || r.right > box.left + bl + b.clientWidth) {
        found.push(`${name(b)}: caption "${label.textContent}" is wider than its button`);
      }
    }
    // A button shows its caption or its icon: one of neither is a blank the clerk cannot read.
    for (const b of client.querySelectorAll('button.k-button')) {
      if (shown(b) && !b.querySelector('.label, .icon')) found.push(`${name(b)} shows neither caption nor icon`);
    }
    // Every control answers a click at its middle: nothing of the window lies over it.
    const controls = client.querySelectorAll('button.k-button, input, textarea, select, [role="grid"], [role="tab"]');
    for (const c of controls) {
      if (!shown(c) || c.closest('[hidden]')) continue;
      const r = c.getBoundingClientRect();
      if (r.width < 2 || r.height < 2) continue;
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) {
        found.push(`${name(c)} lies off the screen`);
        continue;
      }
      const hit = document.elementFromPoint(x, y);
      if (hit && !c.contains(hit) && !hit.contains(c) && !hit.closest('.field-note') && win.contains(hit)) {
        found.push(`${name(c)} is covered by ${name(hit)}`);
      }
    }
    const wider = [...client.querySelectorAll('.k-list.wider')].map(name);
    return { caption, found, wider };
  });
}

// Every window the step opened, newest first, closed by its Cancel or close box; questions
// on the way are answered No (nothing is kept).
async function closeDownTo(n) {
  for (let i = 0; i < 60 && await wins().count() > n; i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const no = ask.getByRole('button', { name: /^(No|Cancel|OK)$/ });
      await (await no.count() ? no.first() : ask.getByRole('button').first()).click();
      await settled();
      continue;
    }
    const w = top();
    const open = await wins().count();
    const cancel = w.locator('.win-client [data-id="?Cancel"]:visible:enabled');
    if (await cancel.count()) await cancel.first().click();
    else await w.locator('.win-close').click();
    // Gone, or a question first: never a second click on the window below meanwhile.
    await page.waitForFunction((k) => document.querySelectorAll('section.win').length < k
      || document.querySelector('[role="alertdialog"]'), open, { timeout: 15000 });
    await settled();
  }
  assert.equal(await wins().count(), n, 'the windows of the step close again');
}

// Measures the newest window and, when it is a form of tabs, each tab of it.
async function measure(where) {
  const tabs = top().locator('.win-client [role="tab"]:visible');
  const count = await tabs.count();
  for (let i = 0; i < Math.max(1, count); i += 1) {
    if (count) {
      await tabs.nth(i).click();
      await settled();
    }
    const { caption, found, wider } = await measureTop();
    if (wider.length) console.log(`${where}: ${wider.join(', ')} scroll sideways`);
    const tab = count ? ` / ${(await tabs.nth(i).textContent()).trim()}` : '';
    shots += 1;
    await screenshot(page, `fit-${String(shots).padStart(3, '0')}-${where.replace(/[^\w]+/g, '-')}${count ? `-${i + 1}` : ''}`);
    if (found.length) {
      faults.push(`${where} — ${caption}${tab}:\n    ${found.join('\n    ')}`);
      console.log(faults[faults.length - 1]);
    }
  }
}

// Presses a control of the newest window and waits for what it opens: a window (more of them,
// or one in the place of the pressed one) or a question.
async function opens(id) {
  const newest = () => [...document.querySelectorAll('section.win')].pop()?.dataset.window;
  const before = await wins().count();
  const was = await page.evaluate(newest);
  await top().locator(`[data-id="${id}"]`).first().click();
  await page.waitForFunction(([n, w]) => document.querySelectorAll('section.win').length > n
    || [...document.querySelectorAll('section.win')].pop()?.dataset.window !== w
    || document.querySelector('[role="alertdialog"]'), [before, was], { timeout: 15000 });
  await settled();
  const ask = page.getByRole('alertdialog');
  const opened = async () => (await page.evaluate(newest)) !== was;
  if (await ask.count()) {
    if (await opened()) return true;
    await ask.getByRole('button').first().click();
    await settled();
  }
  return opened();
}

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

test('every window of the menu and a form below each show all their text and let every control be pressed', async () => {
  const menu = windowIn(page, 'Corvane Accounts Receivable');
  await measure('the menu');
  const ids = await menu.locator('[data-id^="?Open:"]').evaluateAll((els) => els.map((e) => e.dataset.id));
  assert.ok(ids.length > 40, `the menu offers ${ids.length} procedures`);
  let windows = 0;
  for (const id of ids) {
    const base = await wins().count();
    await menu.locator(`[data-id="${id}"]`).click();
    await page.waitForFunction((n) => document.querySelectorAll('section.win').length > n
      || document.querySelector('[role="alertdialog"]'), base, { timeout: 15000 });
    await settled();
    if (await page.getByRole('alertdialog').count() && await wins().count() === base) {
      await page.getByRole('alertdialog').getByRole('button').first().click();
      await settled();
      continue;
    }
    windows += 1;
    await measure(id.slice(6));
    // A form below: what a selection window's Select opens (the import and export windows
    // after their batch), else the window's Change (a row is highlighted), else its Insert.
    const selecting = /^Select/.test(await top().locator('.win-title h2').textContent());
    const below = await top().locator('.win-client button.k-button').evaluateAll((els, sel) => {
      const ids = els.filter((e) => !e.disabled && e.getClientRects().length).map((e) => e.dataset.id || '');
      return (sel ? ids.find((i) => /^\?select$/i.test(i)) : undefined) ?? ids.find((i) => /^\?change/i.test(i))
        ?? ids.find((i) => /^\?(insert|batchinsert)/i.test(i));
    }, selecting);
    if (below) {
      const level = await wins().count();
      if (await opens(below)) {
        windows += 1;
        await measure(`${id.slice(6)} ${below.slice(1)}`);
      }
      await closeDownTo(level);
    } else {
      console.log(`${id.slice(6)}: no form below`);
    }
    await closeDownTo(base);
  }
  console.log(`measured ${windows} windows`);
  assert.deepEqual(faults, [], `${faults.length} windows show less than they hold:\n${faults.join('\n')}`);
});

test("the T&M billing's invoice form shows the sample's largest price whole", async () => {
  faults.length = 0;
  await tmBillingFor(page, '24-101');
  assert.ok(await opens('?InsertTM'), 'the billing opens the invoice form');
  await top().locator('[data-id="?Browse:1"]').getByText('173,875.99').first().waitFor();
  await measure('T&M billing of 24-101');
  await closeDownTo(1);
  assert.deepEqual(faults, [], faults.join('\n'));
});
