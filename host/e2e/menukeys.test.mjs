// The receivables menu by keys, in the real program, as a desktop menu is worked: Alt and a
// menu's letter opens that menu of the bar; in the open menu an entry's letter, with Alt or
// without, opens that entry's own window (its caption checked, then closed), never another
// entry's or a button's of the window behind; Up, Down and Enter move and pick, Left and Right
// go along the bar, Escape closes. No menu of the bar has two entries with one letter.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { backToMenu as backToMenuOn, openBrowser, screenshot, settled, signIn, signOutAndClose, windowIn } from './session.mjs';

let session;
let page;
let menu;
// The presses, menu choices and keys the page has sent to the program.
const sent = [];

const wins = () => page.locator('section.win');

// The caption of the window each entry opens first (some open the same window: the register
// choice, a batch choice, a print's preview; the action the page sends names the entry too).
const opens = {
  BrowseARCust: 'Customer Entry',
  BrowseARCustomerListLimits: 'Customer Listings',
  BrowseCMMasterAct: 'Contacts / Activities',
  BrowseCMMaster: 'Contacts',
  BrowseCMGroup: 'Communicate with Groups',
  BrowseCMLetter: 'Messages',
  BrowseContactListing: 'Contact Listings',
  SetupEmail: 'Server Information',
  BrowseARBatch: 'Accounts Receivable Invoices',
  LimitPrintInvoices: 'Invoice Printing Limits',
  LimitReprintInvoices: 'Customer Entry',
  BrowseARProofLimits: 'Invoice Proof Listing',
  BrowseInvoiceVoid: 'Automatic Invoice/Receipt Voiding',
  ImportARInv: 'Select an Invoice Batch',
  ExportARInv: 'Select an Invoice Batch',
  FinanceChargeBill: 'Finance Charge Billing',
  PrintARInvFM: 'Report Designer - Invoice',
  PrintARBillFM: 'Report Designer - Progress Billing',
  BrowseARRecpt: 'Receipts Entry',
  ReconcileBrowse: 'Reconcile Posted Receipts',
  BrowseARReceiptProofLimits: 'Receipt Proof Listing',
  ExportPostedReceipts: 'Export Posted Receipt Information',
  BrowseARAgingLimits: 'AR Aging & History Reports',
  BrowseARStatementLimits: 'Customer Statements',
  BrowseARAsOfLimits: 'AR Open AS-OF Report',
  BrowseARJobStatLimits: 'Job Status Report',
  BrowseARTaxLimits: 'A/R Tax Report',
  BrowsePhaseTotalLimits: 'Draw Phase Status Report',
  PrintARStatementFM: 'Report Designer - Harbor Ridge Statement',
  BrowseAIA: 'Contractor Draw Job Selection',
  BrowseAutoJob: 'Auto Billing Job Selection',
  BrowseTMBilling: 'Time & Material Job Billings',
  GenerateTimeBilling: 'Time Billing',
  BrowseUPB: 'Unit Price Billing Job Selection',
  PrintAIADrawFillIn: 'Print Draw Application',
  BrowseOrder: 'Sales Orders',
  BrowseQuote: 'Price Quotes',
  BrowseOrderListLimits: 'Sales Order Listing',
  BrowseQuoteListLimits: 'Price Quote Listing',
  BrowseBackorderListLimits: 'Backorder Listing',
  PrintSalesOrderFM: 'Report Designer - Sales Order',
  PrintSOPickTicketFM: 'Report Designer - Pick Ticket',
  PrintSOPackSlipFM: 'Report Designer - Packing Slip',
  PrintPriceQuoteFM: 'Report Designer - Price Quote',
  PointOfSale: 'Select a Cash Register',
  BrowseCSBatch: 'Cash Register Transactions',
  BrowseCSHistoryLimits: 'Cash Sales History Listing',
  ViewCashDrawer: 'Select a Cash Register',
  AdjustDrawerFloat: 'Select a Cash Register',
  ProcessCardBatch: 'Credit Card Batch Summary',
  PrintARAgingFM: 'Report Designer - Open Invoices with Their Lines',
  'PrintARAgingFM:Print': 'Print Preview',
  PrintARCustFM: 'Report Designer - Customers and Their Notes',
  'PrintARCustFM:Print': 'Print Preview',
  PrintARJobStatFM: 'Report Designer - Invoices by Job',
  'PrintARJobStatFM:Print': 'Print Preview',
  PrintARRcptFM: 'Report Designer - Receipts and What They Paid',
  'PrintARRcptFM:Print': 'Print Preview',
  PrintAIACoverFM: 'Report Designer - New report',
  PrintAIAContinuationFM: 'Report Designer - Draw Continuation Sheet',
  'PrintAIAContinuationFM:Print': 'Print Preview',
};

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
  menu = windowIn(page, 'Corvane Accounts Receivable');
  page.on('request', (r) => {
    if (r.method() !== 'POST' || !r.url().includes('/api/action')) return;
    const a = r.postDataJSON();
    if (['menu', 'press', 'key'].includes(a?.action)) sent.push(a);
  });
});

after(() => signOutAndClose(session));

// The bar's menus and their entries as the page shows them, each with its underlined letter.
function bar() {
  return menu.locator('.menubar').evaluate((ul) => [...ul.children].map((li) => {
    const b = li.querySelector(':scope > button');
    const entries = [...li.querySelectorAll(':scope > ul.menu > li > button')].map((e) => ({
      id: e.closest('[data-id]').dataset.id, text: e.textContent, key: e.querySelector('u')?.textContent.toLowerCase() ?? '',
    }));
    return { id: li.dataset.id, text: b.textContent, key: b.querySelector('u')?.textContent.toLowerCase() ?? '', entries };
  }));
}

const openMenus = () => menu.locator('ul.menu:not([hidden])');
const lit = () => page.evaluate(() => (document.activeElement?.getAttribute('role') === 'menuitem'
  ? document.activeElement.textContent : null));

// The keys go to the menu window, nothing of it open (nor above it, when `closing`).
async function toMenu(closing = false) {
  if (closing) await backToMenu();
  await menu.locator('.win-title h2').click();
  assert.equal(await openMenus().count(), 0);
}

// The ids of what the page chose or pressed in the menu window since `from`.
async function chosen(from) {
  const out = [];
  const id = await menu.getAttribute('data-window');
  for (const a of sent.slice(from)) {
    if (String(a.window) !== id || !a.control) continue;
    out.push(`${a.action} ${await menu.locator(`[data-feq="${a.control}"]`).first().getAttribute('data-id')}`);
  }
  return out;
}

// Waits for what the last key opened: a window above the menu or a question. Answers the
// caption of the newest window, or the question's text.
async function opened() {
  await page.waitForFunction(() => document.querySelectorAll('section.win').length > 1
    || document.querySelector('[role="alertdialog"]'), null, { timeout: 20000 });
  await settled(page);
  const ask = page.getByRole('alertdialog');
  if (await ask.count()) return (await ask.locator('.message-text').textContent()).trim();
  return (await wins().last().locator('.win-title h2').textContent()).trim();
}

const backToMenu = () => backToMenuOn(page);

test('no menu of the bar has two entries with one letter, and every entry has one', async () => {
  const menus = await bar();
  assert.ok(menus.length > 5, `the bar has ${menus.length} menus`);
  assert.equal(new Set(menus.map((m) => m.key)).size, menus.length, 'each menu its own letter');
  for (const m of menus) {
    const keys = m.entries.map((e) => e.key);
    assert.ok(keys.every((k) => k), `every entry of ${m.text} has a letter`);
    assert.equal(new Set(keys).size, keys.length, `${m.text}: ${keys.join(' ')}`);
  }
});

test("each entry's letter in its open menu opens that entry's own window", async () => {
  const menus = await bar();
  let n = 0;
  const missed = [];
  for (const m of menus) {
    for (const e of m.entries) {
      if (e.id === '?Menu:Exit') continue;
      const name = e.id.slice('?Menu:'.length);
      assert.ok(opens[name], `the caption ${e.text} (${name}) opens is known`);
      await toMenu();
      await page.keyboard.press(`Alt+${m.key}`);
      await menu.locator(`[data-id="${m.id}"] > ul.menu:not([hidden])`).waitFor();
      // With Alt and without, in turn; "E&xport Invoices" with Alt (Alt+X was the session's end).
      n += 1;
      const alt = n % 2 === 0 || e.key === 'x';
      const from = sent.length;
      await page.keyboard.press(alt ? `Alt+${e.key}` : e.key);
      const got = await opened();
      assert.equal(await openMenus().count(), 0, 'the menu has closed');
      const did = await chosen(from);
      if (got !== opens[name] || did.join() !== `menu ${e.id}`) {
        missed.push(`${m.text} / ${e.text} (${alt ? 'Alt+' : ''}${e.key}): "${got}", ${did.join(', ')}`);
      }
      await backToMenu();
    }
  }
  assert.equal(n, Object.keys(opens).length);
  assert.deepEqual(missed, []);
});

test('Alt and each letter of the bar opens that menu; Escape closes it', async () => {
  for (const m of await bar()) {
    await toMenu(true);
    await page.keyboard.press(`Alt+${m.key}`);
    await menu.locator(`[data-id="${m.id}"] > ul.menu:not([hidden])`).waitFor();
    assert.equal(await openMenus().count(), 1);
    assert.equal(await lit(), m.entries[0].text, `${m.text} opens on its first entry`);
    await page.keyboard.press('Escape');
    assert.equal(await openMenus().count(), 0);
    assert.equal(await lit(), null);
  }
  assert.equal(await wins().count(), 1, 'nothing opened');
});

test('Up, Down and Enter pick an entry; Left and Right go along the bar; no key goes past the menu', async () => {
  const menus = await bar();
  const register = menus.find((m) => /Register/.test(m.text));
  await toMenu(true);
  const from = sent.length;
  await page.keyboard.press(`Alt+${register.key}`);
  assert.equal(await lit(), register.entries[0].text);
  await page.keyboard.press('ArrowUp');
  assert.equal(await lit(), register.entries.at(-1).text, 'Up from the first goes round to the last');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await lit(), register.entries[1].text);
  // A letter no entry of the menu has, with Alt and without: nothing (the window's buttons
  // have it: Customer &Listings).
  await page.keyboard.press('l');
  await page.keyboard.press('Alt+l');
  assert.equal(await lit(), register.entries[1].text);
  await screenshot(page, 'menukeys-01-register');
  await page.keyboard.press('Enter');
  assert.equal(await opened(), opens[register.entries[1].id.slice('?Menu:'.length)]);
  assert.deepEqual(await chosen(from), [`menu ${register.entries[1].id}`], 'nothing but the entry reached the program');
  assert.equal(await openMenus().count(), 0);
  await backToMenu();

  // Right and Left: the neighbouring menus, round the ends of the bar.
  await toMenu();
  await page.keyboard.press(`Alt+${menus[0].key}`);
  await page.keyboard.press('ArrowRight');
  await menu.locator(`[data-id="${menus[1].id}"] > ul.menu:not([hidden])`).waitFor();
  assert.equal(await openMenus().count(), 1);
  assert.equal(await lit(), menus[1].entries[0].text);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await menu.locator(`[data-id="${menus.at(-1).id}"] > ul.menu:not([hidden])`).waitFor();
  assert.equal(await openMenus().count(), 1);
  await page.keyboard.press('Escape');
  assert.equal(await openMenus().count(), 0);
  assert.equal(await wins().count(), 1, 'nothing opened');
});
