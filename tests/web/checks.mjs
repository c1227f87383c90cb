// What the browser walks share: checks that fail a step with a message, and
// the sample directory read with ldapsearch.

import { execFileSync } from "node:child_process";

export class CheckFailed extends Error {}

// A setting the runner script hands the walk; a missing one stops it at once.
export function env(name) {
    const value = process.env[name];
    if (!value) throw new Error(`environment variable ${name} is not set`);
    return value;
}

export function check(condition, message) {
    if (!condition) throw new CheckFailed(message);
}

export function checkEqual(actual, expected, what) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    check(a === e, `${what}:\n  expected ${e}\n  actual   ${a}`);
}

// Entries below dc=example,dc=com of the directory at the URI matching the
// filter, as objects of attribute name -> list of values (base64 values
// decoded as UTF-8).
export function ldapEntries(uri, filter, ...attributes) {
    const output = execFileSync("ldapsearch", ["-x", "-LLL", "-o", "ldif-wrap=no", "-H", uri,
        "-b", "dc=example,dc=com", filter, ...attributes], { env: { ...process.env, LDAPNOINIT: "1" } }).toString();
    return output.split("\n\n").filter((block) => block.trim()).map((block) => {
        const entry = {};
        for (const line of block.split("\n")) {
            const match = /^([^:]+)(::?) ?(.*)$/.exec(line);
            if (!match) continue;
            const value = match[2] === "::" ? Buffer.from(match[3], "base64").toString("utf8") : match[3];
            (entry[match[1].toLowerCase()] ??= []).push(value);
        }
        return entry;
    });
}

// The one entry matching the filter; a failed check when there is none or
// more than one.
export function ldapEntry(uri, filter, ...attributes) {
    const entries = ldapEntries(uri, filter, ...attributes);
    checkEqual(entries.length, 1, `number of directory entries for ${filter}`);
    return entries[0];
}
