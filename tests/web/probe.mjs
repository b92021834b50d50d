import { launch, serve, phonePage, webDir } from './harness.mjs';
const browser = await launch();
const server = await serve(webDir);
const { page } = await phonePage(browser);
page.on('pageerror', (e) => console.log('pageerror:', e.message.slice(0, 300)));
page.on('crash', () => console.log('CRASH'));
await page.goto(server.url + (process.argv[2] || ''));
for (let i = 0; i < 25; i++) {
  await new Promise((r) => setTimeout(r, 1000));
  try {
    const s = await Promise.race([page.evaluate(() => JSON.stringify({ state: window.sirenPage?.state, status: window.sirenPage?.status })), new Promise((_, rej) => setTimeout(() => rej(new Error('no answer')), 3000))]);
    console.log('t', i, s);
  } catch (e) { console.log('eval failed', e.message.slice(0, 100)); }
}
await page.screenshot({ path: '/tmp/wp/shot.png' }).catch((e) => console.log('shot failed', e.message.slice(0,100)));
await browser.close(); await server.close();
