// The front end in headless Chromium against a running server: sign in, open windows,
// type, press, answer a message box, upload and download a file; screenshots go to the
// results folder.
//
//   CRV_E2E_URL        the server to test (its user and password: CRV_E2E_USER,
//                      CRV_E2E_PASSWORD), or
//   CRV_E2E_SERVER     the demo server program to start (with CRV_E2E_STATIC, the front end)
//   CRV_E2E_RESULTS    where screenshots and downloads go (default: ./results)
//   CRV_E2E_CHROMIUM   the browser (default /usr/bin/chromium)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const results = path.resolve(process.env.CRV_E2E_RESULTS || 'results');
mkdirSync(results, { recursive: true });
let server = null;
let url = process.env.CRV_E2E_URL;
const user = process.env.CRV_E2E_USER || 'demo';
let password = process.env.CRV_E2E_PASSWORD;
let browser; // a persistent context on a fresh profile
let profile;
let page;

async function startServer() {
  password = randomBytes(12).toString('hex');
  server = spawn(process.env.CRV_E2E_SERVER, ['--static', process.env.CRV_E2E_STATIC, '--port', '0'], {
    env: { ...process.env, CRV_DEMO_PASSWORD: password },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /listening (\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

const win = (caption) => page.locator('section.win', { has: page.locator('.win-title h2', { hasText: caption }) });
const ctl = (w, id) => w.locator(`[data-id="${id}"]`);
const shot = (name) => page.screenshot({ path: path.join(results, `${name}.png`) });
// The id of the control the focus is on.
const focusedId = () => page.evaluate(() => document.activeElement?.closest('[data-id]')?.dataset.id);

before(async () => {
  if (!url) url = await startServer();
  assert.ok(password, 'CRV_E2E_PASSWORD is needed with CRV_E2E_URL');
  // A fresh profile each run (Playwright passes it as --user-data-dir).
  profile = mkdtempSync(path.join(os.tmpdir(), 'crv-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CRV_E2E_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  page = browser.pages()[0] ?? await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e));
});

after(async () => {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
  if (server) {
    server.kill('SIGTERM');
    await new Promise((r) => server.once('exit', r));
  }
});

test('signs in and shows the first window', async () => {
  await page.goto(url);
  await page.getByLabel('User').fill(user);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await win('Corvane Demo').waitFor();
  await shot('01-menu');
});

test('draws every kind of control, and answers a message box by its button', async () => {
  const menu = win('Corvane Demo');
  await ctl(menu, '?Showcase').click();
  const w = win('Every Control');
  await w.waitFor();
  // Designed sizes: dialog units at 1.5 × 1.625 pixels.
  const box = await w.locator('.win-client').boundingBox();
  assert.equal(Math.round(box.width), 570);
  assert.equal(Math.round(box.height), Math.round(250 * 1.625));
  const list = ctl(w, '?Lines');
  assert.equal(await list.getAttribute('role'), 'grid');
  assert.ok(await list.locator('[role="row"][data-row]').count() > 5);
  await expectText(ctl(w, '?Name'), 'Acme Ltd');
  await ctl(w, '?Name').fill('Baker & Sons');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.activeElement?.closest('[data-id]')?.dataset.id === '?Amount');
  await shot('02-showcase');

  await ctl(w, '?Ask').click();
  const dialog = page.getByRole('alertdialog');
  await dialog.waitFor();
  assert.equal(await dialog.locator('.message-text p').count(), 2);
  await shot('03-message');
  await dialog.getByRole('button', { name: 'No' }).click();
  await w.locator('.win-status', { hasText: 'Answered No' }).waitFor();

  // A popup menu whose first item has an icon: every item keeps the icon's room.
  await ctl(w, '?Pop').click();
  const menuItems = page.locator('.popup [role^="menuitem"]');
  await menuItems.first().waitFor();
  assert.equal(await menuItems.count(), 4);
  assert.equal(await menuItems.nth(0).locator('svg.icon').count(), 1);
  assert.equal(await menuItems.nth(1).locator('svg.icon').count(), 0);
  assert.equal(await menuItems.nth(1).locator('.icon').count(), 1);
  const [first, second] = [await menuItems.nth(0).locator('.icon').boundingBox(), await menuItems.nth(1).locator('.icon').boundingBox()];
  assert.equal(Math.round(first.width), Math.round(second.width));
  await shot('03b-popup');
  await menuItems.nth(0).click();
  await w.locator('.win-status', { hasText: 'Popup 1' }).waitFor();

  // Tabs, a list scroll, an F-key the window alerts.
  await w.getByRole('tab', { name: 'Other' }).click();
  await page.waitForFunction(() => document.querySelector('[data-id="?Notes"]') && !document.querySelector('[data-id="?Notes"]').hidden);
  await list.hover();
  await page.mouse.wheel(0, 120);
  await page.waitForFunction(() => document.querySelector('[data-id="?Lines"] [data-row]')?.dataset.row !== '1');
  await ctl(w, '?Lines').click();
  await page.keyboard.press('F2');
  await w.locator('.win-status', { hasText: 'Key F2' }).waitFor();
  // Characters typed on a button reach the window (a card reader's ";" and "%" start a stripe);
  // the space bar still presses the button.
  await ctl(w, '?Odd').focus();
  await page.keyboard.press(';');
  await w.locator('.win-status', { hasText: 'Key Key186' }).waitFor();
  await page.keyboard.press('Shift+Digit5');
  await w.locator('.win-status', { hasText: 'Key Shift+5' }).waitFor();
  await page.keyboard.press(' ');
  await w.locator('.win-status', { hasText: 'Accepted ?Odd' }).waitFor();
  await shot('04-other-tab');
  // A group captioned again and disabled: the button in it shows disabled too.
  assert.equal(await ctl(w, '?InGroup').isDisabled(), false);
  await ctl(w, '?Lock').click();
  await ctl(w, '?Group').filter({ hasText: 'Locked group' }).waitFor();
  await page.waitForFunction(() => document.querySelector('[data-id="?InGroup"]').disabled, null, { timeout: 5000 });

  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('the tabs and the letters by keys: Ctrl+PageDown, the strip as a stop, a letter two controls share', async () => {
  const menu = win('Corvane Demo');
  await ctl(menu, '?Showcase').click();
  const w = win('Every Control');
  await ctl(w, '?Name').waitFor();
  const focusIs = (id) => page.waitForFunction((want) => document.activeElement?.closest('[data-id]')?.dataset.id === want, id,
    { timeout: 5000 });
  await ctl(w, '?Name').click();
  // Keys, each with the control the focus is on after it (and the tab then chosen).
  const walk = async (steps) => {
    for (const [key, id, tab] of steps) {
      await page.keyboard.press(key);
      await focusIs(id);
      if (tab) await page.waitForFunction((t) => document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.id === t, tab);
    }
  };
  // Ctrl+PageDown and Ctrl+Tab show the next tab and go to its first field; Ctrl+PageUp and
  // Ctrl+Shift+Tab the one before, round the ends. Shift+Tab from the page's first field stops
  // on its tab, where Right and Left turn the page.
  await walk([['Control+PageDown', '?Notes', '?Tab:Other'], ['Control+PageUp', '?Name', '?Tab:General'],
    ['Control+Shift+Tab', '?Notes', '?Tab:Other'], ['Control+Tab', '?Name', '?Tab:General'], ['Shift+Tab', '?Tab:General']]);
  await walk([['ArrowRight', '?Tab:Other', '?Tab:Other'], ['ArrowLeft', '?Tab:General', '?Tab:General'], ['Tab', '?Name']]);
  // "Co&pies" and "&Print" share P: each Alt+P goes to the next of them and presses neither.
  await walk([['Alt+p', '?Copies'], ['Alt+p', '?Print'], ['Alt+p', '?Copies']]);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await page.locator('[role="dialog"]:not(section.win), [role="alertdialog"]').count(), 0, 'Print is not pressed');
  // A letter of one control presses it.
  await page.keyboard.press('Alt+k');
  const ask = page.getByRole('alertdialog');
  await ask.waitFor();
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await w.locator('.win-status', { hasText: 'Cancelled' }).waitFor();
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('prints to this browser: the pages open in a new tab as a PDF', async () => {
  await ctl(win('Corvane Demo'), '?Showcase').click();
  const w = win('Every Control');
  await w.waitFor();
  await ctl(w, '?Print').click();
  const dialog = page.getByRole('dialog', { name: 'Print' });
  await dialog.waitFor();
  // The choice lists this browser (and the server's printers, if it has any).
  const printer = dialog.getByLabel('Printer');
  assert.match(await printer.locator('option').first().textContent(), /This browser/);
  await printer.selectOption('(this browser)');
  const opened = browser.waitForEvent('page');
  await dialog.getByRole('button', { name: 'OK' }).click();
  const tab = await opened;
  const url = tab.url() === 'about:blank' ? await tab.waitForURL(/\/api\/download\//).then(() => tab.url()) : tab.url();
  assert.match(url, /\/api\/download\/[0-9a-f]{16}\/.*\.pdf\?view=1$/);
  const got = await page.request.get(url);
  assert.equal(got.headers()['content-type'], 'application/pdf');
  assert.equal(got.headers()['content-disposition'], 'inline');
  await tab.close();
  await w.locator('.win-status', { hasText: 'Sent to this browser' }).waitFor();
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('adds a customer through the list and its form', async () => {
  await ctl(win('Corvane Demo'), '?Customers').click();
  const list = win('Customer List');
  await list.waitFor();
  await ctl(list, '?Insert').click();
  const form = win('Adding a Customer');
  await form.waitFor();
  await ctl(form, '?CUS:Name').fill('Carter Homes');
  await form.getByRole('tab', { name: 'Credit' }).click();
  await ctl(form, '?CUS:Limit').fill('-5');
  await ctl(form, '?OK').click();
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  assert.match(await box.textContent(), /cannot be negative/);
  await box.getByRole('button', { name: 'OK' }).click();
  await ctl(form, '?CUS:Limit').fill('500');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await page.waitForFunction(() => [...document.querySelectorAll('[data-id="?Browse"] [role="gridcell"]')]
    .some((c) => c.textContent.trim() === 'CARTER HOMES' || c.textContent.trim() === 'Carter Homes'));
  await shot('05-customers');
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('uploads a file and downloads what the procedure wrote', async () => {
  await ctl(win('Corvane Demo'), '?Files').click();
  const w = win('Import and Export');
  await w.waitFor();
  await ctl(w, '?Import').click();
  const open = page.getByRole('dialog', { name: 'Import a File' });
  await open.waitFor();
  const local = path.join(results, 'upload.txt');
  writeFileSync(local, 'hello, world\n');
  await open.locator('input[type="file"]').setInputFiles(local);
  await open.getByRole('button', { name: 'Open' }).click();
  const save = page.getByRole('dialog', { name: 'Export the File' });
  await save.waitFor();
  await save.getByLabel('File name').fill('shouted.txt');
  const downloading = page.waitForEvent('download');
  await save.getByRole('button', { name: 'Save' }).click();
  const download = await downloading;
  assert.equal(download.suggestedFilename(), 'shouted.txt');
  const saved = path.join(results, 'shouted.txt');
  await download.saveAs(saved);
  assert.equal(readFileSync(saved, 'utf8'), 'HELLO, WORLD\n');
  await page.getByRole('alertdialog').getByRole('button', { name: 'OK' }).click();
  await shot('06-download');
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('designs a form: a field picked from the catalogue is added to a band and saved', async () => {
  await ctl(win('Corvane Demo'), '?Designer').click();
  const w = win('Report Designer - Demo Form');
  await w.waitFor();
  await ctl(w, '?Bands').locator('[role="row"][data-row="2"]').click();
  await ctl(w, '?Catalogue').locator('[role="row"][data-row="2"]').click();
  await ctl(w, '?UseField').click();
  await page.waitForFunction(() => document.querySelector('[data-id="?Expression"] input, input[data-id="?Expression"]')?.value.trim() === 'City');
  await ctl(w, '?AddObject').click();
  await page.waitForFunction(() => [...document.querySelectorAll('[data-id="?Objects"] [role="gridcell"]')]
    .some((c) => c.textContent.trim() === 'City'));
  await shot('07-designer');
  await ctl(w, '?Save').click();
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('a full short field moves on by itself; a note on a full field goes when it is left', async () => {
  const menu = win('Corvane Demo');
  await ctl(menu, '?Showcase').click();
  const w = win('Every Control');
  await w.waitFor();
  // An expiry typed in one run: two characters of the month, then the year's.
  await ctl(w, '?ExpMonth').click();
  await page.keyboard.type('0529');
  await page.waitForFunction(() => document.querySelector('[data-id="?ExpYear"]')?.value === '29');
  assert.equal(await ctl(w, '?ExpMonth').inputValue(), '05');
  // A field that is not marked keeps the focus when full, and says how much it holds.
  await ctl(w, '?Name').fill('');
  await ctl(w, '?Name').click();
  await page.keyboard.type('x'.repeat(31));
  assert.equal(await focusedId(), '?Name');
  const note = w.locator('.field-note');
  await note.waitFor();
  assert.match(await note.textContent(), /at most 30 characters/);
  await page.keyboard.press('Tab');
  await note.waitFor({ state: 'detached' });
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('a field cleared after each code takes every code scanned; a name list left open gives its row', async () => {
  const menu = win('Corvane Demo');
  await ctl(menu, '?Counter').click();
  const w = win('Counter');
  await w.waitFor();
  const status = (text) => w.locator('.win-status', { hasText: text }).waitFor();
  const scan = async (code) => {
    await page.keyboard.type(code);
    await page.keyboard.press('Enter');
  };
  // Two codes at a scanner's pace, the second typed before the first is answered; then one
  // more once the window is quiet.
  await ctl(w, '?Code').click();
  await scan('PAINT-INT');
  await scan('PLY-34');
  await status('Scanned PAINT-INT, PLY-34');
  await page.waitForFunction(() => document.querySelector('[data-id="?Code"]')?.value === '');
  await scan('LUMBER');
  await status('Scanned PAINT-INT, PLY-34, LUMBER');
  await page.waitForFunction(() => document.querySelector('[data-id="?Code"]')?.value === '');
  assert.equal(await w.locator('.win-status').textContent(), 'Scanned PAINT-INT, PLY-34, LUMBER');

  // "R", Tab, Tab at once: the list dropped open is left, and its row is taken.
  await ctl(w, '?Typed').click();
  await page.keyboard.type('R');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await status('Took Rainier');
  assert.equal(await focusedId(), '?Next');
  assert.equal(await w.locator('.combo-list:not([hidden])').count(), 0);
  // Looked at first, another row highlighted, then Tab: that row.
  await ctl(w, '?Typed').fill('');
  await ctl(w, '?Typed').click();
  await page.keyboard.type('Ru');
  await page.keyboard.press('Tab');
  await w.locator('.combo-list:not([hidden])').waitFor();
  await shot('counter-dropped');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');
  await status('Took Ruston');
  assert.equal(await focusedId(), '?Next');
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test('a field the program fills and then selects is replaced by what is typed into it', async () => {
  await ctl(win('Corvane Demo'), '?Counter').click();
  const w = win('Counter');
  await w.waitFor();
  const next = ctl(w, '?Next');
  // By Tab, and by Enter: the keys typed after the fill take the field's place.
  for (const leave of ['Tab', 'Enter']) {
    await ctl(w, '?Fill').click();
    await page.waitForFunction(() => document.activeElement?.dataset.id === '?Next' && document.activeElement.value === '46.33');
    for (const key of '50') await page.keyboard.press(key);
    assert.equal(await next.inputValue(), '50');
    await page.keyboard.press(leave);
    await w.locator('.win-status', { hasText: 'Next 50' }).waitFor();
    await ctl(w, '?Next').fill('');
  }
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
});

test("the menu bar by keys: Alt and a menu's letter, its entries' letters, arrows, Enter, Escape", async () => {
  const menu = win('Corvane Demo');
  const lit = () => page.evaluate(() => document.activeElement?.getAttribute('role') === 'menuitem'
    ? document.activeElement.textContent : null);
  const shown = (id) => menu.locator(`[data-id="${id}"] > ul.menu:not([hidden])`);
  const closed = async () => assert.equal(await menu.locator('ul.menu:not([hidden])').count(), 0, 'no menu is open');
  await menu.locator('.win-title').click();

  // Alt+V opens the View menu on its first entry; two entries with "C": the letter lights each
  // in turn and Enter picks the lit one.
  await page.keyboard.press('Alt+v');
  await shown('?ViewMenu').waitFor();
  assert.equal(await lit(), 'Counter');
  await page.keyboard.press('c');
  assert.equal(await lit(), 'Customer List');
  await page.keyboard.press('c');
  assert.equal(await lit(), 'Counter');
  // A key that is no entry's does nothing, not even a button's of the window (Coun&ter).
  await page.keyboard.press('Alt+t');
  await page.keyboard.press('q');
  assert.equal(await lit(), 'Counter');
  await page.keyboard.press('Enter');
  const counter = win('Counter');
  await counter.waitFor();
  await closed();
  await ctl(counter, '?Close').click();
  await counter.waitFor({ state: 'detached' });

  // Down and Up pass the separator and go round; Left and Right go along the bar; Escape closes.
  await menu.locator('.win-title').click();
  await page.keyboard.press('Alt+f');
  await shown('?FileMenu').waitFor();
  assert.equal(await lit(), 'Customers');
  await page.keyboard.press('ArrowDown');
  assert.equal(await lit(), 'Exit');
  await page.keyboard.press('ArrowDown');
  assert.equal(await lit(), 'Customers');
  await page.keyboard.press('ArrowUp');
  assert.equal(await lit(), 'Exit');
  await page.keyboard.press('ArrowRight');
  await shown('?ViewMenu').waitFor();
  assert.equal(await shown('?FileMenu').count(), 0);
  assert.equal(await lit(), 'Counter');
  await page.keyboard.press('ArrowLeft');
  await shown('?FileMenu').waitFor();
  await page.keyboard.press('Escape');
  await closed();
  assert.equal(await lit(), null, 'the focus has left the menu');

  // Into a submenu and out with the arrows; its entry by its letter with Alt.
  await page.keyboard.press('Alt+v');
  await page.keyboard.press('ArrowUp');
  assert.equal(await lit(), 'More');
  await page.keyboard.press('ArrowRight');
  await shown('?MoreMenu').waitFor();
  assert.equal(await lit(), 'Showcase');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await shown('?MoreMenu').count(), 0);
  assert.equal(await lit(), 'More');
  await page.keyboard.press('m');
  await shown('?MoreMenu').waitFor();
  await page.keyboard.press('Alt+s');
  const showcase = win('Every Control');
  await showcase.waitFor();
  await closed();
  await ctl(showcase, '?Close').click();
  await showcase.waitFor({ state: 'detached' });
});

test('knows the icon of every button and list row the procedures draw', async () => {
  // The names the module's procedures give (buttons without a caption show only these).
  const names = ['VSMOVEUP.ICO', 'VSMOVEDN.ICO', 'VSMOVEBG.ICO', 'VSMOVEND.ICO', 'Refresh.ico', 'zoom.ico', '~Full.ico',
    '~Partial.ico', '~fullg.ico', '~partialg.ico', '~Checkon.ico', '~Checkoff.ico', '~INCheck.ico', '~dollar.ico',
    '~bell.ico', 'bell_16.ico', 'sendto.ico', 'training.ico', 'map.ico', 'mailsend.ico', 'eml.ico', 'pdf.ico',
    'export.ico', 'excel.ico', 'copy.ico', 'cc.ico', 'void.ico', 'Fave.ico', 'ar.ico', 'ap.ico', '~print.ico',
    '~preview.ico', '~nophoto.gif', '~pdf.gif', '~worddoc.gif', '~xldoc.gif', '~ppdoc.gif', '~textfile.gif',
    '~web.gif', '~OtherFile.gif'];
  const unknown = await page.evaluate(async (all) => {
    const d = await import(new URL('draw.js', document.baseURI).href);
    return all.filter((n) => !d.icon(n));
  }, names);
  assert.deepEqual(unknown, []);
});

test('keeps its layout at 125% zoom, after a reload', async () => {
  // Browser zoom: fewer CSS pixels across, each drawn larger.
  const cdp = await browser.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 640, deviceScaleFactor: 1.25, mobile: false });
  await page.reload();
  const menu = win('Corvane Demo');
  await menu.waitFor();
  const b = await ctl(menu, '?Showcase').boundingBox();
  assert.equal(Math.round(b.width), 90);
  const bar = await menu.locator('.win-menubar').boundingBox();
  const client = await menu.locator('.win-client').boundingBox();
  assert.ok(bar.y + bar.height <= client.y + 1, 'the menu bar sits above the controls');
  await shot('07-zoom-125');
  await cdp.send('Emulation.clearDeviceMetricsOverride');
});

// Another connection of the session's own (its cookie and token) sends the heads of the largest
// actions and holds them: the session's share of the server's room for bodies is taken, so the
// page's next action is answered 503 until they let go.
async function holdSessionShare() {
  const cookie = (await browser.cookies(url)).find((c) => c.name === 'crv_session').value;
  const csrf = await page.evaluate(async () => (await (await fetch('/api/session')).json()).csrf);
  const { host, hostname, port } = new URL(url);
  const head = `POST /api/action HTTP/1.1\r\nHost: ${host}\r\nCookie: crv_session=${cookie}\r\n` +
    `X-CSRF-Token: ${csrf}\r\nContent-Type: application/json\r\nContent-Length: ${1 << 20}\r\n\r\n`;
  const held = await Promise.all(Array.from({ length: 5 }, () => new Promise((resolve, reject) => {
    const s = net.connect({ host: hostname, port: Number(port) }, () => s.write(head, () => resolve(s)));
    s.on('error', reject);
  })));
  await new Promise((r) => setTimeout(r, 300));
  return () => held.forEach((s) => s.destroy());
}

test('an action the server has no room for is sent again after its wait, and the user is told if it never is', async () => {
  const menu = win('Corvane Demo');
  await menu.waitFor();
  let release = await holdSessionShare();
  await ctl(menu, '?Showcase').click();
  await page.locator('#status', { hasText: 'too busy' }).waitFor();
  await shot('08-action-lost');
  release();
  assert.equal(await win('Every Control').count(), 0, 'the lost action was not done');
  release = await holdSessionShare();
  await ctl(menu, '?Showcase').click();
  await new Promise((r) => setTimeout(r, 1500));
  release();
  await win('Every Control').waitFor();
  await page.locator('#status', { hasText: 'too busy' }).waitFor({ state: 'detached' });
});

async function expectText(locator, text) {
  await locator.page().waitForFunction(([el, t]) => el.value === t, [await locator.elementHandle(), text]);
}
