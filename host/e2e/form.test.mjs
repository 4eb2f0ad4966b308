// The customer form of the real program as a clerk types into it: keys land in the field they
// were typed into whatever the delay, refused entries say why and never lock the form, and
// numbers too large for their field are refused rather than stored wrapped.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { closeBrowser, control, openBrowser, screenshot, signIn, windowIn } from './session.mjs';

let session;
let page;
let delay = 0; // added to every action on its way to the server

const win = (caption) => windowIn(page, caption);
const ctl = control;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (name) => screenshot(page, name);

before(async () => {
  session = await openBrowser();
  ({ page } = session);
  // A slow network: each action reaches the server `delay` ms late (still in order).
  await page.route('**/api/action', async (route) => {
    if (delay) await sleep(delay);
    await route.continue();
  });
  await signIn(page);
});

// A test that failed half-way leaves no window behind for the next one.
afterEach(async () => {
  delay = 0;
  for (let i = 0; i < 10 && await page.locator('section.win').count() > 1; i += 1) {
    const box = page.getByRole('alertdialog');
    if (await box.count()) await box.getByRole('button').first().click();
    else await page.locator('section.win').last().locator('.win-close').click();
    await sleep(500);
  }
});

after(() => closeBrowser(session));

async function openCustomers() {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARCust').click();
  const list = win('Customer');
  await list.getByText('Abbott Street Builders').first().waitFor();
  return list;
}

async function newCustomer(list) {
  await ctl(list, '?Insert').click();
  const form = win('Adding a Customer');
  await form.waitFor();
  await ctl(form, '?ARC:CustomerName').waitFor();
  return form;
}

// Waits until the server has caught up with everything the browser sent.
async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(delay * 2 + 300);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

const value = (form, id) => ctl(form, id).inputValue();

// Name, Address, Address 2, City, State and Zip, typed with Tab between and no pause at all.
async function typeAddress(form, n) {
  await ctl(form, '?ARC:CustomerName').click();
  await settled();
  const parts = [`Name ${n}`, `${n} Main St`, `Unit ${n}`, 'Tacoma', 'wa', '98402'];
  for (let i = 0; i < parts.length; i += 1) {
    await page.keyboard.type(parts[i]);
    if (i < parts.length - 1) await page.keyboard.press('Tab');
  }
  return parts;
}

async function expectAddress(form, n) {
  assert.equal(await value(form, '?ARC:CustomerName'), `Name ${n}`);
  assert.equal(await value(form, '?ARC:Address'), `${n} Main St`);
  assert.equal(await value(form, '?ARC:Address2'), `Unit ${n}`);
  assert.equal(await value(form, '?ARC:City'), 'Tacoma');
  assert.equal(await value(form, '?ARC:State'), 'WA');
  assert.equal(await value(form, '?ARC:Zip'), '98402');
}

test('keys typed right after Tab land in the next field, and are saved there', async () => {
  const list = await openCustomers();
  for (const [round, ms] of [[1, 0], [2, 0], [3, 200]]) {
    delay = ms;
    const form = await newCustomer(list);
    const n = `0${round}00`;
    await typeAddress(form, n);
    await settled();
    await expectAddress(form, n);
    await ctl(form, '?OK').click();
    await form.waitFor({ state: 'detached' });
    delay = 0;
    // What was saved: the record opened again shows every part in its own field.
    await list.getByText(`Name ${n}`).first().click();
    await ctl(list, '?Change').click();
    const again = win('Changing a Customer');
    await again.waitFor();
    await settled();
    await expectAddress(again, n);
    await ctl(again, '?Cancel').click();
    await again.waitFor({ state: 'detached' });
  }
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('a refused entry says why, and Cancel and Esc still close the form', async () => {
  const list = await openCustomers();
  const cases = [
    ['?ARC:CreditLimit', 'abc', /not a number/],
    ['?ARC:NonTaxPermitExpires', '02/31/2026', /not a date/],
    ['?ARC:CreditLimit', '1234567890123', /too large/],
    ['?ARC:PriceLevel', '300', /too large.*255/],
  ];
  for (const [i, [id, text, why]] of cases.entries()) {
    const form = await newCustomer(list);
    await form.getByRole('tab', { name: 'Miscellaneous' }).click();
    await ctl(form, id).waitFor({ state: 'visible' });
    await ctl(form, id).click();
    await ctl(form, id).fill(text);
    await page.keyboard.press('Tab');
    const note = form.locator('.field-note.error');
    await note.waitFor();
    assert.match(await note.textContent(), why);
    // The focus is back on the refused field.
    await page.waitForFunction((want) => document.activeElement?.dataset.id === want, id);
    await shot(`form-refused-${i}`);
    if (i % 2 === 0) {
      await ctl(form, '?Cancel').click();
    } else {
      await page.keyboard.press('Escape');
    }
    await form.waitFor({ state: 'detached' });
  }
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

// The City as a clerk types or pastes into it refuses what the company command refuses for a
// line of text, saying why in the same words, and keeps the focus; an emoji stays.
test('a character a line of text cannot hold is refused in the City as the command refuses it', async () => {
  const company = process.env.CRV_E2E_COMPANY;
  const refusedByCommand = (text) => {
    const r = spawnSync(process.env.CRV_CORVANE, ['company', 'set', company, '--city', text], { encoding: 'utf8' });
    assert.notEqual(r.status, 0, `the command took ${JSON.stringify(text)}`);
    const said = /is one line of text: (.*)$/m.exec(r.stderr);
    assert.ok(said, r.stderr);
    return said[1];
  };
  const list = await openCustomers();
  const form = await newCustomer(list);
  const city = ctl(form, '?ARC:City');
  for (const ch of ['\u202E', '\u0007', '\u200B', '\uFEFF', '\u3164', '\uE000', '\u0378', '\u{16FE4}', '\u{1D159}',
    '\uFE0F', '\u2066']) {
    const text = `Tac${ch}oma`;
    await city.click();
    await city.fill(text);
    await page.keyboard.press('Tab');
    const note = form.locator('.field-note.error');
    await note.waitFor();
    assert.equal(await note.textContent(), `This field is one line of text: ${refusedByCommand(text)}`);
    await page.waitForFunction((want) => document.activeElement?.dataset.id === want, '?ARC:City');
  }
  await shot('form-city-refused');
  // A red heart, its presentation selector after it, is taken and the focus moves on.
  await city.click();
  await city.fill('Tacoma \u2764\uFE0F');
  await page.keyboard.press('Tab');
  await settled();
  assert.equal(await form.locator('.field-note.error').count(), 0);
  assert.equal(await value(form, '?ARC:City'), 'Tacoma \u2764\uFE0F');
  await page.keyboard.press('Escape');
  const box = page.getByRole('alertdialog');
  await Promise.race([form.waitFor({ state: 'detached' }), box.waitFor()]);
  if (await box.count()) await box.getByRole('button', { name: /^(&?Yes|OK)$/ }).first().click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('a name longer than its field is not cut without a word', async () => {
  const list = await openCustomers();
  const form = await newCustomer(list);
  await ctl(form, '?ARC:CustomerName').click();
  await page.keyboard.type('x'.repeat(55));
  const note = form.locator('.field-note');
  await note.waitFor();
  assert.match(await note.textContent(), /at most 50 characters/);
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('the keyboard: first field, Alt+letter on a tab, Insert, the locator by character', async () => {
  const list = await openCustomers();
  const form = await newCustomer(list);
  await settled();
  // A new record starts on its first entry field, not on the map button drawn before it.
  assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'INPUT');
  // Alt+letter on a tab shows it and puts the focus on its first field.
  await page.keyboard.press('Alt+m');
  await page.waitForFunction(() => document.activeElement?.dataset.id === '?ARC:Active'
    || document.activeElement?.closest('[data-id]')?.dataset.id === '?ARC:Active');
  // Insert on the General tab presses that tab's Insert (a phone number).
  await page.keyboard.press('Alt+g');
  await page.waitForFunction(() => document.activeElement?.closest('[data-id]')?.dataset.id === '?ARC:CustomerID');
  const count = await page.locator('section.win').count();
  await page.keyboard.press('Insert');
  await page.waitForFunction((n) => document.querySelectorAll('section.win').length > n, count);
  await page.keyboard.press('Escape');
  await page.waitForFunction((n) => document.querySelectorAll('section.win').length === n, count);
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });

  // The locator takes the characters typed: "&" is not the 7 key's code.
  await ctl(list, '?Browse:1').focus();
  await settled();
  await page.keyboard.type('dalton &');
  await page.waitForFunction(() => /^dalton &/i.test(document.querySelector('[data-id="?Locator"]')?.value ?? ''));
  await page.waitForFunction(() => document.querySelector('[data-id="?Browse:1"] .lr.selected')?.textContent.includes('Dalton & Reyes'));
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('a resizable window resizes in the browser and its list shows the rows that fit', async () => {
  const list = await openCustomers();
  const rows = () => list.locator('[data-id="?Browse:1"] .lr').count();
  const before = await rows();
  const grip = await list.locator('.win-grip').boundingBox();
  await page.mouse.move(grip.x + 6, grip.y + 6);
  await page.mouse.down();
  await page.mouse.move(grip.x + 106, grip.y + 206, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction((n) => document.querySelectorAll('[data-id="?Browse:1"] .lr').length > n, before);
  await shot('resized-list');
  await list.locator('.win-max').click();
  await page.waitForFunction(() => {
    const w = [...document.querySelectorAll('section.win')].pop();
    return w.offsetWidth > window.innerWidth - 40;
  });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('icons are drawn and the history totals sit under their columns', async () => {
  const list = await openCustomers();
  await list.getByText('Abbott Street Builders').first().click();
  await ctl(list, '?Change').click();
  const form = win('Changing a Customer');
  await form.waitFor();
  assert.equal(await ctl(form, '?MAPADDRESS').locator('svg').count(), 1);
  assert.equal(await form.locator('.win-title svg').count(), 1);
  await form.getByRole('tab', { name: 'History' }).click();
  await ctl(form, '?InvoiceTotal').waitFor({ state: 'visible' });
  const prompt = await ctl(form, '?TotalsPrompt').boundingBox();
  const total = await ctl(form, '?InvoiceTotal').boundingBox();
  const header = await ctl(form, '?Browse:4').locator('.lh', { hasText: 'Orig. Amt.' }).boundingBox();
  assert.ok(prompt.x + prompt.width <= total.x + 1, 'the total does not overlap its label');
  assert.ok(Math.abs(total.x + total.width - (header.x + header.width)) <= 4, 'the total ends where its column ends');
  assert.equal(await form.locator('[data-id="?VoidIcon"] svg').count(), 1);
  await shot('history-totals');
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});

test('signing out closes each window through its own close, then the worker ends by itself', async () => {
  const list = await openCustomers();
  await newCustomer(list);
  await page.locator('#sign-out').click();
  await page.getByText('You have signed out.').waitFor();
  const { readFileSync } = await import('node:fs');
  await sleep(500);
  const log = readFileSync(process.env.CRV_E2E_SERVER_LOG, 'utf8');
  assert.match(log, /closing: signed out/);
  assert.doesNotMatch(log, /abnormally/);
  // Nothing of the ended session is left in the company's temporary folder.
  const { readdirSync, existsSync } = await import('node:fs');
  const sessions = path.join(process.env.CRV_E2E_COMPANY, 'temp', 'sessions');
  // The running server keeps one folder of its own, holding its lock; no session's folder is left.
  // The worker ends by itself and its folder goes with it: on a busy machine that takes a while.
  const left = () =>
    existsSync(sessions)
      ? readdirSync(sessions).flatMap((server) =>
          readdirSync(path.join(sessions, server)).filter((f) => f !== '.server-lock'))
      : [];
  for (let waited = 0; left().length && waited < 60000; waited += 250) await sleep(250);
  assert.deepEqual(left(), []);
});
