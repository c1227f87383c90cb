// What the Html5 walks share: a headless Chromium at a phone's width or a
// desktop's, page loads awaited by their text, the accessibility engine
// over the page as shown and the markup checker over the pages as served,
// steps reported in TAP with evidence kept on failure.

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { CheckFailed, check, checkEqual, env } from "./checks.mjs";
import { Session } from "./webdriver.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const CHECKERS = join(here, "checkers", "node_modules");
const AXE_SOURCE = join(CHECKERS, "axe-core", "axe.min.js");
const VNU_JAR = join(CHECKERS, "vnu-jar", "build", "dist", "vnu.jar");
const AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];

// ------------------------------------------------------------------ browser

export async function startBrowser(width, extraArgs = [], profile = `html5-${width}`) {
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--disable-extensions", "--disable-dev-shm-usage",
        "--no-proxy-server", "--window-size=1280,1000", `--user-data-dir=${env("PROFILE_DIR")}/${profile}`, ...extraArgs];
    if (process.geteuid() === 0) args.push("--no-sandbox");
    const options = { binary: process.env.CHROMIUM ?? "/usr/bin/chromium", args };
    // The phone: its viewport width, pixel ratio and touch, so that the
    // page's viewport meta element and media queries act as on a phone.
    if (width < 600) options.mobileEmulation = { deviceMetrics: { width, height: 844, pixelRatio: 3, touch: true } };
    return Session.start(env("DRIVER_URL"), {
        browserName: "chrome",
        "goog:chromeOptions": options,
        timeouts: { pageLoad: 60000, script: 30000, implicit: 0 },
    });
}

export async function bodyText(browser) {
    return browser.execute("return document.body ? document.body.innerText : '';");
}

export async function waitForLoad(browser, before, text) {
    await browser.waitFor(`a page showing "${text}"`, async () => {
        const now = await browser.execute(
            "return document.readyState === 'complete' ? [performance.timeOrigin, document.body ? document.body.innerText : ''] : null;");
        return now && now[0] !== before && now[1].includes(text);
    });
}

export async function clickAndWait(browser, element, text) {
    const before = await browser.execute("return window.performance.timeOrigin;");
    await element.click();
    await waitForLoad(browser, before, text);
}

export async function heading(browser) {
    return browser.execute("const h = document.querySelectorAll('h1'); return Array.from(h).map((e) => e.innerText.trim());");
}

// The link in main whose text is exactly the given one.
export async function linkByText(browser, text, within = "main") {
    const links = await browser.findAll(`${within} a`);
    for (const link of links) if ((await link.text()).trim() === text) return link;
    throw new CheckFailed(`no link "${text}" in ${within}`);
}

// -------------------------------------------------------------- the checks

async function axeViolations(browser) {
    const loaded = await browser.execute("return typeof window.axe === 'object';");
    if (!loaded) await browser.execute(readFileSync(AXE_SOURCE, "utf8"));
    const answer = await browser.executeAsync(`
        const done = arguments[arguments.length - 1];
        axe.run(document, { runOnly: { type: 'tag', values: arguments[0] }, resultTypes: ['violations'] })
            .then((result) => done(result.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
                nodes: v.nodes.slice(0, 5).map((n) => n.target.join(' ') + ': ' + (n.failureSummary || '').split('\\n').join(' ')) }))))
            .catch((error) => done({ error: String(error) }));`, AXE_TAGS);
    check(!answer.error, `axe-core could not run: ${answer.error}`);
    return answer;
}

async function colourScheme(browser, scheme) {
    await browser.devtools("Emulation.setEmulatedMedia", { features: [{ name: "prefers-color-scheme", value: scheme }] });
}

// Pages checked in a walk: each goes through axe-core as the browser shows
// it, in both colour schemes, and is kept as the server sent it for the
// markup checker, which runs once over all of them at the end.
// Pages checked are all answers to GET requests, which change nothing, so
// fetching one again is harmless.
export class PageChecks {
    constructor(dir) {
        this.dir = dir;
        this.pages = [];
    }

    async check(browser, width, name, expectedStatus = 200) {
        for (const scheme of ["light", "dark"]) {
            await colourScheme(browser, scheme);
            const violations = await axeViolations(browser);
            check(violations.length === 0,
                `${name} (${scheme}): axe-core found ${violations.length} violation(s):\n` +
                violations.map((v) => `  ${v.id} (${v.impact}): ${v.help}\n    ${v.nodes.join("\n    ")}`).join("\n"));
        }
        await colourScheme(browser, "light");
        const overflow = await browser.execute("return document.documentElement.scrollWidth - window.innerWidth;");
        check(overflow <= 0, `${name}: the page is ${overflow} px wider than the ${width} px window`);
        const url = await browser.currentUrl();
        const response = await fetch(url, { redirect: "manual" });
        checkEqual(response.status, expectedStatus, `${name}: HTTP status of ${url}`);
        mkdirSync(this.dir, { recursive: true });
        const file = join(this.dir, `${width}-${name}.html`);
        writeFileSync(file, await response.text());
        this.pages.push({ file, url });
    }

    // A failed check naming every error the markup checker found.
    checkMarkup() {
        check(this.pages.length > 0, "no page reached the markup checker");
        let output;
        try {
            output = execFileSync("java", ["-jar", VNU_JAR, "--errors-only", "--format", "json", "--stdout", "--exit-zero-always",
                ...this.pages.map((page) => page.file)], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
        } catch (error) {
            throw new CheckFailed(`the markup checker could not run: ${error.message}`);
        }
        const report = JSON.parse(output || "{\"messages\":[]}");
        const errors = report.messages.filter((m) => m.type === "error");
        check(errors.length === 0, `the markup checker found ${errors.length} error(s):\n` +
            errors.map((m) => `  ${m.url}:${m.lastLine}: ${m.message}`).join("\n"));
    }
}

// False, with a failed step printed and the walk failed, when setup.sh has
// not installed the checkers.
export function checkersInstalled() {
    for (const path of [AXE_SOURCE, VNU_JAR]) {
        if (!existsSync(path)) {
            console.log(`not ok - ${path} is missing: run scripts/setup.sh, which installs the page checkers`);
            process.exitCode = 1;
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------- reporting

export function reportFailure(number, title, error) {
    console.log(`not ok ${number} - ${title}\n# ${String(error.message).replaceAll("\n", "\n# ")}`);
}

// A screenshot and the page source of the browser's page, in OUT_DIR.
export async function keepEvidence(browser, name) {
    for (const [suffix, content] of [
        ["png", async () => Buffer.from(await browser.screenshot(), "base64")],
        ["html", async () => `<!-- ${await browser.currentUrl()} -->\n${await browser.source()}`],
    ]) {
        try {
            const path = join(env("OUT_DIR"), `failure-${name}.${suffix}`);
            writeFileSync(path, await content());
            console.log(`# kept ${path}`);
        } catch (error) {
            console.log(`# no ${suffix}: ${error.message}`);
        }
    }
}

// Runs the steps in a browser of the given width, one after the other,
// until one fails (its evidence kept under the prefix and the step's name);
// returns the number of failed steps.
export async function walkSteps(width, steps, counter, prefix, state = {}) {
    const browser = await startBrowser(width, [], `${prefix}-${width}`);
    let failed = 0;
    try {
        for (const [title, step] of steps) {
            const number = ++counter.n;
            try {
                await step(browser, width, state);
                console.log(`ok ${number} - ${width} px: ${title}`);
            } catch (error) {
                failed++;
                reportFailure(number, `${width} px: ${title}`, error);
                await keepEvidence(browser, `${prefix}-${width}-${step.name}`);
                break;
            }
        }
    } finally {
        await browser.quit().catch((error) => console.log(`# closing the browser: ${error.message}`));
    }
    return failed;
}

// The steps at a phone's width, then at a desktop's: the step counter and
// the number of failed steps.
export async function walkBothWidths(steps, prefix) {
    const counter = { n: 0 };
    let failed = 0;
    for (const width of [390, 1280]) failed += await walkSteps(width, steps, counter, prefix);
    return { counter, failed };
}

// The markup checker's step over every page of the walk, then the walk's
// verdict as the exit status.
export function finishWalk(pageChecks, counter, failed) {
    const number = ++counter.n;
    try {
        pageChecks.checkMarkup();
        console.log(`ok ${number} - markup checker: ${pageChecks.pages.length} pages without errors`);
    } catch (error) {
        failed++;
        reportFailure(number, "markup checker", error);
    }
    console.log(failed ? "FAILED" : `all ${counter.n} steps passed`);
    process.exitCode = failed ? 1 : 0;
}

// Runs a walk's main function; a walk that cannot run fails.
export function runWalk(main) {
    main().catch((error) => {
        console.log(`not ok - the browser test could not run: ${error.stack ?? error}`);
        process.exitCode = 1;
    });
}
