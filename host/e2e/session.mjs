// What every browser test file of the real program starts from: a headless Chromium with a
// profile of its own (gone afterwards), the page it shows, and the administrator's sign-in.
// The runner (run.mjs) gives the server's address and the user in CRV_E2E_* variables.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { endsWithin } from './stacks.mjs';

const require = createRequire(path.join(process.env.CRV_E2E_PLAYWRIGHT, 'package.json'));
const { chromium } = require('playwright-core');

export const url = process.env.CRV_E2E_URL;
export const results = path.resolve(process.env.CRV_E2E_RESULTS || 'results');
mkdirSync(results, { recursive: true });

// The browser and its page; page errors go to the test's output.
export async function openBrowser({ viewport = { width: 1280, height: 900 } } = {}) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'crv-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CRV_E2E_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const page = browser.pages()[0] ?? await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e));
  return { browser, profile, page };
}

// Signs out where still signed in, so the session's worker ends and leaves no session behind
// for the tests that follow, then closes the browser.
export async function signOutAndClose(session) {
  const out = session?.page?.locator('#sign-out');
  if (out && (await out.isVisible().catch(() => false))) {
    await out.click();
    await session.page.getByText('You have signed out.').waitFor();
  }
  await closeBrowser(session);
}

export async function closeBrowser(session) {
  await session?.browser?.close();
  if (session?.profile) rmSync(session.profile, { recursive: true, force: true });
}

// A window by its caption, and a control of it by its id.
export const windowIn = (page, caption) =>
  page.locator('section.win', { has: page.locator('.win-title h2', { hasText: caption }) });
export const control = (w, id) => w.locator(`[data-id="${id}"]`).first();
export const screenshot = (page, name) => page.screenshot({ path: path.join(results, `${name}.png`) });

// Signs the test user in (or another user, at another server) and waits for the receivables menu.
export async function signIn(page, { at = url, user = process.env.CRV_E2E_USER, password = process.env.CRV_E2E_PASSWORD } = {}) {
  await page.goto(at);
  await page.getByLabel('User').fill(user);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await windowIn(page, 'Corvane Accounts Receivable').waitFor();
}

// Waits until the page has taken the last answer (twice, a moment apart: an answer may bring
// another request).
export async function settled(page, pause = 300) {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await new Promise((r) => setTimeout(r, pause));
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

// The time-and-material billing list opened from the menu, every job shown, `job` highlighted.
export async function tmBillingFor(page, job) {
  await windowIn(page, 'Corvane Accounts Receivable').locator('[data-id="?Open:BrowseTMBilling"]').click();
  const tm = windowIn(page, 'Time & Material Job Billings');
  await tm.waitFor();
  await settled(page);
  for (const id of ['?UnbilledOnly', '?TMOnly']) {
    const box = tm.locator(`[data-id="${id}"] input`);
    if (await box.isChecked()) {
      await box.click();
      await settled(page);
    }
  }
  await tm.locator('[data-id="?Jobs"]').getByText(job).first().click();
  await settled(page);
  return tm;
}

// OK on an invoice form, its questions answered as they come until it closes: no job on an
// invoice without one ("Missing Job ID"), yes to the others (a number used before is kept).
export async function saveAnswering(page, form) {
  await control(form, '?OK').click();
  for (let i = 0; i < 40 && await form.count(); i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const text = await ask.textContent();
      console.log('asked:', text);
      await ask.getByRole('button', { name: /Job ID/.test(text) ? 'No' : /^(Yes|OK)$/ }).first().click();
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  await form.waitFor({ state: 'detached' });
}

// The input of control `id` of window `w` (the control itself when it is one).
async function inputOf(w, id) {
  const c = control(w, id);
  return (await c.locator('input').count()) ? c.locator('input').first() : c;
}

// What a field shows, without its surrounding blanks.
export const valueOf = async (w, id) => (await (await inputOf(w, id)).inputValue()).trim();

// The company's database asked in SQL (sqlite3): the rows as text, fields split by "|".
export function companySql(query, company = process.env.CRV_E2E_COMPANY) {
  const r = spawnSync('sqlite3', ['-separator', '|', path.join(company, 'company.db'), query], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim();
}

// An amount as a window shows it (grouped, signed) as a number.
export const money = (text) => Number(String(text).replace(/[^0-9.-]/g, ''));

// The line item window `line`, its fields typed: the line taxable, OK, and the next line it may
// offer at once closed.
export async function taxableLineDone(page, line) {
  const taxable = control(line, '?ARDB:Taxable');
  if (!(await taxable.isChecked())) {
    await taxable.click();
    await settled(page);
  }
  await control(line, '?OK').click();
  await settled(page);
  if (await line.count()) {
    await control(line, '?Cancel').click();
    await line.waitFor({ state: 'detached' });
  }
}

// The text of a PDF the program wrote, laid out as on its page.
export function pdfText(file) {
  const r = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

// A new sale at the counter: Point of Sale from the menu, its first register chosen; the
// register list and the sale window, the product code field ready for a scan.
export async function newSale(page) {
  await control(windowIn(page, 'Corvane Accounts Receivable'), '?Open:PointOfSale').click();
  const registers = windowIn(page, 'Select a Cash Register');
  await control(registers, '?SELECT').click();
  const sale = windowIn(page, 'Adding a Cash Register Sale');
  const code = control(sale, '?ENTEREDCODE');
  await code.waitFor();
  await settled(page);
  return { registers, sale, code };
}

// A company folder served by `corvane serve` on a free port: the server and the address it gives.
// `quiet`: what the server says on its error output is dropped (a test that kills it on purpose).
export async function serveCompany(folder, { quiet = false } = {}) {
  const server = spawn(process.env.CRV_CORVANE, ['serve', folder, '--port', '0'],
    { stdio: ['ignore', 'pipe', quiet ? 'pipe' : 'inherit'] });
  if (quiet) server.stderr.on('data', () => {});
  const at = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /Open (\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`corvane serve ended (${code})`)));
  });
  return { server, at };
}

// Stops a server serveCompany started, once it has ended.
export async function stopServer(server) {
  if (!server || server.exitCode !== null) return;
  server.kill('SIGTERM');
  assert.ok(await endsWithin(server, 60000, 'corvane serve, sent SIGTERM,'), 'corvane serve did not end within 60 s of SIGTERM');
}

// Typed into a window's field as a person types, then Tab, and the answer waited for.
export async function typeInto(page, w, id, text) {
  const c = control(w, id);
  const input = (await c.locator('input').count()) ? c.locator('input').first() : c;
  await input.click();
  await input.fill(text);
  await page.keyboard.press('Tab');
  await settled(page, 250);
}

// Typed into a field key by key over what it holds, then Tab, as a person types (the field's
// own limit on what it takes applies, as it does to them); what the field shows after.
export async function typeKeys(page, w, id, text) {
  const input = await inputOf(w, id);
  await input.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text, { delay: 20 });
  await page.keyboard.press('Tab');
  await settled(page, 250);
  return (await input.inputValue()).trim();
}

// The sample's "Monthly Statements" run started from the menu: the statement list and the
// Statement Date window it asks first.
export async function monthlyStatementDate(page) {
  await control(windowIn(page, 'Corvane Accounts Receivable'), '?Open:BrowseARStatementLimits').click();
  const list = windowIn(page, 'Customer Statements');
  await list.waitFor();
  await list.getByText('Monthly Statements').first().click();
  await control(list, '?Print').click();
  const date = windowIn(page, 'Statement Date');
  await date.waitFor();
  return { list, date };
}

// The open preview's pages saved as a PDF under the proposed name, not viewed, and the preview
// closed: the file, in the results folder as `name`.pdf.
export async function pdfFromPreview(page, name) {
  const preview = windowIn(page, 'Print Preview');
  await preview.waitFor();
  await control(preview, '?Page').locator('img').waitFor();
  await screenshot(page, `${name}-preview`);
  await control(preview, '?PDF').click();
  const save = page.getByRole('dialog', { name: 'PDF File Name and Location' });
  await save.waitFor();
  await save.getByRole('button', { name: 'Save' }).click();
  const view = page.getByRole('alertdialog');
  await view.waitFor();
  const downloading = page.waitForEvent('download', { timeout: 60000 });
  await view.getByRole('button', { name: 'No' }).click();
  const saved = path.join(results, `${name}.pdf`);
  await (await downloading).saveAs(saved);
  await control(preview, '?Close').click().catch(() => {});
  await preview.waitFor({ state: 'detached' }).catch(() => {});
  return saved;
}

// One line typed into a trade invoice's line form from its "Insert" and saved; the form the line
// form may offer next for another line is cancelled.
export async function addInvoiceLine(page, form, { description, quantity = '1', price, taxable }) {
  await control(form, '?LineInsert').click();
  const line = windowIn(page, 'Adding a Line Item');
  await control(line, '?ARDB:Description').waitFor();
  await typeInto(page, line, '?ARDB:Description', description);
  await typeInto(page, line, '?ARDB:Quantity', quantity);
  await typeInto(page, line, '?ARDB:UnitPrice', price);
  const box = control(line, '?ARDB:Taxable');
  if ((await box.isChecked()) !== taxable) {
    await box.click();
    await settled(page, 250);
  }
  await control(line, '?OK').click();
  await settled(page, 250);
  if (await line.count()) {
    await control(line, '?Cancel').click();
    await line.waitFor({ state: 'detached' });
    await settled(page, 250);
  }
}

// The books' one check (the program books_check, whose path CMake gives in CRV_BOOKS_CHECK) on
// a company folder: the ledger's receivable accounts, the aging, the customers' current
// balances and their invoices' open amounts agree; fails with every figure and where they part.
// The sample company's posted history has no ledger entries, so on it the ledger is held to what
// the aging moved since the first reading (taken when the runner made the company); a company
// made by its own windows (`sinceFirstReading` false) is held to the aging as it stands.
export function checkBooks(company = process.env.CRV_E2E_COMPANY, { sinceFirstReading = company === process.env.CRV_E2E_COMPANY } = {}) {
  const program = process.env.CRV_BOOKS_CHECK;
  assert.ok(program, 'CRV_BOOKS_CHECK names no program: build the target books_check and run through ctest');
  const args = sinceFirstReading ? [company, '--ledger-moved-since', path.join(company, 'books-first-reading.txt')] : [company];
  const r = spawnSync(program, args, { encoding: 'utf8', timeout: 300000, killSignal: 'SIGKILL' });
  assert.ok(!r.error, `books_check on ${company}: ${r.error?.message}`);
  assert.equal(r.status, 0, `the books of ${company}:\n${r.stdout}${r.stderr}`);
}

// Closes every window above the menu, its Cancel or Close pressed (else its close box) and the
// questions on the way answered No (or their first button), so nothing is kept.
export async function backToMenu(page, settle = () => settled(page)) {
  const wins = () => page.locator('section.win');
  for (let i = 0; i < 40; i += 1) {
    await settle();
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const no = ask.getByRole('button', { name: /^(No|Cancel|OK)$/ });
      await (await no.count() ? no.first() : ask.getByRole('button').first()).click();
      continue;
    }
    const count = await wins().count();
    if (count <= 1) return;
    const w = wins().last();
    const cancel = w.locator('.win-client :is([data-id="?Cancel" i], [data-id="?Close" i]):visible:enabled');
    if (await cancel.count()) await cancel.first().click();
    else await w.locator('.win-close').click();
    await page.waitForFunction((n) => document.querySelectorAll('section.win').length < n
      || document.querySelector('[role="alertdialog"]'), count, { timeout: 20000 });
  }
  throw new Error('the windows above the menu do not close');
}
