// Loads a leaderboard page in a real chromium, as a phone and as a desktop,
// and checks what a player sees: ranks in order, the own row highlighted,
// nothing wider than the screen, no device identifier anywhere.
//
//   node check_leaderboard.mjs CHROMIUM URL EXPECT_JSON [SHOT_DIR]
// EXPECT_JSON: {"ranks": [1, 2, ...], "me": 5, "forbidden": ["id", ...],
//               "boards": ["all", "day", "week"], "periodRanks": [1, ...], "verified": [1, 7]}
// With "boards", each board (the table after the heading of that id) is
// checked alike and must mark the ranks in "verified" as verified.

import { chromium } from 'playwright-core';

const [executablePath, url, expectJson, shotDir] = process.argv.slice(2);
const expected = JSON.parse(expectJson);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const views = [
  { name: 'phone', viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  { name: 'desktop', viewport: { width: 1280, height: 800 }, isMobile: false, hasTouch: false, deviceScaleFactor: 1 },
];

// Running as root in CI needs the sandbox off; the page is our own and
// loaded from loopback only.
const browser = await chromium.launch({ executablePath, headless: true, args: ['--no-sandbox'], timeout: 60000 });
try {
  for (const view of views) {
    const context = await browser.newContext(view);
    const page = await context.newPage();
    page.setDefaultTimeout(15000);
    const response = await page.goto(url, { waitUntil: 'load' });
    check(response && response.status() === 200, `${view.name}: status ${response && response.status()}`);

    for (const board of expected.boards || [null]) {
      const where = board ? `${view.name} ${board}` : view.name;
      const selector = board ? `h2#${board} + table tbody tr[data-rank]` : 'tbody tr[data-rank]';
      const rows = await page.$$eval(selector, (trs) => trs.map((tr) => ({
        rank: Number(tr.dataset.rank),
        shownRank: tr.querySelector('.rank').innerText.trim(),
        name: tr.querySelector('.name').innerText.trim(),
        score: parseInt(tr.querySelector('.score').innerText.trim(), 10),
        verified: tr.querySelector('.score .ok') !== null && tr.querySelector('.score .ok').getBoundingClientRect().width > 0,
        me: tr.classList.contains('me'),
        background: getComputedStyle(tr).backgroundColor,
        weight: getComputedStyle(tr).fontWeight,
        visible: tr.getBoundingClientRect().width > 0,
      })));
      const ranks = rows.map((r) => r.rank);
      const wanted = board && board !== 'all' && expected.periodRanks ? expected.periodRanks : expected.ranks;
      check(JSON.stringify(ranks) === JSON.stringify(wanted),
        `${where}: ranks ${JSON.stringify(ranks)}, expected ${JSON.stringify(wanted)}`);
      check(rows.every((r) => r.shownRank === String(r.rank) && r.visible), `${where}: a rank is not shown`);
      check(rows.every((r, i) => i === 0 || rows[i - 1].score >= r.score), `${where}: scores out of order`);
      check(rows.every((r) => /^[A-Z][a-z]+ [A-Z][a-z]+ [0-9A-F]{2}( \(you\))?$/.test(r.name)),
        `${where}: unexpected names ${rows.map((r) => r.name).join(', ')}`);

      const mine = rows.filter((r) => r.me);
      check(mine.length === 1 && mine[0].rank === expected.me,
        `${where}: own rows ${JSON.stringify(mine.map((r) => r.rank))}, expected [${expected.me}]`);
      const others = rows.filter((r) => !r.me);
      if (mine.length === 1) {
        check(others.every((r) => r.background !== mine[0].background), `${where}: own row not highlighted`);
        check(Number(mine[0].weight) > Math.max(...others.map((r) => Number(r.weight))),
          `${where}: own row not bold`);
        if (board === null || board === 'all') {
          const summary = await page.locator('.you').innerText();
          check(summary.includes(`rank ${expected.me}`), `${where}: summary says "${summary}"`);
        }
      }
      if (expected.verified) {
        const marked = rows.filter((r) => r.verified).map((r) => r.rank);
        check(JSON.stringify(marked) === JSON.stringify(expected.verified),
          `${where}: verified marks on ${JSON.stringify(marked)}, expected ${JSON.stringify(expected.verified)}`);
      }
    }

    const layout = await page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth,
      inner: window.innerWidth,
      font: parseFloat(getComputedStyle(document.querySelector('td')).fontSize),
    }));
    check(layout.scroll <= layout.inner, `${view.name}: page ${layout.scroll}px wide on a ${layout.inner}px screen`);
    check(layout.font >= 14, `${view.name}: table text ${layout.font}px`);

    const html = await page.content();
    for (const id of expected.forbidden) check(!html.includes(id), `${view.name}: the page contains ${id}`);
    check(!(await page.evaluate(() => window.__injected === true)), `${view.name}: injected script ran`);

    if (shotDir) await page.screenshot({ path: `${shotDir}/leaderboard-${view.name}.png`, fullPage: true });
    await context.close();
  }
} finally {
  await browser.close();
}

if (failures.length) {
  for (const f of failures) console.log(`FAIL: ${f}`);
  process.exit(1);
}
console.log(`leaderboard page: ${expected.ranks.length} rows in order, own row ${expected.me} highlighted, phone and desktop`);
