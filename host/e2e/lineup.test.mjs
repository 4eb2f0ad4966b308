// What the clerk reads stands where it belongs, on the sample company at 1400 × 950: the
// unit-price billing's totals each under its Amount column, Receipts Entry's columns whole in
// their list, Contact Manager's user list wide enough for "ADM  Administrator", the draw form's
// County clear of Application Date's calendar button, and on a new invoice the start of two
// customers' names ("R", then Tab) drops the name list open with the first of them shown whole.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { control, openBrowser, screenshot, signIn, windowIn, signOutAndClose } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const shot = (name) => screenshot(page, name);
const menu = () => win('Corvane Accounts Receivable');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(250);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

async function closeWindow(w) {
  await w.locator('.win-close').click();
  await w.waitFor({ state: 'detached' });
  await settled();
}

// The right edge of the list's column headed `head`.
async function columnRight(list, head) {
  const box = await list.locator('.list-head > *', { hasText: new RegExp(`^${head}$`) }).first().boundingBox();
  return box.x + box.width;
}

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

// Whatever a test left open (it failed half-way) is closed, so the next starts at the menu.
afterEach(async () => {
  for (let i = 0; i < 10 && await page.locator('section.win').count() > 1; i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) await ask.getByRole('button').first().click();
    else await page.locator('section.win').last().locator('.win-close').click();
    await settled();
  }
});

test("the unit-price billing's totals stand each under its Amount column", async () => {
  await ctl(menu(), '?Open:BrowseUPB').click();
  const jobs = win('Unit Price Billing Job Selection');
  await jobs.waitFor();
  await settled();
  await jobs.getByText('25-107').first().click();
  await ctl(jobs, '?Change').click();
  const form = win('Unit Price Billing');
  await ctl(form, '?TotalEstimated').waitFor();
  await settled();
  await shot('lineup-upb');
  const list = ctl(form, '?List');
  for (const [total, head] of [['?TotalEstimated', 'Est. Amount'], ['?TotalPriorBilled', 'Prior Amount'],
    ['?TotalCurrentBilled', 'Current Amount'], ['?TotalBilledToDate', 'Amount to Date']]) {
    const box = await ctl(form, total).boundingBox();
    const right = await columnRight(list, head);
    assert.ok(Math.abs(box.x + box.width - right) <= 4, `${total} ends at ${box.x + box.width}, its column at ${right}`);
  }
  await ctl(form, '?Cancel').click();
  await ctl(jobs, '?Close').click();
  await jobs.waitFor({ state: 'detached' });
});

test("Receipts Entry's columns stand whole in their list", async () => {
  await ctl(menu(), '?Open:BrowseARRecpt').click();
  const w = win('Receipts Entry');
  await ctl(w, '?BROWSE:1').waitFor();
  await settled();
  await shot('lineup-receipts');
  const list = ctl(w, '?BROWSE:1');
  const body = await list.locator('.list-body').boundingBox();
  const amount = await columnRight(list, 'Amount');
  assert.ok(amount <= body.x + body.width + 0.5, `the Amount column ends at ${amount}, the list at ${body.x + body.width}`);
  assert.equal(await list.evaluate((e) => e.classList.contains('wider')), false, 'the list does not scroll sideways');
  await closeWindow(w);
});

test("Contact Manager's user list shows the user's id and name whole", async () => {
  await ctl(menu(), '?Open:BrowseCMMasterAct').click();
  const w = win('Contacts / Activities');
  await ctl(w, '?USERIDLIMIT').waitFor();
  await settled();
  await shot('lineup-contact-manager');
  const fit = await ctl(w, '?USERIDLIMIT').evaluate((s) => {
    const text = s.options[s.selectedIndex]?.text ?? '';
    const context = document.createElement('canvas').getContext('2d');
    context.font = getComputedStyle(s).font;
    const need = context.measureText(text).width;
    const cs = getComputedStyle(s);
    // The drop arrow takes about 20 pixels of the box.
    const room = s.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight) - 20;
    return { text, need, room };
  });
  assert.match(fit.text, /^ADM\s+Administrator$/);
  assert.ok(fit.need <= fit.room, `"${fit.text}" needs ${fit.need} px, the list shows ${fit.room}`);
  await closeWindow(w);
});

test("the draw form's County stands clear of Application Date's calendar button", async () => {
  await ctl(menu(), '?Open:BrowseAIA').click();
  const jobs = win('Contractor Draw Job Selection');
  await jobs.waitFor();
  await settled();
  await jobs.getByText('25-108').first().click();
  await ctl(jobs, '?Change').click();
  const form = page.locator('section.win', { hasText: 'Contractor Draw Request' }).last();
  await form.getByRole('tab', { name: 'Printing Options' }).click();
  await settled();
  await shot('lineup-draw-printing-options');
  const button = await ctl(form, '?PopCalendar:2').boundingBox();
  for (const id of ['?JCH:AIACounty:Prompt', '?JCH:AIAState:Prompt']) {
    const prompt = await ctl(form, id).locator('xpath=.').evaluate((e) => {
      const r = document.createRange();
      r.selectNodeContents(e);
      const b = r.getBoundingClientRect();
      return { x: b.x, right: b.right, y: b.y, bottom: b.bottom };
    });
    const apart = prompt.x >= button.x + button.width || prompt.bottom <= button.y || prompt.y >= button.y + button.height;
    assert.ok(apart, `${id} (${prompt.x}–${prompt.right}) lies over the calendar button (${button.x}–${button.x + button.width})`);
  }
  await ctl(form, '?Cancel').click();
  await settled();
  await ctl(jobs, '?Close').click();
  await jobs.waitFor({ state: 'detached' });
});

test('the start of two names drops the name list open on the first of them, shown whole', async () => {
  await ctl(menu(), '?Open:BrowseARBatch').click();
  const batches = win('Accounts Receivable Invoices');
  await ctl(batches, '?Insert').waitFor();
  await settled();
  await ctl(batches, '?Insert').click();
  const kind = win('Invoice Type');
  await kind.waitFor();
  await kind.getByRole('button', { name: 'Trade Invoice' }).click();
  const form = page.locator('section.win', { hasText: 'Adding' }).last();
  const entry = form.locator('[data-id="?EnteredCustomer"]').locator('xpath=descendant-or-self::input').first();
  await entry.waitFor();
  await entry.fill('R');
  await entry.press('Tab');
  const names = ctl(form, '?LOCALCUSTOMERNAME');
  await names.locator('.combo-list').waitFor({ state: 'visible' });
  await shot('lineup-customer-names');
  assert.equal(await names.locator('xpath=descendant-or-self::input').first().inputValue(), 'Rainier Medical Plaza');
  assert.equal((await ctl(form, '?ARC:Address').textContent()).trim(), '1712 S 11th St');
  assert.equal((await ctl(form, '?ARC:Phone').textContent()).trim(), '(253) 555-0124');
  await names.locator('.combo-list li', { hasText: 'Ruston Way Restaurants' }).first().click();
  await settled();
  assert.equal((await ctl(form, '?ARC:Address').textContent()).trim(), '5105 Ruston Way');
  await ctl(form, '?Cancel').click();
  await settled();
  for (let i = 0; i < 3 && await page.getByRole('alertdialog').count(); i += 1) {
    await page.getByRole('alertdialog').getByRole('button').first().click();
    await settled();
  }
  await ctl(batches, '?Close').click();
  await batches.waitFor({ state: 'detached' });
});
