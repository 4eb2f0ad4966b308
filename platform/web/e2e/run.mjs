// Runs the browser tests when they can run: Debian's Chromium and playwright-core (npm ci
// in this folder, both installed by scripts/setup.sh) must be there; otherwise the run fails
// and says what is missing.
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const chromium = process.env.CRV_E2E_CHROMIUM || '/usr/bin/chromium';
if (!existsSync(chromium)) {
  console.log(`cannot run: no Chromium at ${chromium}`);
  process.exit(1);
}
if (!existsSync(path.join(here, 'node_modules', 'playwright-core'))) {
  console.log(`cannot run: no playwright-core in ${here}: run scripts/setup.sh (it runs "npm ci" there)`);
  process.exit(1);
}
if (!process.env.CRV_E2E_URL && !process.env.CRV_E2E_SERVER) {
  console.log('cannot run: set CRV_E2E_URL (a running server) or CRV_E2E_SERVER (the demo server program)');
  process.exit(1);
}
const r = spawnSync(process.execPath, ['--test', '--test-reporter=tap', path.join(here, 'e2e.test.mjs')], {
  stdio: 'inherit',
  env: process.env,
});
process.exit(r.status ?? 1);
