// A firm's own company bills its contracts: made without the sample by the README's commands
// (section "Your own company, step by step"), its two customers added in the Customer window,
// then the README's jobs made by `corvane job` while the company is served. The draw job's
// first application is entered on the draw request form as a person types it (work completed,
// materials stored, the approved change order brought in as a line), printed (cover and
// continuation sheet) and posted into a progress billing, which the invoice posting posts; the
// progress job is billed by a progress billing with retention, then its retention is billed.
// The ledger holds each billing on A/R, retention included, and its income on the job's own
// account; the aging's combined total is A/R, and the books' one check holds; the job status
// report shows both jobs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { checkBooks, control as ctl, openBrowser, pdfFromPreview as previewPdfFile, pdfText, results, screenshot, serveCompany,
  settled as settledOn, signIn, signOutAndClose, stopServer, typeInto, windowIn } from './session.mjs';
import { answerUntil as answerUntilOn, controlsOf, printFormat as printFormat_, queryIn, readmeCommands } from './firm.mjs';

const corvane = process.env.CRV_CORVANE;
const root = mkdtempSync(path.join(os.tmpdir(), 'crv-firmjobs-e2e-'));
const folder = path.join(root, 'tideline');
const password = randomBytes(12).toString('hex');
const year = new Date().getFullYear();

let server;
let session;
let page;

const win = (caption) => windowIn(page, caption);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, `firmjobs-${name}`);
const settled = () => settledOn(page, 250);
const fill = (w, id, text) => typeInto(page, w, id, text);
const money = (text) => Number(String(text).replace(/[,$\s]/g, ''));
const cents = (stored) => Number(stored) / 100;

// The README's commands, the folder ours.
const commands = () => readmeCommands().map((args) => args.map((a) => (a === 'tideline' ? folder : a)));

function run(argv) {
  if (argv[0] === 'period' && argv[1] === 'add') argv[3] = String(year + 1);
  if (argv[0] === 'init') argv.push('--password-stdin', '--key-folder', path.join(root, 'keys'));
  const r = spawnSync(corvane, argv, { input: `${password}\n`, encoding: 'utf8' });
  assert.equal(r.status, 0, `corvane ${argv.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

const query = (sql) => queryIn(folder, sql);

// What each ledger account holds, debits less credits.
function ledger() {
  return Object.fromEntries(query(`SELECT "Account", SUM(CASE "DebitCredit" WHEN 'D' THEN "Amount" ELSE -"Amount" END)
    FROM "GLTRANS" GROUP BY "Account"`).map(([a, v]) => [a, cents(v)]));
}

// Answers what comes up until `done()`, which must come: Yes, OK or Finish unless `answer` names another.
async function answerUntil(done, answer = () => /^(Yes|OK|&Yes|Finish)$/) {
  const seen = await answerUntilOn(page, done, { answer });
  assert.ok(await done(), `still waiting after: ${seen.join(' / ')}`);
  return seen;
}

const valueOf = async (w, id) => {
  const c = ctl(w, id);
  const input = (await c.locator('input').count()) ? c.locator('input').first() : c;
  return (await input.inputValue().catch(() => input.textContent())).trim();
};

before(async () => {
  assert.ok(corvane, 'CRV_CORVANE names the program');
  // The company and its set-up, as the README makes it; its jobs come once its customers are in.
  for (const argv of commands()) if (argv[0] !== 'serve' && argv[0] !== 'job') run(argv);
  let url;
  ({ server, at: url } = await serveCompany(folder));
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page, { at: url, user: 'ADM', password });
});

after(async () => {
  await signOutAndClose(session);
  await stopServer(server);
  rmSync(root, { recursive: true, force: true });
});

const customers = [
  { name: 'Harbor View Dental', address: '900 Pacific Ave', zip: '98402' },
  { name: 'Quarry Lane Roofing', address: '12 Quarry Ln', zip: '98403' },
];

async function addCustomers(menu) {
  await ctl(menu, '?Open:BrowseARCust').click();
  const list = win('Customer');
  await ctl(list, '?Insert').waitFor();
  for (const c of customers) {
    await ctl(list, '?Insert').click();
    const form = win('Adding a Customer');
    await ctl(form, '?ARC:CustomerName').waitFor();
    await fill(form, '?ARC:CustomerName', c.name);
    await fill(form, '?ARC:Address', c.address);
    await fill(form, '?ARC:City', 'Tacoma');
    await fill(form, '?ARC:State', 'WA');
    await fill(form, '?ARC:Zip', c.zip);
    await form.getByRole('tab', { name: 'Terms' }).click();
    await settled();
    await fill(form, '?ARC:DueTerms', 'Net 30');
    await fill(form, '?ARC:DueDays', '30');
    await ctl(form, '?ARC:DueType:Radio2').click();
    await ctl(form, '?OK').click();
    await answerUntil(async () => !(await form.count()));
    await list.getByText(c.name).first().waitFor();
  }
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
}

// The invoice batch list with a new batch chosen in it.
async function newInvoiceBatch(menu, id, description) {
  await ctl(menu, '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').waitFor();
  await ctl(batches, '?BatchInsert').click();
  const form = win('Adding an AR Invoice Batch');
  await ctl(form, '?ARB:BatchID').waitFor();
  await fill(form, '?ARB:BatchID', id);
  await fill(form, '?ARB:Description', description);
  if (await ctl(form, '?ARB:ReInsert').isChecked()) {
    await ctl(form, '?ARB:ReInsert').click();
    await settled();
  }
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(batches, '?Browse:1').getByText(description).first().click();
  await settled();
  return batches;
}

async function openBatches(menu, description) {
  await ctl(menu, '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Browse:1').getByText(description).first().click();
  await settled();
  return batches;
}

// A new billing of the roofer's job 26-102 in the contract billing batch, of the kind the
// invoice type button `kind` chooses, its customer and job typed: the batch list and the form.
async function newBilling(menu, kind, what) {
  const batches = await openBatches(menu, 'Contract billing');
  await ctl(batches, '?Insert').click();
  await ctl(win('Invoice Type'), kind).click();
  const form = win(`Adding a ${what} in Batch (1)`);
  await ctl(form, '?EnteredCustomer').waitFor();
  await fill(form, '?EnteredCustomer', '2');
  await fill(form, '?ARIB:JobID', '26-102');
  return { batches, form };
}

// Posts the chosen batch and closes the list: what the posting said.
async function postBatch(batches) {
  await ctl(batches, '?Post').click();
  const told = page.getByRole('alertdialog');
  await told.waitFor();
  const said = await told.textContent();
  await told.getByRole('button', { name: 'OK' }).click();
  await settled();
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
  return said;
}

// One line of the draw request form changed in its phase form: `fields` typed in order, then OK;
// the next line's form, which OK opens, cancelled.
async function enterPhase(form, description, fields) {
  await ctl(form, '?List').getByText(description).first().click();
  await settled();
  await ctl(form, '?Change').click();
  const phase = win(`Changing a Billing Phase  (${description})`);
  await phase.waitFor();
  for (const [id, text] of fields) await fill(phase, id, text);
  await shot(`phase-${description.split(' ')[0]}`);
  await ctl(phase, '?OK').click();
  await phase.waitFor({ state: 'detached' });
  await settled();
  for (let i = 0; i < 20; i += 1) {
    const next = page.locator('section.win .win-title h2', { hasText: 'Changing a Billing Phase' });
    if (await next.count()) {
      await ctl(win('Changing a Billing Phase'), '?Cancel').click();
      await win('Changing a Billing Phase').waitFor({ state: 'detached' });
      break;
    }
    await sleep(100);
  }
  await settled();
}

const printFormat = (menu, key, list, title) => printFormat_(page, menu, key, list, title, 'firmjobs');

// The page images of a PDF, at 60 dpi, for a person to look at: their files.
function pageImages(pdf, name) {
  const prefix = path.join(results, name);
  const r = spawnSync('pdftoppm', ['-png', '-r', '60', pdf, prefix], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const info = spawnSync('pdfinfo', [pdf], { encoding: 'utf8' }).stdout;
  return { pages: Number(/Pages:\s+(\d+)/.exec(info)[1]), size: /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info).slice(1).map(Number) };
}

test('a draw and a progress billing with retention on the firm\'s own jobs, printed, posted and aged', async () => {
  const menu = win('Corvane Accounts Receivable');
  await addCustomers(menu);
  assert.deepEqual(query('SELECT "CustomerID", "CustomerName" FROM "ARCUST" ORDER BY 1'),
    [['1', customers[0].name], ['2', customers[1].name]]);

  // The README's jobs, made while the company is served.
  for (const argv of commands()) if (argv[0] === 'job') run(argv);
  const listed = run(['job', 'list', folder]);
  assert.match(listed, /26-101\s+draw\s+customer 1\s+64,500\.00\s+10\.0%\s+active\s+Harbor View Dental Office/, listed);
  assert.match(listed, /26-102\s+progress\s+customer 2\s+48,000\.00\s+5\.0%\s+active\s+Quarry Lane Warehouse Roof/, listed);

  const batches = await newInvoiceBatch(menu, '1', 'Contract billing');
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });

  // ---- the draw: the first application of 26-101
  await ctl(menu, '?Open:BrowseAIA').click();
  const jobs = win('Contractor Draw Job Selection');
  await jobs.waitFor();
  await settled();
  await shot('draw-jobs');
  await ctl(jobs, '?Browse:1').getByText('26-101').first().click();
  await ctl(jobs, '?Change').click();
  const form = win('Contractor Draw Request  (Harbor View Dental Office)');
  await form.waitFor();
  await settled();
  assert.equal(await ctl(form, '?List').locator('.lr').count(), 3);
  // The approved change order becomes the fourth line.
  await ctl(form, '?ChangeOrders').click();
  await answerUntil(async () => (await ctl(form, '?List').locator('.lr').count()) === 4);
  await enterPhase(form, 'General conditions', [['?CompletedPercent', '50']]);
  await enterPhase(form, 'Framing and drywall', [['?JCP:CurrentBilled', '7000'], ['?JCP:CurrentStoredMaterial', '3000']]);
  await enterPhase(form, 'Added sterilization room', [['?JCP:CurrentBilled', '4500']]);
  await shot('draw-form');
  const totals = {};
  for (const id of ['?TotalContractAmount', '?TotalCurrentBilled', '?TotalStoredMaterial', '?TotalRetainage']) {
    totals[id] = money(await ctl(form, id).textContent());
  }
  assert.deepEqual(totals, { '?TotalContractAmount': 64500, '?TotalCurrentBilled': 17500, '?TotalStoredMaterial': 3000,
    '?TotalRetainage': 2050 }, await controlsOf(form));

  // The period the application covers ends with this month, typed on the printing options.
  const now = new Date();
  const monthEnd = new Date(now.getFullYear(), now.getMonth() + 1, 0);
  const mm = String(monthEnd.getMonth() + 1).padStart(2, '0');
  await form.getByRole('tab', { name: 'Printing Options' }).click();
  await settled();
  const periodTo = `${mm}/${monthEnd.getDate()}/${String(monthEnd.getFullYear()).slice(2)}`;
  // As the field shows its dates: month, day and two-digit year.
  await fill(form, '?JCH:AIAEndDate', periodTo);
  assert.equal(await valueOf(form, '?JCH:AIAEndDate'), periodTo);
  await shot('draw-printing-options');
  await form.getByRole('tab', { name: 'Continuation Sheet' }).click();
  await settled();

  // Printed: the cover in the architect's and the owner's names, then the continuation sheet.
  await ctl(form, '?PrintApp').click();
  const drawPdf = await previewPdfFile(page, 'firmjobs-draw');
  const printed = pdfText(drawPdf);
  const sheetAt = printed.indexOf('Application for Payment - Continuation Sheet');
  assert.ok(sheetAt > 0, printed);
  const cover = printed.slice(0, sheetAt);
  for (const text of ['Harbor View Dental', 'Dalton & Reyes Architects', 'DR-2601', 'Tideline Builders', '60,000.00', '4,500.00',
    '64,500.00']) assert.ok(cover.includes(text), `the cover lacks ${text}:\n${cover}`);
  assert.match(cover, new RegExp(`Period To\\s+${Number(mm)}/${monthEnd.getDate()}/`), cover);
  const sheet = printed.slice(sheetAt);
  for (const line of [/General conditions\s+12,000\.00/, /Framing and drywall\s+28,000\.00/, /Electrical\s+20,000\.00/,
    /Added sterilization room\s+4,500\.00/]) assert.match(sheet, line, sheet);
  assert.match(sheet, /3,000\.00/, sheet);
  assert.match(sheet, /2,050\.00/, sheet);
  const images = pageImages(drawPdf, 'firmjobs-draw-page');
  assert.ok(images.pages >= 2, `${images.pages} pages`);
  assert.ok(images.size[0] > 0 && images.size[1] > 0);

  // Posted into a progress billing of batch 1, the form proposing it.
  await ctl(form, '?ProgressBilling').click();
  const billing = win('Create an A/R Invoice from a Draw Request');
  await answerUntil(async () => (await billing.count()) > 0);
  assert.equal(await valueOf(billing, '?BatchID'), '1', await controlsOf(billing));
  await ctl(billing, '?Proceed').click();
  const said = await answerUntil(async () => !(await billing.count()) && !(await page.getByRole('alertdialog').count()),
    (text) => (/Do you wish to finish or undo/.test(text) ? 'Finish' : /^(OK|Yes|&Yes)$/));
  assert.ok(said.some((t) => /A billing for \$20,500\.00 has been created/.test(t)), said.join(' / '));
  await settled();
  assert.equal(await valueOf(form, '?JCH:AppNo'), '2');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(jobs, '?Close').click();
  await jobs.waitFor({ state: 'detached' });

  const [[drawInvoice, drawType, drawAmount, drawRetention, drawIncome]] =
    query('SELECT "InvoiceNo", "Type", "Amount", "Retention", "IncomeAccount" FROM "ARINVB" WHERE "JobID" = \'26-101\'');
  assert.deepEqual([drawType, cents(drawAmount), cents(drawRetention), drawIncome.trim()], ['2', 20500, 2050, '4200']);
  assert.match(await postBatch(await openBatches(menu, 'Contract billing')), /20,500\.00 w(as|ere) posted from batch 1\./);
  // On A/R, the retention held included; the income on the job's own account.
  assert.deepEqual(ledger(), { 1200: 20500, 4200: -20500 });
  assert.deepEqual(query('SELECT "InvoiceNo", "Amount", "Retention" FROM "ARINV"').map(([n, a, r]) => [n.trim(), cents(a), cents(r)]),
    [[drawInvoice.trim(), 20500, 2050]]);

  // ---- the progress billing with retention on 26-102
  const { batches: second, form: pb } = await newBilling(menu, '?Progress', 'Progress Billing');
  assert.equal(money(await valueOf(pb, '?CurrentContract')), 48000, await controlsOf(pb));
  await fill(pb, '?ARIB:PercentBilled', '25');
  const seenOnForm = {};
  for (const id of ['?ARIB:Amount', '?ARIB:Retention', '?NetInvoiceAmount']) seenOnForm[id] = money(await valueOf(pb, id));
  assert.deepEqual(seenOnForm, { '?ARIB:Amount': 12000, '?ARIB:Retention': 600, '?NetInvoiceAmount': 11400 }, await controlsOf(pb));
  assert.equal(await valueOf(pb, '?ARIB:SalesRep'), 'Karen Liu');
  await shot('progress-billing');
  await ctl(pb, '?OK').click();
  await answerUntil(async () => !(await pb.count()));
  assert.match(await postBatch(second), /12,000\.00 w(as|ere) posted from batch 1\./);
  assert.deepEqual(ledger(), { 1200: 32500, 4200: -32500 });

  // ---- its retention billed once the roof is done: moved from the billing that held it, no new income
  const { batches: third, form: rb } = await newBilling(menu, '?Retention', 'Retention Billing');
  assert.equal(money(await valueOf(rb, '?FinalRetentionBilled')), 600, await controlsOf(rb));
  await shot('retention-billing');
  await ctl(rb, '?OK').click();
  await answerUntil(async () => !(await rb.count()));
  assert.match(await postBatch(third), /600\.00 w(as|ere) posted from batch 1\./);
  assert.deepEqual(ledger(), { 1200: 32500, 4200: -32500 });
  assert.deepEqual(query('SELECT "Billed", "Retained", "RetentionReconciled" FROM "JCHEADER" WHERE "JobID" = \'26-102\'')
    .map((r) => r.map(cents)), [[12000, 600, 600]]);

  // ---- the aging and the job status report over both jobs
  const aging = await printFormat(menu, 'BrowseARAgingLimits', 'AR Aging & History Reports', 'Aging');
  // Net of retention, then with it: the receivable the ledger holds is the combined.
  const grand = /Grand Totals\s+30,450\.00\s+Retention: 2,050\.00\s+Net: 30,450\.00\s+Combined: ([\d,.]+)/.exec(aging);
  assert.ok(grand, aging);
  assert.match(aging, /\(1\) Harbor View Dental\s+Inv\. Draw-001.*26-101\s+2,050\.00 R\s+18,450\.00/, aging);
  const status = await printFormat(menu, 'BrowseARJobStatLimits', 'Job Status Report', 'Job Status');
  for (const text of ['26-101', 'Harbor View Dental Office', '26-102', 'Quarry Lane Warehouse Roof', '20,500.00', '12,000.00']) {
    assert.ok(status.includes(text), `the job status report lacks ${text}:\n${status}`);
  }
  assert.equal(money(grand[1]), ledger()[1200]);
  checkBooks(folder, { sinceFirstReading: false });
});
