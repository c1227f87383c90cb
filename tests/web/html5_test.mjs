// Browser walk of the sample's Html5 domain at a phone's width (390 px)
// and a desktop's (1280 px): search, result pages, information page,
// vCard, modify with Reload and Back after the update, add and delete,
// with the directory and the trigger log checked after every change. Every
// page goes through the accessibility engine (levels A and AA, in the light
// and the dark scheme) and, at the end, the markup checker.
// run-browser-test.sh starts the servers and passes the environment that
// browser_test.mjs describes.

import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { check, checkEqual, ldapEntries as directoryEntries, ldapEntry as directoryEntry, env } from "./checks.mjs";
import { PageChecks, bodyText, checkersInstalled, clickAndWait, finishWalk, heading, linkByText, reportFailure, runWalk,
    startBrowser, waitForLoad, walkBothWidths } from "./page_checks.mjs";

const BASE = env("BASE_URL");
const LDAP_URI = env("LDAP_URI");
const STATE_DIR = env("STATE_DIR");
const OUT_DIR = env("OUT_DIR");
const DOMAIN = "phonebook-html5";
const ADMIN_PASSWORD = "adminpw";
const pageChecks = new PageChecks(join(OUT_DIR, "html5-pages"));
const checkPage = (...args) => pageChecks.check(...args);

const ldapEntries = (filter, ...attributes) => directoryEntries(LDAP_URI, filter, ...attributes);
const ldapEntry = (filter, ...attributes) => directoryEntry(LDAP_URI, filter, ...attributes);

function triggerLog() {
    const path = join(STATE_DIR, "trigger.log");
    return existsSync(path) ? readFileSync(path, "utf8") : "";
}

function occurrences(text, fragment) {
    return text.split(fragment).length - 1;
}

// Names of the result list, in page order.
function resultNames(browser) {
    return browser.execute(
        "return Array.from(document.querySelectorAll('.results tbody th[scope=row]')).map((c) => c.innerText.trim());");
}

// ------------------------------------------------------------------ steps

const BERG = ["Berg, Ingrid", "Berglund, Karin", "Bergman, Anna", "Bergqvist, Noah", "Bergström, Lars"];

async function startPage(browser, width) {
    await browser.navigate(BASE);
    checkEqual(await browser.execute("return window.innerWidth;"), width, "the window's width");
    const first = await browser.execute("return document.forms[0] ? document.forms[0].id : null;");
    checkEqual(first, "search-phonebook-html5", "the first form of the start page");
}

async function searchFromStartPage(browser, width) {
    await browser.navigate(BASE);
    const form = await browser.find("#search-phonebook-html5");
    await (await form.find('input[name="searchfor"]')).sendKeys("Berg");
    await clickAndWait(browser, await form.find('input[type="submit"]'), "Search results");
    checkEqual(await heading(browser), ["Search results"], "headings of the result page");
    checkEqual(await resultNames(browser), BERG, "rows for Berg");
    // A card per person on the phone, a table row on the desktop.
    const display = await browser.execute(
        "return getComputedStyle(document.querySelector('.results tbody tr')).display;");
    checkEqual(display, width < 600 ? "block" : "table-row", "layout of a result row");
    const tel = await browser.execute(
        "const a = document.querySelector('.results tbody tr a[href^=\"tel:\"]'); return a ? a.getAttribute('href') : null;");
    checkEqual(tel, "tel:+15035550101", "the first telephone link");
    await checkPage(browser, width, "results");
}

// Every person with a surname, page by page, in the alphabetical order of
// the domain's language (en).
async function paging(browser, width) {
    const search = await browser.find("#search-text");
    await search.clear();
    await search.sendKeys("*");
    await clickAndWait(browser, await browser.find(".search-form button"), "Page 1 of");
    const expected = ldapEntries("(&(objectClass=inetOrgPerson)(sn=*))", "sn")
        .map((entry) => entry.sn[0])
        .sort(new Intl.Collator("en").compare);
    const seen = [];
    for (let page = 1; ; page++) {
        const names = await resultNames(browser);
        check(names.length > 0 && names.length <= 10, `page ${page} shows ${names.length} rows`);
        seen.push(...names.map((name) => name.split(", ")[0]));
        if (page === 2) await checkPage(browser, width, "results-page-2");
        const next = await browser.execute("return document.querySelector('a[rel=next]') !== null;");
        if (!next) break;
        await clickAndWait(browser, await browser.find("a[rel=next]"), `Page ${page + 1} of`);
    }
    checkEqual(seen, expected, "surnames over all result pages");
    await clickAndWait(browser, await browser.find("a[rel=prev]"), "Previous page");
}

async function informationPage(browser, width, state) {
    await browser.navigate(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}&selectoption=Surname&searchfor=Berg`);
    await clickAndWait(browser, await linkByText(browser, "Berg, Ingrid"), "Head of Engineering");
    checkEqual(await heading(browser), ["Berg, Ingrid"], "heading of the information page");
    const links = await browser.execute(`
        const main = document.querySelector('main');
        const href = (css) => { const a = main.querySelector(css); return a ? a.getAttribute('href') : null; };
        const photo = main.querySelector('img.photo');
        return [href('a[href^="tel:"]'), href('a[href^="mailto:"]'),
                Array.from(main.querySelectorAll('.actions a')).map((a) => a.innerText.trim()),
                photo ? photo.naturalWidth > 0 : null];`);
    checkEqual(links, ["tel:+15035550101", "mailto:ingrid.berg@example.com", ["vCard", "Modify", "Delete", "Map"], true],
        "telephone, mail and action links and the photo of the information page");
    await checkPage(browser, width, "information");
    state.informationUrl = await browser.currentUrl();
}

async function vcard(browser) {
    const href = await (await linkByText(browser, "vCard", "main .actions")).property("href");
    const response = await fetch(href);
    checkEqual(response.status, 200, "status of the vCard");
    const card = await response.text();
    for (const wanted of ["FN:Ingrid Berg", "EMAIL;INTERNET:ingrid.berg@example.com"])
        check(card.includes(wanted), `the vCard lacks ${wanted}:\n${card}`);
    const missing = await fetch(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}&vcard=Nobody+Here`);
    checkEqual(missing.status, 404, "status of the vCard of an unknown entry");
}

// Each width changes a person of its own.
const PEOPLE = { 390: "Karin Berglund", 1280: "Anna Bergman" };

async function modify(browser, width, state) {
    const person = PEOPLE[width];
    const [given, surname] = person.split(" ");
    await browser.navigate(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}&info=${encodeURIComponent(person)}`);
    await clickAndWait(browser, await linkByText(browser, "Modify", "main .actions"), "Save changes");
    checkEqual(await heading(browser), [`Modify ${surname}, ${given}`], "heading of the modify form");
    checkEqual(await browser.execute("return document.querySelector('#updatepassword').getAttribute('autocomplete');"),
        "current-password", "autocomplete of the password input");
    await checkPage(browser, width, "modify-form");
    const title = `Walk ${width} ${Date.now()}`;
    const position = await browser.find('input[name="title"]');
    await position.clear();
    await position.sendKeys(title);
    await (await browser.find("#updatepassword")).sendKeys(ADMIN_PASSWORD);
    const before = ldapEntry(`(cn=${person})`, "title", "modifyTimestamp");
    const runsBefore = occurrences(triggerLog(), "update\n");
    await clickAndWait(browser, await browser.find(".change-form button[type=submit]"), "Entry updated");
    const resultUrl = await browser.currentUrl();
    check(/[?&]changeresult=[0-9a-f]{32}(&|$)/.test(resultUrl), `the update did not lead to a result page: ${resultUrl}`);
    const shown = await bodyText(browser);
    check(shown.includes("Position") && shown.includes(title), `the result page does not show the new position:\n${shown}`);
    const after = ldapEntry(`(cn=${person})`, "title", "modifyTimestamp");
    checkEqual(after.title, [title], "title in the directory after the update");
    checkEqual(occurrences(triggerLog(), title), 0, "the trigger data of this update holds no position");
    const runs = occurrences(triggerLog(), "update\n");
    checkEqual(runs, runsBefore + 1, "trigger script runs after the update");
    await checkPage(browser, width, "update-result");

    // Reload shows the result again and changes nothing.
    const loadedAt = await browser.execute("return window.performance.timeOrigin;");
    await browser.refresh();
    await waitForLoad(browser, loadedAt, "Entry updated");
    checkEqual(await browser.currentUrl(), resultUrl, "address after Reload");
    checkEqual(ldapEntry(`(cn=${person})`, "title", "modifyTimestamp"), after, "the entry after Reload");
    checkEqual(occurrences(triggerLog(), "update\n"), runs, "trigger script runs after Reload");

    // Back leads to the form, without the password typed before.
    await browser.back();
    await browser.waitFor("the modify form again", async () => (await bodyText(browser)).includes("Save changes"));
    checkEqual(await browser.execute("return document.querySelector('#updatepassword').value;"), "",
        "the password input after Back");
    checkEqual(occurrences(triggerLog(), "update\n"), runs, "trigger script runs after Back");
    checkEqual(ldapEntry(`(cn=${person})`, "title", "modifyTimestamp"), after, "the entry after Back");
    state.before = before;
}

async function addAndDelete(browser, width) {
    const given = `Walker${width}`;
    const cn = `${given} Html`;
    checkEqual(ldapEntries(`(cn=${cn})`).length, 0, `entries named ${cn} before the addition`);
    await browser.navigate(BASE);
    const form = await browser.find("#add-phonebook-html5");
    for (const [name, value] of [["givenname", given], ["surname", "Html"], ["phone", "+46 31 555 0999"],
        ["mail", `walker${width}@example.com`], ["addpassword", ADMIN_PASSWORD]]) {
        await (await form.find(`input[name="${name}"]`)).sendKeys(value);
    }
    await clickAndWait(browser, await form.find('input[type="submit"]'), "Entry added");
    check(/[?&]changeresult=[0-9a-f]{32}/.test(await browser.currentUrl()), "the addition did not lead to a result page");
    const added = ldapEntry(`(cn=${cn})`, "sn", "telephoneNumber", "ou");
    checkEqual([added.sn, added.telephonenumber, added.ou], [["Html"], ["+46 31 555 0999"], ["Engineering"]],
        "the added entry");
    await checkPage(browser, width, "add-result");

    // The result shows the new entry as its information page does, with its links.
    check((await (await browser.find("main")).text()).includes("+46 31 555 0999"),
        "the result page does not show the new entry's telephone number");
    await clickAndWait(browser, await linkByText(browser, "Delete", "main .actions"), `Delete ${cn}?`);
    await checkPage(browser, width, "delete-confirmation");
    await (await browser.find("#deletepassword")).sendKeys(ADMIN_PASSWORD);
    await clickAndWait(browser, await browser.find(".change-form button[type=submit]"), "Entry deleted");
    checkEqual(ldapEntries(`(cn=${cn})`).length, 0, `entries named ${cn} after the deletion`);
    await checkPage(browser, width, "delete-result");
    const loadedAt = await browser.execute("return window.performance.timeOrigin;");
    await browser.refresh();
    await waitForLoad(browser, loadedAt, "Entry deleted");
}

async function notFound(browser, width) {
    await browser.navigate(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}`);
    checkEqual(await heading(browser), ["Search the directory"], "heading of the domain's search page");
    await checkPage(browser, width, "search-page");
    await browser.navigate(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}&info=Nobody+Here`);
    checkEqual(await heading(browser), ["No such entry"], "heading for an unknown entry");
    await checkPage(browser, width, "not-found", 404);
}

const LEFEVRE = "Chlo\u00e9 Lef\u00e8vre";
const ARROW_DOWN = "\uE015";
const ENTER = "\uE007";

async function suggestionNames(browser) {
    return browser.execute(
        "const l = document.getElementById('search-suggestions');" +
        "return l && !l.hidden ? Array.from(l.querySelectorAll('[role=option]')).map((o) => o.textContent) : [];");
}

// Typed without accents, the name comes up under the box; the keyboard
// alone chooses it and opens the entry.
async function suggestions(browser, width) {
    await browser.navigate(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}`);
    const box = await browser.find("#search-text");
    await box.sendKeys("lefe");
    await browser.waitFor("the suggestions for lefe", async () => (await suggestionNames(browser)).length > 0);
    checkEqual(await suggestionNames(browser), [LEFEVRE], "suggestions for lefe");
    checkEqual(await box.attribute("aria-expanded"), "true", "the combobox open");
    await box.sendKeys(ARROW_DOWN);
    checkEqual(await box.attribute("aria-activedescendant"), "search-suggestion-0", "the chosen suggestion");
    checkEqual(await browser.execute("return document.getElementById('search-suggestion-0').getAttribute('aria-selected');"),
        "true", "the chosen suggestion is selected");
    await checkPage(browser, width, "suggestions");
    const before = await browser.execute("return window.performance.timeOrigin;");
    await box.sendKeys(ENTER);
    await waitForLoad(browser, before, "Lef\u00e8vre");
    checkEqual(await heading(browser), ["Lef\u00e8vre, Chlo\u00e9"], "the entry the suggestion opened");
}

// With JavaScript off the search box is the plain one and the quick search
// over all fields answers alike.
async function withoutScripts() {
    const browser = await startBrowser(1280, ["--blink-settings=scriptEnabled=false"], "html5-no-script");
    try {
        await browser.navigate(`${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}`);
        checkEqual(await browser.execute("return document.querySelector('#search-option').value;"), "All fields",
            "the first search option");
        const box = await browser.find("#search-text");
        await box.sendKeys("lefevre");
        checkEqual(await browser.execute("return document.getElementById('search-suggestions');"), null,
            "no suggestion list without scripts");
        await clickAndWait(browser, await browser.find(".search-form button"), "Search results");
        // The accessibility engine needs scripts: the same page went through
        // it with them.
        checkEqual(await resultNames(browser), ["Lef\u00e8vre, Chlo\u00e9"], "rows for lefevre");
    } finally {
        await browser.quit().catch((error) => console.log(`# closing the browser: ${error.message}`));
    }
}

// A person with two mobiles and two mail addresses, edited with the
// keyboard alone: Tab and Shift+Tab between the inputs, one value changed,
// one emptied, one more added through each key that presses a button,
// sign-in and Enter to save. The directory then holds exactly the values
// the form ended with, and the entry shows them.
const NWOSU = "Amara Nwosu";
const TAB = "\uE004";
const SHIFT = "\uE008";
const CONTROL = "\uE009";
const BACKSPACE = "\uE003";
const SPACE = "\uE00D";

function focused(browser) {
    return browser.execute(
        "const e = document.activeElement;" +
        "return e ? [e.id || e.getAttribute('aria-label') || e.textContent.trim(), e.matches('input, textarea') ? e.value : null] : null;");
}

// Tab (or Shift+Tab) until the element of that id has the focus.
async function tabTo(browser, id, backwards = false) {
    for (let presses = 0; presses < 80; presses++) {
        if ((await browser.execute("return document.activeElement && document.activeElement.id;")) === id) return;
        await browser.press(backwards ? [SHIFT, TAB] : TAB);
    }
    throw new CheckFailed(`the focus never reached #${id}; it rests on ${JSON.stringify(await focused(browser))}`);
}

// The texts of the cells of each row the selector finds (or of the
// elements the row function picks), lines kept.
function tableRows(browser, selector, cells = (row) => Array.from(row.children)) {
    return browser.execute(`return Array.from(document.querySelectorAll(arguments[0]))
        .map((row) => (${cells.toString()})(row).map((cell) => cell.innerText.trim()));`, selector);
}

async function pressAndCheckFocus(browser, stroke, expected, what) {
    await browser.press(stroke);
    checkEqual(await focused(browser), expected, what);
}

async function multiValuedWithKeyboard() {
    const width = 1280;
    const browser = await startBrowser(width, [], "html5-keyboard");
    try {
        const before = ldapEntry(`(cn=${NWOSU})`, "telephoneNumber", "mobile", "mail");
        checkEqual([before.telephonenumber, before.mobile, before.mail],
            [["+46 31 555 0150"], ["+46 70 555 0151", "+46 70 555 0152"], ["amara.nwosu@example.com", "amara@sales.example.com"]],
            "the entry before the walk");
        const info = `${BASE}cgi-bin/quorlex.cgi?quorlexdomain=${DOMAIN}&info=${encodeURIComponent(NWOSU)}`;
        await browser.navigate(info);
        let loadedAt = await browser.execute("return window.performance.timeOrigin;");
        for (let presses = 0; ; presses++) {
            check(presses < 60, "Tab never reached the Modify link");
            await browser.press(TAB);
            const link = await browser.execute(
                "const e = document.activeElement; return e && e.closest('main .actions') ? e.textContent.trim() : null;");
            if (link === "Modify") break;
        }
        await browser.press(ENTER);
        await waitForLoad(browser, loadedAt, "Save changes");
        const formLoadedAt = await browser.execute("return window.performance.timeOrigin;");
        checkEqual(await heading(browser), ["Modify Nwosu, Amara"], "heading of the modify form");
        checkEqual(await browser.execute("return Array.from(document.querySelectorAll('button.add-value')).length > 0;"),
            true, "the Add another buttons");
        await checkPage(browser, width, "multi-valued-form");

        // The first mail address emptied, then back to the second mobile.
        await tabTo(browser, "field-8");
        await browser.press([CONTROL, "a"], BACKSPACE);
        await pressAndCheckFocus(browser, [SHIFT, TAB], ["Add another Mobile", null], "Shift+Tab from the first mail");
        await pressAndCheckFocus(browser, [SHIFT, TAB], ["field-7-2", ""], "Shift+Tab to the empty mobile");
        await pressAndCheckFocus(browser, [SHIFT, TAB], ["field-7-1", "+46 70 555 0152"], "Shift+Tab to the second mobile");
        await browser.press([CONTROL, "a"], "+46 70 555 0153");

        // Space on the mobiles' button, Enter on the mails': each a new,
        // focused input, and the form stays where it is.
        await browser.press(TAB);
        await pressAndCheckFocus(browser, TAB, ["Add another Mobile", null], "Tab to the mobiles' Add another");
        await pressAndCheckFocus(browser, SPACE, ["field-7-3", ""], "the input Space added");
        await browser.press("+46 70 555 0154");
        await pressAndCheckFocus(browser, TAB, ["Add another Mobile", null], "Tab from the added mobile");
        await pressAndCheckFocus(browser, TAB, ["field-8", ""], "Tab to the emptied mail");
        await tabTo(browser, "field-8-2");
        await pressAndCheckFocus(browser, TAB, ["Add another E-mail", null], "Tab to the mails' Add another");
        await pressAndCheckFocus(browser, ENTER, ["field-8-3", ""], "the input Enter added");
        await browser.press("a.nwosu@example.com");
        checkEqual(await browser.execute("return window.performance.timeOrigin;"), formLoadedAt,
            "the page after the Add another buttons (a button that adds an input sent the form)");
        checkEqual(ldapEntry(`(cn=${NWOSU})`, "telephoneNumber", "mobile", "mail"), before, "the entry before saving");
        await checkPage(browser, width, "multi-valued-form-edited");

        // Sign-in: the Admin Id as the form offers it, the password typed.
        await tabTo(browser, "updatebinddn");
        checkEqual(await focused(browser), ["updatebinddn", "admin"], "the Admin Id input");
        await pressAndCheckFocus(browser, TAB, ["updatepassword", ""], "Tab to the password");
        await browser.press(ADMIN_PASSWORD);
        loadedAt = await browser.execute("return window.performance.timeOrigin;");
        await browser.press(ENTER);
        await waitForLoad(browser, loadedAt, "Entry updated");
        check(/[?&]changeresult=[0-9a-f]{32}(&|$)/.test(await browser.currentUrl()), "Enter did not lead to a result page");
        const expected = {
            telephonenumber: ["+46 31 555 0150"],
            mobile: ["+46 70 555 0151", "+46 70 555 0153", "+46 70 555 0154"],
            mail: ["amara@sales.example.com", "a.nwosu@example.com"],
        };
        // The added values of a field share its cell, by line or by blank.
        const resultRows = (await tableRows(browser, ".results tbody tr"))
            .map((row) => row.map((cell) => cell.replace(/\s+/g, " ")));
        checkEqual(resultRows, [["Mobile", "+46 70 555 0153 +46 70 555 0154"], ["E-mail", "a.nwosu@example.com"]],
            "the fields and new values on the result page");
        await checkPage(browser, width, "multi-valued-result");
        const after = ldapEntry(`(cn=${NWOSU})`, "telephoneNumber", "mobile", "mail");
        checkEqual(Object.fromEntries(Object.entries(after).filter(([name]) => name !== "dn")), expected,
            "the entry in the directory after the update");
        await browser.navigate(info);
        checkEqual(await tableRows(browser, "dl.entry dt", (dt) => [dt, dt.nextElementSibling]).then(
            (rows) => rows.filter(([field]) => ["Telephone", "Mobile", "E-mail"].includes(field))),
            [["Telephone", "+46 31 555 0150"], ["Mobile", expected.mobile.join("\n")], ["E-mail", expected.mail.join("\n")]],
            "the fields of the information page after the update");
    } finally {
        await browser.quit().catch((error) => console.log(`# closing the browser: ${error.message}`));
    }
}

// ------------------------------------------------------------------- main

const steps = [
    ["the start page offers the Html5 domain first", startPage],
    ["search from the start page", searchFromStartPage],
    ["page through every person", paging],
    ["the information page and its links", informationPage],
    ["the vCard and a missing one", vcard],
    ["modify, Reload and Back", modify],
    ["add and delete", addAndDelete],
    ["the domain's search page and an unknown entry", notFound],
    ["suggestions while typing, chosen with the keyboard", suggestions],
];

async function main() {
    if (!checkersInstalled()) return;
    let { counter, failed } = await walkBothWidths(steps, "html5");
    const scriptless = ++counter.n;
    try {
        await withoutScripts();
        console.log(`ok ${scriptless} - the search without JavaScript`);
    } catch (error) {
        failed++;
        reportFailure(scriptless, "the search without JavaScript", error);
    }
    const keyboard = ++counter.n;
    try {
        await multiValuedWithKeyboard();
        console.log(`ok ${keyboard} - several values of a field edited with the keyboard alone`);
    } catch (error) {
        failed++;
        reportFailure(keyboard, "several values of a field edited with the keyboard alone", error);
    }
    finishWalk(pageChecks, counter, failed);
}

runWalk(main);
