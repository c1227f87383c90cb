// Browser test of the served sample: a visitor's way through the phone book
// in headless Chromium, driven by chromedriver, with the directory checked
// after every change. run-browser-test.sh starts the servers and passes:
//   BASE_URL    http://127.0.0.1:PORT/ of lighttpd
//   LDAP_URI    ldap://127.0.0.1:PORT of the sample directory
//   STATE_DIR   the served state directory (trigger.log)
//   OUT_DIR     where the WML decks and failure evidence go
//   DRIVER_URL  http://127.0.0.1:PORT of chromedriver
//   PROFILE_DIR a new, empty Chromium profile directory

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { CheckFailed, check, checkEqual, ldapEntries as directoryEntries, ldapEntry as directoryEntry, env } from "./checks.mjs";
import { Session } from "./webdriver.mjs";

const BASE = env("BASE_URL");
const LDAP_URI = env("LDAP_URI");
const STATE_DIR = env("STATE_DIR");
const OUT_DIR = env("OUT_DIR");
const PROGRAM = `${BASE}cgi-bin/quorlex.cgi`;
const ADMIN_PASSWORD = "adminpw";
const DOWNLOAD_DIR = join(OUT_DIR, "downloads");

const ldapEntries = (filter, ...attributes) => directoryEntries(LDAP_URI, filter, ...attributes);
const ldapEntry = (filter, ...attributes) => directoryEntry(LDAP_URI, filter, ...attributes);

// ------------------------------------------------------------------ browser

function chromeArguments(profile) {
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--disable-extensions", "--disable-dev-shm-usage",
        "--no-proxy-server", "--window-size=1280,1000", `--user-data-dir=${profile}`];
    // Chromium's sandbox cannot start as root; an ordinary user keeps it.
    if (process.geteuid() === 0) args.push("--no-sandbox");
    return args;
}

// A desktop browser that saves downloads into DOWNLOAD_DIR without asking,
// or, with a phone's screen, one that lays pages out as a phone does.
async function startBrowser({ phone = false } = {}) {
    const profile = phone ? `${env("PROFILE_DIR")}-phone` : env("PROFILE_DIR");
    const options = { binary: process.env.CHROMIUM ?? "/usr/bin/chromium", args: chromeArguments(profile) };
    if (phone) {
        options.mobileEmulation = { deviceMetrics: { width: 360, height: 740, pixelRatio: 3, mobile: true, touch: true } };
    } else {
        mkdirSync(DOWNLOAD_DIR, { recursive: true });
        // The second download of a page would wait for the user's consent.
        options.prefs = { "download.default_directory": DOWNLOAD_DIR, "download.prompt_for_download": false,
            "profile.default_content_setting_values.automatic_downloads": 1 };
    }
    const session = await Session.start(env("DRIVER_URL"), {
        browserName: "chrome",
        "goog:chromeOptions": options,
        timeouts: { pageLoad: 60000, script: 30000, implicit: 0 },
    });
    return session;
}

async function bodyText(browser) {
    return browser.execute("return document.body ? document.body.innerText : '';");
}

async function checkBodyHas(browser, texts, where) {
    const text = await bodyText(browser);
    for (const wanted of texts) check(text.includes(wanted), `${where}: the page does not show "${wanted}"`);
    return text;
}

// Result rows of the HtmlExtra listing: the cell texts of every row but
// the heading row.
function resultRows(browser) {
    return browser.execute(`
        const table = document.querySelector('table[border="3"]');
        if (!table) return null;
        return Array.from(table.rows).filter((row) => !row.hasAttribute('bgcolor'))
            .map((row) => Array.from(row.cells).map((cell) => cell.innerText.trim()));`);
}

// The href of the link with this text in the row whose first cell is name.
async function rowLink(browser, name, linkText) {
    const href = await browser.execute(`
        const [name, linkText] = arguments;
        for (const row of document.querySelectorAll('tr')) {
            if (!row.cells.length || row.cells[0].innerText.trim() !== name) continue;
            for (const link of row.querySelectorAll('a'))
                if (link.innerText.trim() === linkText) return link.href;
        }
        return null;`, name, linkText);
    check(href, `no ${linkText} link in the row of ${name}`);
    return href;
}

async function linkElement(browser, href) {
    const links = await browser.findAll("a");
    for (const link of links) if ((await link.property("href")) === href) return link;
    throw new CheckFailed(`no link to ${href}`);
}

async function search(browser, formId, text, option = "Surname") {
    await browser.navigate(BASE);
    const form = await browser.find(`#${formId}`);
    await browser.execute("arguments[0].querySelector('select').value = arguments[1];", form, option);
    const input = await form.find('input[name="searchfor"]');
    await input.sendKeys(text);
    await browser.clickAndWaitForText(await form.find('input[type="submit"]'), "Quorlex");
}

async function fillAndSubmit(browser, inputs, submitCss, expectedText) {
    for (const [css, value] of Object.entries(inputs)) {
        const input = await browser.find(css);
        await input.clear();
        await input.sendKeys(value);
    }
    await browser.clickAndWaitForText(await browser.find(submitCss), expectedText);
}

// ------------------------------------------------------------------ steps

const INGRID = "cn=Ingrid Berg,ou=Engineering,dc=example,dc=com";
const BERG_ROWS = ["Berg, Ingrid", "Berglund, Karin", "Bergman, Anna", "Bergqvist, Noah", "Bergström, Lars"];

async function startPage(browser) {
    await browser.navigate(BASE);
    checkEqual(await browser.title(), "Example Instruments phone book", "title of the start page");
    for (const id of ["search-phonebook", "search-phonebook-minimal", "search-phonebook-wml", "add-phonebook"])
        await browser.find(`#${id}`);
}

// On a phone's 360 pixels the start page is laid out at the screen's width
// (it names a viewport; without one a phone lays pages out at 980 pixels)
// and nothing sticks out sideways.
async function phoneStartPage() {
    const phone = await startBrowser({ phone: true });
    try {
        await phone.navigate(BASE);
        const [width, contentWidth] = await phone.execute(
            "return [window.innerWidth, document.documentElement.scrollWidth];");
        checkEqual(width, 360, "layout width of the start page on a phone");
        check(contentWidth <= width, `the start page is ${contentWidth} pixels wide on a 360 pixel phone`);
        await phone.find("#search-phonebook input[name=\"searchfor\"]");
    } finally {
        await phone.quit().catch((error) => console.log(`# closing the phone browser: ${error.message}`));
    }
}

async function searchBySurname(browser, state) {
    await search(browser, "search-phonebook", "Berg");
    await checkBodyHas(browser, ["Results from database search:", "Number of matches:5"], "result page");
    const rows = await resultRows(browser);
    check(rows, "the result page has no result table");
    checkEqual(rows.map((cells) => cells[0]), BERG_ROWS, "name headings of the rows, sorted by surname");
    checkEqual(rows[0], ["Berg, Ingrid", "Head of Engineering", "Engineering", "+1 (503) 555-0101 [Dial]",
        "ingrid.berg@example.com", "Display", "Modify", "Delete", "Map", "VCard"], "cells of Ingrid Berg's row");
    checkEqual(await rowLink(browser, "Berg, Ingrid", "ingrid.berg@example.com"), "mailto:ingrid.berg@example.com",
        "mail link");
    const map = await rowLink(browser, "Berg, Ingrid", "Map");
    check(map.startsWith("http://maps.google.com/lochp?") && map.includes("Portland") && map.includes("97209"),
        `map link of Ingrid Berg: ${map}`);
    // Every link back to the program leads to this server.
    const links = await browser.execute(
        "return Array.from(document.querySelectorAll('a')).map((a) => a.href).filter((h) => h.includes('quorlex.cgi'));");
    check(links.length >= 20, `only ${links.length} links to the program on the result page`);
    for (const href of links) check(href.startsWith(`${PROGRAM}?`), `link that leaves the served program: ${href}`);
    state.resultsUrl = await browser.currentUrl();
}

async function display(browser, state) {
    const href = await rowLink(browser, "Berg, Ingrid", "Display");
    checkEqual(href, `${PROGRAM}?info=Ingrid+Berg&quorlexdomain=phonebook`, "Display link");
    await browser.clickAndWaitForText(await linkElement(browser, href), "Database Information");
    checkEqual(await browser.title(), "Example Instruments: Database Information.", "title of the information page");
    checkEqual(await (await browser.find("h3")).text(), "Berg, Ingrid", "name heading of the information page");
    const rows = await browser.execute(
        "return Array.from(document.querySelectorAll('tr')).map((r) => Array.from(r.cells).map((c) => c.innerText.trim()));");
    const wanted = [["Name:", "Ingrid Berg"], ["Surname:", "Berg"], ["Given name:", "Ingrid"], ["Initials:", "M"],
        ["Position:", "Head of Engineering"], ["Department:", "Engineering"],
        ["Telephone:", "+1 (503) 555-0101 [Dial]"], ["Mobile:", "+1 (503) 555-0191 [Dial]"],
        ["E-mail:", "ingrid.berg@example.com"], ["Street:", "400 Harbour Lane"], ["City:", "Portland"],
        ["State:", "OR"], ["Postal code:", "97209"], ["Country:", "US"], ["Home page:", "Home page"], ["Photo:", ""]];
    checkEqual(rows, wanted, "rows of the information page");
    const image = await browser.waitFor("the portrait to load", () => browser.execute(`
        const img = document.querySelector('img[src="/photos/ingrid.berg.jpg"]');
        return img && img.complete && img.naturalWidth > 0 ? [img.naturalWidth, img.alt] : null;`));
    checkEqual(image, [64, "Portrait"], "portrait on the information page");
    const links = await browser.execute("return Array.from(document.querySelectorAll('a')).map((a) => [a.innerText.trim(), a.href]);");
    checkEqual(links.filter(([text]) => text !== "Quorlex home page" && text !== "license"), [
        ["Dial", "wtai://wp/mc;+15035550101"], ["Dial", "wtai://wp/mc;+15035550191"],
        ["Home page", "https://www.example.com/people/ingrid.berg/"], ["Return", `${BASE}index.html`]],
    "links of the information page");
    await browser.navigate(state.resultsUrl);
}

// The sample's full-page domain writes vCard 3.0.
const LARS_VCARD = ["begin:vcard", "VERSION:3.0", "org:Example Instruments", "FN:Lars Bergström",
    "N:Bergström;Lars;;;", "TITLE:Firmware Engineer", "TEL;TYPE=work,voice:+1 (503) 555-0102",
    "EMAIL;TYPE=internet:lars.bergstrom@example.com", "ADR;TYPE=work:;;400 Harbour Lane;Portland;OR;97209;US",
    "end:vcard", ""].join("\r\n");

async function vcard(browser, state) {
    const href = await rowLink(browser, "Bergström, Lars", "VCard");
    checkEqual(href, `${PROGRAM}?vcard=Lars+Bergstr%C3%B6m&quorlexdomain=phonebook`, "VCard link");
    const response = await fetch(href);
    checkEqual(response.status, 200, "status of the vCard response");
    checkEqual(response.headers.get("content-type"), "text/vcard; charset=utf-8", "content type of the vCard");
    checkEqual(response.headers.get("content-transfer-encoding"), null, "transfer encoding of the vCard");
    checkEqual(response.headers.get("content-disposition"),
        "attachment; filename=\"Lars Bergstrom.vcf\"; filename*=UTF-8''Lars%20Bergstr%C3%B6m.vcf",
        "disposition of the vCard");
    checkEqual(await response.text(), LARS_VCARD, "vCard body");

    // The browser saves the card under the entry's name.
    await browser.execute(`
        for (const link of document.querySelectorAll('a'))
            if (link.href === arguments[0]) { link.click(); return; }`, href);
    const saved = join(DOWNLOAD_DIR, "Lars Bergström.vcf");
    await browser.waitFor(`the download ${saved}`, () => existsSync(saved) &&
        !readdirSync(DOWNLOAD_DIR).some((name) => name.endsWith(".crdownload")), 20000)
        .catch((error) => {
            throw new CheckFailed(`${error.message}; the download folder holds ${JSON.stringify(readdirSync(DOWNLOAD_DIR))}`);
        });
    checkEqual(readFileSync(saved, "utf8"), LARS_VCARD, "the downloaded vCard");

    // A name in another script is saved under its own letters.
    await browser.execute(`
        const link = document.createElement('a');
        link.href = arguments[0];
        document.body.appendChild(link);
        link.click();`, `${PROGRAM}?vcard=${encodeURIComponent("李 小龍")}&quorlexdomain=phonebook`);
    const cjk = join(DOWNLOAD_DIR, "李 小龍.vcf");
    await browser.waitFor(`the download ${cjk}`, () => existsSync(cjk) &&
        !readdirSync(DOWNLOAD_DIR).some((name) => name.endsWith(".crdownload")), 20000)
        .catch((error) => {
            throw new CheckFailed(`${error.message}; the download folder holds ${JSON.stringify(readdirSync(DOWNLOAD_DIR))}`);
        });
    await browser.navigate(state.resultsUrl);
}

async function openModifyForm(browser, state, name) {
    await browser.navigate(state.resultsUrl);
    const href = await rowLink(browser, name, "Modify");
    await browser.clickAndWaitForText(await linkElement(browser, href), "Modify database entry");
}

async function modify(browser, state) {
    await openModifyForm(browser, state, "Berg, Ingrid");
    const phone = await browser.find('input[name="telephoneNumber"]');
    checkEqual(await phone.property("value"), "+1 (503) 555-0101", "telephone number in the modify form");
    checkEqual(await (await browser.find('input[name="updatebinddn"]')).property("value"), "admin",
        "pre-filled Admin Id");
    await fillAndSubmit(browser, { 'input[name="telephoneNumber"]': "+1 (503) 555-0177",
        'input[name="updatepassword"]': ADMIN_PASSWORD }, 'input[type="submit"]', "Update Complete");
    await checkBodyHas(browser, [`DN to be modified: ${INGRID}`, "Trigger Complete"], "update page");
    const entry = ldapEntry("(cn=Ingrid Berg)", "telephoneNumber", "mobile", "mail", "jpegPhoto", "portraitFile");
    checkEqual(entry.telephonenumber, ["+1 (503) 555-0177"], "telephone number in the directory");
    checkEqual(entry.mobile, ["+1 (503) 555-0191"], "mobile number in the directory");
    checkEqual(entry.mail, ["ingrid.berg@example.com"], "mail in the directory");
    check(entry.jpegphoto && entry.jpegphoto.length === 1, "the update lost Ingrid Berg's jpegPhoto");
    const log = readFileSync(join(STATE_DIR, "trigger.log"), "utf8").split("\n");
    check(log.includes("Name,Surname,Given name,Telephone,E-mail,"), "trigger.log lacks the heading line");
    check(log.includes("Ingrid Berg,Berg,Ingrid,+1 (503) 555-0177,ingrid.berg@example.com,"),
        "trigger.log lacks the changed entry's line");
}

// Olivia Hart's account may change her own entry and no other.
async function selfEdit(browser, state) {
    await search(browser, "search-phonebook", "Hart");
    state.resultsUrl = await browser.currentUrl();
    await openModifyForm(browser, state, "Hart, Olivia");
    await fillAndSubmit(browser, { 'input[name="mobile"]': "+1 (503) 555-0222",
        'input[name="updatebinddn"]': "Olivia Hart", 'input[name="updatepassword"]': "oliviapw" },
    'input[type="submit"]', "Update Complete");
    checkEqual(ldapEntry("(cn=Olivia Hart)", "mobile").mobile, ["+1 (503) 555-0222"], "Olivia Hart's mobile number");

    await search(browser, "search-phonebook", "Berg");
    state.resultsUrl = await browser.currentUrl();
    await openModifyForm(browser, state, "Berg, Ingrid");
    await fillAndSubmit(browser, { 'input[name="mobile"]': "+1 (503) 555-0333",
        'input[name="updatebinddn"]': "Olivia Hart", 'input[name="updatepassword"]': "oliviapw" },
    'input[type="submit"]', "Update Failed");
    checkEqual(ldapEntry("(cn=Ingrid Berg)", "mobile").mobile, ["+1 (503) 555-0191"],
        "Ingrid Berg's mobile number after Olivia Hart's refused change");
}

const ADDED_DN = "cn=Märta Quorlexson,ou=Sales,dc=example,dc=com";

async function add(browser) {
    await browser.navigate(BASE);
    await browser.execute("document.getElementById('department').value = 'Sales';");
    await fillAndSubmit(browser, { "#givenname": "Märta", "#surname": "Quorlexson", "#position": "Trainee",
        "#phone": "+46 31 555 0199", "#mail": "marta.quorlexson@example.com", "#city": "Göteborg", "#country": "SE",
        "#addpassword": ADMIN_PASSWORD }, '#add-phonebook input[type="submit"]', "Entry addition complete");
    await checkBodyHas(browser, [ADDED_DN], "addition page");
    const entry = ldapEntry("(sn=Quorlexson)", "*");
    checkEqual(entry.dn, [ADDED_DN], "DN of the added entry");
    checkEqual(entry.cn, ["Märta Quorlexson"], "cn of the added entry");
    checkEqual(entry.objectclass, ["top", "person", "organizationalPerson", "inetOrgPerson", "phoneBookPerson"],
        "object classes of the added entry");
    checkEqual([entry.givenname, entry.ou, entry.title, entry.telephonenumber, entry.mail, entry.l, entry.c],
        [["Märta"], ["Sales"], ["Trainee"], ["+46 31 555 0199"], ["marta.quorlexson@example.com"], ["Göteborg"], ["SE"]],
        "values of the added entry");
}

async function remove(browser, state) {
    await search(browser, "search-phonebook", "Quorlexson");
    state.resultsUrl = await browser.currentUrl();
    checkEqual((await resultRows(browser)).map((cells) => cells[0]), ["Quorlexson, Märta"], "rows for the added entry");
    const href = await rowLink(browser, "Quorlexson, Märta", "Delete");
    await browser.clickAndWaitForText(await linkElement(browser, href), "Delete Database Entry");
    await checkBodyHas(browser, [`Entry to delete: ${ADDED_DN}`], "delete confirmation");
    await fillAndSubmit(browser, { 'input[name="deletepassword"]': ADMIN_PASSWORD },
        'input[type="submit"][value="Delete Database Entry"]', "Entry Deleted");
    await checkBodyHas(browser, [ADDED_DN], "deletion page");
    checkEqual(ldapEntries("(sn=Quorlexson)").length, 0, "entries left after the deletion");
}

async function minimalSearch(browser) {
    await search(browser, "search-phonebook-minimal", "Lindqvist");
    checkEqual(await browser.title(), "Example Instruments", "title of the minimal result page");
    const text = await checkBodyHas(browser, ["Lindqvist, Oscar", "Lindqvist, Åsa", "+46 31 555 0129",
        "asa.lindqvist@example.com"], "minimal result page");
    check(!text.includes("Number of matches"), "the minimal result page shows the match count");
    checkEqual(await browser.execute("return document.querySelectorAll('table').length;"), 0,
        "tables on the minimal result page");
    const links = await browser.execute(
        "return Array.from(document.querySelectorAll('a')).map((a) => a.innerText.trim()).filter((t) => t !== 'Return');");
    checkEqual(links.filter((t) => t === "Display").length, 2, "Display links on the minimal result page");
    checkEqual(links.filter((t) => t === "VCard").length, 2, "VCard links on the minimal result page");
    checkEqual(links.filter((t) => t === "Modify").length, 2, "Modify links on the minimal result page");
}

// Fetches a deck and checks that it is well-formed XML.
async function fetchWml(url, file) {
    const response = await fetch(url);
    checkEqual(response.headers.get("content-type"), "text/vnd.wap.wml; charset=UTF-8", `content type of ${url}`);
    const body = await response.text();
    const path = join(OUT_DIR, file);
    writeFileSync(path, body);
    try {
        execFileSync("xmllint", ["--noout", "--nonet", path], { stdio: ["ignore", "ignore", "pipe"] });
    } catch (error) {
        throw new CheckFailed(`${path} is not well-formed XML:\n${error.stderr}`);
    }
    return body;
}

async function wmlDeck(browser) {
    await browser.navigate(BASE);
    const url = await browser.execute(`
        const form = document.getElementById('search-phonebook-wml');
        form.querySelector('input[name="searchfor"]').value = 'Berg';
        return form.action + '?' + new URLSearchParams(new FormData(form)).toString();`);
    const deck = await fetchWml(url, "search.wml");
    check(deck.includes('<card id="results"'), "the search deck has no results card");
    for (const wanted of ["Berg, Ingrid", "Bergström, Lars", "wtai://wp/mc;+15035550102", "wtai://wp/ap;+15035550102;Lars"])
        check(deck.includes(wanted), `the search deck lacks ${wanted}`);
    const info = /href="([^"]*info=Lars\+Bergstr%C3%B6m[^"]*)"/.exec(deck);
    check(info, "the search deck has no Display link for Lars Bergström");
    const infoDeck = await fetchWml(info[1].replaceAll("&amp;", "&"), "info.wml");
    check(infoDeck.includes("Lars Bergström") && infoDeck.includes("+1 (503) 555-0102"),
        "the information deck lacks Lars Bergström's values");
}

// ------------------------------------------------------------------- main

const steps = [
    ["open the start page", startPage],
    ["open the start page at a phone's width", phoneStartPage],
    ["search by a surname and check the rows", searchBySurname],
    ["follow Display and check the information page", display],
    ["follow VCard and check the response", vcard],
    ["modify a telephone number with the password", modify],
    ["change one's own entry, and only that", selfEdit],
    ["add an entry through the add form", add],
    ["delete it through the confirmation form", remove],
    ["search on the HtmlMinimal domain", minimalSearch],
    ["check the WML decks with xmllint", wmlDeck],
    ["an Html5 page framed by another origin does not render", framedElsewhere],
];

// An Html5 page in a frame of a page of another origin (the same server
// named "localhost" instead of 127.0.0.1): the browser refuses to render it, so that no one can lead a
// user to type a password into a framed real form. A frame of the classic
// page types' start page beside it does render, which shows that framing
// itself works in this browser.
async function framedElsewhere(browser) {
    const framed = `${BASE}cgi-bin/quorlex.cgi?quorlexdomain=phonebook-html5&selectoption=Surname&searchfor=Hart`;
    const elsewhere = new URL(BASE);
    elsewhere.hostname = "localhost";
    await browser.navigate(`${elsewhere.origin}/index.html`);
    await browser.execute("document.body.replaceChildren();");
    await browser.execute("for (const src of arguments) { const f = document.createElement('iframe'); " +
        "f.onload = () => { f.dataset.loaded = '1'; }; f.src = src; document.body.append(f); }", framed, `${BASE}index.html`);
    // A refused frame ends loading too, with the browser's error page.
    await browser.waitFor("both frames loaded", () => browser.execute(
        "return Array.from(document.querySelectorAll('iframe')).every((f) => f.dataset.loaded);"), 15000).catch(() => {});
    await browser.switchToTop();
    await browser.switchToFrame(1);
    const startPageText = await bodyText(browser);
    await browser.switchToTop();
    await browser.switchToFrame(0);
    const framedText = await bodyText(browser).catch(() => "");
    await browser.switchToTop();
    check(startPageText.includes("Search"), `the start page did not render in a frame: ${JSON.stringify(startPageText.slice(0, 200))}`);
    check(!framedText.includes("Hart") && !framedText.includes("Search results"),
        `the framed Html5 page rendered: ${JSON.stringify(framedText.slice(0, 200))}`);
}

async function keepEvidence(browser, name) {
    const saved = [];
    try {
        const png = join(OUT_DIR, `failure-${name}.png`);
        writeFileSync(png, Buffer.from(await browser.screenshot(), "base64"));
        saved.push(png);
    } catch (error) {
        console.log(`# no screenshot: ${error.message}`);
    }
    try {
        const html = join(OUT_DIR, `failure-${name}.html`);
        writeFileSync(html, `<!-- ${await browser.currentUrl()} -->\n${await browser.source()}`);
        saved.push(html);
    } catch (error) {
        console.log(`# no page source: ${error.message}`);
    }
    for (const path of saved) console.log(`# kept ${path}`);
}

async function main() {
    const browser = await startBrowser();
    const state = {};
    let failed = 0;
    try {
        for (const [index, [title, step]] of steps.entries()) {
            try {
                await step(browser, state);
                console.log(`ok ${index + 1} - ${title}`);
            } catch (error) {
                failed++;
                console.log(`not ok ${index + 1} - ${title}\n# ${String(error.message).replaceAll("\n", "\n# ")}`);
                await keepEvidence(browser, `${index + 1}-${step.name}`);
                // Later steps build on this one's page or data.
                break;
            }
        }
    } finally {
        await browser.quit().catch((error) => console.log(`# closing the browser: ${error.message}`));
    }
    console.log(failed ? "FAILED" : `all ${steps.length} steps passed`);
    process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
    console.log(`not ok - the browser test could not run: ${error.stack ?? error}`);
    process.exitCode = 1;
});
