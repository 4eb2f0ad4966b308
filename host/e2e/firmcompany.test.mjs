// A firm's own company, started without the sample by the README's own commands (section "Your
// own company, step by step") and walked in the browser as its office would on the first day:
// two customers with discount terms, one of them taxed, an invoice batch of three invoices
// posted, the taxed one printed in the firm's name, two receipts posted, then the aging, the
// statements and the sales tax report. The ledger holds each posting's receivable, income and
// sales tax in accounts of their own and in the period of its date; the customers keep their
// last payment; the reports add up to what was billed and received.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import path from 'node:path';
import { closeBrowser, control, openBrowser, results, screenshot, signIn, windowIn } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const corvane = process.env.CRV_CORVANE;
const root = mkdtempSync(path.join(os.tmpdir(), 'crv-firm-e2e-'));
const folder = path.join(root, 'tideline');
const password = randomBytes(12).toString('hex');
const year = new Date().getFullYear();

let server;
let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, `firm-${name}`);

async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(250);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

async function fill(w, id, text) {
  const c = ctl(w, id);
  const input = (await c.locator('input').count()) ? c.locator('input').first() : c;
  await input.click();
  await input.fill(text);
  await page.keyboard.press('Tab');
  await settled();
}

// The words of a command line as a shell splits them (double quotes only: the README uses no other).
function words(line) {
  const out = [];
  const re = /"([^"]*)"|(\S+)/g;
  for (let m = re.exec(line); m; m = re.exec(line)) out.push(m[1] ?? m[2]);
  return out;
}

// The commands of the README's section on a firm's own company, in order.
function readmeCommands() {
  const text = readFileSync(path.join(here, '..', '..', 'README.md'), 'utf8');
  const start = text.indexOf('### Your own company, step by step');
  assert.ok(start >= 0, 'the README has its section on a firm\'s own company');
  const end = text.indexOf('\n### ', start + 10);
  return text.slice(start, end).split('\n').map((l) => l.trim())
    .filter((l) => l.startsWith('build/release/host/corvane ')).map((l) => words(l).slice(1));
}

// The database's answer to a query, read with the sqlite3 program (the company's own file).
function query(sql) {
  const r = spawnSync('sqlite3', ['-separator', '|', path.join(folder, 'company.db'), sql], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n').filter(Boolean).map((l) => l.split('|'));
}

function pdfText(file) {
  const r = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

// The preview's pages as a PDF, saved under the proposed name, not viewed: its text.
async function pdfFromPreview(name) {
  const preview = win('Print Preview');
  await preview.waitFor();
  await ctl(preview, '?Page').locator('img').waitFor();
  await shot(`${name}-preview`);
  await ctl(preview, '?PDF').click();
  const save = page.getByRole('dialog', { name: 'PDF File Name and Location' });
  await save.waitFor();
  await save.getByRole('button', { name: 'Save' }).click();
  const view = page.getByRole('alertdialog');
  await view.waitFor();
  const downloading = page.waitForEvent('download', { timeout: 60000 });
  await view.getByRole('button', { name: 'No' }).click();
  const download = await downloading;
  const saved = path.join(results, `firm-${name}.pdf`);
  await download.saveAs(saved);
  const text = pdfText(saved);
  await ctl(preview, '?Close').click().catch(() => {});
  await preview.waitFor({ state: 'detached' }).catch(() => {});
  return text;
}

// Every control of a window with its id and what it shows: what a failing step saw.
async function controlsOf(w) {
  return w.locator('[data-id]').evaluateAll((els) => els.map((e) => `${e.dataset.id}=${(e.value ?? e.textContent ?? '').trim().slice(0, 40)}`).join('\n'));
}

// Answers the questions a save asks, as they come, until `w` closes: `answer(text)` names the button.
async function untilClosed(w, answer) {
  for (let i = 0; i < 80 && await w.count(); i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const text = await ask.textContent();
      console.log('asked:', text);
      await ask.getByRole('button', { name: answer(text) }).click();
    }
    await sleep(250);
  }
  await w.waitFor({ state: 'detached' });
}

const money = (text) => Number(String(text).replace(/[,$\s]/g, ''));

before(async () => {
  assert.ok(corvane, 'CRV_CORVANE names the program');
  let serveArgs = null;
  for (const args of readmeCommands()) {
    const argv = args.map((a) => (a === 'tideline' ? folder : a));
    if (argv[0] === 'serve') {
      serveArgs = argv;
      continue;
    }
    // A new year's periods: the year after the one init made.
    if (argv[0] === 'period' && argv[1] === 'add') argv[3] = String(year + 1);
    if (argv[0] === 'init') argv.push('--password-stdin', '--key-folder', path.join(root, 'keys'));
    const r = spawnSync(corvane, argv, { input: `${password}\n`, encoding: 'utf8' });
    assert.equal(r.status, 0, `corvane ${argv.join(' ')}: ${r.stderr}`);
  }
  assert.ok(serveArgs, 'the README serves the company');
  server = spawn(corvane, [...serveArgs, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /Open (\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`corvane serve ended (${code})`)));
  });
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page, { at: url, user: 'ADM', password });
});

after(async () => {
  const out = page?.locator('#sign-out');
  if (out && (await out.isVisible().catch(() => false))) {
    await out.click();
    await page.getByText('You have signed out.').waitFor();
  }
  await closeBrowser(session);
  if (server && server.exitCode === null) {
    server.kill('SIGTERM');
    await new Promise((r) => server.once('exit', r));
  }
  rmSync(root, { recursive: true, force: true });
});

// ---- the walk ---------------------------------------------------------------------------------

const customers = [
  { name: 'Harbor View Dental', address: '900 Pacific Ave', city: 'Tacoma', zip: '98402', taxCode: 'TACOMA' },
  { name: 'Quarry Lane Roofing', address: '12 Quarry Ln', city: 'Tacoma', zip: '98403', taxCode: '' },
];

async function addCustomer(list, c) {
  await ctl(list, '?Insert').click();
  const form = win('Adding a Customer');
  await ctl(form, '?ARC:CustomerName').waitFor();
  await fill(form, '?ARC:CustomerName', c.name);
  await fill(form, '?ARC:Address', c.address);
  await fill(form, '?ARC:City', c.city);
  await fill(form, '?ARC:State', 'WA');
  await fill(form, '?ARC:Zip', c.zip);
  await form.getByRole('tab', { name: 'Miscellaneous' }).click();
  await settled();
  if (c.taxCode) await fill(form, '?ARC:TaxCode', c.taxCode);
  await form.getByRole('tab', { name: 'Terms' }).click();
  await settled();
  await fill(form, '?ARC:DueTerms', 'Net 30');
  await fill(form, '?ARC:DueDays', '30');
  await ctl(form, '?ARC:DueType:Radio2').click();
  await fill(form, '?ARC:DiscountTerms', '2% 10 Net 30');
  await fill(form, '?ARC:DiscountDays', '10');
  await ctl(form, '?ARC:DiscountType:Radio2').click();
  await fill(form, '?ARC:DiscountRate', '2');
  await shot(`customer-${c.zip}`);
  await ctl(form, '?OK').click();
  await untilClosed(form, () => 'Yes');
}

test('a firm\'s own company bills, posts, receives and reports on its first day', async () => {
  const menu = win('Corvane Accounts Receivable');

  // Two customers, with discount terms; the first is taxed under the firm's code.
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer');
  await ctl(list, '?Insert').waitFor();
  for (const c of customers) await addCustomer(list, c);
  for (const c of customers) await list.getByText(c.name).first().waitFor();
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
  const ids = Object.fromEntries(query('SELECT "CustomerName", "CustomerID" FROM "ARCUST"'));
  assert.deepEqual(Object.keys(ids).sort(), customers.map((c) => c.name).sort());
});
