// What the browser tests of a firm's own company share: the README's commands that make it, its
// database read with the sqlite3 program, the questions a posting asks answered as they come,
// and a report printed from a new saved format.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { control as ctl, pdfFromPreview, pdfText, screenshot, typeInto, windowIn } from './session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The words of a command line as a shell splits them (double quotes only: the README uses no other).
function words(line) {
  const out = [];
  const re = /"([^"]*)"|(\S+)/g;
  for (let m = re.exec(line); m; m = re.exec(line)) out.push(m[1] ?? m[2]);
  return out;
}

// The commands of the README's section on a firm's own company, in order, without the program.
export function readmeCommands() {
  const text = readFileSync(path.join(here, '..', '..', 'README.md'), 'utf8');
  const start = text.indexOf('### Your own company, step by step');
  assert.ok(start >= 0, 'the README has its section on a firm\'s own company');
  const end = text.indexOf('\n### ', start + 10);
  return text.slice(start, end).split('\n').map((l) => l.trim())
    .filter((l) => l.startsWith('build/release/host/corvane ')).map((l) => words(l).slice(1));
}

// The answer of the company in `folder` to a query, read with the sqlite3 program.
export function queryIn(folder, sql) {
  const r = spawnSync('sqlite3', ['-separator', '|', path.join(folder, 'company.db'), sql], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n').filter(Boolean).map((l) => l.split('|'));
}

// Every control of a window with its id and what it shows: what a failing step saw.
export async function controlsOf(w) {
  return w.locator('[data-id]').evaluateAll((els) => els.map((e) => `${e.dataset.id}=${(e.value ?? e.textContent ?? '').trim().slice(0, 40)}`).join('\n'));
}

// Answers what comes up until `done()` holds: the button `answer(text)` names (Yes or OK),
// else the first. What was asked, added to `seen`.
export async function answerUntil(page, done, { seen = [], answer = () => /^(Yes|OK|&Yes)$/ } = {}) {
  for (let i = 0; i < 120 && !(await done()); i += 1) {
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) {
      const text = await ask.textContent();
      seen.push(text);
      console.log('asked:', text);
      const want = ask.getByRole('button', { name: answer(text) });
      await (await want.count() ? want.first() : ask.getByRole('button').first()).click();
    }
    await sleep(250);
  }
  return seen;
}

// A new saved format of a report list, printed to the preview: its PDF's text; screenshots and
// the PDF named with `prefix`.
// `more(form)` fills what else the format takes before it is saved.
export async function printFormat(page, menu, key, list, title, prefix, more = async () => {}) {
  const win = (caption) => windowIn(page, caption);
  await ctl(menu, `?Open:${key}`).click();
  const w = win(list);
  await ctl(w, '?Insert').waitFor();
  await ctl(w, '?Insert').click();
  await sleep(1000);
  const titles = await page.locator('section.win .win-title h2').allTextContents();
  const form = win(titles[titles.length - 1]);
  await ctl(form, '?ARL:ReportTitle').waitFor();
  await typeInto(page, form, '?ARL:ReportTitle', title);
  await more(form);
  await screenshot(page, `${prefix}-format-${key}`);
  await ctl(form, '?OK').click();
  await form.waitFor({ state: 'detached' });
  await w.getByText(title).first().click();
  await ctl(w, '?Print').click();
  for (let i = 0; i < 30; i += 1) {
    await sleep(1000);
    const ask = page.getByRole('alertdialog');
    if (await ask.count()) assert.fail(`${key} asked: ${await ask.textContent()}`);
    const open = await page.locator('section.win .win-title h2').allTextContents();
    if (open.includes('Print Preview')) break;
    // Statements ask for their date: today's.
    if (open.includes('Statement Date')) await ctl(win('Statement Date'), '?OK').click();
  }
  const text = pdfText(await pdfFromPreview(page, `${prefix}-${key}`));
  await ctl(w, '?Close').click();
  await w.waitFor({ state: 'detached' });
  return text;
}
