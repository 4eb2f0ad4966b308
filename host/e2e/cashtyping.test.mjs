// The cash a cashier types, in the real program. One can of interior paint at the counter is a
// 46.33 sale (42.00 and its tax). On "Sale Total", "Cash" proposes 46.33 and puts the focus on
// the cash field; the customer's 50 typed there key by key takes the proposal's place, and the
// change is 3.67 once the field is left by Tab. "Cash" again keeps the 50.00; 60 typed over it
// and Enter gives 13.67. The keypad still works on the amount as it stands: "1" makes 60.00
// into 600.01, "<--" takes the digit back. The sale is then given up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { signOutAndClose, control as ctl, newSale, openBrowser, screenshot, settled, signIn, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);

before(async () => {
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

test('the cash typed after "Cash" replaces the amount proposed, and the change follows it', async () => {
  const { registers, sale, code } = await newSale(page);
  await code.click();
  await page.keyboard.type('PAINT-INT');
  await page.keyboard.press('Enter');
  await ctl(sale, '?LIST').getByText('Interior latex paint, eggshell').first().waitFor();
  await settled(page);
  await ctl(sale, '?TOTAL').click();

  const tender = win('Sale Total');
  const cash = ctl(tender, '?CSHB:CASHTENDERED');
  await cash.waitFor();
  await settled(page);
  const shows = async (id) => (await ctl(tender, id).textContent()).trim();
  assert.equal(await shows('?CSHB:TOTAL'), '46.33');
  // "Cash": the amount it leaves in the field, which has the focus.
  const pressCash = async () => {
    await ctl(tender, '?CASH').click();
    await page.waitForFunction(() => document.activeElement?.dataset.id === '?CSHB:CASHTENDERED');
    await settled(page);
    return (await cash.inputValue()).trim();
  };
  // Keys typed one by one, the field then left by `leave`: the change shown.
  const typeCash = async (keys, leave) => {
    for (const key of keys) await page.keyboard.press(key);
    assert.equal(await cash.inputValue(), keys, 'what is typed takes the place of what the field held');
    await page.keyboard.press(leave);
    await settled(page);
    assert.equal((await cash.inputValue()).trim(), `${keys}.00`);
    return shows('?CSHB:CHANGE');
  };

  // "Cash" proposes what is due; the customer's 50 takes its place.
  assert.equal(await pressCash(), '46.33');
  assert.equal(await typeCash('50', 'Tab'), '3.67');
  assert.equal(await shows('?TotalAmountTendered'), '50.00');
  await screenshot(page, 'cashtyping-01-change');
  // "Cash" on a field that holds an amount keeps it; 60 typed over it, left by Enter.
  assert.equal(await pressCash(), '50.00');
  assert.equal(await typeCash('60', 'Enter'), '13.67');

  // The keypad adds its digit to the amount as it stands, whatever the field shows selected.
  assert.equal(await pressCash(), '60.00');
  for (const [button, amount, change] of [['?BUTTON1', '600.01', '553.68'], ['?BUTTONDELETE', '60.00', '13.67']]) {
    await ctl(tender, button).click();
    await settled(page);
    assert.equal((await cash.inputValue()).trim(), amount);
    assert.equal(await shows('?CSHB:CHANGE'), change);
  }

  // Given up: the cash is handed back, the sale dropped.
  await ctl(tender, '?CANCEL').click();
  const refunded = page.getByRole('alertdialog');
  await refunded.waitFor();
  assert.match(await refunded.textContent(), /Has the customer been properly refunded\?/);
  await refunded.getByRole('button').first().click();
  await tender.waitFor({ state: 'detached' });
  await settled(page);
  await ctl(sale, '?EXIT').click();
  const sure = page.getByRole('alertdialog');
  await sure.waitFor();
  await sure.getByRole('button', { name: 'Yes' }).click();
  await sale.waitFor({ state: 'detached' });
  await ctl(registers, '?CLOSE').click();
  await registers.waitFor({ state: 'detached' });
});
