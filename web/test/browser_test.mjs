// The page in a real browser (Debian's chromium through puppeteer-core):
// the default intro dropped on it plays, its frames change, the screenshot
// key offers the frame as a PNG download, Escape ends the show, and the
// sound's worklet never ran dry; every showcase opened with ?demo= plays.
// Then frames/s of the default intro and the
// tunnel showcase at two sizes. Screenshots of the page go to OUT.
//   node browser_test.mjs URL OUT
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [base, out] = process.argv.slice(2);
fs.mkdirSync(path.join(out, 'downloads'), { recursive: true });
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures.push(what);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: 'new',
  args: [
    '--no-sandbox',
    '--autoplay-policy=no-user-gesture-required',
    '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist',
    '--window-size=1280,900',
  ],
});

async function openPage(query) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 860 });
  page.on('console', (m) => m.type() === 'error' && console.log(`page: ${m.text()}`));
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  await page.goto(`${base}/${query}`);
  await page.waitForFunction(() => window.kalvPage && window.kalvPage.ready, { timeout: 20000 });
  return page;
}

const frameDigest = (page) =>
  page.evaluate(() => {
    const f = window.kalvPage.player.framePixels();
    if (!f) return 0;
    let h = 0;
    for (let i = 0; i < f.pixels.length; i += 7) h = (h * 31 + f.pixels[i]) | 0;
    return h;
  });

try {
  // --- The default intro, dropped on the page ------------------------------
  const page = await openPage('?size=640x480');
  const cdp = await page.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow',
    downloadPath: path.resolve(out, 'downloads'),
  });
  const intro = fs.readFileSync(path.join(process.env.SITE, 'demos', 'default.kalv')).toString('base64');
  await page.evaluate((b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], 'default.kalv'));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true }));
  }, intro);
  await page.waitForFunction(() => !document.getElementById('start').hidden);
  const title = await page.$eval('#title', (e) => e.textContent);
  check(title.length > 0, `the dropped file's title shows: "${title}"`);
  await page.click('#start');
  await page.waitForFunction(() => window.kalvPage.stats.frames > 90, { timeout: 20000 });
  const a = await frameDigest(page);
  await sleep(500);
  const b = await frameDigest(page);
  check(a !== b, 'frames change');
  await page.screenshot({ path: path.join(out, 'page-default-intro.png') });

  // Backspace: the screenshot is offered as the frame's PNG.
  await page.keyboard.down('Backspace');
  await sleep(100);
  await page.keyboard.up('Backspace');
  await page.waitForFunction(() => window.kalvPage.downloads.length > 0, { timeout: 10000 });
  const shot = await page.evaluate(async () => {
    const d = window.kalvPage.downloads[0];
    const bmp = await createImageBitmap(new Blob([d.png], { type: 'image/png' }));
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const g = c.getContext('2d');
    g.drawImage(bmp, 0, 0);
    const rgba = g.getImageData(0, 0, bmp.width, bmp.height).data;
    let same = bmp.width === d.frame.width && bmp.height === d.frame.height;
    for (let i = 0; same && i < d.frame.pixels.length; ++i) {
      const p = d.frame.pixels[i];
      same = rgba[i * 4] === ((p >> 16) & 255) && rgba[i * 4 + 1] === ((p >> 8) & 255) && rgba[i * 4 + 2] === (p & 255);
    }
    return { name: d.name, same, size: d.png.length, width: bmp.width, height: bmp.height };
  });
  check(shot.same, `the screenshot ${shot.name} (${shot.width} x ${shot.height}) is the frame's pixels`);
  let file = '';
  for (let i = 0; i < 50 && !fs.existsSync((file = path.join(out, 'downloads', shot.name))); ++i) await sleep(100);
  check(fs.existsSync(file) && fs.statSync(file).size === shot.size, `the download ${file} holds the PNG`);

  await sleep(1500);
  const underruns = await page.evaluate(() => window.kalvPage.stats.underruns);
  check(underruns === 0, `the sound's worklet reports no underrun (${underruns})`);
  const playing = await page.evaluate(() => window.kalvPage.player.played);
  check(playing > 44100, `the worklet played sound (${playing} frames)`);

  // The bar's pause holds the show and its clock; play goes on.
  await page.click('#play');
  const held = await page.evaluate(() => window.kalvPage.player.frames);
  await sleep(500);
  const stillHeld = await page.evaluate(() => window.kalvPage.player.frames);
  await page.click('#play');
  await sleep(500);
  const goingOn = await page.evaluate(() => window.kalvPage.player.frames);
  check(stillHeld === held && goingOn > held, `pause holds the frames (${held}, ${stillHeld}), play goes on (${goingOn})`);

  // Escape reaches the show: it fades out and ends.
  await page.keyboard.down('Escape');
  await sleep(100);
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => window.kalvPage.stats.ended, { timeout: 10000 });
  check((await page.evaluate(() => window.kalvPage.stats.exitCode)) === 0, 'Escape ends the show');
  await page.screenshot({ path: path.join(out, 'page-ended.png') });
  const info = await page.$eval('#info-text', (e) => e.textContent);
  check(/In this page: .*plugin module.* are off/.test(info), "--info's summary says what the page leaves out");
  await page.close();

  // --- The setup dialog as a form (-@) -----------------------------------
  const setup = await openPage('?args=-@');
  await setup.click('#start');
  await setup.waitForFunction(() => !document.getElementById('setup').hidden, { timeout: 10000 });
  const items = await setup.$$eval('#setup-size option', (o) => o.map((x) => x.textContent));
  check(items.length > 1 && /Default Size/.test(items[0]), `-@ shows the setup form (${items.length} sizes)`);
  const windowedBefore = await setup.$eval('#setup-low', (e) => e.disabled);
  await setup.click('#setup-windowed');
  const windowedAfter = await setup.$eval('#setup-low', (e) => e.disabled);
  check(windowedBefore !== windowedAfter, 'the form follows the dialog\'s rules (Low Quality with Windowed)');
  await setup.click('#setup-start');
  await setup.waitForFunction(() => window.kalvPage.stats.frames > 10, { timeout: 20000 });
  check(true, 'Start in the form starts the show');
  await setup.screenshot({ path: path.join(out, 'page-after-setup.png') });
  await setup.close();

  // --- Every showcase, opened with ?demo= -----------------------------------
  const showcases = fs
    .readdirSync(path.join(process.env.SITE, 'demos'))
    .filter((f) => f.endsWith('.kalv') && f !== 'default.kalv')
    .sort();
  check(showcases.length > 0, `the site holds ${showcases.length} showcases`);
  for (const file of showcases) {
    const name = file.replace(/\.kalv$/, '');
    const p = await openPage(`?size=640x480&demo=demos/${file}`);
    await p.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 20000 });
    await p.click('#start');
    // A description that asks for the setup dialog gets the form first.
    await p
      .waitForFunction(() => window.kalvPage.stats.frames > 0 || !document.getElementById('setup').hidden, {
        timeout: 20000,
      })
      .catch(() => {});
    if (await p.$eval('#setup', (e) => !e.hidden)) await p.click('#setup-start');
    await p
      .waitForFunction(() => window.kalvPage.stats.frames > 60 || window.kalvPage.stats.ended, { timeout: 30000 })
      .catch(() => {});
    const s = await p.evaluate(() => ({ frames: window.kalvPage.stats.frames, ended: window.kalvPage.stats.ended }));
    const lit = await p.evaluate(() => {
      const f = window.kalvPage.player.framePixels();
      return !!f && f.pixels.some((px) => (px & 0xffffff) !== 0);
    });
    check(s.frames > 60 && !s.ended && lit, `${name} plays on the page (${s.frames} frames, something drawn: ${lit})`);
    await p.screenshot({ path: path.join(out, `page-showcase-${name}.png`) });
    await p.close();
  }

  // --- Frames/s --------------------------------------------------------------
  for (const [demo, name] of [['', 'default intro'], ['demos/showcase_shape2.kalv', 'showcase_shape2']]) {
    for (const size of ['640x480', '1920x1080']) {
      const p = await openPage(`?size=${size}${demo ? `&demo=${demo}` : ''}`);
      await p.waitForFunction(() => !document.getElementById('start').hidden);
      await p.click('#start');
      await p.waitForFunction(() => window.kalvPage.stats.frames > 60, { timeout: 30000 });
      const s0 = await p.evaluate(() => ({ f: window.kalvPage.player.frames, ms: window.kalvPage.player.stepMs, t: performance.now() }));
      await sleep(3000);
      const s1 = await p.evaluate(() => ({ f: window.kalvPage.player.frames, ms: window.kalvPage.player.stepMs, t: performance.now(), u: window.kalvPage.stats.underruns }));
      const fps = ((s1.f - s0.f) * 1000) / (s1.t - s0.t);
      const ms = (s1.ms - s0.ms) / Math.max(1, s1.f - s0.f);
      console.log(`frames/s: ${name} ${size}: ${fps.toFixed(1)} frames/s, ${ms.toFixed(2)} ms a frame in the module, underruns ${s1.u}`);
      await p.screenshot({ path: path.join(out, `page-${name.replace(' ', '-')}-${size}.png`) });
      await p.close();
    }
  }
} catch (e) {
  failures.push(String(e && e.stack ? e.stack : e));
} finally {
  await browser.close();
}
if (failures.length) {
  console.log(`browser test: ${failures.length} failed:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log('browser test: passed');
