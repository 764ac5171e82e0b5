// The page in headless Chromium: it opens from a file without fetching anything, its view from
// above matches the picture that its own command line renders with POV-Ray (the silhouette of
// the layout's coloured layers, IoU >= 0.95 at 512 x 512), and a layer toggled off leaves the
// screenshot without its colour.
// Usage: node page_test.mjs NODE_MODULES PAGE.html WORK_DIR LAYRENDER_PICTURE
import { execFileSync } from 'child_process';
import fs from 'fs';
import os from 'os';
import path from 'path';
import { createRequire } from 'module';

const [modules, page, work, picture] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, 'x.js'))('playwright-core');
const executable = execFileSync('bash', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString().trim();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'layrender-chromium-'));
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const context = await chromium.launchPersistentContext(profile, {
  executablePath: executable, headless: true, args, viewport: { width: 512, height: 512 },
});
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  failures += ok ? 0 : 1;
};
try {
  const tab = await context.newPage();
  const fetched = [];
  await tab.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:') || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
    fetched.push(url);
    return route.abort();
  });
  const errors = [];
  tab.on('pageerror', (e) => errors.push(String(e)));
  await tab.goto('file://' + path.resolve(page));
  await tab.waitForFunction(() => window.layrender && window.layrender.ready, null, { timeout: 60000 });
  check(fetched.length === 0, `nothing fetched (${fetched.join(', ') || 'none'})`);
  check(errors.length === 0, `no script error (${errors.join('; ') || 'none'})`);
  const layers = await tab.evaluate(() => window.layrender.layers());
  console.log('layers:', layers.join(', '));

  const shot = async (file) => {
    await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await tab.screenshot({ path: file });
  };
  await tab.evaluate(() => { window.layrender.hidePanel(); window.layrender.setView(270, 90, 1); });
  await shot(path.join(work, 'page-top.png'));
  const command = await tab.evaluate(() => window.layrender.commandLine());
  console.log('command:', command);
  check(/ --azimuth 270 --elevation 90 --zoom 1$/.test(command), 'the command line gives the view');
  const lead = 'layrender-picture ';
  check(command.startsWith(lead), 'the command line runs layrender-picture');
  execFileSync('bash', ['-c', `${JSON.stringify(picture)} ${command.slice(lead.length)} --quality draft`],
               { cwd: work, stdio: 'inherit' });

  // Pixels of both pictures, read back through a canvas of the page.
  const pixels = (file) => tab.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: Array.from(g.getImageData(0, 0, image.width, image.height).data) };
  }, 'data:image/png;base64,' + fs.readFileSync(file).toString('base64'));
  // The layers are coloured, the background and the substrate grey.
  const coloured = (d, i) => Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 40;
  const blue = (d, i) => d[i + 2] > d[i] + 40 && d[i + 2] > d[i + 1] + 40;
  const rendered = await pixels(path.join(work, fs.readdirSync(work).find((f) => f.endsWith('.png') && !f.startsWith('page-'))));
  const top = await pixels(path.join(work, 'page-top.png'));
  check(rendered.width === top.width && rendered.height === top.height, `both ${top.width} x ${top.height}`);
  let both = 0, either = 0, area = 0;
  for (let i = 0; i < top.data.length; i += 4) {
    const a = coloured(top.data, i), b = coloured(rendered.data, i);
    both += a && b ? 1 : 0;
    either += a || b ? 1 : 0;
    area += a ? 1 : 0;
  }
  const iou = either > 0 ? both / either : 0;
  check(area > 0.1 * top.width * top.height, `the layout fills ${(100 * area / (top.width * top.height)).toFixed(1)} % of the page`);
  check(iou >= 0.95, `silhouette IoU with POV-Ray's picture ${iou.toFixed(4)}`);

  const count = (p, test) => { let n = 0; for (let i = 0; i < p.data.length; i += 4) n += test(p.data, i) ? 1 : 0; return n; };
  const before = count(top, blue);
  await tab.evaluate(() => window.layrender.setLayer('li1', false));
  await shot(path.join(work, 'page-no-li1.png'));
  const after = count(await pixels(path.join(work, 'page-no-li1.png')), blue);
  check(before > 1000 && after < before / 200, `li1's blue: ${before} pixels, ${after} with li1 off`);
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures === 0 ? 'the page passed' : `${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
