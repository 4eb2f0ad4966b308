// What every browser test file of the real program starts from: a headless Chromium with a
// profile of its own (gone afterwards), the page it shows, and the administrator's sign-in.
// The runner (run.mjs) gives the server's address and the user in CRV_E2E_* variables.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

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

// The text of a PDF the program wrote, laid out as on its page.
export function pdfText(file) {
  const r = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}
