// Message templates in the real program: an e-mail template and a letter template made in
// the browser, and a contact group's filter. The e-mail's merge fields and the filter's pieces
// go in at the caret; the letter's body is written in the rich-text editor (bold words, a merge
// field put where the caret is), saved as RTF, and shows the same when opened again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { signOutAndClose, control, openBrowser, screenshot, signIn, windowIn } from './session.mjs';

let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const shot = (name) => screenshot(page, name);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(300);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

before(async () => {
  session = await openBrowser();
  ({ page } = session);
  await signIn(page);
});

after(() => signOutAndClose(session));

async function newTemplate(list, kind, caption) {
  await ctl(list, '?INSERT:3').click();
  const chooser = win('Message Type');
  await chooser.waitFor();
  await ctl(chooser, kind).click();
  const form = win(caption);
  await form.waitFor();
  await settled();
  return form;
}

async function typeTitle(form, title) {
  await ctl(form, '?CML:Title').click();
  await page.keyboard.type(title);
  await page.keyboard.press('Tab');
  await settled();
}

test('an e-mail template and a letter template are made, and the letter opens as it was saved', async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseCMLetter').click();
  const list = win('Messages');
  await list.waitFor();

  // The e-mail template: a plain text box. A merge field goes where the user left the caret,
  // or over what they selected, counted in characters ("é" is two bytes on the server).
  const email = await newTemplate(list, '?Email', 'Adding an Email Message');
  await typeTitle(email, 'Spring visit');
  await ctl(email, '?CML:SourceFile').selectOption('Contacts');
  await settled();
  const text = ctl(email, '?CML:Text');
  await text.click();
  await page.keyboard.type('Hello , the café opens in May.');
  await page.keyboard.press('Home');
  for (let i = 0; i < 6; i += 1) await page.keyboard.press('ArrowRight');
  await ctl(email, '?MergeField').selectOption('Contact');
  await settled();
  assert.equal(await text.inputValue(), 'Hello {Contact}, the café opens in May.');
  await text.click();
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('Shift+ArrowLeft');
  await ctl(email, '?MergeField').selectOption('Date');
  await settled();
  assert.equal(await text.inputValue(), 'Hello {Contact}, the café opens in {Date}.');
  // Picked again without the caret placed anew: the field follows the text.
  await ctl(email, '?MergeField').selectOption('User Name');
  await settled();
  assert.equal(await text.inputValue(), 'Hello {Contact}, the café opens in {Date}.{User Name}');
  await ctl(email, '?OK').click();
  await email.waitFor({ state: 'detached' });
  await list.getByText('Spring visit').first().waitFor();

  // The letter: formatted text, and a merge field dropped at the caret.
  const letter = await newTemplate(list, '?Letter', 'Adding a Letter');
  const editor = ctl(letter, '?CML:Text');
  const body = editor.locator('.rtf-page');
  await body.waitFor();
  for (const tip of ['New', 'Open', 'Save', 'Print', 'Find', 'Find and Replace', 'Cut', 'Copy', 'Paste', 'Undo', 'Redo',
    'Tab stops', 'Paragraph indents', 'Left Alignment', 'Center Alignment', 'Right Alignment', 'Justify Alignment',
    'Bullets and numbering', 'Font name', 'Font size', 'Font charset', 'Bold', 'Italic', 'Underline', 'Font color', 'Highlight']) {
    assert.equal(await editor.locator(`.rtf-toolbar [title="${tip}"]`).count(), 1, `the toolbar's ${tip}`);
  }
  await typeTitle(letter, 'Welcome letter');
  await body.click();
  await page.keyboard.type('Dear , welcome aboard.');
  await page.keyboard.press('Enter');
  await editor.locator('.rtf-toolbar [title="Bold"]').click();
  await page.keyboard.type('Thank you');
  await editor.locator('.rtf-toolbar [title="Bold"]').click();
  await page.keyboard.type(' for your order.');
  // The caret after "Dear ": the field goes there.
  await body.locator('p').first().click();
  await page.keyboard.press('Home');
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('ArrowRight');
  await sleep(200);
  await ctl(letter, '?MergeField').selectOption('Contact First Name');
  await settled();
  await body.getByText('{Contact First Name}').waitFor();
  assert.match(await body.innerText(), /^Dear \{Contact First Name\}, welcome aboard\.\n+Thank you for your order\./);
  await shot('letter-template-form');
  await ctl(letter, '?OK').click();
  await letter.waitFor({ state: 'detached' });
  await list.getByText('Welcome letter').first().waitFor();

  // Opened again: the same words, the same bold, the field where it was put.
  await list.getByText('Welcome letter').first().click();
  await ctl(list, '?CHANGE:3').click();
  const again = win('Changing a Letter');
  await again.waitFor();
  await settled();
  const reopened = ctl(again, '?CML:Text').locator('.rtf-page');
  await reopened.waitFor();
  assert.match(await reopened.innerText(), /^Dear \{Contact First Name\}, welcome aboard\.\n+Thank you for your order\./);
  const bold = await reopened.locator('span').evaluateAll((spans) =>
    spans.filter((s) => Number(getComputedStyle(s).fontWeight) >= 600).map((s) => s.textContent).join(''));
  assert.equal(bold, 'Thank you');
  await shot('letter-template-reopened');
  await ctl(again, '?Cancel').click();
  await again.waitFor({ state: 'detached' });
  await ctl(list, '?CLOSE').click();
  await list.waitFor({ state: 'detached' });
});

test("a group's filter takes the builder's pieces where the caret is", async () => {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseCMGroup').click();
  const list = win('Communicate with Groups');
  await list.waitFor();
  await ctl(list, '?INSERT:3').click();
  const form = win('Adding a Group');
  await form.waitFor();
  await settled();
  await ctl(form, '?CMG:Type:Radio2').click();
  await settled();
  const filter = ctl(form, '?LocalFilter');
  await filter.click();
  await page.keyboard.type("{Company Name}='x'");
  await page.keyboard.press('Home');
  await ctl(form, '?Key(').click();
  await settled();
  assert.equal(await filter.inputValue(), "({Company Name}='x'");
  await filter.click();
  await page.keyboard.press('End');
  await ctl(form, '?Key)').click();
  await settled();
  assert.equal(await filter.inputValue(), "({Company Name}='x')");
  // The x selected: the piece takes its place.
  await filter.click();
  await page.keyboard.press('End');
  for (let i = 0; i < 2; i += 1) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Shift+ArrowLeft');
  await ctl(form, '?Key9').click();
  await settled();
  assert.equal(await filter.inputValue(), "({Company Name}='9')");
  await shot('group-filter-builder');
  await ctl(form, '?Cancel').click();
  await form.waitFor({ state: 'detached' });
  await ctl(list, '?Close').click();
  await list.waitFor({ state: 'detached' });
});
