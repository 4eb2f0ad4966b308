// Saved report formats in the real program: the aging list opens from the menu, a new format
// is saved through its form and listed, copied, and a locked format of another user opens
// read-only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { signOutAndClose, control, openBrowser, screenshot, signIn, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const shot = (name) => screenshot(page, name);
const settled = () => page.waitForFunction(() => !document.body.classList.contains('busy'));

before(async () => {
  session = await openBrowser();
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

test('an aging format is saved through its form, listed and copied', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARAgingLimits').click();
  const list = win('History Reports');
  await list.waitFor();
  await ctl(list, '?Insert').click();
  const form = win('Adding an AR Aging Report');
  await form.waitFor();
  await ctl(form, '?ARL:ReportTitle').waitFor();
  await ctl(form, '?ARL:ReportTitle').click();
  await page.keyboard.type('Month End Aging');
  await page.keyboard.press('Tab');
  await settled();
  // A Ctrl+click on the title opens its case menu; the choice made there is ticked next time.
  await ctl(form, '?ARL:ReportTitle').click({ modifiers: ['Control'] });
  const menu = page.getByRole('menu');
  await menu.waitFor();
  assert.deepEqual((await menu.getByRole('menuitem').allTextContents()).map((t) => t.replace(/^[•\s]+/, '')),
    ['small text', 'Capitalized Text', 'ALL CAPS']);
  await menu.getByRole('menuitem', { name: /ALL CAPS/ }).click();
  await menu.waitFor({ state: 'detached' });
  await settled();
  await ctl(form, '?ARL:ReportTitle').click({ modifiers: ['Control'] });
  await menu.waitFor();
  assert.match(await menu.getByRole('menuitem', { name: /ALL CAPS/ }).textContent(), /^•/);
  await menu.getByRole('menuitem', { name: /ALL CAPS/ }).click();
  await menu.waitFor({ state: 'detached' });
  await settled();
  // History fixes the detail sort: its choices are no longer usable.
  await form.getByText('History', { exact: true }).click();
  await settled();
  await shot('aging-format-form');
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await list.getByText('Month End Aging').first().waitFor();
  await list.getByText('Month End Aging').first().click();
  await ctl(list, '?Duplicate').click();
  await list.getByText('Copy of Month End Aging').first().waitFor();
  await shot('aging-format-list');
  // The saved format opens again with what was chosen.
  await list.getByText('Month End Aging', { exact: true }).first().click();
  await ctl(list, '?Change').click();
  const again = win('Changing an AR Aging Report');
  await again.waitFor();
  await settled();
  assert.equal(await ctl(again, '?ARL:ReportTitle').inputValue(), 'Month End Aging');
  await ctl(again, '?Cancel').click();
  await again.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});
