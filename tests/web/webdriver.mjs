// A small W3C WebDriver client over Node's built-in fetch: just what the
// browser tests use of chromedriver, with no package to install.

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {}

async function call(url, method, body) {
    const response = await fetch(url, {
        method,
        headers: body === undefined ? {} : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    let answer;
    try {
        answer = JSON.parse(text);
    } catch {
        throw new WebDriverError(`${method} ${url}: not JSON (${response.status}): ${text.slice(0, 200)}`);
    }
    const value = answer.value;
    if (!response.ok || (value && value.error)) {
        const what = value && value.error ? `${value.error}: ${value.message}` : text.slice(0, 200);
        throw new WebDriverError(`${method} ${url}: ${what}`);
    }
    return value;
}

export class Element {
    constructor(session, id) {
        this.session = session;
        this.id = id;
    }

    #path(suffix) {
        return `/element/${this.id}${suffix}`;
    }

    click() {
        return this.session.command("POST", this.#path("/click"), {});
    }

    clear() {
        return this.session.command("POST", this.#path("/clear"), {});
    }

    sendKeys(text) {
        return this.session.command("POST", this.#path("/value"), { text });
    }

    text() {
        return this.session.command("GET", this.#path("/text"));
    }

    attribute(name) {
        return this.session.command("GET", this.#path(`/attribute/${encodeURIComponent(name)}`));
    }

    property(name) {
        return this.session.command("GET", this.#path(`/property/${encodeURIComponent(name)}`));
    }

    async find(css) {
        return this.session.wrap(await this.session.command("POST", this.#path("/element"), selector(css)));
    }

    async findAll(css) {
        const found = await this.session.command("POST", this.#path("/elements"), selector(css));
        return found.map((reference) => this.session.wrap(reference));
    }

    toJSON() {
        return { [ELEMENT]: this.id };
    }
}

function selector(css) {
    return { using: "css selector", value: css };
}

export class Session {
    constructor(driverUrl, id) {
        this.driverUrl = driverUrl;
        this.id = id;
    }

    static async start(driverUrl, capabilities) {
        const created = await call(`${driverUrl}/session`, "POST", { capabilities: { alwaysMatch: capabilities } });
        return new Session(driverUrl, created.sessionId);
    }

    command(method, path, body) {
        return call(`${this.driverUrl}/session/${this.id}${path}`, method, body);
    }

    wrap(reference) {
        return new Element(this, reference[ELEMENT]);
    }

    quit() {
        return call(`${this.driverUrl}/session/${this.id}`, "DELETE");
    }

    navigate(url) {
        return this.command("POST", "/url", { url });
    }

    back() {
        return this.command("POST", "/back", {});
    }

    currentUrl() {
        return this.command("GET", "/url");
    }

    title() {
        return this.command("GET", "/title");
    }

    source() {
        return this.command("GET", "/source");
    }

    screenshot() {
        return this.command("GET", "/screenshot");
    }

    execute(script, ...args) {
        return this.command("POST", "/execute/sync", { script, args });
    }

    // The script's last argument is the callback that ends it.
    executeAsync(script, ...args) {
        return this.command("POST", "/execute/async", { script, args });
    }

    refresh() {
        return this.command("POST", "/refresh", {});
    }

    // Into the page's frame of that index, and back to the top page.
    switchToFrame(index) {
        return this.command("POST", "/frame", { id: index });
    }

    switchToTop() {
        return this.command("POST", "/frame", { id: null });
    }

    // Keys pressed on whatever has the focus, as on a keyboard: a string is
    // typed key by key, an array is a chord whose keys are held down
    // together ([SHIFT, TAB]).
    async press(...strokes) {
        const actions = [];
        for (const stroke of strokes) {
            const keys = Array.isArray(stroke) ? [stroke] : [...stroke].map((key) => [key]);
            for (const chord of keys) {
                for (const key of chord) actions.push({ type: "keyDown", value: key });
                for (const key of [...chord].reverse()) actions.push({ type: "keyUp", value: key });
            }
        }
        await this.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
        await this.command("DELETE", "/actions");
    }

    // A command of the Chrome DevTools protocol, through chromedriver.
    devtools(cmd, params = {}) {
        return this.command("POST", "/goog/cdp/execute", { cmd, params });
    }

    async find(css) {
        return this.wrap(await this.command("POST", "/element", selector(css)));
    }

    async findAll(css) {
        const found = await this.command("POST", "/elements", selector(css));
        return found.map((reference) => this.wrap(reference));
    }

    // Polls the predicate until it answers a true value, which it returns.
    async waitFor(what, predicate, timeoutMs = 30000) {
        const end = Date.now() + timeoutMs;
        let last;
        for (;;) {
            try {
                const value = await predicate();
                if (value) return value;
            } catch (error) {
                last = error;
            }
            if (Date.now() > end) {
                throw new WebDriverError(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
            }
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
    }

    // Clicks an element that leads to another page and waits until that
    // page has loaded and shows the given text.
    async clickAndWaitForText(element, text) {
        const before = await this.execute("return window.performance.timeOrigin;");
        await element.click();
        await this.waitFor(`a page showing "${text}"`, async () => {
            const now = await this.execute(
                "return document.readyState === 'complete' ? [performance.timeOrigin, document.body ? document.body.innerText : ''] : null;");
            return now && now[0] !== before && now[1].includes(text);
        });
    }
}
