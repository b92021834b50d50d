import { serve, launch, phonePage, waitForTrace, inScene, webDir } from './harness.mjs';
const srv = await serve(webDir);
const b = await launch();
const { page, console: log } = await phonePage(b);
const t0 = Date.now();
await page.goto(srv.url + '?trace=1');
try {
  await waitForTrace(page, inScene('MainMenu'), 'menu', 60000);
  console.log('menu after', Date.now() - t0, 'ms');
  await page.waitForTimeout(1500);
} catch (e) { console.log('ERR', e.message); }
await page.screenshot({ path: '/tmp/wp/real-menu.png' });
console.log(await page.evaluate(() => JSON.stringify({ s: window.sirenPage.state, st: window.sirenPage.status, m: window.sirenPage.message, n: window.sirenTrace.length })));
console.log(log.slice(0, 30).join('\n'));
await b.close(); await srv.close();
