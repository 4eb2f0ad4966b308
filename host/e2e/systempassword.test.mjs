// The system password in the real program: set with `corvane company set --system-password`
// (from standard input), it opens another user's restricted receipt batch in the browser. The
// administrator keeps the lockbox batch to himself; the clerk's "Override Security Setting"
// answers a wrong password "Please enter the correct System Password." and unlocks the batch's
// settings with the right one in other letters, and the clerk gives the batch back to everyone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { control, openBrowser, screenshot, url, windowIn, signOutAndClose } from './session.mjs';

const systemPassword = 'Lockbox Override 42';
let session;
let page;

const win = (caption) => windowIn(page, caption);
const ctl = control;
const shot = (name) => screenshot(page, name);

async function settled() {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  await sleep(300);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

// Whether the control can be typed in, once the window has taken the last answer (a password
// check takes its turn among the server's few).
async function editable(w, id, want) {
  for (let i = 0; i < 100 && await ctl(w, id).isEditable() !== want; i += 1) await sleep(100);
  return ctl(w, id).isEditable();
}

async function fill(w, id, text) {
  await ctl(w, id).click();
  await ctl(w, id).fill(text);
  await page.keyboard.press('Tab');
  await settled();
}

// A browser of its own for each user, signed in.
async function signInAs(user) {
  await signOutAndClose(session);
  session = await openBrowser({ viewport: { width: 1400, height: 950 } });
  ({ page } = session);
  await page.goto(url);
  await page.getByLabel('User').fill(user);
  await page.getByLabel('Password').fill(process.env.CRV_E2E_PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await win('Corvane Accounts Receivable').waitFor();
}

// The receipts hub with the lockbox batch's form open for a change.
async function openLockboxBatch() {
  await ctl(win('Corvane Accounts Receivable'), '?Open:BrowseARRecpt').click();
  const hub = win('Receipts Entry');
  await ctl(hub, '?LIST').getByText('Lockbox Receipts').first().click();
  await settled();
  await ctl(hub, '?CHANGE').click();
  const form = win('Changing an AR Receipt Batch');
  await ctl(form, '?ARBR:Description').waitFor();
  await settled();
  return { hub, form };
}

before(() => {
  const set = spawnSync(process.env.CRV_CORVANE,
    ['company', 'set', process.env.CRV_E2E_COMPANY, '--system-password', '--password-stdin'],
    { input: `${systemPassword}\n` });
  assert.equal(set.status, 0, String(set.stderr));
  assert.match(String(set.stdout), /system password: set/);
  assert.doesNotMatch(String(set.stdout) + String(set.stderr), /Lockbox Override/);
});

after(() => signOutAndClose(session));

test("the system password opens another user's restricted receipt batch", async () => {
  await signInAs('ADM');
  let { hub, form } = await openLockboxBatch();
  await fill(form, '?ARBR:UserID', 'ADM');
  await ctl(form, '?LOC:Secure').selectOption('Disallow access to other users');
  await settled();
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });

  await signInAs('KL');
  ({ hub, form } = await openLockboxBatch());
  assert.equal(await ctl(form, '?ARBR:Description').isEditable(), false, 'the settings are locked');
  await ctl(form, '?Override').click();
  await ctl(form, '?EnteredPassword').waitFor();
  await fill(form, '?EnteredPassword', 'Lockbox Override 43');
  const refused = page.getByRole('alertdialog');
  await refused.waitFor();
  assert.match(await refused.textContent(), /Please enter the correct System Password\./);
  await shot('systempassword-01-refused');
  await refused.getByRole('button', { name: 'OK' }).click();
  await refused.waitFor({ state: 'detached' });
  await settled();
  assert.equal(await ctl(form, '?ARBR:Description').isEditable(), false, 'still locked');
  // The program clears the wrong password: the field shows it cleared, for the next try.
  assert.equal(await ctl(form, '?EnteredPassword').inputValue(), '', 'the wrong password is cleared');

  await fill(form, '?EnteredPassword', systemPassword.toLowerCase());
  assert.equal(await editable(form, '?ARBR:Description', true), true, 'unlocked');
  assert.equal(await page.getByRole('alertdialog').count(), 0, 'no message');
  await shot('systempassword-02-unlocked');
  // Unlocked, the clerk gives the batch back to every user.
  await ctl(form, '?LOC:Secure').selectOption('Allow access to other users');
  await settled();
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await ctl(hub, '?CLOSE').click();
  await hub.waitFor({ state: 'detached' });
});
