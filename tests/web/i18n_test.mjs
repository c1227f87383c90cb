// Browser walk of the sample's translated domains at a phone's width
// (390 px) and a desktop's (1280 px). In Arabic (phonebook-ar) the page runs
// right to left: the header's search form starts at the right, mirroring
// the same page in English, and a Latin name inside Arabic text stays one
// run in its own order. The search, result, information, modify and error
// pages in Arabic and in Swedish (phonebook-sv) carry their language and
// direction and go through the accessibility engine (levels A and AA, both
// colour schemes) and, at the end, the markup checker.
// run-browser-test.sh starts the servers and passes the environment that
// browser_test.mjs describes.

import { join } from "node:path";
import { check, checkEqual, env } from "./checks.mjs";
import { PageChecks, checkersInstalled, finishWalk, heading, runWalk, walkBothWidths } from "./page_checks.mjs";

const PROGRAM = `${env("BASE_URL")}cgi-bin/quorlex.cgi`;
const pageChecks = new PageChecks(join(env("OUT_DIR"), "i18n-pages"));

// The browser asks for English first (its Accept-Language): the language
// menu's form key chooses the page's language.
function pageUrl(domain, lang, query = "") {
    return `${PROGRAM}?quorlexdomain=${domain}&lang=${lang}${query ? `&${query}` : ""}`;
}

const INGRID = "Berg, Ingrid";
// A name ending in a period: without isolation, the period takes the
// Arabic sentence's direction and shows at the name's left end. Short
// enough to stay on one line at the phone's width.
const MISSING = "Ng Jr.";

// The pages of each language, with the heading that shows the page is the
// translated one.
const LANGUAGES = [
    { lang: "ar", domain: "phonebook-ar", direction: "rtl", pages: [
        ["search", "", 200, ["البحث في الدليل"]],
        ["results", "selectoption=Surname&searchfor=Berg", 200, ["نتائج البحث"]],
        ["information", "info=Ingrid+Berg", 200, [INGRID]],
        ["modify", "createupdateform=Ingrid+Berg", 200, [`تعديل ${INGRID}`]],
        ["not-found", `info=${encodeURIComponent(MISSING)}`, 404, ["السجل غير موجود"]],
    ] },
    { lang: "sv", domain: "phonebook-sv", direction: "ltr", pages: [
        ["search", "", 200, ["Sök i katalogen"]],
        ["results", "selectoption=Surname&searchfor=Berg", 200, ["Sökresultat"]],
        ["information", "info=Ingrid+Berg", 200, [INGRID]],
        ["modify", "createupdateform=Ingrid+Berg", 200, [`Ändra ${INGRID}`]],
        ["not-found", `info=${encodeURIComponent(MISSING)}`, 404, ["Posten finns inte"]],
    ] },
];

async function documentLanguage(browser) {
    return browser.execute(
        "const h = document.documentElement;" +
        "return [h.getAttribute('lang'), h.getAttribute('dir'), getComputedStyle(document.body).direction];");
}

async function translatedPages(browser, width, { lang, domain, direction, pages }) {
    for (const [name, query, status, expectedHeading] of pages) {
        await browser.navigate(pageUrl(domain, lang, query));
        checkEqual(await heading(browser), expectedHeading, `heading of the ${lang} ${name} page`);
        checkEqual(await documentLanguage(browser), [lang, direction === "rtl" ? "rtl" : null, direction],
            `lang, dir and the direction of the ${lang} ${name} page`);
        await pageChecks.check(browser, width, `${lang}-${name}`, status);
    }
}

// ----------------------------------------------------------- the search form

// The rectangles of the header's search controls, and the width the page
// lays out in (without a scroll bar).
function searchControls(browser) {
    return browser.execute(`
        const box = (css) => { const r = document.querySelector(css).getBoundingClientRect();
            return { left: r.left, right: r.right, top: r.top, width: r.width }; };
        return { width: document.documentElement.clientWidth,
                 select: box('.site-header #search-option'), text: box('.site-header #search-text'),
                 button: box('.site-header .search-form button') };`);
}

function near(a, b) {
    return Math.abs(a - b) <= 1;
}

// In Arabic the form starts at the right: the field chooser hugs the right
// of the header, the text box stands to its left and the button after them.
// Each control's starting edge is where the English page's is, counted from
// the other side, and the boxes keep their widths.
async function searchFormFromTheRight(browser) {
    await browser.navigate(pageUrl("phonebook-ar", "ar"));
    const ar = await searchControls(browser);
    await browser.navigate(pageUrl("phonebook-ar", "en"));
    checkEqual(await documentLanguage(browser), ["en", null, "ltr"], "lang, dir and direction of the page in English");
    const en = await searchControls(browser);
    const shown = JSON.stringify({ ar, en });
    check(ar.width - ar.select.right < ar.select.left, `the field chooser is not at the right: ${shown}`);
    check(ar.text.right <= ar.select.left, `the text box is not to the left of the field chooser: ${shown}`);
    for (const control of ["select", "text", "button"]) {
        check(near(ar[control].right, ar.width - en[control].left),
            `the ${control} does not start where the English one does, from the right: ${shown}`);
    }
    for (const control of ["select", "text"])
        check(near(ar[control].width, en[control].width), `the ${control} is not as wide as in English: ${shown}`);
}

// --------------------------------------------------------- isolated names

// How the browser laid out the name in the bdi element inside the element
// at the selector, and the same text with the bdi made a plain span (a
// copy of the element, placed beside it): the number of boxes of the name,
// its characters left to right, and whether the interface text before it
// stands wholly to its right and the text after it to its left.
async function nameLayout(browser, selector, name) {
    return browser.execute(`
        const [selector, name] = arguments;
        const host = document.querySelector(selector);
        const bdi = host && Array.from(host.querySelectorAll('bdi')).find((b) => b.textContent === name);
        if (!bdi) return { missing: host ? host.innerHTML : 'no ' + selector };
        const visualOrder = (node) => {
            const letters = [];
            for (let i = 0; i < node.length; i++) {
                const range = document.createRange();
                range.setStart(node, i);
                range.setEnd(node, i + 1);
                const box = range.getBoundingClientRect();
                if (box.width > 0) letters.push([box.left, node.data[i]]);
            }
            return letters.sort((a, b) => a[0] - b[0]).map((letter) => letter[1]).join('');
        };
        const beside = (element, after) => {
            const range = document.createRange();
            range.selectNodeContents(host);
            if (after) range.setStartAfter(element); else range.setEndBefore(element);
            const box = range.getBoundingClientRect();
            return box.width === 0 ? null : { left: box.left, right: box.right };
        };
        const box = bdi.getBoundingClientRect();
        const before = beside(bdi, false);
        const after = beside(bdi, true);
        const copy = host.cloneNode(true);
        const plain = document.createElement('span');
        plain.textContent = name;
        Array.from(copy.querySelectorAll('bdi')).find((b) => b.textContent === name).replaceWith(plain);
        host.after(copy);
        const unisolated = visualOrder(plain.firstChild);
        copy.remove();
        return { boxes: bdi.getClientRects().length, shown: visualOrder(bdi.firstChild), unisolated,
                 beforeAtRight: before === null || before.left >= box.right - 0.5,
                 afterAtLeft: after === null || after.right <= box.left + 0.5 };`, selector, name);
}

async function checkIsolatedName(browser, selector, name, unisolatedDiffers) {
    const layout = await nameLayout(browser, selector, name);
    check(!layout.missing, `no <bdi>${name}</bdi> in ${selector}: ${layout.missing}`);
    const where = `"${name}" in ${selector}: ${JSON.stringify(layout)}`;
    checkEqual(layout.boxes, 1, `boxes of ${where}`);
    // The characters sorted by their place on the screen read the name:
    // it stands in one run, left to right.
    checkEqual(layout.shown, name, `the name as shown, ${where}`);
    check(layout.beforeAtRight && layout.afterAtLeft, `the Arabic text does not surround ${where}`);
    // The same text without the isolation scrambles the name, so the check
    // above sees what isolation does.
    if (unisolatedDiffers) check(layout.unisolated !== layout.shown, `the name without <bdi> shows alike, ${where}`);
}

async function latinNamesInArabic(browser) {
    await browser.navigate(pageUrl("phonebook-ar", "ar", `info=${encodeURIComponent(MISSING)}`));
    await checkIsolatedName(browser, "main .message p", MISSING, true);
    await browser.navigate(pageUrl("phonebook-ar", "ar", "createupdateform=Ingrid+Berg"));
    await checkIsolatedName(browser, "main h1", INGRID, false);
    await browser.navigate(pageUrl("phonebook-ar", "ar", "selectoption=Surname&searchfor=Berg"));
    await checkIsolatedName(browser, "main .summary", "Berg", false);
}

// ------------------------------------------------------------------- main

const steps = [
    ["the Arabic header's search form starts at the right", searchFormFromTheRight],
    ["Latin names inside Arabic text keep their order", latinNamesInArabic],
    ...LANGUAGES.map((language) => [`the ${language.lang} pages: language, direction and accessibility`,
        Object.defineProperty((browser, width) => translatedPages(browser, width, language), "name",
            { value: `${language.lang}Pages` })]),
];

async function main() {
    if (!checkersInstalled()) return;
    const { counter, failed } = await walkBothWidths(steps, "i18n");
    finishWalk(pageChecks, counter, failed);
}

runWalk(main);
