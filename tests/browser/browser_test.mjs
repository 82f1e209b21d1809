// The web build in headless Chromium (Debian's, through playwright-core; WebGL2 by SwiftShader):
//   node tests/browser/browser_test.mjs build-web/site
// The title screen and then the level with its HUD drawn, a touch drag moving the character, a paid pad surviving
// a reload and a browser restart, and a phone's screen (390 x 844 at pixel ratio 3) with the HUD inside it.
// Prints the frames per second it saw; exits 1 when a check fails.
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);
const {chromium} = require('playwright-core');

const site = path.resolve(process.argv[2] || 'build-web/site');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const shots = path.join(site, '..', 'browser-test');
fs.mkdirSync(shots, {recursive: true});

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json'};

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function launch(userDataDir, options) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath,
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
    ...options,
  });
}

// The game's dump of the world, an object or a component, as the headless host writes it.
async function dump(page, target = '') {
  return page.evaluate((t) => window.Module && Module.deskworkDump ? Module.deskworkDump(t) : null, target);
}

async function waitFor(what, timeoutMs, test) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

const sceneOf = async (page) => (await dump(page, 'globalControl'))?.scene;
const fields = async (page, target) => (await dump(page, target))?.object?.components?.[0]?.fields;
const position = async (page, id) => (await dump(page, id))?.object?.pos;

async function open(context, url) {
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(url);
  await waitFor('the game to start', 60000, () => page.evaluate(() => !!(window.Module && Module.calledRun)));
  return page;
}

// Pixels of a screenshot of the page's region (CSS pixels), decoded in the page itself.
async function regionPixels(page, clip) {
  const png = (await page.screenshot({clip})).toString('base64');
  return page.evaluate(async (b64) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return Array.from(g.getImageData(0, 0, bitmap.width, bitmap.height).data);
  }, png);
}

// The share of a region's pixels that differ clearly from a colour.
function shareUnlike(pixels, [r, g, b]) {
  let unlike = 0;
  for (let i = 0; i < pixels.length; i += 4)
    if (Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) + Math.abs(pixels[i + 2] - b) > 60) unlike++;
  return unlike / (pixels.length / 4);
}

// A touch held at `from` and moved to `to`, kept there `holdMs`, then lifted (CSS pixels).
async function touchDrag(page, from, to, holdMs) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
    {type, touchPoints: p ? [{x: p[0], y: p[1], id: 1}] : []});
  await touch('touchStart', from);
  for (let i = 1; i <= 8; i++)
    await touch('touchMove', [from[0] + (to[0] - from[0]) * i / 8, from[1] + (to[1] - from[1]) * i / 8]);
  await sleep(holdMs);
  await touch('touchEnd', null);
  await cdp.detach();
}

// Frames per second the page shows while the game runs.
async function framesPerSecond(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    function tick(now) {
      frames++;
      if (now - start < ms) requestAnimationFrame(tick);
      else resolve(frames * 1000 / (now - start));
    }
    requestAnimationFrame(tick);
  }), ms);
}

// Steers the character with the joystick (touch drags) to an object: the first two drags measure how the screen's
// directions map to the floor's, then each drag heads for what is left of the way.
async function walkTo(page, id, viewport) {
  // (The pad turns into a producer once paid, whose collider may then keep the character off its centre.)
  const centre = [viewport.width / 2, viewport.height * 0.7], reach = 60;
  const target = await position(page, id);
  const probe = async (dx, dy) => {
    const a = await position(page, 'player');
    await touchDrag(page, centre, [centre[0] + dx, centre[1] + dy], 400);
    await sleep(300);
    const b = await position(page, 'player');
    return [b[0] - a[0], b[2] - a[2]];
  };
  const right = await probe(reach, 0), up = await probe(0, -reach);
  const det = right[0] * up[1] - right[1] * up[0];
  if (Math.abs(det) < 1e-4) throw new Error('the joystick did not move the character');
  for (let step = 0; step < 20; step++) {
    const p = await position(page, 'player');
    const dx = target[0] - p[0], dz = target[2] - p[2];
    const dist = Math.hypot(dx, dz);
    if (Math.max(Math.abs(dx), Math.abs(dz)) < 0.8) return true;  // on the pad's 1.8 m square
    // Screen direction (s, t) whose floor movement points at the target: s * right + t * up = (dx, dz).
    const s = (dx * up[1] - dz * up[0]) / det, t = (right[0] * dz - right[1] * dx) / det;
    const n = Math.hypot(s, t);
    const perDrag = Math.hypot(...right) * (n / Math.max(Math.abs(s), Math.abs(t)));
    const hold = Math.min(1500, Math.max(60, 400 * dist / Math.max(perDrag, 0.05)));
    await touchDrag(page, centre, [centre[0] + reach * s / n, centre[1] - reach * t / n], hold);
    await sleep(150);
  }
  return false;
}

const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'deskwork-browser-'));
const figures = {};
try {
  const viewport = {width: 540, height: 960};
  let context = await launch(profile, {viewport, hasTouch: true});
  let page = await open(context, url);

  // The title screen, then the level with the HUD's coin counter drawn.
  check((await sceneOf(page)) === 'Level_0', 'the game opens on the title screen');
  await page.screenshot({path: path.join(shots, 'title.png')});
  await waitFor('the first level', 60000, async () => (await sceneOf(page)) === 'Level_1');
  await sleep(1500);
  await page.screenshot({path: path.join(shots, 'level.png')});
  const coins = await page.evaluate(() => Module.deskworkScreenRect('coins'));
  const k = viewport.width / coins.screenWidth;
  const clip = {x: coins.x * k, y: (coins.screenHeight - coins.y - coins.height) * k, width: coins.width * k,
                height: coins.height * k};
  const background = [0x2b, 0x3a, 0x4a];
  check(shareUnlike(await regionPixels(page, clip), background) > 0.5,
        'the HUD\'s coin counter is drawn where its layout puts it');
  figures.fps = await framesPerSecond(page, 4000);

  // A touch drag is the joystick.
  const before = await position(page, 'player');
  await touchDrag(page, [viewport.width / 2, viewport.height * 0.7], [viewport.width / 2 + 70, viewport.height * 0.7],
                  800);
  await sleep(300);
  const after = await position(page, 'player');
  check(Math.hypot(after[0] - before[0], after[2] - before[2]) > 0.5, 'a touch drag moves the character');

  // The first pad paid, saved to IndexedDB, and still paid after a reload and after the browser restarts.
  const unlocked = async () => (await fields(page, 'globalControl:GlobalControl'))?.unlockedObjects ?? -1;
  check(await walkTo(page, 'pad_docsPile1', viewport), 'the joystick walks the character to the first pad');
  const paid = await waitFor('the pad to be paid', 20000, async () => (await unlocked()) >= 1).catch(() => false);
  check(!!paid, 'standing on the first pad pays it');
  await page.evaluate(() => { window.syncsBefore = Module.deskworkSyncs; });
  await page.evaluate(() => Module._deskwork_set_hidden(1));  // the tab hidden: the game saves
  await waitFor('the saves copied to IndexedDB', 10000,
                () => page.evaluate(() => Module.deskworkSyncs > window.syncsBefore)).catch(() => false);
  await page.reload();
  await waitFor('the game to start again', 60000, () => page.evaluate(() => !!(window.Module && Module.calledRun)));
  await waitFor('the level again', 60000, async () => (await sceneOf(page)) === 'Level_1').catch(() => false);
  check((await unlocked()) >= 1, 'the paid pad is still paid after a reload');
  await context.close();
  context = await launch(profile, {viewport, hasTouch: true});
  page = await open(context, url);
  await waitFor('the level after a restart', 60000, async () => (await sceneOf(page)) === 'Level_1').catch(() => 0);
  check((await unlocked()) >= 1, 'the paid pad is still paid after the browser restarts');
  await context.close();

  // A phone: 390 x 844 CSS pixels at ratio 3; the canvas has the device's pixels and the HUD is inside the screen.
  const phoneProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'deskwork-phone-'));
  const phone = {width: 390, height: 844};
  context = await launch(phoneProfile, {viewport: phone, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
  page = await open(context, url);
  await waitFor('the first level on the phone', 60000, async () => (await sceneOf(page)) === 'Level_1');
  await sleep(1000);
  await page.screenshot({path: path.join(shots, 'phone.png')});
  const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  check(canvas[0] === 390 * 3 && canvas[1] === 844 * 3, `the canvas is drawn at the device's pixels (${canvas})`);
  let inside = true;
  for (const id of ['coins', 'settingsButton']) {
    const r = await page.evaluate((id) => Module.deskworkScreenRect(id), id);
    const ok = r.width > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= r.screenWidth + 0.5 &&
               r.y + r.height <= r.screenHeight + 0.5;
    if (!ok) console.log(`  ${id}: ${JSON.stringify(r)}`);
    inside = inside && ok;
  }
  check(inside, 'the HUD is inside the phone\'s screen');
  await context.close();
  fs.rmSync(phoneProfile, {recursive: true, force: true});
} catch (e) {
  check(false, e.message);
} finally {
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
if (figures.fps) console.log(`frames per second in headless Chromium (SwiftShader), 540 x 960: ${figures.fps.toFixed(1)}`);
console.log(failures ? `${failures} browser check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
