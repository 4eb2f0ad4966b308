// The windows by keyboard alone, as a desktop program's: each window the menu opens is walked
// with keys only. Its shown letters are each its own, or a letter two controls share moves the
// focus from one to the next and presses neither; Ctrl+PageDown / Ctrl+Tab reach every tab it
// shows (Shift+Tab leading out of an inner strip whose tabs are all seen); closed by its Close
// button, the focus is back in the menu, whose first Alt+letter opens its menu. Then the forms
// behind the lists: the invoice, the receipt, the customer, the sale, the draw request and the
// voiding window, each tab reached and each letter its own, and the draw job list's Tab order.
// Escape on a form holding typed work asks before dropping it, and closes at once with nothing
// typed; Billable Transactions' Cancel asks only when a mark changed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { addInvoiceLine, backToMenu as backToMenuOn, checkBooks, companySql, control, newSale, openBrowser, screenshot, settled, signIn, signOutAndClose,
  typeKeys, valueOf, windowIn } from './session.mjs';

let session;
let page;
let menu;
// The presses and keys the page has sent to the program.
const sent = [];

const win = (caption) => windowIn(page, caption);
const ctl = control;
const wins = () => page.locator('section.win');
const quick = () => settled(page, 80);

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
  menu = win('Corvane Accounts Receivable');
  page.on('request', (r) => {
    if (r.method() !== 'POST' || !r.url().includes('/api/action')) return;
    const a = r.postDataJSON();
    if (['menu', 'press', 'key'].includes(a?.action)) sent.push(a);
  });
});

after(() => signOutAndClose(session));

// ---- in the page --------------------------------------------------------------------------

// The shown controls of the newest window with an underlined letter: { letter: [feq, …] }.
function letters() {
  return page.evaluate(() => {
    const w = [...document.querySelectorAll('section.win')].filter((s) => !s.inert).pop();
    const out = {};
    for (const c of w.querySelectorAll('.win-client .ctl')) {
      if (!['k-button', 'k-check', 'k-radio', 'k-tab', 'k-prompt'].some((k) => c.classList.contains(k))) continue;
      if (!c.checkVisibility() || c.classList.contains('disabled') || c.disabled) continue;
      const u = c.querySelector('u');
      if (!u || u.closest('.ctl') !== c) continue;
      const key = u.textContent.toUpperCase();
      (out[key] ??= []).push(`${c.dataset.feq} ${c.dataset.id ?? ''}`);
    }
    return out;
  });
}

const shared = (found) => Object.entries(found).filter(([, list]) => list.length > 1);

// The tabs the newest window shows (every strip showing) and the chosen ones.
function tabsNow() {
  return page.evaluate(() => {
    const w = [...document.querySelectorAll('section.win')].filter((s) => !s.inert).pop();
    const tabs = [...w.querySelectorAll('.k-tab')].filter((t) => t.checkVisibility());
    return {
      shown: tabs.map((t) => t.dataset.id),
      chosen: tabs.filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.dataset.id),
    };
  });
}

// The control holding the focus: "feq id".
const focused = () => page.evaluate(() => {
  const c = document.activeElement?.closest('[data-feq]');
  return c ? `${c.dataset.feq} ${c.dataset.id ?? ''}` : '';
});

// ---- walks --------------------------------------------------------------------------------

// The tabs of the strip the focus is on (the focus on one of its tabs), else null.
const stripHere = () => page.evaluate(() => {
  const a = document.activeElement;
  return a?.getAttribute('role') === 'tab' ? [...a.parentElement.children].filter((t) => t.checkVisibility()).map((t) => t.dataset.id) : null;
});

// Every tab the newest window shows, reached by keys: Ctrl+PageDown and Ctrl+Tab in turn turn
// the pages; when two turns show nothing new, Tab goes round the page's stops to a strip with
// tabs not yet seen (an inner one, turned from there on), or back to the strip it came from.
// Answers the tabs never chosen.
async function walkTabs(onNew = async () => {}) {
  const seen = new Set();
  const known = new Set();
  const note = async () => {
    const now = await tabsNow();
    const before = seen.size;
    for (const t of now.chosen) seen.add(t);
    for (const t of now.shown) known.add(t);
    return seen.size > before;
  };
  await note();
  const unseen = () => [...known].some((t) => !seen.has(t));
  let stale = 0;
  for (let i = 0; i < 40 && unseen(); i += 1) {
    if (stale < 2) {
      await page.keyboard.press(i % 2 ? 'Control+Tab' : 'Control+PageDown');
      await quick();
      if (await note()) {
        stale = 0;
        await onNew();
      } else {
        stale += 1;
      }
      continue;
    }
    for (let j = 0; j < 80; j += 1) {
      await page.keyboard.press('Tab');
      const strip = await stripHere();
      if (strip && (j > 0 || strip.some((t) => !seen.has(t)))) break;
    }
    await quick();
    stale = 1;
  }
  return [...known].filter((t) => !seen.has(t));
}

// Each letter two shown controls share: every press moves the focus to the next of them and
// presses none. Answers what went wrong.
async function walkShared(caption) {
  const wrong = [];
  const count = await wins().count();
  for (const [key, list] of shared(await letters())) {
    const from = sent.length;
    const visited = new Set();
    for (let i = 0; i < list.length; i += 1) {
      await page.keyboard.press(`Alt+${key.toLowerCase()}`);
      await quick();
      visited.add(await focused());
    }
    const pressed = [];
    for (const a of sent.slice(from)) {
      if (a.action !== 'press') continue;
      const kind = await page.locator(`section.win[data-window="${a.window}"] [data-feq="${a.control}"]`).first()
        .getAttribute('class').catch(() => '');
      if (/k-(button|check|radio|tab)\b/.test(kind ?? '')) pressed.push(a.control);
    }
    const ask = await page.getByRole('alertdialog').count();
    if (pressed.length || ask || await wins().count() !== count || visited.size !== list.length) {
      wrong.push(`${caption}: Alt+${key} (${list.join(', ')}) visited ${[...visited].join(', ')}, pressed ${pressed.join(', ')}`);
      if (ask || await wins().count() !== count) break;
    }
  }
  return wrong;
}

// The newest window closed by its Close (or Cancel) button, reached by Tab and pressed with
// the space bar; Escape where it has none. True when the button was reached.
async function closeByKeys() {
  const w = wins().last();
  const close = w.locator('.win-client :is([data-id="?Close" i], [data-id="?Cancel" i], [data-id="?Exit" i]):visible:enabled');
  let reached = false;
  if (await close.count()) {
    const id = await close.first().getAttribute('data-id');
    for (let i = 0; i < 80 && !reached; i += 1) {
      await page.keyboard.press('Tab');
      reached = (await focused()).endsWith(` ${id}`);
    }
    if (reached) await page.keyboard.press(' ');
  }
  if (!reached) await page.keyboard.press('Escape');
  return reached;
}

const backToMenu = () => backToMenuOn(page, quick);

// The menu bar: each menu's letter and its entries' ids and letters.
function bar() {
  return menu.locator('.menubar').evaluate((ul) => [...ul.children].map((li) => ({
    id: li.dataset.id,
    key: li.querySelector(':scope > button u')?.textContent.toLowerCase() ?? '',
    entries: [...li.querySelectorAll(':scope > ul.menu > li > button')].map((e) => ({
      id: e.closest('[data-id]').dataset.id, key: e.querySelector('u')?.textContent.toLowerCase() ?? '',
    })),
  })));
}

// The first Alt+letter in the menu window opens its menu (the focus came back to it).
async function menuAnswers(menus) {
  await page.keyboard.press(`Alt+${menus[1].key}`);
  const open = menu.locator(`[data-id="${menus[1].id}"] > ul.menu:not([hidden])`);
  const ok = await open.waitFor({ timeout: 3000 }).then(() => true, () => false);
  if (ok) await page.keyboard.press('Escape');
  return ok;
}

// The menu's entry opened by its letters. Answers the caption of the window it opened, or
// null when it asked a question instead (the windows are then back to the menu).
async function openByKeys(m, e) {
  await page.keyboard.press(`Alt+${m.key}`);
  await menu.locator(`[data-id="${m.id}"] > ul.menu:not([hidden])`).waitFor();
  await page.keyboard.press(`Alt+${e.key}`);
  await page.waitForFunction(() => document.querySelectorAll('section.win').length > 1
    || document.querySelector('[role="alertdialog"]'), null, { timeout: 20000 });
  await quick();
  if (await page.getByRole('alertdialog').count()) {
    await backToMenu();
    return null;
  }
  return (await wins().last().locator('.win-title h2').textContent()).trim();
}

// The sample's first customer opened for a change from the customer list.
async function customerForm() {
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer');
  await list.getByText('Abbott Street Builders').first().click();
  await ctl(list, '?Change').click();
  const form = win('Changing a Customer');
  await ctl(form, '?ARC:CustomerName').waitFor();
  await quick();
  return form;
}

// ---- tests --------------------------------------------------------------------------------

test('the menu window: one letter a control, Alt+X is Exit', async () => {
  const found = await letters();
  assert.deepEqual(shared(found), [], 'no letter taken twice');
  assert.deepEqual(found.X?.map((c) => c.split(' ')[1]), ['?Exit']);
});

test('each window the menu opens, by keys alone: its letters, its tabs, its Close', async () => {
  const menus = await bar();
  const done = new Set();
  const wrong = [];
  const lostTabs = [];
  const lostFocus = [];
  let cycled = 0;
  let closed = 0;
  for (const m of menus) {
    for (const e of m.entries) {
      if (e.id === '?Menu:Exit' || e.id.endsWith(':Print')) continue;
      const caption = await openByKeys(m, e);
      if (!caption) continue;
      if (done.has(caption)) {
        await backToMenu();
        continue;
      }
      done.add(caption);
      cycled += shared(await letters()).length;
      wrong.push(...await walkShared(caption));
      if (await wins().count() > 2 || await page.getByRole('alertdialog').count()) {
        await backToMenu();
        continue;
      }
      const missed = await walkTabs();
      if (missed.length) lostTabs.push(`${caption}: ${missed.join(', ')}`);
      const count = await wins().count();
      const byButton = await closeByKeys();
      await page.waitForFunction((n) => document.querySelectorAll('section.win').length < n
        || document.querySelector('[role="alertdialog"]'), count, { timeout: 20000 }).catch(() => {});
      if (await wins().count() > 1 || await page.getByRole('alertdialog').count()) {
        await backToMenu();
        continue;
      }
      if (byButton) closed += 1;
      if (byButton && !await menuAnswers(menus)) lostFocus.push(caption);
    }
  }
  console.log(`# ${done.size} windows walked, ${cycled} shared letters, ${closed} closed by their button`);
  assert.ok(done.size > 30, `${done.size} windows`);
  // A shared letter moves the focus and presses nothing; every tab shown is reached; after a
  // Close the first Alt+letter works.
  assert.deepEqual({ wrong, lostTabs, lostFocus }, { wrong: [], lostTabs: [], lostFocus: [] });
});

// Each tab of a form reached, and on each page it shows the shown letters each its own.
async function formByKeys(name, want) {
  const dupes = [];
  // Every tab shown on the way (an inner strip shows only on its outer page).
  const shown = new Set();
  const check = async () => {
    const now = await tabsNow();
    for (const t of now.shown) shown.add(t);
    for (const [key, list] of shared(await letters())) dupes.push(`${name} ${now.chosen.join('/')}: ${key} ${list.join(', ')}`);
  };
  await check();
  const missed = await walkTabs(check);
  assert.deepEqual(missed, [], `${name}: every tab reached`);
  for (const t of want) assert.ok(shown.has(t), `${name} shows ${t}`);
  assert.deepEqual([...new Set(dupes)], [], `${name}: no letter taken twice`);
}

// Each test below ends with every window it opened closed, passed or failed.
const cleanly = (fn) => async () => {
  try {
    await fn();
  } finally {
    await backToMenu();
  }
};

// A new receipt from Receipts Entry by its own letter.
async function newReceipt() {
  await page.keyboard.press('Alt+n');
  await ctl(win('Receipt Type'), '?InvoiceReceipt').click();
  const form = win('Adding a Receipt in Batch');
  await ctl(form, '?ARRB:Amount').waitFor();
  await quick();
  return form;
}

test('Receipts Entry and a new receipt: each letter its own, its tabs by keys', cleanly(async () => {
  await ctl(menu, '?Open:BrowseARRecpt').click();
  const hub = win('Receipts Entry');
  await ctl(hub, '?LIST').waitFor();
  await quick();
  assert.deepEqual(shared(await letters()), [], 'Receipts Entry: no letter taken twice');
  for (const [key, id] of [['R', '?RECONCILE'], ['U', '?UNRECONCILE'], ['I', '?INSERT'], ['N', '?INSERT:2']]) {
    assert.ok((await letters())[key]?.some((c) => c.endsWith(` ${id}`)), `Alt+${key} is ${id}`);
  }
  // A new receipt by its own letter; closed by its Cancel button, the focus is back in the
  // list, whose first Alt+letter opens the next.
  let form = await newReceipt();
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement?.closest('section.win')?.querySelector('h2')?.textContent),
    'Receipts Entry', 'the focus is back in Receipts Entry');
  form = await newReceipt();
  await formByKeys('the receipt', ['?AttachmentsTab', '?NotesTab']);
  await screenshot(page, 'keyboard-receipt');
  await backToMenu();
}));

test('an invoice with lines: Alt+D shows "Discount & Retention" and asks nothing; each tab by keys', cleanly(async () => {
  await ctl(menu, '?Open:BrowseARBatch').click();
  const list = win('Accounts Receivable Invoices');
  await ctl(list, '?Browse:2').locator('.lr').first().waitFor();
  await quick();
  await ctl(list, '?Change').click();
  const form = win('Changing a Trade Invoice');
  await ctl(form, '?ARIB:Description').waitFor();
  await quick();
  assert.ok(await ctl(form, '?Browse:1').locator('.lr').count() > 0, 'the invoice has lines');
  const from = sent.length;
  const shown = await letters();
  await page.keyboard.press('Alt+d');
  await quick();
  assert.equal(await page.getByRole('alertdialog').count(), 0, 'no question');
  assert.deepEqual((await tabsNow()).chosen, ['?Tab:2'], `${JSON.stringify(shown)} ${JSON.stringify(sent.slice(from))}`);
  await page.keyboard.press('Control+Shift+Tab');
  await quick();
  assert.deepEqual((await tabsNow()).chosen, ['?Tab:1'], 'Ctrl+Shift+Tab goes back');
  await formByKeys('the invoice', ['?Tab:4', '?Tab:5']);
  await backToMenu();
}));

test('the customer form: the first field at opening, Attachments and History\'s four by keys', cleanly(async () => {
  await customerForm();
  assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'INPUT', 'a field, not the map button');
  await formByKeys('the customer', ['?HistTab:2', '?HistTab:3', '?HistTab:4', '?HistTab:5']);
  await backToMenu();
}));

test('the sale, the draw request and the voiding window: every tab by keys', cleanly(async () => {
  const { sale } = await newSale(page);
  await formByKeys('the sale', ['?TAB:DRAWER', '?TAB:GIFT']);
  for (let i = 0; i < 4 && !(await tabsNow()).chosen.includes('?TAB:SALE'); i += 1) {
    await page.keyboard.press('Control+PageUp');
    await quick();
  }
  await ctl(sale, '?EXIT').click();
  await sale.waitFor({ state: 'detached' });
  await backToMenu();

  await ctl(menu, '?Open:BrowseAIA').click();
  const list = win('Contractor Draw Job Selection');
  await list.getByText('25-108').first().click();
  await quick();
  // The draw job list: from the list, Tab goes round to the locator and the three boxes.
  const stops = [];
  for (let i = 0; i < 14; i += 1) {
    await page.keyboard.press('Tab');
    await quick();
    stops.push((await focused()).split(' ')[1]);
  }
  for (const id of ['?JobLocator', '?AIAOnly', '?ShowInactive', '?ShowClosed']) assert.ok(stops.includes(id), `Tab reaches ${id}: ${stops.join(' ')}`);
  await list.getByText('25-108').first().click();
  await ctl(list, '?Change').click();
  const form = win('Contractor Draw Request');
  await form.waitFor();
  await quick();
  await formByKeys('the draw request', ['?Tab:2']);
  await backToMenu();

  await ctl(menu, '?Open:BrowseInvoiceVoid').click();
  await win('Automatic Invoice/Receipt Voiding').waitFor();
  await quick();
  await formByKeys('the voiding window', ['?TAB:RECEIPTS']);
  await backToMenu();
}));

test('Communicate with Groups: each letter its own', cleanly(async () => {
  await ctl(menu, '?Open:BrowseCMGroup').click();
  await win('Communicate with Groups').waitFor();
  await quick();
  assert.deepEqual(shared(await letters()), []);
  await backToMenu();
}));

// ---- Escape and Enter as a desktop's --------------------------------------------------------

// The newest window shows a button captioned Cancel or Close (its letter aside).
const showsCancelOrClose = () => page.evaluate(() => {
  const w = [...document.querySelectorAll('section.win')].filter((s) => !s.inert).pop();
  return [...w.querySelectorAll('.win-client .k-button')].some((b) => b.checkVisibility() && !b.disabled
    && !b.classList.contains('disabled') && /^(cancel|close)$/i.test(b.textContent.trim()));
});

// Escape on the newest window: whether it closed (or asked, as its Cancel asks).
async function escapeCloses() {
  const count = await wins().count();
  await page.keyboard.press('Escape');
  return page.waitForFunction((n) => document.querySelectorAll('section.win').length < n
    || document.querySelector('[role="alertdialog"]'), count, { timeout: 5000 }).then(() => true, () => false);
}

test('Escape presses the Cancel or Close of each window the menu opens, the print previews too', async () => {
  const menus = await bar();
  const done = new Set();
  const stayed = [];
  const closed = [];
  for (const m of menus) {
    for (const e of m.entries) {
      if (e.id === '?Menu:Exit') continue;
      const caption = await openByKeys(m, e);
      if (!caption) continue;
      if (done.has(caption) || !await showsCancelOrClose()) {
        await backToMenu();
        continue;
      }
      done.add(caption);
      (await escapeCloses() ? closed : stayed).push(caption);
      await backToMenu();
    }
  }
  console.log(`# Escape closed ${closed.length} windows`);
  assert.deepEqual(stayed, [], 'every window with a Cancel or Close closes on Escape');
  for (const c of ['Invoice Printing Limits', 'Finance Charge Billing', 'Print Draw Application', 'Reconcile Posted Receipts',
    'Print Preview', 'Receipts Entry']) {
    assert.ok(closed.includes(c), `${c} among ${closed.join(', ')}`);
  }
  assert.ok(closed.length > 40, `${closed.length} windows`);
});

test('Escape leaves "Select a Date" for its window, and the customer form as its Cancel does', cleanly(async () => {
  await ctl(menu, '?Open:ExportPostedReceipts').click();
  const exporting = wins().last();
  await ctl(exporting, '?PopCalendar').waitFor();
  await quick();
  const caption = (await exporting.locator('.win-title h2').textContent()).trim();
  await ctl(exporting, '?PopCalendar').click();
  const calendar = win('Select a Date');
  await calendar.waitFor();
  await quick();
  await page.keyboard.press('Escape');
  await calendar.waitFor({ state: 'detached' });
  await quick();
  assert.equal(await win(caption).count(), 1, `${caption} stays`);
  assert.ok(await escapeCloses(), `${caption} closes at the second Escape`);
  assert.equal(await wins().count(), 1);

  // A name typed over: Escape asks what Cancel asks, or closes as Cancel does, keeping nothing.
  const form = await customerForm();
  await ctl(form, '?ARC:CustomerName').click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Escaped');
  assert.ok(await escapeCloses(), 'the form is given up');
  await backToMenu();
  await ctl(menu, '?Open:BrowseARCust').click();
  await win('Customer').getByText('Abbott Street Builders').first().waitFor();
  assert.equal(await win('Customer').getByText('Escaped').count(), 0, 'nothing typed was kept');
}));

// Each list's row by keys: the list reached by a click on its first row, then Enter. Something
// must come of it: a window, a question, or the row's tag.
const enterLists = [
  { open: 'PointOfSale', list: '?LIST:2', brings: /Cash Register Sale|Sale/ },
  { open: 'BrowseARRecpt', list: '?LIST', brings: /Batch/ },
  { open: 'BrowseARRecpt', list: '?BROWSE:1', brings: /Receipt/ },
  { open: 'BrowseAutoJob', list: '?Browse:1' },
  { open: 'BrowseTMBilling', list: '?Jobs', brings: /T&M|Billing|Invoice/ },
  { open: 'GenerateTimeBilling', list: '?Browse:1' },
  { open: 'BrowseInvoiceVoid', list: '?BROWSE:1', tags: true },
  { open: 'BrowseInvoiceVoid', tab: '?TAB:RECEIPTS', list: '?BROWSE:2', tags: true },
  { open: 'BrowseCSBatch', list: '?Browse:1', brings: /Register/ },
  { open: 'BrowseCMMasterAct', list: '?LIST', under: '?BROWSE:1', brings: /Activit/ },
  { open: 'BrowseCMGroup', list: '?MemberList', brings: /Group/ },
  { open: 'ExportPostedReceipts', list: '?List', tags: true },
];

// What the page shows now: the windows' captions, the question, the list's rows' icons.
const shownNow = (listId) => page.evaluate((id) => {
  const all = [...document.querySelectorAll('section.win')];
  const top = all.filter((s) => !s.inert).pop();
  const list = top?.querySelector(`[data-id="${id}"]`);
  return {
    windows: all.map((s) => s.querySelector('.win-title h2')?.textContent.trim()),
    ask: document.querySelector('[role="alertdialog"] .message-text')?.textContent.trim() ?? null,
    rows: list ? [...list.querySelectorAll('.lr')].map((r) => r.innerHTML).join('\n') : '',
  };
}, listId);

test('Enter on a row presses the window\'s default or opens the row, in each list', cleanly(async () => {
  const dead = [];
  const wrong = [];
  for (const t of enterLists) {
    await ctl(menu, `?Open:${t.open}`).click();
    await page.waitForFunction(() => document.querySelectorAll('section.win').length > 1, null, { timeout: 20000 });
    const w = wins().last();
    if (t.tab) {
      await ctl(w, t.tab).click();
      await quick();
    }
    const list = ctl(w, t.list);
    // A list of the highlighted row's own rows (a contact's activities): the first that has some.
    const above = t.under ? ctl(w, t.under).locator('.lr') : null;
    await above?.first().waitFor({ timeout: 10000 });
    for (let i = 0; above && i < await above.count() && !await list.locator('.lr').count(); i += 1) {
      await above.nth(i).click();
      await quick();
    }
    await list.locator('.lr').first().waitFor({ timeout: 10000 });
    await quick();
    await list.locator('.lr').first().click();
    await quick();
    const before = await shownNow(t.list);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    await quick();
    const after = await shownNow(t.list);
    const name = `${before.windows.at(-1)} ${t.list}`;
    const newWindow = after.windows.length > before.windows.length ? after.windows.at(-1) : null;
    if (!newWindow && !after.ask && after.rows === before.rows) dead.push(name);
    else if (t.brings && !t.brings.test(newWindow ?? after.ask ?? '')) wrong.push(`${name}: ${newWindow ?? after.ask}`);
    else if (t.tags && after.rows === before.rows) wrong.push(`${name}: the row's tag`);
    console.log(`# Enter on ${name}: ${newWindow ?? after.ask ?? 'the rows changed'}`);
    await backToMenu();
  }
  assert.deepEqual({ dead, wrong }, { dead: [], wrong: [] });
}));

test('Ctrl+PageDown from the invoice list of the customer\'s History turns History\'s own pages', cleanly(async () => {
  const form = await customerForm();
  await page.keyboard.press('Alt+h');
  await quick();
  // History's letter leads to its invoice list, which two of its inner pages share.
  assert.match(await focused(), / \?Browse:4$/);
  assert.deepEqual((await tabsNow()).chosen, ['?Tab:5', '?HistTab:1']);
  await page.keyboard.press('Control+PageDown');
  await quick();
  assert.deepEqual((await tabsNow()).chosen, ['?Tab:5', '?HistTab:2'], 'the inner strip turned');
  assert.match(await focused(), / \?Browse:4$/, 'the list keeps the focus');
  await page.keyboard.press('Control+PageDown');
  await quick();
  assert.deepEqual((await tabsNow()).chosen, ['?Tab:5', '?HistTab:3']);
  // On the Receipts page, whose list is its own, the same strip turns back.
  assert.match(await focused(), / \?Browse:5$/, 'the page\'s own list has the focus');
  await page.keyboard.press('Control+PageUp');
  await quick();
  assert.deepEqual((await tabsNow()).chosen, ['?Tab:5', '?HistTab:2']);
}));

test('the draw form opens on its phase list; the customer form\'s Cancel and Help have their letters', cleanly(async () => {
  await ctl(menu, '?Open:BrowseAIA').click();
  const jobs = win('Contractor Draw Job Selection');
  await jobs.getByText('25-108').first().click();
  await ctl(jobs, '?Change').click();
  const draw = win('Contractor Draw Request');
  await ctl(draw, '?List').waitFor();
  await quick();
  assert.match(await focused(), / \?List$/, 'the phase list has the focus');
  await backToMenu();

  const form = await customerForm();
  const shown = await letters();
  const holder = (id) => Object.keys(shown).find((k) => shown[k].some((c) => c.endsWith(` ${id}`)));
  assert.ok(holder('?Cancel'), `Cancel has a letter: ${JSON.stringify(shown)}`);
  assert.ok(holder('?Help'), `Help has a letter: ${JSON.stringify(shown)}`);
  assert.deepEqual(shared(shown), []);
  // Cancel's letter gives the form up.
  await page.keyboard.press(`Alt+${holder('?Cancel').toLowerCase()}`);
  await form.waitFor({ state: 'detached' });
}));

// ---- Escape on a form holding typed work ----------------------------------------------------

const sql = companySql;
// The form just opened, by its caption (the windows it opens later stay apart from it).
async function formNow(field) {
  await ctl(wins().last(), field).waitFor();
  const caption = (await wins().last().locator('.win-title h2').textContent()).trim();
  const form = win(caption);
  await quick();
  return form;
}

// What a field shows, as typed (a form may change its case).
const shows = async (form, id, text) => (await valueOf(form, id)).toLowerCase() === text.toLowerCase();

// A customer the forms take without a question: active, not on hold, no note that pops up.
const plainCustomer = () => sql(`SELECT "CustomerID" FROM "ARCUST" WHERE "Active" = 1 AND "CreditHold" = 0
  AND "CustomerID" NOT IN (SELECT "CustomerID" FROM "NOTES" WHERE "RemindType" IN (1, 3)) ORDER BY "CustomerID" LIMIT 1`);

// Each form: how it opens, what a person types there, what shows the work is still there, and
// the rows that would hold it.
const escapeForms = [
  {
    name: 'a trade invoice with a line',
    open: async () => {
      await ctl(menu, '?Open:BrowseARBatch').click();
      const list = win('Accounts Receivable Invoices');
      await ctl(list, '?Browse:2').locator('.lr').first().waitFor();
      await quick();
      await ctl(list, '?Insert').click();
      await ctl(win('Invoice Type'), '?Trade').click();
      return formNow('?EnteredCustomer');
    },
    work: async (form) => {
      await typeKeys(page, form, '?EnteredCustomer', plainCustomer());
      await addInvoiceLine(page, form, { description: 'Escaped line', price: '120', taxable: false });
    },
    kept: (form) => ctl(form, '?Browse:1').getByText('Escaped line').count(),
    rows: () => sql('SELECT (SELECT count(*) FROM "ARINVB"), (SELECT count(*) FROM "ARDETB")'),
  },
  {
    name: 'a receipt',
    open: async () => {
      await ctl(menu, '?Open:BrowseARRecpt').click();
      await ctl(win('Receipts Entry'), '?LIST').waitFor();
      await quick();
      return newReceipt();
    },
    work: async (form) => {
      await typeKeys(page, form, '?EnteredCustomer', plainCustomer());
      await typeKeys(page, form, '?ARRB:CheckNumber', '7731');
      await typeKeys(page, form, '?ARRB:Amount', '250');
    },
    kept: (form) => shows(form, '?ARRB:CheckNumber', '7731'),
    rows: () => sql(`SELECT (SELECT count(*) FROM "ARRCPTB"), (SELECT count(*) FROM "ARINVREB"),
      (SELECT sum("PendingPayments") FROM "ARINV")`),
  },
  {
    name: 'a customer',
    open: customerForm,
    work: async (form) => {
      await ctl(form, '?ARC:CustomerName').click();
      await page.keyboard.press('End');
      await page.keyboard.type(' Escaped');
      await page.keyboard.press('Tab');
      await quick();
    },
    kept: async (form) => (await valueOf(form, '?ARC:CustomerName')).toLowerCase().endsWith(' escaped'),
    rows: () => sql('SELECT group_concat(trim("CustomerName")) FROM "ARCUST" WHERE "CustomerName" LIKE \'Abbott Street%\''),
  },
  {
    name: 'a sale',
    open: async () => (await newSale(page)).sale,
    work: (form) => typeKeys(page, form, '?CSHB:BILLTOLINE1', 'Walk-in at the counter'),
    kept: (form) => shows(form, '?CSHB:BILLTOLINE1', 'Walk-in at the counter'),
    rows: () => sql('SELECT (SELECT count(*) FROM "CSHEADB"), (SELECT count(*) FROM "CSDETB")'),
  },
  {
    name: 'a draw',
    open: async () => {
      await ctl(menu, '?Open:BrowseAIA').click();
      const list = win('Contractor Draw Job Selection');
      await list.getByText('25-108').first().click();
      await ctl(list, '?Change').click();
      return formNow('?List');
    },
    work: async (form) => {
      await ctl(form, '?Tab:2').click();
      await typeKeys(page, form, '?JCH:ArchitectName', 'Escaped Architects');
    },
    kept: (form) => shows(form, '?JCH:ArchitectName', 'Escaped Architects'),
    rows: () => sql('SELECT trim("ArchitectName") FROM "JCHEADER" WHERE trim("JobID") = \'25-108\''),
  },
];

// The question Escape asks, answered; false when it asked nothing.
async function escapeAnswering(answer) {
  await page.keyboard.press('Escape');
  const ask = page.getByRole('alertdialog');
  if (!await ask.waitFor({ timeout: 3000 }).then(() => true, () => false)) return false;
  assert.match(await ask.textContent(), /will be lost/);
  await ask.getByRole('button', { name: answer }).click();
  await ask.waitFor({ state: 'detached' });
  await quick();
  return true;
}

test('Escape on a form holding typed work asks first: "No" keeps the work, "Yes" drops it and writes nothing', cleanly(async () => {
  for (const f of escapeForms) {
    const before = f.rows();
    // Nothing typed: Escape closes the form at once.
    let form = await f.open();
    assert.equal(await escapeAnswering('No'), false, `${f.name}: nothing typed, nothing asked`);
    await form.waitFor({ state: 'detached' });
    await backToMenu();

    form = await f.open();
    await f.work(form);
    assert.ok(await escapeAnswering('No'), `${f.name}: Escape asks`);
    assert.equal(await form.count(), 1, `${f.name}: "No" keeps the form`);
    assert.ok(await f.kept(form), `${f.name}: "No" keeps the work`);
    assert.ok(await escapeAnswering('Yes'), `${f.name}: Escape asks again`);
    await form.waitFor({ state: 'detached' });
    await backToMenu();
    assert.equal(f.rows(), before, `${f.name}: nothing written`);
  }
  checkBooks();
}));

test('Billable Transactions: Cancel with nothing marked closes at once; with a mark changed it asks', cleanly(async () => {
  await ctl(menu, '?Open:BrowseAutoJob').click();
  const jobs = await formNow('?Browse:1');
  await ctl(jobs, '?Browse:1').locator('.lr').first().click();
  await quick();
  const open = async () => {
    await ctl(jobs, '?ShowTransactions').click();
    const w = win('Billable Transactions for Job');
    await ctl(w, '?List').waitFor();
    await quick();
    return w;
  };
  let w = await open();
  await ctl(w, '?Cancel').click();
  await w.waitFor({ state: 'detached' });
  assert.equal(await page.getByRole('alertdialog').count(), 0, 'nothing changed, nothing asked');
  w = await open();
  await ctl(w, '?List').locator('.lr').first().click();
  await ctl(w, '?Mark').click();
  await quick();
  await ctl(w, '?Cancel').click();
  const ask = page.getByRole('alertdialog');
  await ask.waitFor();
  assert.match(await ask.textContent(), /All changes made will be lost/);
  await ask.getByRole('button', { name: 'Yes' }).click();
  await w.waitFor({ state: 'detached' });
}));

test('the letters of OK and Cancel: the trade invoice, the invoice batch form, a report format form', cleanly(async () => {
  // Each letter its own, and OK and Cancel each have one; Cancel's letter gives the form up.
  const holds = async (what, ids) => {
    const shown = await letters();
    assert.deepEqual(shared(shown), [], `${what}: no letter taken twice`);
    const holder = (id) => Object.keys(shown).find((k) => shown[k].some((c) => c.endsWith(` ${id}`)));
    for (const id of ids) assert.ok(holder(id), `${what}: ${id} has a letter: ${JSON.stringify(shown)}`);
    return holder;
  };
  const trade = await escapeForms[0].open();
  await holds('the trade invoice', ['?OK', '?Cancel']);
  await formByKeys('the trade invoice', []);
  await backToMenu();

  await ctl(menu, '?Open:BrowseARBatch').click();
  await ctl(win('Accounts Receivable Invoices'), '?BatchInsert').click();
  const batch = await formNow('?ARB:Description');
  const holder = await holds('the batch form', ['?OK', '?Cancel']);
  await page.keyboard.press(`Alt+${holder('?Cancel').toLowerCase()}`);
  await batch.waitFor({ state: 'detached' });
  await backToMenu();

  await ctl(menu, '?Open:BrowseARAgingLimits').click();
  await ctl(win('AR Aging & History Reports'), '?Insert').click();
  const format = await formNow('?ARL:ReportTitle');
  await formByKeys('the aging format', []);
  await holds('the aging format', ['?OK', '?Cancel']);
  assert.equal(await trade.count(), 0);
  await backToMenu();
  assert.equal(await format.count(), 0);
}));
